/*
 * Runs the updater against throwaway databases and checks what it leaves behind in the migration
 * table, the schema and the log. Constructing an Updater is what applies the migrations, so a test
 * first prepares the tables, then starts a LogCapture where messages matter, and only then creates
 * the Updater. The helpers read back results through the connection that Baza hands to the current
 * thread. Data-driven tests repeat the same steps per database driver and skip a driver that is
 * not available. The clock is pinned before each test, and the connections are closed after it.
 */
#include "database/baza.h"
#include "database/migrationlist.h"
#include "network/updater.h"
#include "registry/objectmodel.h"

#include "core/clock.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlField>
#include <QSqlRecord>
#include <QTest>

namespace {

// The expected versions come from the migration list itself, so a new entry is picked up here. The
// literals 31 and 20181228111643 in the tests are not derived from it and have to be changed by
// hand when the list grows.
QStringList builtInVersions()
{
    QStringList versions;
    for (const MigrationList::Entry &entry : MigrationList::entries())
        versions.append(entry.version);
    return versions;
}

// Returns the first column of each result row as text. A refused statement is logged and gives an
// empty list, because next() returns false on a query that did not execute.
QStringList strings(const QString &statement)
{
    QSqlQuery query(Baza::instance()->threadConnection());
    QStringList values;
    if (!query.exec(statement))
        qWarning() << statement << query.lastError().text();
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

int count(const QString &statement)
{
    // An answer that does not convert to a number comes back as 0.
    return TestDatabase::value(statement).toInt();
}

// The versions in the order the log says they were recorded.
QStringList recorded(const LogCapture &log)
{
    QStringList versions;
    for (const auto &message : log.messages()) {
        // The version is the text between the first pair of quotes after the phrase. Cutting the
        // message at the phrase drops any earlier quotes, so 'Postavljanje db verzije
        // "20170926154146"' splits at the quotes into three parts, and part 1 is 20170926154146.
        const int at = message.second.indexOf(QLatin1String("Postavljanje db verzije "));
        if (at >= 0)
            versions.append(message.second.mid(at).section(QLatin1Char('"'), 1, 1));
    }
    return versions;
}

// The object's property rows as name=value, in insertion order.
QStringList properties(int objectId)
{
    QSqlQuery query(Baza::instance()->threadConnection());
    // An item stored without a name shows up with a leading equals sign, so a method call reads as
    // "=init()".
    query.prepare(QStringLiteral("SELECT name, value FROM object_property WHERE object_id = ? ORDER BY id"));
    query.addBindValue(objectId);
    QStringList rows;
    if (!query.exec())
        qWarning() << query.lastError().text();
    while (query.next())
        rows.append(query.value(0).toString() + QLatin1Char('=') + query.value(1).toString());
    return rows;
}

QSqlRecord columns(const QString &table)
{
    // The record is read from the database at each call, so it shows the schema as the migrations
    // left it. An unknown table gives an empty record, which contains no column.
    return Baza::instance()->threadConnection().record(table);
}

// Leaves only the given versions out of the table, so that the updater runs just those entries.
void markAppliedExcept(const QStringList &missing)
{
    // The table may already hold rows, since the MySQL schema script records 17 versions, so it is
    // emptied before the chosen set is written. The newest built-in version has to be among the
    // missing ones: once it is recorded the updater reports the database as up to date and older
    // gaps are not run.
    TestDatabase::exec(QStringLiteral("DELETE FROM migration"));
    QSqlQuery query(Baza::instance()->threadConnection());
    query.prepare(QStringLiteral("INSERT INTO migration (version, apply_time) VALUES (?, 1)"));
    for (const QString &version : builtInVersions()) {
        if (missing.contains(version))
            continue;
        // The prepared insert is reused for each version. Executing it starts positional binding
        // over, so the next version lands in the first placeholder again.
        query.addBindValue(version);
        // A failure here marks the test as failed but returns only from this helper, not from the
        // test that called it.
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    }
}

} // namespace

// A configured object that counts the calls its configuration makes.
class Probe : public Object
{
    Q_OBJECT

public:
    // Q_INVOKABLE exposes the constructor through the meta-object, which is all the registry is
    // given for this class.
    Q_INVOKABLE explicit Probe(QObject *parent = nullptr)
        : Object(parent)
    {
    }
    // Static because the object model creates the probe from a table row and the test holds no
    // pointer to it. The count also outlives the object, so a test sets it to zero before each
    // load.
    static inline int hits = 0;

public slots:
    // A slot can be called by name, which lets the configuration text "hit()" reach it.
    void hit() { ++hits; }
};

// The database half of the updater: the applied versions and the built-in migrations.
class TestUpdaterDatabase : public QObject
{
    Q_OBJECT

private slots:
    // With a fixed time the stored apply_time can be compared exactly instead of within a
    // tolerance.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))); }
    // Qt Test calls this after each test, also after a failed check returned early, so neither the
    // pinned clock nor an open connection carries over into the next one.
    void cleanup()
    {
        Clock::reset();
        TestDatabase::closeAll();
    }

    void emptyTableGetsEveryEntryInOrder_data() { TestDatabase::driverRows(); }
    void emptyTableGetsEveryEntryInOrder()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // The MySQL schema arrives with 17 versions recorded. Emptying the table makes both
        // drivers start from nothing and run the whole list.
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM migration")));

        // The capture has to exist before the updater, because the versions are recorded and
        // logged inside the constructor.
        LogCapture log;
        Updater updater;
        QCOMPARE(recorded(log), builtInVersions());
        // The rows are sorted by version while the expected list keeps its own order, so this also
        // requires the built-in list to be in ascending order without duplicates.
        QCOMPARE(strings(QStringLiteral("SELECT version FROM migration ORDER BY version")), builtInVersions());
        // The last built-in version is newer than the program's: the program's is not recorded.
        QCOMPARE(updater.dbVersion(), QStringLiteral("20181228111643"));
        QCOMPARE(updater.version(), QStringLiteral("20181228111643"));
        QVERIFY(!log.contains(QStringLiteral("Greska zuriranja baze")));
        const QString applyTime = strings(QStringLiteral("SELECT apply_time FROM migration")).value(0);
        // The two drivers store different precision: 13 digits are milliseconds since the epoch,
        // while the pinned 2026 date in seconds has 10. An empty table would give an empty string
        // of size 0 and fail here.
        QCOMPARE(applyTime.size(), driver == QLatin1String("QSQLITE") ? 13 : 10);
        if (driver == QLatin1String("QSQLITE"))
            QCOMPARE(applyTime.toLongLong(), Clock::now().toMSecsSinceEpoch());
    }

    void shippedSchemaIsBroughtUpToDate_data() { TestDatabase::driverRows(); }
    void shippedSchemaIsBroughtUpToDate()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM migration"));
        // This count is also the offset into the built-in list below, which works because the 17
        // versions in the MySQL script are the first 17 of the list.
        QCOMPARE(before, driver == QLatin1String("QMYSQL") ? 17 : 0);
        {
            // The inner block ends the life of the first updater and its log, so the later updater
            // is the only instance and the later log holds only the messages of the second start.
            LogCapture log;
            Updater updater;
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM migration")), 31);
            // On MySQL 31 - 17 = 14 versions are expected in the log, on SQLite 31 - 0 = 31.
            QCOMPARE(recorded(log), builtInVersions().mid(before));
            // On MySQL only what the schema script already has is refused: two item columns and the renamed
            // stock table.
            if (driver == QLatin1String("QMYSQL")) {
                // The refused statements do not stop the run: the table still reaches 31 versions.
                QCOMPARE(log.count(QStringLiteral("Error executing query "), QtCriticalMsg), 3);
                QCOMPARE(log.count(QStringLiteral("RENAME TABLE `stock` TO `item_stock`"), QtCriticalMsg), 1);
            }
        }
        // The columns the rest of the program reads exist on both drivers.
        QVERIFY(columns(QStringLiteral("document_type")).contains(QStringLiteral("customer")));
        QVERIFY(!columns(QStringLiteral("document_type")).contains(QStringLiteral("client")));
        // The guarantor column belongs to payment_type after the migrations, so it must be gone
        // here and present there.
        QVERIFY(!columns(QStringLiteral("document_type")).contains(QStringLiteral("guarantor")));
        QVERIFY(columns(QStringLiteral("payment_type")).contains(QStringLiteral("guarantor")));
        QVERIFY(columns(QStringLiteral("payment_type")).contains(QStringLiteral("change")));
        QVERIFY(columns(QStringLiteral("payment")).contains(QStringLiteral("guarantor_id")));
        QVERIFY(columns(QStringLiteral("document")).contains(QStringLiteral("fiscal_closure_id")));
        QVERIFY(columns(QStringLiteral("document")).contains(QStringLiteral("contact_id")));
        QVERIFY(columns(QStringLiteral("document_item")).contains(QStringLiteral("item_stock_id")));
        QVERIFY(columns(QStringLiteral("item_stock")).contains(QStringLiteral("color")));
        QVERIFY(!columns(QStringLiteral("object")).contains(QStringLiteral("config")));
        // Optional means that the column accepts NULL. The insert below, which gives only an id,
        // shows that a closure without a closing time can really be stored.
        QCOMPARE(columns(QStringLiteral("fiscal_closure")).field(QStringLiteral("closed_at")).requiredStatus(),
                 QSqlField::Optional);
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO fiscal_closure (id) VALUES (1)")));

        // The next start finds the database up to date and records nothing.
        LogCapture log;
        Updater next;
        QVERIFY(log.contains(QStringLiteral("Verzija baze azurna")));
        QCOMPARE(recorded(log), QStringList());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM migration")), 31);
    }

    // The server drops the link before the updater starts: the manager reopens it for the updater's
    // statements, and the database ends up migrated once.
    void droppedConnectionBeforeTheMigrations()
    {
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());
        // The id has to be read while the session is alive, since it names the session to kill.
        const QString connection = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
        // The kill happens on the server, so the client side still holds a connection that looks
        // open until the next statement goes through it.
        QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL ") + connection));
        {
            LogCapture log;
            Updater updater;
            QCOMPARE(updater.dbVersion(), QStringLiteral("20181228111643"));
        }
        // Exactly 31 rows show that the reopened connection neither lost entries nor recorded any
        // of them twice.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM migration")), 31);
        QVERIFY(columns(QStringLiteral("document_type")).contains(QStringLiteral("customer")));
        QVERIFY(columns(QStringLiteral("payment_type")).contains(QStringLiteral("change")));
        LogCapture log;
        Updater next;
        QVERIFY(log.contains(QStringLiteral("Verzija baze azurna")));
    }

    // The newest recorded version decides, not the completeness of the table. Only the last of 31
    // versions is present, yet nothing runs and the count stays at 1.
    void upToDateEvenWithOlderVersionsMissing()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO migration (version, apply_time) VALUES "
                                                  "('20181228111643', 1)")));
        LogCapture log;
        Updater updater;
        QVERIFY(log.contains(QStringLiteral("Verzija baze azurna")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM migration")), 1);
    }

    void onlyTheMissingEntryRuns_data() { TestDatabase::driverRows(); }
    void onlyTheMissingEntryRuns()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // The newest version is left out too, because with it in place the updater would stop
        // early and the gap at 20170926154146 would stay.
        markAppliedExcept({ QStringLiteral("20170926154146"), QStringLiteral("20181228111643") });
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM migration WHERE version = '20181228111643'")));
        LogCapture log;
        Updater updater;
        // Both run in ascending order, so the older gap is filled before the newest entry.
        QCOMPARE(recorded(log), QStringList({ "20170926154146", "20181228111643" }));
    }

    void failingEntryIsRecordedAndTheNextRuns()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        markAppliedExcept(
            { QStringLiteral("20180206153811"), QStringLiteral("20180218025313"), QStringLiteral("20181228111643") });
        LogCapture log;
        Updater updater;
        // A statement is refused on SQLite, but its entry is recorded all the same and the
        // following ones run. The failure is visible only in this critical message, and a later
        // start does not try the entry again, as the newest version is then recorded.
        QVERIFY(log.contains(QStringLiteral("Error executing query "), QtCriticalMsg));
        QCOMPARE(recorded(log), QStringList({ "20180206153811", "20180218025313", "20181228111643" }));
        QVERIFY(!log.contains(QStringLiteral("Greska zuriranja baze")));
    }

    void patchDatabaseRunsOnce()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        Updater updater;
        QVERIFY(TestDatabase::exec(QStringLiteral("CREATE TABLE probe (n INTEGER)")));

        // The separator passed to patchDatabase cuts this text into two statements. Each adds one
        // row, so the row count tells how many times the patch ran.
        const QString insert = QStringLiteral("INSERT INTO probe (n) VALUES (1);INSERT INTO probe (n) VALUES (2)");
        QVERIFY(updater.patchDatabase(QStringLiteral("20990101000000"), insert, QStringLiteral(";")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM probe")), 2);
        // The version lies far beyond the built-in ones, so it becomes the greatest and is
        // reported as the database version.
        QCOMPARE(updater.dbVersion(), QStringLiteral("20990101000000"));
        {
            LogCapture log;
            // Repeating an applied version still returns true. It only logs a warning, and the
            // count stays at 2 instead of growing to 4.
            QVERIFY(updater.patchDatabase(QStringLiteral("20990101000000"), insert, QStringLiteral(";")));
            QVERIFY(log.contains(QStringLiteral("Verzina je vec primijenjena"), QtWarningMsg));
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM probe")), 2);
        }
        // A version alone is only recorded.
        QVERIFY(updater.patchDatabase(QStringLiteral("20990202000000")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM migration WHERE version = '20990202000000'")), 1);

        // An insert refused by the table still counts the version as applied until the table is read again.
        LogCapture log;
        // The patchDatabase call above already stored this version, so the second insert is the
        // one that the table refuses.
        updater.setDbVersion(QStringLiteral("20990202000000"));
        QVERIFY(log.contains(QStringLiteral("Greska upisa verzije u tabelu migration"), QtCriticalMsg));
        QVERIFY(updater.isApplied(QStringLiteral("20990202000000")));
    }

    void resetAndReload()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        Updater updater;
        // The spy is attached after construction, so the signals sent while migrating are not
        // among those counted.
        QSignalSpy changed(&updater, &Updater::dbVersionChanged);
        updater.resetDbVersion();
        QCOMPARE(updater.dbVersion(), QStringLiteral("0"));
        // takeFirst removes the signal of the reset, which leaves the spy empty for counting the
        // reload.
        QCOMPARE(changed.takeFirst().at(0).toString(), QStringLiteral("0"));
        // The table is untouched: asking reloads it, one signal per row, the last with the greatest version.
        QVERIFY(updater.isApplied(QStringLiteral("20170710170324")));
        QCOMPARE(changed.size(), 31);
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("20181228111643"));
        // The match is exact. This version differs from an applied one by one in the last digit
        // and is smaller than the newest, yet it does not count as applied.
        QVERIFY(!updater.isApplied(QStringLiteral("20170710170325")));
    }

    void configTextMovesIntoProperties_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QVariant>("config");
        QTest::addColumn<QStringList>("rows");
        // A null string is bound as SQL NULL, which is different from an empty configuration text.
        const QVariant none(QVariant::String);
        for (const auto &driver : TestDatabase::drivers()) {
            // Starts a row for the current driver and returns it, so that each call below appends
            // only the config and the expected rows, in the order in which the columns were added.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow((driver.first + name).constData()) << driver.second;
            };
            // Items are separated by semicolons. One without an equals sign is kept whole as the
            // value of a property with an empty name.
            row("method calls") << QVariant("init();show()") << QStringList({ "=init()", "=show()" });
            row("call and property") << QVariant("setDisplay(D2);client=/acc")
                                     << QStringList({ "=setDisplay(D2)", "client=/acc" });
            row("wildcard") << QVariant("tables=*") << QStringList({ "tables=*" });
            // Decoding comes after the split: the raw text has a single equals sign, and %3D turns
            // into a second one only inside the value. The plus sign stays a plus and does not
            // become a space.
            row("escaped value decoded") << QVariant("title=a%3Db%20c+d") << QStringList({ "title=a=b c+d" });
            // With two equals signs the item is not split at all, so the address is stored whole
            // with an empty name. The next item, port=80, is split as usual.
            row("two equals keep the whole item")
                << QVariant("url=http://host/x?a=1;port=80") << QStringList({ "=url=http://host/x?a=1", "port=80" });
            // Splitting "a=1;;" gives one item and two empty pieces, and the empty pieces produce
            // no rows.
            row("trailing and empty items") << QVariant("a=1;;") << QStringList({ "a=1" });
            row("null config") << none << QStringList();
        }
    }
    void configTextMovesIntoProperties()
    {
        QFETCH(QString, driver);
        QFETCH(QVariant, config);
        QFETCH(QStringList, rows);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // The newest entry is the one that moves the text into object_property and drops the
        // column, so it alone is left to run.
        markAppliedExcept({ QStringLiteral("20181228111643") });
        QSqlQuery insert(Baza::instance()->threadConnection());
        // The row must be inserted before the updater exists, because the config column is gone
        // afterwards. Backticks are needed around group, a reserved word, and SQLite accepts them
        // as well as MySQL.
        insert.prepare(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) "
                                      "VALUES (5, '/x', 'g', 'Timer', 'x', ?, 1)"));
        insert.addBindValue(config);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));

        LogCapture log;
        Updater updater;
        QCOMPARE(properties(5), rows);
        QVERIFY(!columns(QStringLiteral("object")).contains(QStringLiteral("config")));
        // Every statement of the move runs on both dialects.
        QCOMPARE(log.count(QStringLiteral("Error executing query")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM migration WHERE version = '20181228111643'")), 1);
    }

    // An item that cannot move keeps its row's text, and the column stays for it; moved rows lose theirs.
    void itemThatCannotMoveKeepsTheColumn_data() { TestDatabase::driverRows(); }
    void itemThatCannotMoveKeepsTheColumn()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        markAppliedExcept({ QStringLiteral("20181228111643") });
        // SQLite refuses the item through a trigger, MySQL as a second copy of a row under its unique key.
        const QString refused = QStringLiteral("refused=1");
        if (driver == QLatin1String("QSQLITE"))
            QVERIFY(
                TestDatabase::exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON object_property "
                                                  "WHEN NEW.name = 'refused' BEGIN SELECT RAISE(ABORT, 'no'); END")));
        else
            QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO object_property (object_id, name, value) VALUES "
                                                      "(7, 'refused', '1')")));
        QSqlQuery insert(Baza::instance()->threadConnection());
        insert.prepare(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                                      "(?, ?, 'g', 'Timer', 'x', ?, 1)"));
        // execBatch takes one list per placeholder and reads them in parallel: the first row is 6,
        // "/a" and the password text, the second is 7, "/b" and "a=1;refused=1".
        insert.addBindValue(QVariantList({ 6, 7 }));
        insert.addBindValue(QVariantList({ "/a", "/b" }));
        insert.addBindValue(
            QVariantList({ QStringLiteral("password=tajna99;init()"), QStringLiteral("a=1;") + refused }));
        QVERIFY2(insert.execBatch(), qPrintable(insert.lastError().text()));

        LogCapture log;
        Updater updater;
        QVERIFY(log.contains(QStringLiteral("Polje object.config nije obrisano"), QtCriticalMsg));
        // The move may report problems, but the values it handles must stay out of the log.
        QVERIFY(!log.contains(QStringLiteral("tajna99")));
        QVERIFY(columns(QStringLiteral("object")).contains(QStringLiteral("config")));
        // Row 6 moved completely and its text is cleared. Row 7 keeps its whole text, including
        // a=1, which was not the refused item.
        QCOMPARE(strings(QStringLiteral("SELECT config FROM object ORDER BY id")),
                 QStringList({ QString(), QStringLiteral("a=1;") + refused }));
        QCOMPARE(properties(6), QStringList({ "password=tajna99", "=init()" }));
        // The version is recorded although the column stays, so the next start does not repeat the
        // move.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM migration WHERE version = '20181228111643'")), 1);
    }

    void reportTemplatesAreRemoved()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        markAppliedExcept({ QStringLiteral("20180920121929"), QStringLiteral("20181228111643") });
        const QString previous = QDir::currentPath();
        // The templates are found relative to the working directory, so the test moves into the
        // database's own folder before creating them and leaves the real directory untouched.
        QVERIFY(QDir::setCurrent(database.folder()));
        QVERIFY(QDir().mkpath(QStringLiteral("data/report")));
        // The third file is the control: it has the same extension and must survive.
        for (const char *name : { "invoice.lrxml", "return.lrxml", "other.lrxml" }) {
            QFile file(QStringLiteral("data/report/") + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The former update address in the updater's configuration gives way to the current one.
        QSettings settings(database.folder() + QStringLiteral("/kasa.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Updater/formerHost"), QStringLiteral("http://old.example"));
        settings.setValue(QStringLiteral("Updater/currentHost"), QStringLiteral("https://new.example"));
        // Writes the values to disk now, since the updater gets only the file's path through the
        // environment and reads the file on its own.
        settings.sync();
        qputenv("KASA_CONFIG", QFile::encodeName(settings.fileName()));
        // Both rows carry the same address and differ in class, which shows that the replacement
        // is limited to the Updater's own configuration.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                           "(1, '/updater', 'g', 'Updater', 'u', 'url=http://old.example/morvant/update.php', 1), "
                           "(2, '/other', 'g', 'Timer', 't', 'url=http://old.example/morvant/update.php', 1)")));
        Updater updater;
        // The variable and the working directory are needed only while the constructor runs, so
        // both are put back before the checks. The folder below is therefore given by its full
        // path.
        qunsetenv("KASA_CONFIG");
        QDir::setCurrent(previous);
        QCOMPARE(QDir(database.folder() + QStringLiteral("/data/report")).entryList(QDir::Files),
                 QStringList({ "other.lrxml" }));
        // The former host gives way to the current one, scheme included, and the folder in front
        // of update.php is dropped as well.
        QCOMPARE(properties(1), QStringList({ "url=https://new.example/update.php" }));
        QCOMPARE(properties(2), QStringList({ "url=http://old.example/morvant/update.php" }));
    }

    // The updater made while the registry loads the object table moves the configuration of the rows
    // being loaded; from the next start on each item is applied once.
    void startUpAppliesEachItemOnce_data() { TestDatabase::driverRows(); }
    void startUpAppliesEachItemOnce()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // The updater has the lower id and the probe carries the text to be moved. The NULL config
        // gives the updater no properties of its own.
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
            "(1, '/updater', 'g', 'Updater', 'u', NULL, 1), (2, '/probe', 'g', 'Probe', 'p', 'hit()', 1)")));
        ObjectModel *model = ObjectModel::instance();
        // The classes are registered before the table is loaded, because the rows refer to them by
        // name.
        model->registerMetaObject(&Updater::staticMetaObject);
        model->registerMetaObject(&Probe::staticMetaObject);
        Probe::hits = 0;
        model->loadTable();
        model->configureObjects();
        QVERIFY(Updater::hasInstance());
        // The row read before the texts moved is applied once, from its property row.
        QCOMPARE(Probe::hits, 1);
        // Shutting down also destroys the updater, which frees the single instance for the second
        // load.
        model->shutdown();
        QVERIFY(!Updater::hasInstance());

        // Set back to zero, so that the 1 expected below belongs to this start alone and is not
        // left from the first.
        Probe::hits = 0;
        model->loadTable();
        model->configureObjects();
        QCOMPARE(Probe::hits, 1);
        // Still a single property row: the second start did not move or store the item again.
        QCOMPARE(properties(2), QStringList({ "=hit()" }));
        model->shutdown();
    }

    void secondUpdaterKeepsTheFirst()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        // Checks the starting point, as an instance left over from another test would make the
        // first updater here the second one.
        QVERIFY(!Updater::hasInstance());
        Updater first;
        QVERIFY(Updater::hasInstance());
        {
            LogCapture log;
            Updater second;
            QVERIFY(
                log.contains(QStringLiteral("Vec postoji instanca Updater, zasto je kreirana nova?"), QtCriticalMsg));
            // The newcomer logs a critical message but does not replace the registered instance.
            QCOMPARE(Updater::instance(), &first);
        }
        // The second updater is destroyed by now, and its destructor must not clear an instance
        // pointer that belongs to the first.
        QCOMPARE(Updater::instance(), &first);
    }
};

// The moc include below is required because the classes with Q_OBJECT are defined in a source file
// and not in a header.
QTEST_MAIN(TestUpdaterDatabase)
#include "tst_updaterdatabase.moc"
