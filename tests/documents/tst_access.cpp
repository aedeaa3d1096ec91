/*
 * Checks that an Access row takes its name from the area entered and works out a missing duration
 * from the clock. Before each data row init() installs two areas as the shared subject list and
 * sets the clock to a fixed time; cleanup() resets both, so that nothing carries over to the next
 * row.
 */
#include "../catalogue/catalogue.h"
#include "core/clock.h"
#include "documents/access.h"

#include <QJsonDocument>
#include <QTest>

// One access row: the entered area's name, the ids of the areas and the duration of the stay.
class TestAccess : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Area 40 has blanks around its name and area 41 has no name; the expected texts in
        // areas_data() rest on both.
        auto *area = new Subject();
        area->loadJsonObject(QJsonDocument::fromJson(R"({"id": 40, "code": "A1", "name": " Parking A "})").object());
        auto *unnamed = new Subject();
        unnamed->loadJsonObject(QJsonDocument::fromJson(R"({"id": 41, "code": "B3"})").object());
        installRows(SubjectModel::one, QList<Subject *> { area, unnamed });
        Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    }
    void cleanup()
    {
        Clock::reset();
        resetCatalogue();
    }

    // The expected name is the code, a blank and the trimmed name, so area 41 gives "B3 " with the
    // blank kept. Id 99 is not installed: the name is empty, but the id is still returned. A
    // missing or null id reads as 0.
    void areas_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("entered");
        QTest::addColumn<int>("left");
        QTest::newRow("known area") << R"({"enter_area_id": 40, "leave_area_id": 41})"
                                    << "A1 Parking A" << 40 << 41;
        QTest::newRow("area without name") << R"({"enter_area_id": 41})"
                                           << "B3 " << 41 << 0;
        QTest::newRow("no area") << "{}"
                                 << "" << 0 << 0;
        QTest::newRow("null area") << R"({"enter_area_id": null, "leave_area_id": null})"
                                   << "" << 0 << 0;
        QTest::newRow("unknown area") << R"({"enter_area_id": 99, "leave_area_id": 40})"
                                      << "" << 99 << 40;
        QTest::newRow("own name ignored") << R"({"name": "ulaz", "enter_area_id": 40})"
                                          << "A1 Parking A" << 40 << 0;
    }
    void areas()
    {
        QFETCH(QString, json);
        QFETCH(QString, name);
        QFETCH(int, entered);
        QFETCH(int, left);
        Access access;
        access.loadJsonObject(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(access.name(), name);
        QCOMPARE(access.enterAreaId(), entered);
        QCOMPARE(access.leaveAreaId(), left);
    }

    void setDuration_data()
    {
        QTest::addColumn<QVariant>("accessTime");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("duration");
        // Must be the same moment as in init(), since the expected seconds are differences from
        // it.
        const QDateTime now(QDate(2026, 3, 15), QTime(10, 0));
        QTest::newRow("zero: 90 s since the passage") << QVariant(now.addSecs(-90)) << 0 << 90;
        QTest::newRow("zero, time from JSON text") << QVariant("2026-03-15T09:58:30") << 0 << 90;
        // 36000 s lead back to midnight and 60 more to 23:59 of the day before; comparing times of
        // day alone would not give 36060.
        QTest::newRow("zero across midnight") << QVariant(now.addSecs(-36000 - 60)) << 0 << 36060;
        QTest::newRow("given seconds") << QVariant(now.addSecs(-90)) << 300 << 300;
    }
    void setDuration()
    {
        QFETCH(QVariant, accessTime);
        QFETCH(int, seconds);
        QFETCH(int, duration);
        Access access;
        // Has to be in the row before setDuration(), which counts from it when given 0.
        access.insert(QStringLiteral("access_time"), accessTime);
        access.setDuration(seconds);
        QCOMPARE(access.value(QStringLiteral("duration")).toInt(), duration);
        QVERIFY(access.isModified());
        // The row had no duration before, so reverting must remove the value and not leave a 0.
        access.revert();
        QVERIFY(!access.value(QStringLiteral("duration")).isValid());
    }
};

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
