/*
 * Runs record inserts, updates, saves, deletes, detaches and selects against an open database,
 * then compares three views of the result: the row read back with separate SQL, the record's own
 * state (dbState(), isModified(), its fields), and the captured log text. Tests that run on both
 * drivers take the driver from a data row, open it through openTestDatabase() and return early
 * when that gives nothing. Rows are seeded through savedSubject() or raw exec() statements, so a
 * record can be made to disagree with its stored row. The connections belong to the shared Baza
 * instance, so they are closed before and after each test run.
 */
#include "database/baza.h"
#include "database/record.h"
#include "logcapture.h"
#include "testdatabase.h"
#include "testrecords.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

// Reading, writing, deleting and detaching rows through records, on SQLite and on MariaDB.
class TestRecordDatabase : public QObject
{
    Q_OBJECT

private:
    // Runs raw SQL past the record classes, which lets a test change a row behind a loaded
    // record's back. A failure is logged and returned as false, so callers wrap the call in
    // QVERIFY.
    static bool exec(const QString &statement)
    {
        // Qt allows a connection to be used only in the thread that opened it, hence the
        // connection of the calling thread.
        QSqlQuery query(Baza::instance()->threadConnection());
        if (query.exec(statement))
            return true;
        qWarning() << statement << query.lastError().text();
        return false;
    }

    // The table name is joined into the statement as it stands, so pass plain, known table names.
    static int rowCount(const QString &table)
    {
        return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    // Reads one cell from the database itself, so a check does not depend on what the record still
    // holds in memory. The two-string arg() fills %1 and %2 in one step, and the second arg()
    // fills %3 with the id.
    static QVariant column(const QString &table, const QString &name, int id)
    {
        return TestDatabase::value(QStringLiteral("SELECT %1 FROM %2 WHERE id = %3").arg(name, table).arg(id));
    }

    // A subject saved through a record; returns its id.
    static int savedSubject(const QString &name, const QString &code)
    {
        TableRecord record(QStringLiteral("subject"));
        record.insert(QStringLiteral("name"), name);
        record.insert(QStringLiteral("code"), code);
        record.insert(QStringLiteral("address"), QStringLiteral("Ulica 1"));
        // 0 marks a failed insert; it is also the id of a record that has no row, so a caller can
        // test for id > 0.
        return record.dbInsert() ? record.id() : 0;
    }

    // Rows "<driver>: <case>" for both drivers, after a first column "driver"; the case rows come from add.
    template<typename Add> static void driverCases(Add add)
    {
        // The callback runs once per driver, so each addRow() in it yields two data rows. The tag
        // is a plain C string because it goes into the printf-style format of QTest::addRow(). All
        // columns must be added before this is called.
        for (const QString &driver : { QStringLiteral("QSQLITE"), QStringLiteral("QMYSQL") })
            add(driver, driver == QLatin1String("QSQLITE") ? "sqlite" : "mysql");
    }

private slots:
    // Qt Test calls init() and cleanup() around each data row, and cleanup() also runs when a
    // failed QVERIFY leaves the test early, so an open connection does not carry over into the
    // next row.
    void init() { TestDatabase::closeAll(); }
    void cleanup() { TestDatabase::closeAll(); }

    // Asking for columns before the database is open gives an empty list, and that empty answer
    // must not be remembered: the same call after open() has to find the real columns.
    void columnsAreAskedOnceTheConnectionIsOpen()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(Record::fields(QStringLiteral("payment_type")).isEmpty());
        QVERIFY(database.open());
        QVERIFY(Record::fields(QStringLiteral("payment_type")).contains(QStringLiteral("name")));
    }

    void columnCache_data() { TestDatabase::driverRows(); }
    // The column list of a table is read once and then reused. A column added later is therefore
    // unknown to records: its value stays in the record and the cell stays NULL.
    void columnCache()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        // The comparison includes the order of the columns. These nine names are also why other
        // tests expect count() to be 9 for a loaded subject.
        QCOMPARE(Record::fields(QStringLiteral("subject")),
                 QStringList({ "id", "type", "name", "address", "code", "vat", "status", "version", "remote_id" }));
        // A table that does not exist gives an empty list, not an error the caller has to handle.
        QCOMPARE(Record::fields(QStringLiteral("nema_tabele")), QStringList());
        // Must come before the ALTER TABLE: the list read here is the one the later call has to
        // repeat.
        QCOMPARE(Record::fields(QStringLiteral("variable")), QStringList({ "id", "name" }));

        // A column added while the process runs is not written.
        QVERIFY(exec(QStringLiteral("ALTER TABLE variable ADD COLUMN note VARCHAR(20)")));
        QCOMPARE(Record::fields(QStringLiteral("variable")), QStringList({ "id", "name" }));
        TableRecord record(QStringLiteral("variable"));
        record.insert(QStringLiteral("name"), QStringLiteral("kasa"));
        record.insert(QStringLiteral("note"), QStringLiteral("napomena"));
        QVERIFY(record.dbInsert());
        // The insert succeeds although one key was left out, so a true result does not mean that
        // each key of the record reached the table.
        QVERIFY(column(QStringLiteral("variable"), QStringLiteral("note"), record.id()).isNull());
        QCOMPARE(record.value(QStringLiteral("note")), QVariant("napomena"));
    }

    void insertWritesOnlyColumns_data() { TestDatabase::driverRows(); }
    // Record keys are matched against the table's columns before the statement is built. Keys
    // without a column are left out of the SQL, but they are not removed from the record.
    void insertWritesOnlyColumns()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        // A key made of SQL punctuation. It equals no column name, so its text stays out of the
        // statement; the row count of 1 further down shows that the subject table still exists.
        const QString hostile = QStringLiteral("name\") VALUES('x'); DROP TABLE subject; --");
        TableRecord record(QStringLiteral("subject"));
        // The match is case sensitive: name and code are columns, while "Address" is not the
        // column address, which therefore stays NULL below.
        QJsonObject object = QJsonDocument::fromJson(R"({"name": "Market", "code": "M1", "nije_kolona": "x",
                                                         "Address": "velikim slovom"})")
                                 .object();
        object.insert(hostile, 1);
        record.loadJsonObject(object);
        LogCapture log;
        QVERIFY(record.dbInsert());
        // The key generated by the database is put back into the record after the insert.
        QVERIFY(record.id() > 0);
        QCOMPARE(int(record.dbState()), int(Record::InDatabase));
        QVERIFY(!record.isModified());
        QVERIFY(log.contains(QStringLiteral("Kreiran zapis  subject"), QtDebugMsg));

        QCOMPARE(rowCount(QStringLiteral("subject")), 1);
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("name"), record.id()).toString(),
                 QStringLiteral("Market"));
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("code"), record.id()).toString(),
                 QStringLiteral("M1"));
        QVERIFY(column(QStringLiteral("subject"), QStringLiteral("address"), record.id()).isNull());
        // The keys that are no columns stay with the record.
        QCOMPARE(record.value(QStringLiteral("nije_kolona")), QVariant("x"));
        QCOMPARE(record.value(hostile), QVariant(1.0));
        // The object has five keys: name, code, nije_kolona, Address and the SQL-like one. The
        // record has six, because the insert added id.
        QCOMPARE(record.count(), object.size() + 1);

        TableRecord second(QStringLiteral("subject"));
        second.setName(QStringLiteral("Kiosk"));
        QVERIFY(second.dbInsert());
        QVERIFY(second.id() > record.id());
    }

    void insertKeepsAGivenId_data() { TestDatabase::driverRows(); }
    // An id already in the record is written like any other column and must survive the insert,
    // whether or not the database generates keys for the table.
    void insertKeepsAGivenId()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        TableRecord subject(QStringLiteral("subject"));
        subject.loadJsonObject(QJsonDocument::fromJson(R"({"id": 40, "name": "Sa servera"})").object());
        QVERIFY(subject.dbInsert());
        QCOMPARE(subject.id(), 40);
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("name"), 40).toString(),
                 QStringLiteral("Sa servera"));

        // A table whose key the database does not generate keeps the id the record wrote.
        QVERIFY(exec(QStringLiteral("CREATE TABLE plain_key (id INTEGER NOT NULL, name VARCHAR(20))")));
        TableRecord plain(QStringLiteral("plain_key"));
        plain.setId(7);
        plain.setName(QStringLiteral("sedam"));
        // On SQLite an INTEGER column that is not the primary key is separate from the rowid: this
        // first row gets rowid 1 while its id is 7. A record that took over the driver's last
        // insert id here would report 1.
        QVERIFY(plain.dbInsert());
        QCOMPARE(plain.id(), 7);
        QCOMPARE(column(QStringLiteral("plain_key"), QStringLiteral("name"), 7).toString(), QStringLiteral("sedam"));
    }

    void insertWithoutColumns_data() { TestDatabase::driverRows(); }
    // When no key matches a column, both lists of the INSERT are empty. That has to count as a
    // failure, with the record still modified and not in the database.
    void insertWithoutColumns()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        TableRecord record(QStringLiteral("subject"));
        record.insert(QStringLiteral("nije_kolona"), 1);
        LogCapture log;
        QVERIFY(!record.dbInsert());
        QVERIFY(log.contains(QStringLiteral("() VALUES()"), QtDebugMsg));
        QCOMPARE(int(record.dbState()), int(Record::NotInDatabase));
        QVERIFY(record.isModified());
        // MySQL syntax accepts empty lists as a request for a row of defaults, so the missing row
        // is checked separately from the false result.
        QCOMPARE(rowCount(QStringLiteral("subject")), 0);
    }

    // "state" is the numeric dbState() the record must have before the save: 0 is NotInDatabase, 1
    // InDatabase, 2 InDatabaseFieldAdded. "rows" is the count after it: 2 when the save inserts
    // beside the seeded row, 1 when it updates that row.
    void saveInsertsOrUpdates_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("rows");
        driverCases([](const QString &driver, const char *tag) {
            QTest::addRow("%s: new record", tag) << driver << 0 << 2;
            QTest::addRow("%s: loaded record", tag) << driver << 1 << 1;
            QTest::addRow("%s: field added", tag) << driver << 2 << 1;
        });
    }
    // dbSave() chooses between insert and update by dbState(). Both in-database states must lead
    // to an update, otherwise adding an extra key to a loaded record would duplicate its row.
    void saveInsertsOrUpdates()
    {
        QFETCH(int, state);
        QFETCH(int, rows);
        const auto database = openTestDatabase();
        if (!database)
            return;

        const int id = savedSubject(QStringLiteral("Market"), QStringLiteral("M1"));
        QVERIFY(id > 0);
        TableRecord record(QStringLiteral("subject"));
        // The states build on each other: 1 needs the select, and 2 needs the select plus a key
        // that is no column.
        if (state > 0)
            record.dbSelect(id);
        if (state == 2)
            record.insert(QStringLiteral("nije_kolona"), 1);
        QCOMPARE(int(record.dbState()), state);
        record.setName(QStringLiteral("Kiosk"));
        QVERIFY(record.dbSave());
        QCOMPARE(rowCount(QStringLiteral("subject")), rows);
        // record.id() is the new row's id in the first case and the seeded id in the other two, so
        // the same check fits all three.
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("name"), record.id()).toString(),
                 QStringLiteral("Kiosk"));
        QVERIFY(!record.isModified());
    }

    void updateWritesOnlyChangedColumns_data() { TestDatabase::driverRows(); }
    // An update writes the changed columns alone. The record was loaded with code M1 and another
    // writer then stores M2; writing the whole record would put M1 back.
    void updateWritesOnlyChangedColumns()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        const int id = savedSubject(QStringLiteral("Market"), QStringLiteral("M1"));
        TableRecord record(QStringLiteral("subject"));
        record.dbSelect(id);
        // Another writer changes other columns of the row meanwhile.
        QVERIFY(exec(QStringLiteral("UPDATE subject SET code = 'M2', address = 'Ulica 2' WHERE id = %1").arg(id)));
        // Changes are made after the select, so name and nije_kolona count as modified and the
        // loaded fields do not.
        record.insert(QStringLiteral("name"), QStringLiteral("Kiosk"));
        record.insert(QStringLiteral("nije_kolona"), QStringLiteral("x"));
        LogCapture log;
        QVERIFY(record.dbUpdate());
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("name"), id).toString(), QStringLiteral("Kiosk"));
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("code"), id).toString(), QStringLiteral("M2"));
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("address"), id).toString(),
                 QStringLiteral("Ulica 2"));
        QVERIFY(!record.isModified());
        // The extra key outlives the update, so the state stays InDatabaseFieldAdded although
        // nothing is pending any more.
        QCOMPARE(int(record.dbState()), int(Record::InDatabaseFieldAdded));
        QCOMPARE(record.value(QStringLiteral("nije_kolona")), QVariant("x"));
        // The parentheses list the columns that were written; nije_kolona was changed too but is
        // not among them.
        QVERIFY(log.contains(QStringLiteral("Ažuriran zapis  subject (name)"), QtDebugMsg));
        QCOMPARE(log.count(QStringLiteral("Azuriranje nije pronaslo zapis")), 0);
    }

    void updateWithoutColumnChange_data() { TestDatabase::driverRows(); }
    // If none of the changed keys is a column, dbUpdate() returns true without reporting a write.
    // The changes were not stored, so the record stays modified; "Name" counts as such a key
    // because of its capital letter.
    void updateWithoutColumnChange()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        TableRecord record(QStringLiteral("subject"));
        record.dbSelect(savedSubject(QStringLiteral("Market"), QStringLiteral("M1")));
        record.insert(QStringLiteral("nije_kolona"), 1);
        record.insert(QStringLiteral("Name"), QStringLiteral("velikim slovom"));
        LogCapture log;
        QVERIFY(record.dbUpdate());
        QVERIFY(record.isModified());
        QVERIFY(!log.contains(QStringLiteral("Ažuriran zapis")));
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("name"), record.id()).toString(),
                 QStringLiteral("Market"));
    }

    // "json" is a template whose %1 is replaced by the real row id inside the test. "logged" is
    // the column list expected in the log, and "gone" deletes the row before the update.
    void updateOfAPendingId_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<QString>("logged");
        driverCases([](const QString &driver, const char *tag) {
            QTest::addRow("%s: id and name from JSON", tag)
                << driver << R"({"id": %1, "name": "Kiosk"})" << false << "(id, name)";
            QTest::addRow("%s: id alone", tag) << driver << R"({"id": %1})" << false << "(id)";
            QTest::addRow("%s: id as text", tag)
                << driver << R"({"id": "%1", "name": "Kiosk"})" << false << "(id, name)";
            QTest::addRow("%s: row deleted meanwhile", tag)
                << driver << R"({"id": %1, "name": "Kiosk"})" << true << "(id, name)";
        });
    }
    // A record filled from JSON and marked as stored has its id among the pending changes. The
    // update must still find the row by that id, as a number or as text, and id then shows up in
    // the logged column list.
    void updateOfAPendingId()
    {
        QFETCH(QString, json);
        QFETCH(bool, gone);
        QFETCH(QString, logged);
        const auto database = openTestDatabase();
        if (!database)
            return;

        const int id = savedSubject(QStringLiteral("Market"), QStringLiteral("M1"));
        // This second row fixes the expected totals: two rows normally, one when the first row has
        // been deleted.
        savedSubject(QStringLiteral("Drugi"), QStringLiteral("M2"));
        if (gone)
            QVERIFY(exec(QStringLiteral("DELETE FROM subject WHERE id = %1").arg(id)));
        TableRecord record(QStringLiteral("subject"));
        record.loadJsonObject(QJsonDocument::fromJson(json.arg(id).toUtf8()).object());
        // Declares the record stored without a select, so id and name both remain pending changes
        // for dbUpdate().
        record.setDBState(Record::InDatabase);
        LogCapture log;
        // An update that matches no row still returns true and clears the modified flag. The
        // warning counted below is what tells the two outcomes apart.
        QVERIFY(record.dbUpdate());
        QVERIFY(!record.isModified());
        QVERIFY(log.contains(QStringLiteral("Ažuriran zapis  subject ") + logged, QtDebugMsg));
        QCOMPARE(log.count(QStringLiteral("Azuriranje nije pronaslo zapis")), gone ? 1 : 0);
        QCOMPARE(rowCount(QStringLiteral("subject")), gone ? 1 : 2);
        if (!gone) {
            // The check looks at the template: without a name in the JSON, the stored name has to
            // stay Market.
            QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("name"), id).toString(),
                     json.contains(QLatin1String("name")) ? QStringLiteral("Kiosk") : QStringLiteral("Market"));
            QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("code"), id).toString(), QStringLiteral("M1"));
        }
    }

    void bulkSaveOfTablesWithTheSameFields_data() { TestDatabase::driverRows(); }
    // Several writes share one RecordSaveScope. firstSubject and item hold the same keys but
    // belong to different tables, while thirdSubject is in the same table with fewer keys. A
    // statement carried from one write to the next must therefore fit both the table and the
    // columns.
    void bulkSaveOfTablesWithTheSameFields()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        const QJsonObject fields
            = QJsonDocument::fromJson(R"({"address": "Ulica 1", "code": "A1", "name": "Prvi"})").object();
        TableRecord firstSubject(QStringLiteral("subject"));
        TableRecord secondSubject(QStringLiteral("subject"));
        TableRecord item(QStringLiteral("item"));
        TableRecord thirdSubject(QStringLiteral("subject"));
        firstSubject.loadJsonObject(fields);
        secondSubject.loadJsonObject(fields);
        secondSubject.insert(QStringLiteral("name"), QStringLiteral("Drugi"));
        secondSubject.insert(QStringLiteral("code"), QStringLiteral("A2"));
        // The item table has no address: the item's statement writes code and name only.
        item.loadJsonObject(fields);
        thirdSubject.loadJsonObject(QJsonDocument::fromJson(R"({"code": "A3", "name": "Treci"})").object());
        {
            // The inner braces end the scope before the rows are read back.
            const RecordSaveScope scope;
            QVERIFY(firstSubject.dbInsert());
            // The first write left the second record's values and changes as they were.
            QCOMPARE(secondSubject.value(QStringLiteral("name")), QVariant("Drugi"));
            QVERIFY(secondSubject.isModified());
            QVERIFY(secondSubject.dbInsert());
            QVERIFY(item.dbInsert());
            QVERIFY(thirdSubject.dbInsert());
            // Switches from inserts to an update inside the same scope, on a record that was
            // itself inserted there.
            firstSubject.insert(QStringLiteral("name"), QStringLiteral("Prvi novi"));
            QVERIFY(firstSubject.dbUpdate());
        }
        // The first and second subjects carried the address; the third had none, so the count is 2
        // out of three rows.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM subject WHERE address = 'Ulica 1'")).toInt(),
                 2);
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("name"), firstSubject.id()).toString(),
                 QStringLiteral("Prvi novi"));
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("name"), secondSubject.id()).toString(),
                 QStringLiteral("Drugi"));
        // Written after rows with an address, the third subject must not pick up their value.
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("address"), thirdSubject.id()).toString(), QString());
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("code"), thirdSubject.id()).toString(),
                 QStringLiteral("A3"));
        QCOMPARE(column(QStringLiteral("item"), QStringLiteral("code"), item.id()).toString(), QStringLiteral("A1"));
        QCOMPARE(item.value(QStringLiteral("address")), QVariant("Ulica 1"));
        QCOMPARE(rowCount(QStringLiteral("item")), 1);
    }

    // MySQL by default reports no affected rows when an update stores values that are already
    // there, just as it does for a missing row. The two cases have to be told apart: one warning
    // for the deleted row, none for the unchanged one.
    void updateOfARowThatIsGone_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<int>("warnings");
        driverCases([](const QString &driver, const char *tag) {
            QTest::addRow("%s: row deleted meanwhile", tag) << driver << true << 1;
            QTest::addRow("%s: row already holds the values", tag) << driver << false << 0;
        });
    }
    void updateOfARowThatIsGone()
    {
        QFETCH(bool, gone);
        QFETCH(int, warnings);
        const auto database = openTestDatabase();
        if (!database)
            return;

        const int id = savedSubject(QStringLiteral("Market"), QStringLiteral("M1"));
        TableRecord record(QStringLiteral("subject"));
        record.dbSelect(id);
        if (gone)
            QVERIFY(exec(QStringLiteral("DELETE FROM subject WHERE id = %1").arg(id)));
        else
            QVERIFY(exec(QStringLiteral("UPDATE subject SET name = 'Kiosk' WHERE id = %1").arg(id)));
        // The record was loaded with Market, so Kiosk is a change to it even where the row already
        // holds that name, and the update is carried out.
        record.insert(QStringLiteral("name"), QStringLiteral("Kiosk"));
        LogCapture log;
        // Both cases return true and accept the new value, so a caller cannot learn from the
        // result that the row is gone.
        QVERIFY(record.dbUpdate());
        QVERIFY(!record.isModified());
        QCOMPARE(record.name(), QStringLiteral("Kiosk"));
        QCOMPARE(log.count(QStringLiteral("Azuriranje nije pronaslo zapis"), QtWarningMsg), warnings);
    }

    void failedWritesMaskSecrets_data() { TestDatabase::driverRows(); }
    // One record goes through a failed insert, a good insert, a failed update and a good update
    // under a single log capture. The failures must log enough to diagnose them, while neither
    // hash may appear anywhere in the text.
    void failedWritesMaskSecrets()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        const QString hash = QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf99");
        const QString newHash = QStringLiteral("0d107d09f5bbe40cade3de5c71e9e9b7");
        TableRecord user(QStringLiteral("user"));
        user.insert(QStringLiteral("name"), QStringLiteral("Ana"));
        user.insert(QStringLiteral("password_hash"), hash);
        LogCapture log;

        // No username: the insert fails and the record stays as it was.
        QVERIFY(!user.dbInsert());
        QCOMPARE(int(user.dbState()), int(Record::NotInDatabase));
        QVERIFY(user.isModified());
        QVERIFY(log.contains(QStringLiteral("\"user\"  Zapis nije sačuvan 0 \"Ana\""), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral("Greška čuvanja zapisa \r\n {\"name\":\"Ana\""), QtDebugMsg));
        // The value is replaced by its length, 32 characters here, while the key stays readable.
        QVERIFY(log.contains(QStringLiteral("\"password_hash\":\"<32 znakova>\"")));
        // One placeholder for name and one for password_hash: the logged SQL contains no values.
        QVERIFY(log.contains(QStringLiteral("VALUES(?, ?)")));

        user.insert(QStringLiteral("username"), QStringLiteral("ana"));
        QVERIFY(user.dbInsert());
        QVERIFY(log.contains(QStringLiteral("Kreiran zapis  user")));

        // A NULL username fails the update; nothing of it is taken over.
        user.insert(QStringLiteral("username"), QVariant());
        user.insert(QStringLiteral("password_hash"), newHash);
        QVERIFY(!user.dbUpdate());
        // The changes stay pending after the failure, so the later dbUpdate() can write the new
        // hash without setting it again.
        QVERIFY(user.isModified());
        QVERIFY(log.contains(QStringLiteral("\"user\"  Zapis nije ažuriran"), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral("\nErrorNumber: "), QtDebugMsg));

        // This equals the stored username, so it no longer counts as a change: the log line below
        // lists password_hash alone.
        user.insert(QStringLiteral("username"), QStringLiteral("ana"));
        QVERIFY(user.dbUpdate());
        QCOMPARE(column(QStringLiteral("user"), QStringLiteral("password_hash"), user.id()).toString(), newHash);
        QVERIFY(log.contains(QStringLiteral("Ažuriran zapis  user (password_hash)")));

        const QString text = log.text();
        QVERIFY2(!text.contains(hash), qPrintable(text));
        QVERIFY2(!text.contains(newHash), qPrintable(text));
    }

    // One row per driver and secret field, so each field takes a turn as the one that violates the
    // unique constraint.
    void failedWritesMaskEverySecret_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("field");
        driverCases([](const QString &driver, const char *tag) {
            for (const QString &field : SecretRows::fields())
                QTest::addRow("%s: unique %s", tag, qPrintable(field)) << driver << field;
        });
    }
    // Provokes a duplicate value in each secret field, once on insert and once on update, and
    // searches the whole log for secrets afterwards. The database's own error text is part of that
    // log.
    void failedWritesMaskEverySecret()
    {
        QFETCH(QString, driver);
        QFETCH(QString, field);
        const auto database = openTestDatabase();
        if (!database)
            return;
        const QString table = SecretRows::create(field);

        TableRecord first(table);
        first.setId(1);
        first.insert(QStringLiteral("name"), QStringLiteral("prvi"));
        for (const QString &name : SecretRows::fields())
            first.insert(name, SecretRows::first().value(name));
        // Saved before the log capture starts, so the text searched at the end comes from the
        // second record's writes.
        QVERIFY(first.dbInsert());

        LogCapture log;
        TableRecord second(table);
        second.setId(2);
        second.insert(QStringLiteral("name"), QStringLiteral("drugi"));
        for (const QString &name : SecretRows::fields())
            second.insert(name, SecretRows::second().value(name));
        // The unique field repeats the first row's value: the insert fails.
        second.insert(field, SecretRows::first().value(field));
        QVERIFY(!second.dbInsert());
        // The second record needs a row of its own before its update can collide, so it gets its
        // own value back and is inserted first.
        second.insert(field, SecretRows::second().value(field));
        QVERIFY(second.dbInsert());
        second.insert(field, SecretRows::first().value(field));
        QVERIFY(!second.dbUpdate());

        QVERIFY(log.contains(QStringLiteral(" Zapis nije sačuvan"), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral(" Zapis nije ažuriran"), QtWarningMsg));
        // The MySQL driver passes on the server's message with the duplicate value in quotes; the
        // "<" right after the quote shows that a mask stands there.
        if (driver == QLatin1String("QMYSQL"))
            QVERIFY2(log.contains(QStringLiteral("Duplicate entry '<")), qPrintable(log.text()));
        QCOMPARE(SecretRows::shown(log.text()), QStringList());
    }

    void serverErrorQuotingASecret_data() { TestDatabase::driverRows(); }
    void serverErrorQuotingASecret()
    {
        QFETCH(QString, driver);
        const auto database = openTestDatabase();
        if (!database)
            return;
        // The pin column is unique, so the second row with the same pin is refused.
        QVERIFY(exec(QStringLiteral("CREATE TABLE card_pin (id INTEGER PRIMARY KEY, pin VARCHAR(10) UNIQUE)")));

        // The first pass stores the value and the second collides with it. The ids differ, so the
        // clash is on pin and not on the primary key.
        for (int i = 1; i <= 2; ++i) {
            TableRecord record(QStringLiteral("card_pin"));
            record.setId(i);
            record.insert(QStringLiteral("pin"), QStringLiteral("98x76"));
            LogCapture log;
            // MariaDB quotes the duplicate value in its error text.
            QCOMPARE(record.dbInsert(), i == 1);
            // The value has five characters, which is the length shown by the mask.
            if (i == 2 && driver == QLatin1String("QMYSQL"))
                QVERIFY2(log.contains(QStringLiteral("Duplicate entry '<5 znakova>'")), qPrintable(log.text()));
            QVERIFY2(!log.text().contains(QStringLiteral("98x76")), qPrintable(log.text()));
        }
    }

    // "state" is 0 for a record that knows the id but was never loaded and 1 for a loaded one;
    // "rows" is what is left of the single seeded row. Skipping a delete counts as success, while
    // deleting a row that has already gone does not.
    void deleteRow_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        driverCases([](const QString &driver, const char *tag) {
            QTest::addRow("%s: not loaded", tag) << driver << 0 << false << true << 1 << "Preskacem upit dbDelete ";
            QTest::addRow("%s: loaded", tag) << driver << 1 << false << true << 0 << "Obrisan zapis ";
            QTest::addRow("%s: row already gone", tag)
                << driver << 1 << true << false << 0 << " greska brisanja zapisa ";
        });
    }
    // dbDelete() goes by dbState(), not by the id: a record with a valid id that was not loaded
    // leaves the row alone and returns true.
    void deleteRow()
    {
        QFETCH(int, state);
        QFETCH(bool, gone);
        QFETCH(bool, result);
        QFETCH(int, rows);
        QFETCH(QString, message);
        const auto database = openTestDatabase();
        if (!database)
            return;

        const int id = savedSubject(QStringLiteral("Market"), QStringLiteral("M1"));
        TableRecord record(QStringLiteral("subject"));
        if (state)
            record.dbSelect(id);
        else
            record.setId(id);
        if (gone)
            QVERIFY(exec(QStringLiteral("DELETE FROM subject WHERE id = %1").arg(id)));
        LogCapture log;
        QCOMPARE(record.dbDelete(), result);
        QVERIFY(log.contains(message));
        QCOMPARE(rowCount(QStringLiteral("subject")), rows);
        // dbState() is the same after the call as before it, even after a successful delete;
        // isEmpty() is what shows that the record was cleared.
        QCOMPARE(int(record.dbState()), state);
        // A deleted row leaves an empty record; otherwise the record is as it was.
        QCOMPARE(record.isEmpty(), result && state == 1);
    }

    void detachThenSaveMakesASecondRow_data() { TestDatabase::driverRows(); }
    // dbDetach() cuts the record off from its row but keeps the values for the next save, which
    // then creates a second row. Until that save the fields are not counted and not exported to
    // JSON, although name() still returns the old name.
    void detachThenSaveMakesASecondRow()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        const int id = savedSubject(QStringLiteral("Market"), QStringLiteral("M1"));
        TableRecord record(QStringLiteral("subject"));
        record.dbSelect(id);
        // Changed but not saved before the detach: the new code must go to the copy, and the
        // original row must keep M1.
        record.insert(QStringLiteral("code"), QStringLiteral("M2"));
        record.dbDetach();
        QCOMPARE(record.id(), 0);
        QCOMPARE(record.count(), 0);
        QVERIFY(record.toJsonObject().isEmpty());
        QCOMPARE(record.name(), QStringLiteral("Market"));
        QCOMPARE(int(record.dbState()), int(Record::NotInDatabase));

        QVERIFY(record.dbSave());
        QVERIFY(record.id() > 0);
        QVERIFY(record.id() != id);
        QCOMPARE(rowCount(QStringLiteral("subject")), 2);
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("name"), record.id()).toString(),
                 QStringLiteral("Market"));
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("code"), record.id()).toString(),
                 QStringLiteral("M2"));
        // The address was loaded and never changed, so detaching must carry over unchanged values
        // as well as pending ones.
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("address"), record.id()).toString(),
                 QStringLiteral("Ulica 1"));
        QCOMPARE(column(QStringLiteral("subject"), QStringLiteral("code"), id).toString(), QStringLiteral("M1"));
        QCOMPARE(int(record.dbState()), int(Record::InDatabase));
        // After the insert the record again has the nine columns of the subject table, id
        // included.
        QCOMPARE(record.count(), 9);
    }

    void selectById_data() { TestDatabase::driverRows(); }
    void selectById()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        const int id = savedSubject(QStringLiteral("Market"), QStringLiteral("M1"));
        LogCapture log;
        TableRecord missing(QStringLiteral("subject"));
        // The table holds a single row, so an id 100 higher does not exist.
        missing.dbSelect(id + 100);
        QVERIFY(missing.isEmpty());
        QCOMPARE(int(missing.dbState()), int(Record::NotInDatabase));
        QVERIFY(log.contains(QStringLiteral("\"subject\" %1 not found").arg(id + 100), QtWarningMsg));

        TableRecord record(QStringLiteral("subject"));
        record.dbSelect(id);
        QCOMPARE(int(record.dbState()), int(Record::InDatabase));
        QCOMPARE(record.name(), QStringLiteral("Market"));
        // savedSubject() writes no type, so this value comes from the database.
        QCOMPARE(record.value(QStringLiteral("type")).toString(), QStringLiteral("partner"));
        QCOMPARE(record.count(), 9);

        // A missing id keeps what the record held.
        record.dbSelect(id + 100);
        // After a select that finds nothing the old fields remain and only dbState() falls back to
        // NotInDatabase, so check the state, not the contents, to see whether a select worked.
        QCOMPARE(record.name(), QStringLiteral("Market"));
        QCOMPARE(int(record.dbState()), int(Record::NotInDatabase));
    }

    void selectWhere_data() { TestDatabase::driverRows(); }
    // The condition is passed as SQL text. When several rows match, the record ends up with the
    // last one: X1 and X2 both match here, and X2 is expected.
    void selectWhere()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        savedSubject(QStringLiteral("Prvi"), QStringLiteral("X1"));
        const int last = savedSubject(QStringLiteral("Drugi"), QStringLiteral("X2"));
        savedSubject(QStringLiteral("Treci"), QStringLiteral("Y1"));
        TableRecord record(QStringLiteral("subject"));
        record.dbSelectWhere(QStringLiteral("code LIKE 'X%'"));
        QCOMPARE(record.id(), last);
        QCOMPARE(int(record.dbState()), int(Record::InDatabase));

        LogCapture log;
        record.dbSelectWhere(QStringLiteral("code = 'Z'"));
        QCOMPARE(int(record.dbState()), int(Record::NotInDatabase));
        // No match: the record keeps the id of the earlier hit, but its state no longer says that
        // it is stored.
        QCOMPARE(record.id(), last);
        QVERIFY(log.contains(QStringLiteral("\"subject\" \"code = 'Z'\" not found"), QtWarningMsg));
    }

    void selectLast_data() { TestDatabase::driverRows(); }
    // Covers three outcomes: an empty table, a query that fails, and a row found. An empty table
    // and a failed query log different warnings, and on an empty table the unsaved changes stay in
    // place.
    void selectLast()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        TableRecord record(QStringLiteral("subject"));
        record.insert(QStringLiteral("name"), QStringLiteral("u memoriji"));
        LogCapture log;
        record.dbSelectLast();
        QVERIFY(log.contains(QStringLiteral("\"subject\"  last record not found"), QtWarningMsg));
        QCOMPARE(record.name(), QStringLiteral("u memoriji"));
        QVERIFY(record.isModified());

        TableRecord broken(QStringLiteral("nema_tabele"));
        broken.dbSelectLast();
        QVERIFY(log.contains(QStringLiteral("\"nema_tabele\" Greska odabira poslednjeg unosa"), QtWarningMsg));

        savedSubject(QStringLiteral("Prvi"), QStringLiteral("X1"));
        const int last = savedSubject(QStringLiteral("Drugi"), QStringLiteral("X2"));
        // Reuses the record that still holds an unsaved name: a successful select replaces that
        // value and clears the modified flag.
        record.dbSelectLast();
        QCOMPARE(record.id(), last);
        QVERIFY(!record.isModified());
        QCOMPARE(int(record.dbState()), int(Record::InDatabase));
    }

    void jsonOfAStoredRow_data() { TestDatabase::driverRows(); }
    // Checks how stored values come out as JSON: numbers as numbers, dates as ISO text, NULL as
    // JSON null and an empty string as an empty string.
    void jsonOfAStoredRow()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        // Whole seconds, because Qt::ISODate text has no milliseconds and the value must come back
        // equal.
        const QDateTime at(QDate(2024, 5, 6), QTime(7, 8, 9));
        TableRecord written(QStringLiteral("item_log"));
        written.insert(QStringLiteral("at"), at);
        written.insert(QStringLiteral("count"), 3);
        QVERIFY(written.dbInsert());
        QVERIFY(exec(QStringLiteral("INSERT INTO subject (name, address) VALUES ('Market', '')")));

        TableRecord log(QStringLiteral("item_log"));
        log.dbSelect(written.id());
        const QJsonObject json = log.toJsonObject();
        QCOMPARE(json.value(QStringLiteral("count")), QJsonValue(3));
        QCOMPARE(json.value(QStringLiteral("id")), QJsonValue(written.id()));
        QCOMPARE(QDateTime::fromString(json.value(QStringLiteral("at")).toString(), Qt::ISODate), at);
        // QJsonObject::value() gives Undefined for a missing key, and isNull() is false for that,
        // so this also proves that the keys of NULL columns are present.
        for (const char *key : { "document_id", "item_id", "source_id", "destination_id" })
            QVERIFY2(json.value(QLatin1String(key)).isNull(), key);

        TableRecord subject(QStringLiteral("subject"));
        // The row was added with raw SQL that returned no id, so it is fetched as the last one.
        subject.dbSelectLast();
        QCOMPARE(subject.toJsonObject().value(QStringLiteral("address")), QJsonValue(QString()));
        // The raw INSERT gave an empty address and no code: the first must stay an empty string
        // and the second must be null.
        QVERIFY(subject.toJsonObject().value(QStringLiteral("code")).isNull());
        QVERIFY(subject.toJsonObject().value(QStringLiteral("version")).isNull());
        QCOMPARE(subject.toJsonObject().value(QStringLiteral("status")), QJsonValue("aktivan"));
    }

    void transactionOfTheCallerCoversTheWrite_data() { TestDatabase::driverRows(); }
    // A record's insert must join a transaction the caller has already opened. If it committed on
    // its own, the rollback would come too late and the count would be 1 instead of 0.
    void transactionOfTheCallerCoversTheWrite()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        QVERIFY(Baza::instance()->beginTransaction());
        TableRecord record(QStringLiteral("subject"));
        record.setName(QStringLiteral("Market"));
        QVERIFY(record.dbInsert());
        QVERIFY(Baza::instance()->rollbackTransaction());
        QCOMPARE(rowCount(QStringLiteral("subject")), 0);
    }

    void workerThreadWritesOnItsConnection_data() { TestDatabase::driverRows(); }
    // Three threads insert at the same time, each through its own connection, and share the column
    // lists kept by Record.
    void workerThreadWritesOnItsConnection()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        QList<int> ids;
        QList<QThread *> threads;
        QMutex mutex;
        for (int i = 0; i < 3; ++i) {
            // The list and the mutex are captured by reference and must outlive the threads; i is
            // copied because the loop goes on changing it.
            threads.append(QThread::create([&ids, &mutex, i]() {
                // These columns have not been asked for in this test, so the workers may request
                // them at the same moment.
                Record::fields(QStringLiteral("item_log"));
                TableRecord record(QStringLiteral("subject"));
                record.setName(QStringLiteral("Nit %1").arg(i));
                const bool saved = record.dbInsert();
                const QString connection = Baza::instance()->threadConnection().connectionName();
                // Closed inside the worker because the connection belongs to this thread; its name
                // was copied beforehand for the check below.
                Baza::instance()->closeThreadConnection();
                QMutexLocker lock(&mutex);
                // A worker reports a failed insert or a wrong connection name as id 0, and the
                // main thread does the verifying after the threads have ended.
                ids.append(saved && connection == Baza::threadName() ? record.id() : 0);
            }));
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            // Waits up to 20 seconds for each thread. A thread from QThread::create() belongs to
            // the caller and may be deleted only once it has finished.
            QVERIFY(thread->wait(20000));
            delete thread;
        }
        // All threads have ended by now, so the list is read without the mutex.
        QCOMPARE(ids.size(), 3);
        QVERIFY(!ids.contains(0));
        QCOMPARE(rowCount(QStringLiteral("subject")), 3);
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRecordDatabase)
#include "tst_recorddatabase.moc"
