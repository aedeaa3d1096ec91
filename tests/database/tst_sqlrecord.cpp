/*
 * Checks SqlRecord as the in-memory form of one table row. Fields are set by name; save() inserts
 * a record that has no id yet and updates one that has, and the id gained by the insert is what
 * later loads and updates go by. Besides that round trip, the tests make writes fail to see that
 * save() returns false and logs the record without its secret values, and they pass names
 * containing SQL, which must be refused.
 */
#include "database/baza.h"
#include "database/sqlrecord.h"
#include "logcapture.h"
#include "testdatabase.h"
#include "testrecords.h"

#include <QSqlDriver>
#include <QSqlTableModel>
#include <QTest>

class TestSqlRecord : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data() { TestDatabase::driverRows(); }
    void roundTrip()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // The fetched variable driver hides the free function of the same name, so the :: is
        // needed to call the function.
        QCOMPARE(::driver(), Baza::instance()->threadConnection().driver());

        SqlRecord user(QStringLiteral("user"));
        QVERIFY(user.setField(QStringLiteral("name"), QStringLiteral("Marko")));
        QVERIFY(user.setField(QStringLiteral("username"), QStringLiteral("marko")));
        QVERIFY(user.setField(QStringLiteral("password_hash"), QStringLiteral("0c9669ec677a29edba9daea8a68227df")));
        QVERIFY(user.setField(QStringLiteral("name"), QStringLiteral("Marko M.")));
        // Four setField() calls leave three fields, because setting name again replaces its value
        // instead of adding a second one.
        QCOMPARE(user.count(), 3);
        QVERIFY(user.save());
        QVERIFY(user.id() > 0);
        QCOMPARE(user.value(QStringLiteral("id")).toInt(), user.id());

        SqlRecord loaded(QStringLiteral("user"), user.id());
        QCOMPARE(loaded.id(), user.id());
        QCOMPARE(loaded.value(QStringLiteral("name")).toString(), QStringLiteral("Marko M."));
        QCOMPARE(loaded.fieldName(0), QStringLiteral("id"));

        // An update through the table model ignores a field that is no column.
        loaded.setField(QStringLiteral("name"), QStringLiteral("Janko"));
        loaded.setField(QStringLiteral("nema_kolone"), 1);
        QVERIFY(loaded.save());
        // A new record is loaded from the table, so the name compared is the stored one and not
        // the one still held by loaded.
        QCOMPARE(SqlRecord(QStringLiteral("user"), user.id()).value(QStringLiteral("name")).toString(),
                 QStringLiteral("Janko"));

        QVERIFY(loaded.del());
        LogCapture log;
        // The row is gone: an update writes nothing and says so.
        loaded.setField(QStringLiteral("name"), QStringLiteral("Niko"));
        QVERIFY(!loaded.save());
        QVERIFY(log.contains(QStringLiteral("unable to set record"), QtCriticalMsg));
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT count(*) FROM user WHERE name = 'Niko'")).toInt() == 0);
        log.clear();
        SqlRecord gone(QStringLiteral("user"), user.id());
        // A failed load leaves the record empty, with id 0 and no fields, rather than carrying the
        // id that was asked for.
        QCOMPARE(gone.id(), 0);
        QCOMPARE(gone.count(), 0);
        QCOMPARE(log.count(QStringLiteral("Unable to load record "), QtWarningMsg), 1);
        QVERIFY(!gone.loadFirst());
    }

    void failedWritesMaskEverySecret_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("field");
        for (const auto &driver : TestDatabase::drivers()) {
            for (const QString &field : SecretRows::fields())
                QTest::addRow("%s%s", driver.first.constData(), qPrintable(field)) << driver.second << field;
        }
    }
    void failedWritesMaskEverySecret()
    {
        QFETCH(QString, driver);
        QFETCH(QString, field);
        const auto database = openTestDatabase();
        if (!database)
            return;
        // The steps below count on this table refusing a second row with the same value in field;
        // that is what makes the writes fail.
        const QString table = SecretRows::create(field);

        SqlRecord first(table);
        first.setField(QStringLiteral("name"), QStringLiteral("prvi"));
        for (const QString &name : SecretRows::fields())
            first.setField(name, SecretRows::first().value(name));
        QVERIFY(first.save());

        LogCapture log;
        SqlRecord second(table);
        second.setField(QStringLiteral("name"), QStringLiteral("drugi"));
        for (const QString &name : SecretRows::fields())
            second.setField(name, SecretRows::second().value(name));
        // Only the field under test takes the first row's value. The insert is refused, then
        // succeeds once the field has its own value again, and the same clash is then forced
        // through an update.
        second.setField(field, SecretRows::first().value(field));
        QVERIFY(!second.save());
        second.setField(field, SecretRows::second().value(field));
        QVERIFY(second.save());
        second.setField(field, SecretRows::first().value(field));
        QVERIFY(!second.save());
        // A row that is gone: the record itself is shown, masked.
        SqlRecord gone(table);
        // The copy is made while the row still exists and takes its id along, so after del() its
        // save() is an update that matches no row.
        gone.load(second);
        QVERIFY(second.del());
        QVERIFY(!gone.save());

        // The refused insert and the refused update each log "unable to save record", which gives
        // 2. The update of the missing row logs the other message once.
        QCOMPARE(log.count(QStringLiteral("unable to save record"), QtCriticalMsg), 2);
        QCOMPARE(log.count(QStringLiteral("unable to set record"), QtCriticalMsg), 1);
        // The ordinary name must stay readable, which shows that the record was logged with its
        // secrets masked and not simply left out.
        QVERIFY2(log.contains(QStringLiteral("\"name\":\"drugi\"")), qPrintable(log.text()));
        // MySQL quotes the clashing value in its own error text, so that text has to be masked as
        // well; the < right after the quote is where the mask begins.
        if (driver == QLatin1String("QMYSQL"))
            QVERIFY2(log.contains(QStringLiteral("Duplicate entry '<")), qPrintable(log.text()));
        QCOMPARE(SecretRows::shown(log.text()), QStringList());
    }

    void modelColumns()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QSqlTableModel model;
        model.setTable(QStringLiteral("tax"));
        SqlRecord record(model);
        QCOMPARE(record.table(), QStringLiteral("tax"));
        // The model was never selected, so the record has the table's columns but no row: its
        // first value is null and its id is 0.
        QCOMPARE(record.count(), QSqlDatabase::database().record(QStringLiteral("tax")).count());
        QVERIFY(record.value(0).isNull());
        QCOMPARE(record.id(), 0);
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::newRow("table") << "tax; DROP TABLE item"
                               << "name";
        // The backtick would close a quoted column name and the rest would finish the INSERT and
        // add a statement of its own, with -- turning what follows into a comment.
        QTest::newRow("field") << "tax"
                               << "name`) VALUES (1); DROP TABLE item; --";
    }
    void refusedNames()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        LogCapture log;
        SqlRecord record(table);
        record.setField(field, QStringLiteral("x"));
        QVERIFY(!record.save());
        QVERIFY(!record.load(1));
        QVERIFY(log.contains(QStringLiteral("nije dozvoljeno"), QtCriticalMsg));
        // The count may well be 0; what matters is that the query gives a value at all, which it
        // could not if the item table had been dropped.
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT count(*) FROM item")).isValid());
    }
};

QTEST_MAIN(TestSqlRecord)
#include "tst_sqlrecord.moc"
