#include "app/mainwindow.h"
#include "app/modules.h"
#include "database/migrationlist.h"
#include "fiscal/fiscalprinter.h"
#include "gui/storestockform.h"
#include "registry/objectmodel.h"
#include "sale/pos.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

const QString connectionName = QStringLiteral("pos-scenario");
// The scenario's question for its first user's password, as run.sh replaces it with the digest.
const QByteArray passwordPlaceholder = "md5('{{*Lozinka korisnika morvant}}')";
const QByteArray password = "tajna 1";

QString sourceFile(const QString &path)
{
    return QStringLiteral(KASA_SOURCE_DIR) + QLatin1Char('/') + path;
}

bool derives(const QMetaObject *meta, const QMetaObject *base)
{
    for (; meta; meta = meta->superClass()) {
        if (meta == base)
            return true;
    }
    return false;
}

// Why a configuration item (a "name=value" assignment or a "method(arguments)" call) does not fit the class;
// empty when it does.
QString itemFault(const QMetaObject *meta, const QString &name, const QString &value)
{
    if (!name.isEmpty() && name != QLatin1String("invoke")) {
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        if (index < 0 || !meta->property(index).isWritable())
            return QStringLiteral("no writable property ") + name;
        return QString();
    }
    const int open = value.indexOf(QLatin1Char('('));
    if (open < 1 || !value.endsWith(QLatin1Char(')')))
        return QStringLiteral("not a call: ") + value;
    const QByteArray method = value.left(open).toLatin1();
    const QString inside = value.mid(open + 1, value.size() - open - 2);
    const int arguments = inside.isEmpty() ? 0 : int(inside.count(QLatin1Char(',')) + 1);
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod candidate = meta->method(i);
        if (candidate.name() == method && candidate.parameterCount() == arguments)
            return QString();
    }
    return QStringLiteral("no method ") + value;
}

// The faults of a configuration text, as ObjectModel::init reads it.
QStringList configFaults(const QMetaObject *meta, const QString &config)
{
    QStringList faults;
    for (const QString &piece : config.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = piece.split(QLatin1Char('='));
        const QString fault = parts.size() == 2 ? itemFault(meta, parts.at(0), parts.at(1))
                                                : itemFault(meta, QString(), piece.trimmed());
        if (!fault.isEmpty())
            faults << fault;
    }
    return faults;
}

} // namespace

// The point-of-sale scenario of ./run.sh, read from a database built as run.sh builds it: every row names a
// class, properties, methods, signals and slots that exist, so nothing of it is silently left out at start.
class TestPosScenario : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QMap<QString, const QMetaObject *> m_classOfPath;

    static QSqlDatabase db() { return QSqlDatabase::database(connectionName); }

    const QMetaObject *classOf(const QString &path) const { return m_classOfPath.value(path, nullptr); }

private slots:
    void initTestCase()
    {
        Core::registerObjects();
        Lime::registerObjects();
        Network::registerObjects();
        Raspberry::registerObjects();
        Multimedia::registerObjects();
        Pos::registerObjects();
        ObjectModel::instance()->registerMetaObject(&MainWindow::staticMetaObject);

        const QString path = m_dir.filePath(QStringLiteral("pos.sqlite"));
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), { QStringLiteral("-bail"), path });
        QVERIFY(sqlite.waitForStarted());
        sqlite.write("BEGIN;\n");
        for (const char *script :
             { "resources/sql/QSQLITE.sql", "resources/sql/pos-sqlite.sql", "resources/sql/pos-sqlite-items.sql" }) {
            QFile file(sourceFile(QString::fromLatin1(script)));
            QVERIFY2(file.open(QIODevice::ReadOnly), script);
            // The first user's password, answered as run.sh answers it: only its digest reaches the file.
            sqlite.write(file.readAll().replace(
                passwordPlaceholder, "'" + QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex() + "'"));
        }
        sqlite.write("COMMIT;\n");
        sqlite.closeWriteChannel();
        QVERIFY(sqlite.waitForFinished(60000));
        QVERIFY2(sqlite.exitCode() == 0, sqlite.readAllStandardError().constData());

        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        database.setDatabaseName(path);
        QVERIFY(database.open());
        QSqlQuery rows(database);
        QVERIFY(rows.exec(QStringLiteral("SELECT path, class FROM object")));
        while (rows.next())
            m_classOfPath.insert(rows.value(0).toString(),
                                 ObjectModel::instance()->classMap.value(rows.value(1).toString(), nullptr));
        QVERIFY(!m_classOfPath.isEmpty());
    }
    void cleanupTestCase() { QSqlDatabase::removeDatabase(connectionName); }

    // The one user of a new installation administers it: the settings and the user administration admit it
    // (bit 0), and it logs in with the password given at installation.
    void firstUserAdministers()
    {
        QSqlQuery users(db());
        QVERIFY(users.exec(QStringLiteral("SELECT id, username, password_hash, flags, active FROM user")));
        QVERIFY(users.next());
        QCOMPARE(users.value(1).toString(), QStringLiteral("morvant"));
        QCOMPARE(users.value(2).toByteArray(), QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex());
        QCOMPARE(users.value(3).toLongLong(), 2147483647LL);
        QCOMPARE(users.value(4).toInt(), 1);
        const int id = users.value(0).toInt();
        QVERIFY(!users.next());
        QSqlQuery shift(db());
        QVERIFY(shift.exec(QStringLiteral("SELECT user_id, number FROM shift WHERE \"end\" IS NULL")));
        QVERIFY(shift.next());
        QCOMPARE(shift.value(0).toInt(), id);
        QCOMPARE(shift.value(1).toInt(), 1);
    }

    void objectRow_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("config");
        QTest::addColumn<int>("active");
        QTest::addColumn<QStringList>("properties"); // its object_property rows as "name=value"
        QSqlQuery rows(db());
        QVERIFY(rows.exec(QStringLiteral("SELECT id, path, class, config, active FROM object ORDER BY id")));
        while (rows.next()) {
            QSqlQuery properties(db());
            properties.prepare(
                QStringLiteral("SELECT name, value FROM object_property WHERE object_id = ? ORDER BY id"));
            properties.addBindValue(rows.value(0));
            QVERIFY(properties.exec());
            QStringList items;
            while (properties.next())
                items << properties.value(0).toString() + QLatin1Char('=') + properties.value(1).toString();
            QTest::newRow(qPrintable(rows.value(1).toString()))
                << rows.value(2).toString() << rows.value(3).toString() << rows.value(4).toInt() << items;
        }
    }
    void objectRow()
    {
        QFETCH(QString, className);
        QFETCH(QString, config);
        QFETCH(int, active);
        QFETCH(QStringList, properties);
        const QMetaObject *meta = ObjectModel::instance()->classMap.value(className, nullptr);
        QVERIFY2(meta, qPrintable(QStringLiteral("no class ") + className));
        QStringList faults = configFaults(meta, config);
        for (const QString &item : qAsConst(properties)) {
            const int equals = item.indexOf(QLatin1Char('='));
            const QString fault = itemFault(meta, item.left(equals), item.mid(equals + 1));
            if (!fault.isEmpty())
                faults << fault;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        // Without a display only the rows with bit 2 are loaded: a window there would stop a --no-gui start.
        if (derives(meta, &QWidget::staticMetaObject))
            QCOMPARE(active & 2, 0);
    }

    void connectionRow_data()
    {
        QTest::addColumn<QString>("emitter");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QString>("slot");
        QSqlQuery rows(db());
        QVERIFY(rows.exec(QStringLiteral("SELECT id, emiter_id, signal, receiver_id, slot FROM object_connection "
                                         "WHERE active = 1 ORDER BY id")));
        while (rows.next())
            QTest::newRow(qPrintable(rows.value(1).toString() + QLatin1String(" -> ") + rows.value(3).toString()))
                << rows.value(1).toString() << rows.value(2).toString() << rows.value(3).toString()
                << rows.value(4).toString();
    }
    void connectionRow()
    {
        QFETCH(QString, emitter);
        QFETCH(QString, signal);
        QFETCH(QString, receiver);
        QFETCH(QString, slot);
        const QMetaObject *from = classOf(emitter);
        const QMetaObject *to = classOf(receiver);
        QVERIFY2(from, qPrintable(emitter));
        QVERIFY2(to, qPrintable(receiver));
        // "2" marks a signal and "1" a slot, as SIGNAL() and SLOT() write them.
        QVERIFY(signal.startsWith(QLatin1Char('2')));
        QVERIFY(slot.startsWith(QLatin1Char('1')));
        const QByteArray signalSignature = QMetaObject::normalizedSignature(qPrintable(signal.mid(1)));
        const QByteArray slotSignature = QMetaObject::normalizedSignature(qPrintable(slot.mid(1)));
        QVERIFY2(from->indexOfSignal(signalSignature) >= 0, signalSignature.constData());
        QVERIFY2(to->indexOfMethod(slotSignature) >= 0, slotSignature.constData());
        QVERIFY(QMetaObject::checkConnectArgs(signalSignature, slotSignature));
    }

    // The engine and the point-of-sale object print on a fiscal printer row, which gets its bytes from the port
    // whose address run.sh writes at every start.
    void fiscalPrinterIsWired()
    {
        QSqlQuery rows(db());
        QVERIFY(rows.exec(QStringLiteral("SELECT path, config FROM object WHERE config LIKE '%fiscalPrinterId=%'")));
        QStringList users;
        while (rows.next()) {
            users << rows.value(0).toString();
            const QString config = rows.value(1).toString();
            const int at = config.indexOf(QLatin1String("fiscalPrinterId=")) + 16;
            const QString printer = config.mid(at).section(QLatin1Char(';'), 0, 0);
            QVERIFY2(derives(classOf(printer), &FiscalPrinter::staticMetaObject), qPrintable(printer));
        }
        QVERIFY(users.contains(QStringLiteral("/pos")));
        QVERIFY(rows.exec(QStringLiteral("SELECT count(*) FROM object_property JOIN object ON object.id = object_id "
                                         "WHERE object.path = '/fp-port' AND object_property.name = 'address'")));
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), 1);
    }

    // The shop's stock came in on a finished document, so "Stanje magacina" of the sales menu, which works the stock
    // out from the documents, lists every item the shop holds with the quantity of its stock row and its value.
    void sampleStockInStoreView()
    {
        QSqlQuery menu(db());
        QVERIFY(menu.exec(QStringLiteral("SELECT config FROM object WHERE class = 'RetailMenu'")));
        QVERIFY(menu.next());
        const QString config = menu.value(0).toString();
        const int at = config.indexOf(QLatin1String("retailId="));
        QVERIFY2(at >= 0, qPrintable(config));
        const int store = config.mid(at + 9).section(QLatin1Char(';'), 0, 0).toInt();
        QVERIFY(store > 0);

        // The rows as "group|name|quantity|value", from the stock table.
        QStringList expected;
        double total = 0;
        QSqlQuery stock(db());
        stock.prepare(QStringLiteral("SELECT c.name, i.name, s.quantity, i.price * s.quantity FROM item_stock s "
                                     "JOIN item i ON i.id = s.item_id LEFT JOIN collection c ON c.id = i.collection_id "
                                     "WHERE s.subject_id = ?"));
        stock.addBindValue(store);
        QVERIFY(stock.exec());
        while (stock.next()) {
            expected << QStringList { stock.value(0).toString(), stock.value(1).toString(),
                                      QString::number(stock.value(2).toDouble(), 'f', 2),
                                      QString::number(stock.value(3).toDouble(), 'f', 2) }
                            .join(QLatin1Char('|'));
            total += stock.value(3).toDouble();
        }
        expected.sort();
        QCOMPARE(expected.size(), 5);
        QVERIFY(total > 0);

        // The view reads the default connection.
        {
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
            file.setDatabaseName(db().databaseName());
            QVERIFY(file.open());
        }
        const auto noDefault
            = qScopeGuard([] { QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection)); });
        StoreStockForm view(store);
        QSqlQueryModel *model = view.model();
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QSqlRecord record = model->record(row);
            shown << QStringList { record.value(QStringLiteral("vrsta")).toString(),
                                   record.value(QStringLiteral("naziv")).toString(),
                                   QString::number(record.value(QStringLiteral("kolicina")).toDouble(), 'f', 2),
                                   QString::number(record.value(QStringLiteral("ukupno")).toDouble(), 'f', 2) }
                         .join(QLatin1Char('|'));
        }
        shown.sort();
        QCOMPARE(shown, expected);
        auto *value = view.findChild<QLabel *>(QStringLiteral("ukupno"));
        QVERIFY(value);
        QCOMPARE(value->text(), QString::number(total, 'f', 2) + QStringLiteral("  "));
    }

    // A finished document of a new shop is no sale: the till offers its type nowhere, it goes to no fiscal printer
    // and to no server, and it moves goods into the store.
    void sampleDocumentsAreNoSales()
    {
        QSqlQuery documents(db());
        QVERIFY(documents.exec(QStringLiteral(
            "SELECT d.id, t.stock, t.fiscal, t.sync, t.active, d.customer_id, d.supplier_id FROM document d "
            "LEFT JOIN document_type t ON t.id = d.type_id WHERE d.status = 'ok'")));
        int count = 0;
        while (documents.next()) {
            ++count;
            const QString id = documents.value(0).toString();
            QVERIFY2(documents.value(1).toInt() == 1, qPrintable(id));
            QVERIFY2(documents.value(2).toInt() == 0 && documents.value(3).toInt() == 0, qPrintable(id));
            QVERIFY2(documents.value(4).toInt() <= 0, qPrintable(id));
            QVERIFY2(documents.value(5).toInt() > 0 && documents.value(6).isNull(), qPrintable(id));
        }
        QCOMPARE(count, 1);
    }

    // The migrations the scenario records as applied are built-in ones; the updater still moves the configuration
    // texts, which the schema keeps in object.config.
    void appliedMigrationsAreBuiltIn()
    {
        QStringList builtIn;
        for (const MigrationList::Entry &entry : MigrationList::entries())
            builtIn << entry.version;
        QSqlQuery rows(db());
        QVERIFY(rows.exec(QStringLiteral("SELECT version FROM migration")));
        QStringList applied;
        while (rows.next()) {
            applied << rows.value(0).toString();
            QVERIFY2(builtIn.contains(applied.last()), qPrintable(applied.last()));
        }
        QVERIFY(!applied.isEmpty());
        QVERIFY(!applied.contains(QString::fromLatin1(MigrationList::objectConfigVersion)));
    }
};

QTEST_MAIN(TestPosScenario)
#include "tst_posscenario.moc"
