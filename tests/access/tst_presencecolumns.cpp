/*
 * Checks that PresenceColumns::ensure() adds the listed columns to table document once, and that a
 * presence saved afterwards gets its values back from the database. The tests that need a database
 * open one through openAccessDatabase(), once per driver row, and cleanup() closes it after each
 * row. In savedAndReloaded() the order counts: subjects are stored and installed first, loading a
 * PresenceModel brings in the columns, and only then is the presence saved and read by a second
 * model.
 */
#include "access/presence.h"
#include "access/presencecolumns.h"
#include "access/presencemodel.h"
#include "accessfixture.h"
#include "logcapture.h"

#include <QDateTime>
#include <QTest>

namespace {

// Reads the live schema, in table order. QSqlDatabase::record() gives an empty record for a table
// it cannot find, so the list is then empty.
QStringList documentColumns()
{
    QStringList names;
    const QSqlRecord table = Baza::instance()->threadConnection().record(QStringLiteral("document"));
    for (int i = 0; i < table.count(); ++i)
        names.append(table.fieldName(i));
    return names;
}

} // namespace

// The presence columns of table document, added to a database whose schema does not have them.
class TestPresenceColumns : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TestDatabase::closeAll(); }
    void cleanupTestCase() { resetSharedModels(); }

    void addsOnceAndKeepsTheRest_data() { TestDatabase::driverRows(); }
    void addsOnceAndKeepsTheRest()
    {
        const auto database = openAccessDatabase();
        if (!database)
            return;
        // Taken before ensure(), so that the last comparison can ask for the old columns in their
        // old order with the new ones after them.
        const QStringList before = documentColumns();
        const QSqlDatabase db = Baza::instance()->threadConnection();
        QCOMPARE(PresenceColumns::missing(db), PresenceColumns::names());
        // A row from before the change: at the end its number must still be 4 and its location_id
        // NULL.
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO document (id, number, status, issue_date) VALUES (1, 4, 'open', '2026-03-15 10:00:00')")));
        {
            // The inner block ends this capture before the second one starts, so the check for
            // silence below covers only the second ensure() call.
            LogCapture log;
            QVERIFY(PresenceColumns::ensure(db));
            QVERIFY(!log.contains(QStringLiteral("Greska"), QtWarningMsg));
        }
        QCOMPARE(PresenceColumns::missing(db), QStringList());
        LogCapture log;
        QVERIFY(PresenceColumns::ensure(db));
        QVERIFY(!log.contains(QStringLiteral("PresenceColumns")));
        QCOMPARE(documentColumns(), before + PresenceColumns::names());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT number FROM document WHERE id = 1")).toInt(), 4);
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT location_id FROM document WHERE id = 1")).isNull());
    }

    void closedConnection()
    {
        LogCapture log;
        // A default-constructed QSqlDatabase is invalid and cannot be open, so ensure() has to
        // return false and log a critical message.
        QVERIFY(!PresenceColumns::ensure(QSqlDatabase()));
        QVERIFY(log.contains(QStringLiteral("PresenceColumns"), QtCriticalMsg));
    }

    // A document saved before the columns existed must not leave the process blind to them.
    void savedAndReloaded_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("documentSavedBefore");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "first save") << driver.second << false;
            QTest::newRow(driver.first + "after a plain document") << driver.second << true;
        }
    }
    void savedAndReloaded()
    {
        QFETCH(bool, documentSavedBefore);
        const auto database = openAccessDatabase();
        if (!database)
            return;
        QVERIFY(storeSiteSubjects());
        installSiteSubjects();
        if (documentSavedBefore) {
            Document plain;
            plain.setStatus(QStringLiteral("ok"));
            plain.setIssueDate(QDateTime(QDate(2026, 3, 14), QTime(9, 0)));
            QVERIFY(plain.dbSave());
        }
        PresenceModel model;
        model.load();
        QCOMPARE(PresenceColumns::missing(Baza::instance()->threadConnection()), QStringList());

        const QDateTime moved(QDate(2026, 3, 15), QTime(11, 45, 30));
        Presence presence;
        presence.setStatus(QStringLiteral("open"));
        presence.insert(QStringLiteral("company_id"), 1);
        presence.setCustomerId(10);
        presence.insert(QStringLiteral("number"), 3);
        presence.insert(QStringLiteral("driver_id"), 20);
        presence.insert(QStringLiteral("vehicle_id"), 30);
        presence.insert(QStringLiteral("trailer_id"), 31);
        presence.insert(QStringLiteral("location_id"), 40);
        presence.insert(QStringLiteral("location_date"), moved);
        presence.setReceiptDate(moved);
        QVERIFY(presence.dbSave());
        const int id = presence.id();
        QVERIFY(id > 0);

        // A second model, so that the values come from the database and not from the object just
        // saved.
        PresenceModel reloaded;
        reloaded.load();
        auto *found = dynamic_cast<Presence *>(reloaded.idMap.value(id));
        QVERIFY(found);
        QCOMPARE(found->value(QStringLiteral("driver_id")).toInt(), 20);
        QCOMPARE(found->value(QStringLiteral("vehicle_id")).toInt(), 30);
        QCOMPARE(found->value(QStringLiteral("trailer_id")).toInt(), 31);
        QCOMPARE(found->locationId(), 40);
        QCOMPARE(found->locationDate(), moved);
        // Only ids were set above; both codes come from the installed subjects 30 and 40.
        QCOMPARE(found->vehicleCode(), QStringLiteral("PG123AB"));
        QCOMPARE(found->locationCode(), QStringLiteral("A1"));
    }
};

QTEST_MAIN(TestPresenceColumns)
#include "tst_presencecolumns.moc"
