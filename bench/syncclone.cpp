// Applies a full-pull reply of 10 000 (then 100 000) items and as many stock rows through a pool job, as the
// synchronising engine does, while both tables are shown in table views through sorting proxies and a 10 ms timer
// on the main thread records its longest gap; then writes the same rows with plain prepared statements in one
// transaction. First into empty tables (inserts), then with every price and quantity
// changed (updates). SQLite always, MariaDB when KASA_TEST_MYSQL points at a test server. Debug lines are off, as
// the plain statements write none; KASA_BENCH_DEBUG=1 keeps them (a line per written row).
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

namespace {

int rows = 10000;

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && type != QtWarningMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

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
        QElapsedTimer timer;
        timer.start();
        clone.errors = sync.simulateResponse(reply, QStringLiteral("clone"));
        clone.ms = timer.nsecsElapsed() / 1e6;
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
    qInstallMessageHandler(quietHandler);
    bool ok = true;
    {
        PosSync sync;
        sync.setStoreId(QStringLiteral("1"));
        // The tables as a back office shows them: sorted by name and by quantity, through proxies.
        QSortFilterProxyModel items;
        items.setSourceModel(sync.itemModel);
        items.sort(1);
        QSortFilterProxyModel stock;
        stock.setSourceModel(sync.itemStockModel);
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
        for (const auto &round : { qMakePair(3.0, false), qMakePair(4.0, true) }) {
            const QByteArray reply = cloneReply(round.first);
            const Clone clone = cloneThroughJob(sync, reply);
            const double plain = plainStatements(round.first + 10, round.second);
            if (clone.errors != 0 || sync.itemModel->rowCount() != rows || sync.itemStockModel->rowCount() != rows)
                ok = false;
            printf("%s %s of %d rows: clone job %.1f ms, plain statements %.1f ms, ratio %.2f, longest main-thread "
                   "stall with sorted views %.1f ms (goal < 50 ms), failures %d (%s)\n",
                   qPrintable(driver), round.second ? "update" : "insert", rows, clone.ms, plain, clone.ms / plain,
                   clone.stallMs, clone.errors, qPrintable(benchLoad()));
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
