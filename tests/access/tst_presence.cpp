/*
 * Checks how a presence document turns the subject ids in its JSON into subjects and their texts.
 * Each data row loads one object and states the ids and texts expected, and the lookups go to the
 * shared subjects that init() installs.
 */
#include "access/presence.h"
#include "accessfixture.h"
#include "database/subject.h"

#include <QTest>

// The lookups of a presence document: driver, vehicle and trailer by their subject ids.
class TestPresence : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so no row depends on what another did to
    // the subjects.
    void init() { installSiteSubjects(); }
    void cleanupTestCase() { resetSharedModels(); }

    void lookups_data()
    {
        // In the id columns 0 stands for no subject. The texts run driver name, vehicle code,
        // trailer code, vehicle name, trailer name, which is not the order of the ids.
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("driver");
        QTest::addColumn<int>("vehicle");
        QTest::addColumn<int>("trailer");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("all known") << R"({"driver_id": 20, "vehicle_id": 30, "trailer_id": 31})" << 20 << 30 << 31
                                   << QStringList { "Petar Petrović", "PG123AB", "PG-T-9", "Kamion MAN",
                                                    "Prikolica Krone" };
        QTest::newRow("no fields") << "{}" << 0 << 0 << 0 << QStringList { "", "", "", "", "" };
        QTest::newRow("null fields") << R"({"driver_id": null, "vehicle_id": null, "trailer_id": null})" << 0 << 0 << 0
                                     << QStringList { "", "", "", "", "" };
        // An id without a subject has to end like a missing one, in null and empty texts.
        QTest::newRow("unknown subjects") << R"({"driver_id": 99, "vehicle_id": 98, "trailer_id": 97})" << 0 << 0 << 0
                                          << QStringList { "", "", "", "", "" };
        QTest::newRow("vehicle without trailer") << R"({"driver_id": 20, "vehicle_id": 30})" << 20 << 30 << 0
                                                 << QStringList { "Petar Petrović", "PG123AB", "", "Kamion MAN", "" };
    }
    void lookups()
    {
        QFETCH(QString, json);
        QFETCH(int, driver);
        QFETCH(int, vehicle);
        QFETCH(int, trailer);
        QFETCH(QStringList, texts);
        Presence presence;
        presence.loadJsonObject(QJsonDocument::fromJson(json.toUtf8()).object());
        const auto idOf = [](const Subject *subject) { return subject ? subject->id() : 0; };
        QCOMPARE(idOf(presence.driver()), driver);
        QCOMPARE(idOf(presence.vehicle()), vehicle);
        QCOMPARE(idOf(presence.trailer()), trailer);
        const QStringList found { presence.driverName(), presence.vehicleCode(), presence.trailerCode(),
                                  presence.vehicleName(), presence.trailerName() };
        QCOMPARE(found, texts);
    }

    // A presence document is a document of table document with its own class name.
    void isADocument()
    {
        QObject owner;
        // The parent deletes it when the test returns.
        auto *presence = new Presence(&owner);
        QCOMPARE(presence->parent(), &owner);
        // The name comes from the class's own meta-object; without Q_OBJECT in Presence it would
        // be that of the base class.
        QCOMPARE(presence->metaObject()->className(), "Presence");
        QVERIFY(presence->inherits("Document"));
        QCOMPARE(presence->tableName(), QStringLiteral("document"));
        QVERIFY(presence->accessRows);
    }
};

QTEST_MAIN(TestPresence)
#include "tst_presence.moc"
