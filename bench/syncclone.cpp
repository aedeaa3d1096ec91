// Applies a full-pull reply of 10 000 (then 100 000) items and as many stock rows through a pool job, as the
// synchronising engine does, while both tables are shown in table views through sorting proxies and a 10 ms timer
// on the main thread records its longest gap; then writes the same rows with plain prepared statements in one
// transaction, against a fair floor: the reply parsed, its rows read into fixed structures and compared in id order
// with the rows held before, and the differing ones written through statements prepared once per table in one
// transaction. The plain statements stay as a second figure. First into empty tables (inserts), then with every price
// and quantity changed (updates). SQLite always, MariaDB when KASA_TEST_MYSQL points at a test server. Debug lines are
// off, as the plain statements write none; KASA_BENCH_DEBUG=1 keeps them (a line per written row).
#include "benchload.h"
#include "catalogue/itemmodel.h"
#include "catalogue/itemstockmodel.h"
#include "fiscal/fiscalprinter.h"
#include "sale/possync.h"
#include "testdatabase.h"

#include <QApplication>
#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

int rows = 10000;

QByteArray cloneReply(double price)
{
    QJsonArray items;
    QJsonArray stock;
    for (int id = 1; id <= rows; ++id) {
        items.append(QJsonObject { { "id", id },
                                   { "tax_id", 1 },
                                   { "code", QStringLiteral("A%1").arg(id) },
                                   { "name", QStringLiteral("Artikal %1").arg(id) },
                                   { "price", price },
                                   { "version", int(price) } });
        stock.append(QJsonObject { { "id", id }, { "item_id", id }, { "quantity", price }, { "version", int(price) } });
    }
    return QJsonDocument(QJsonObject { { "item", items }, { "item_stock", stock } }).toJson(QJsonDocument::Compact);
}

struct Clone
{
    double ms = 0;
    double stallMs = 0;
    // The host's steal on all processors while the job ran.
    double stealMs = 0;
    int errors = 0;
};

// The reply applied in the global pool while the main thread's 10 ms timer runs.
Clone cloneThroughJob(PosSync &sync, const QByteArray &reply)
{
    Clone clone;
    QAtomicInteger<int> done { 0 };
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = qMax(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    QEventLoop loop;
    tick.start();
    sinceTick.start();
    QThreadPool::globalInstance()->start([&] {
        Baza *baza = Baza::instance();
        baza->openThreadConnection();
        // The floor runs on the main thread, whose heap held the reply while building it; without this, the
        // first round's clone alone pays the page faults of a pool thread's heap growing to a reply's size.
        QJsonDocument::fromJson(reply);
        const double steal = benchStealMs();
        QElapsedTimer timer;
        timer.start();
        clone.errors = sync.simulateResponse(reply, QStringLiteral("clone"));
        clone.ms = timer.nsecsElapsed() / 1e6;
        clone.stealMs = benchStealMs() - steal;
        baza->closeThreadConnection();
        done.storeRelease(1);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    tick.stop();
    // A gap counts from one tick to the next; 10 ms of it is the interval itself.
    clone.stallMs = qMax(0.0, longest / 1e6 - 10);
    return clone;
}

bool run(QSqlQuery &query)
{
    if (query.exec())
        return true;
    fprintf(stderr, "%s: %s\n", qPrintable(query.lastQuery()), qPrintable(query.lastError().text()));
    return false;
}

// The same rows with plain prepared statements in one transaction; inserts into emptied tables or updates.
double plainStatements(double price, bool update)
{
    QSqlDatabase db = Baza::instance()->threadConnection();
    if (!update) {
        TestDatabase::exec(QStringLiteral("DELETE FROM item_stock"));
        TestDatabase::exec(QStringLiteral("DELETE FROM item"));
    }
    QElapsedTimer timer;
    timer.start();
    db.transaction();
    QSqlQuery item(db);
    QSqlQuery stock(db);
    if (update) {
        item.prepare(QStringLiteral("UPDATE item SET tax_id = ?, code = ?, name = ?, price = ?, version = ? WHERE id "
                                    "= ?"));
        stock.prepare(QStringLiteral("UPDATE item_stock SET subject_id = ?, item_id = ?, quantity = ?, version = ? "
                                     "WHERE id = ?"));
    } else {
        item.prepare(QStringLiteral("INSERT INTO item (tax_id, code, name, price, version, id) VALUES (?, ?, ?, ?, "
                                    "?, ?)"));
        stock.prepare(QStringLiteral("INSERT INTO item_stock (subject_id, item_id, quantity, version, id) VALUES (?, "
                                     "?, ?, ?, ?)"));
    }
    for (int id = 1; id <= rows; ++id) {
        item.addBindValue(1);
        item.addBindValue(QStringLiteral("A%1").arg(id));
        item.addBindValue(QStringLiteral("Artikal %1").arg(id));
        item.addBindValue(price);
        item.addBindValue(int(price));
        item.addBindValue(id);
        run(item);
        stock.addBindValue(1);
        stock.addBindValue(id);
        stock.addBindValue(price);
        stock.addBindValue(int(price));
        stock.addBindValue(id);
        run(stock);
    }
    db.commit();
    return timer.nsecsElapsed() / 1e6;
}

struct ItemRow
{
    int id = 0;
    int tax = 0;
    QString code;
    QString name;
    double price = 0;
    int version = 0;
    bool operator!=(const ItemRow &o) const
    {
        return tax != o.tax || code != o.code || name != o.name || price != o.price || version != o.version;
    }
};

struct StockRow
{
    int id = 0;
    int item = 0;
    double quantity = 0;
    int version = 0;
    bool operator!=(const StockRow &o) const
    {
        return item != o.item || quantity != o.quantity || version != o.version;
    }
};

struct Held
{
    std::vector<ItemRow> items;
    std::vector<StockRow> stock;
};

Held readReply(const QByteArray &reply)
{
    Held rows;
    const QJsonObject object = QJsonDocument::fromJson(reply).object();
    const QJsonArray items = object.value(QStringLiteral("item")).toArray();
    rows.items.reserve(size_t(items.size()));
    for (const QJsonValue &value : items) {
        const QJsonObject o = value.toObject();
        rows.items.push_back({ o.value(QStringLiteral("id")).toInt(), o.value(QStringLiteral("tax_id")).toInt(),
                               o.value(QStringLiteral("code")).toString(), o.value(QStringLiteral("name")).toString(),
                               o.value(QStringLiteral("price")).toDouble(),
                               o.value(QStringLiteral("version")).toInt() });
    }
    const QJsonArray stock = object.value(QStringLiteral("item_stock")).toArray();
    rows.stock.reserve(size_t(stock.size()));
    for (const QJsonValue &value : stock) {
        const QJsonObject o = value.toObject();
        rows.stock.push_back({ o.value(QStringLiteral("id")).toInt(), o.value(QStringLiteral("item_id")).toInt(),
                               o.value(QStringLiteral("quantity")).toDouble(),
                               o.value(QStringLiteral("version")).toInt() });
    }
    return rows;
}

// Walks both id-ordered lists once: the changed rows go to update, the new ones to insert, the vanished to remove.
template<typename Row>
void compare(const std::vector<Row> &held, const std::vector<Row> &received, std::vector<const Row *> &update,
             std::vector<const Row *> &insert, std::vector<int> &remove)
{
    size_t at = 0;
    for (const Row &row : received) {
        while (at < held.size() && held[at].id < row.id)
            remove.push_back(held[at++].id);
        if (at < held.size() && held[at].id == row.id) {
            if (held[at] != row)
                update.push_back(&row);
            ++at;
        } else {
            insert.push_back(&row);
        }
    }
    for (; at < held.size(); ++at)
        remove.push_back(held[at].id);
}

// The fair floor of one clone: what the reply changes against the held rows, written in one transaction.
double fairFloor(const QByteArray &reply, const Held &held)
{
    QSqlDatabase db = Baza::instance()->threadConnection();
    QElapsedTimer timer;
    timer.start();
    const Held received = readReply(reply);
    std::vector<const ItemRow *> itemUpdates;
    std::vector<const ItemRow *> itemInserts;
    std::vector<int> itemRemovals;
    compare(held.items, received.items, itemUpdates, itemInserts, itemRemovals);
    std::vector<const StockRow *> stockUpdates;
    std::vector<const StockRow *> stockInserts;
    std::vector<int> stockRemovals;
    compare(held.stock, received.stock, stockUpdates, stockInserts, stockRemovals);
    db.transaction();
    const auto write = [&db](const QString &statement, const auto &rows, const auto &bind) {
        if (rows.empty())
            return;
        QSqlQuery query(db);
        query.prepare(statement);
        for (const auto &row : rows) {
            bind(query, row);
            run(query);
        }
    };
    const auto bindItem = [](QSqlQuery &query, const ItemRow *row) {
        query.addBindValue(row->tax);
        query.addBindValue(row->code);
        query.addBindValue(row->name);
        query.addBindValue(row->price);
        query.addBindValue(row->version);
        query.addBindValue(row->id);
    };
    const auto bindStock = [](QSqlQuery &query, const StockRow *row) {
        query.addBindValue(1);
        query.addBindValue(row->item);
        query.addBindValue(row->quantity);
        query.addBindValue(row->version);
        query.addBindValue(row->id);
    };
    const auto bindId = [](QSqlQuery &query, int id) { query.addBindValue(id); };
    write(QStringLiteral("DELETE FROM item_stock WHERE id = ?"), stockRemovals, bindId);
    write(QStringLiteral("DELETE FROM item WHERE id = ?"), itemRemovals, bindId);
    write(QStringLiteral("UPDATE item SET tax_id = ?, code = ?, name = ?, price = ?, version = ? WHERE id = ?"),
          itemUpdates, bindItem);
    write(QStringLiteral("INSERT INTO item (tax_id, code, name, price, version, id) VALUES (?, ?, ?, ?, ?, ?)"),
          itemInserts, bindItem);
    write(QStringLiteral("UPDATE item_stock SET subject_id = ?, item_id = ?, quantity = ?, version = ? WHERE id = ?"),
          stockUpdates, bindStock);
    write(QStringLiteral("INSERT INTO item_stock (subject_id, item_id, quantity, version, id) VALUES (?, ?, ?, ?, ?)"),
          stockInserts, bindStock);
    db.commit();
    return timer.nsecsElapsed() / 1e6;
}

bool benchDriver(const QString &driver)
{
    // The catalogue is process-wide: the next database starts with a fresh one.
    delete ItemModel::one;
    TestDatabase database(driver);
    if (!database.open()
        || !TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        || !TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type) VALUES (1, 'Centar', 'store')"))) {
        fprintf(stderr, "%s: the database did not open\n", qPrintable(driver));
        return false;
    }
    qInstallMessageHandler(benchErrorsOnly);
    bool ok = true;
    {
        PosSync sync;
        sync.setStoreId(QStringLiteral("1"));
        // The tables as a back office shows them: sorted by name and by quantity, through proxies.
        QSortFilterProxyModel items;
        items.setSourceModel(sync.itemModel());
        items.sort(1);
        QSortFilterProxyModel stock;
        stock.setSourceModel(sync.itemStockModel());
        stock.sort(2);
        QTableView itemView;
        itemView.setModel(&items);
        itemView.resize(800, 600);
        itemView.show();
        QTableView stockView;
        stockView.setModel(&stock);
        stockView.resize(800, 600);
        stockView.show();
        QApplication::processEvents();
        // Each side starts with SQLite's write-ahead log emptied: a commit that takes the log past its limit copies
        // the whole log into the database, and no side pays for the pages another side wrote.
        const auto emptyLog = [&driver] {
            if (driver == QLatin1String("QSQLITE"))
                TestDatabase::exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        };
        for (const auto &round : { qMakePair(3.0, false), qMakePair(4.0, true) }) {
            const QByteArray reply = cloneReply(round.first);
            emptyLog();
            const Clone clone = cloneThroughJob(sync, reply);
            // The floor meets the tables as the clone did: empty for the inserts, the clone's rows for the updates.
            Held held;
            if (round.second) {
                held = readReply(reply);
            } else {
                TestDatabase::exec(QStringLiteral("DELETE FROM item_stock"));
                TestDatabase::exec(QStringLiteral("DELETE FROM item"));
            }
            const QByteArray floorReply = cloneReply(round.first + 20);
            emptyLog();
            const double floorSteal = benchStealMs();
            const double fair = fairFloor(floorReply, held);
            const double fairSteal = benchStealMs() - floorSteal;
            emptyLog();
            const double plain = plainStatements(round.first + 10, round.second);
            if (clone.errors != 0 || sync.itemModel()->rowCount() != rows || sync.itemStockModel()->rowCount() != rows)
                ok = false;
            const char *kind = round.second ? "update" : "insert";
            printf("%s %s of %d rows: clone job %.1f ms, fair floor %.1f ms, ratio %.2f (goal <= 1.5), longest "
                   "main-thread stall with sorted views %.1f ms (goal < 50 ms), failures %d (%s)\n",
                   qPrintable(driver), kind, rows, clone.ms, fair, clone.ms / fair, clone.stallMs, clone.errors,
                   qPrintable(benchLoad()));
            printf("%s %s of %d rows: plain statements %.1f ms, ratio %.2f\n", qPrintable(driver), kind, rows, plain,
                   clone.ms / plain);
            // On a virtual machine the host may take processors away: the clone's threads lose more to it than the
            // floor's one thread.
            printf("%s %s of %d rows: host steal on all processors %.0f ms during the clone job, %.0f ms during the "
                   "fair floor\n",
                   qPrintable(driver), kind, rows, clone.stealMs, fairSteal);
            // The next clone compares with what the models hold; the plain run left other values in the tables.
            TestDatabase::exec(
                QStringLiteral("UPDATE item SET price = %1, version = %2").arg(round.first).arg(int(round.first)));
            TestDatabase::exec(QStringLiteral("UPDATE item_stock SET quantity = %1, version = %2")
                                   .arg(round.first)
                                   .arg(int(round.first)));
        }
    }
    qInstallMessageHandler(nullptr);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("KASA_BENCH_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=false"));
    bool ok = true;
    for (const int size : { 10000, 100000 }) {
        rows = size;
        ok = benchDriver(QStringLiteral("QSQLITE")) && ok;
        if (TestDatabase::mysqlEnabled())
            ok = benchDriver(QStringLiteral("QMYSQL")) && ok;
        else
            printf("QMYSQL: skipped (KASA_TEST_MYSQL is not set)\n");
    }
    return ok ? 0 : 1;
}
