/*
 * Checks how an area keeps its capacity, occupied and free counts in step, which signals it sends
 * in which order, and when it answers a request with accepted or rejected. Most cases run on a
 * bare Area built in the test; the card cases also take a database for each driver, filled by
 * store(). Signals are gathered by record() or by spies, messages by LogCapture, and both start
 * after the set-up so that only the call under test is seen. cleanup() hands the database back
 * between tests.
 */
#include "keptdatabase.h"
#include "logcapture.h"
#include "parking/area.h"
#include "parkingdatabase.h"
#include "testdatabase.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace parkingdatabase;

namespace {

// The area's count signals as "name(value)", in the order they came.
QStringList *record(Area &area)
{
    // The list lives as long as the area: it is deleted on destroyed, so the returned pointer must
    // not be used after the area is gone.
    auto *seen = new QStringList;
    QObject::connect(&area, &QObject::destroyed, [seen]() { delete seen; });
    // Gives a slot for a count signal that writes the value after the signal's name. The name is
    // kept as a bare pointer, which holds because the callers pass string literals.
    const auto add = [seen](const char *name) {
        return [seen, name](auto value) { seen->append(QStringLiteral("%1(%2)").arg(name).arg(value)); };
    };
    QObject::connect(&area, &Area::capacityChanged, add("capacityChanged"));
    QObject::connect(&area, &Area::occupiedChanged, add("occupiedChanged"));
    QObject::connect(&area, &Area::availableChanged, add("availableChanged"));
    // full carries a flag, not a count, so it has its own slot that spells the flag out.
    QObject::connect(&area, &Area::full,
                     [seen](bool full) { seen->append(QStringLiteral("full(%1)").arg(full ? "true" : "false")); });
    return seen;
}

} // namespace

// Counts with their announcements, the free-place question and admission through the right of area 1.
class TestArea : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests of the class: cleanup() releases what a test took, and cleanupTestCase()
    // clears the rest at the end.
    KeptDatabases m_databases;

private slots:
    // QtTest runs this after each data row, also after rows that took no database.
    void cleanup()
    {
        resetTables();
        m_databases.release();
    }
    void cleanupTestCase() { m_databases.clear(); }

    void startsEmpty()
    {
        Area area;
        QCOMPARE(area.getCapacity(), 0);
        QCOMPARE(area.getOccupied(), 0);
        QCOMPARE(area.getAvailable(), 0);
    }

    // A row holds the starting counts, the call and its argument, the signals in order, the
    // occupied count afterwards and a part of the warning. An empty warning means that no warning
    // at all may appear. increment and decrement ignore the argument.
    void counts_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("occupied");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("argument");
        QTest::addColumn<QStringList>("announced");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("warning");
        // With 5 of 5 occupied, a capacity of 3 pulls the occupied count down to 3, and that is
        // announced before the capacity itself.
        QTest::newRow("capacity below the occupancy")
            << 5 << 5 << "setCapacity" << 3
            << QStringList { "occupiedChanged(3)", "availableChanged(0)", "full(true)", "capacityChanged(3)" } << 3
            << QString();
        QTest::newRow("capacity raised") << 5 << 5 << "setCapacity" << 8 << QStringList { "capacityChanged(8)" } << 5
                                         << QString();
        QTest::newRow("capacity unchanged") << 5 << 5 << "setCapacity" << 5 << QStringList() << 5 << QString();
        // A count above the capacity is refused, not cut to 5: the area stays at 2 and says
        // nothing.
        QTest::newRow("occupied above capacity") << 5 << 2 << "setOccupied" << 6 << QStringList() << 2 << QString();
        // Setting the same count sends full again but neither of the count signals.
        QTest::newRow("occupied unchanged")
            << 5 << 2 << "setOccupied" << 2 << QStringList { "full(false)" } << 2 << QString();
        QTest::newRow("occupied to capacity")
            << 5 << 2 << "setOccupied" << 5 << QStringList { "occupiedChanged(5)", "availableChanged(0)", "full(true)" }
            << 5 << QString();
        QTest::newRow("available above capacity") << 5 << 2 << "setAvailable" << 6 << QStringList() << 2 << QString();
        // Free places are turned into occupied ones: 5 - 1 = 4.
        QTest::newRow("available") << 5 << 2 << "setAvailable" << 1
                                   << QStringList { "occupiedChanged(4)", "availableChanged(1)", "full(false)" } << 4
                                   << QString();
        QTest::newRow("increment") << 5 << 4 << "increment" << 0
                                   << QStringList { "occupiedChanged(5)", "availableChanged(0)", "full(true)" } << 5
                                   << QString();
        QTest::newRow("increment when full")
            << 5 << 5 << "increment" << 0 << QStringList() << 5 << "sve je vec zauzeto";
        QTest::newRow("decrement") << 5 << 1 << "decrement" << 0
                                   << QStringList { "occupiedChanged(0)", "availableChanged(5)", "full(false)" } << 0
                                   << QString();
        QTest::newRow("decrement when empty")
            << 5 << 0 << "decrement" << 0 << QStringList() << 0 << "sve je vec slobodno";
        // setOccupied takes -1 as a start, and decrement treats it like an empty area: a warning
        // and no change.
        QTest::newRow("decrement below zero")
            << 5 << -1 << "decrement" << 0 << QStringList() << -1 << "sve je vec slobodno";
        // One step up from -1 gives 0 occupied, so 5 places are free.
        QTest::newRow("increment from below zero")
            << 5 << -1 << "increment" << 0 << QStringList { "occupiedChanged(0)", "availableChanged(5)", "full(false)" }
            << 0 << QString();
    }
    void counts()
    {
        QFETCH(int, capacity);
        QFETCH(int, occupied);
        QFETCH(QString, call);
        QFETCH(int, argument);
        QFETCH(QStringList, announced);
        QFETCH(int, after);
        QFETCH(QString, warning);
        Area area;
        area.setObjectName(QStringLiteral("Zona A"));
        // The capacity has to come first: a new area has 0 places, and an occupied count above the
        // capacity would be refused.
        area.setCapacity(capacity);
        area.setOccupied(occupied);
        QCOMPARE(area.getOccupied(), occupied);
        QStringList *seen = record(area);
        // The table names its calls as text, and this map turns them into calls on the local area.
        // A name missing here makes at() throw.
        const std::map<QString, std::function<void()>> calls {
            { "setCapacity", [&]() { area.setCapacity(argument); } },
            { "setOccupied", [&]() { area.setOccupied(argument); } },
            { "setAvailable", [&]() { area.setAvailable(argument); } },
            { "increment", [&]() { area.increment(); } },
            { "decrement", [&]() { area.decrement(); } },
        };
        LogCapture log;
        calls.at(call)();
        QCOMPARE(*seen, announced);
        QCOMPARE(area.getOccupied(), after);
        // Reads the capacity back instead of using the column, because setCapacity changes it: in
        // the first row 3 - 3 = 0.
        QCOMPARE(area.getAvailable(), area.getCapacity() - after);
        if (warning.isEmpty())
            QCOMPARE(log.count(QString(), QtWarningMsg), 0);
        else
            QVERIFY2(log.contains(warning, QtWarningMsg), qPrintable(log.text()));
    }

    // The capacity is 5 in both rows, so 4 occupied leaves one place and 5 leaves none.
    void accessRequestTakesNoPlace_data()
    {
        QTest::addColumn<int>("occupied");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a place free") << 4 << true;
        QTest::newRow("full") << 5 << false;
    }
    void accessRequestTakesNoPlace()
    {
        QFETCH(int, occupied);
        QFETCH(bool, accepted);
        Area area;
        area.setCapacity(5);
        area.setOccupied(occupied);
        QSignalSpy yes(&area, &Area::accepted);
        QSignalSpy no(&area, &Area::rejected);
        QObject gate;
        gate.setObjectName(QStringLiteral("Rampa"));
        // The request has to arrive by a signal, since the log names the object that sent it.
        // Connecting after the first name keeps that name from counting as a request.
        connect(&gate, &QObject::objectNameChanged, &area, &Area::accessRequest);
        LogCapture log;
        gate.setObjectName(QStringLiteral("Rampa 1"));
        QCOMPARE(yes.count(), accepted ? 1 : 0);
        QCOMPARE(no.count(), accepted ? 0 : 1);
        // An accepted request only answers; the place is not counted as taken.
        QCOMPARE(area.getOccupied(), occupied);
        QVERIFY2(log.contains(QStringLiteral(" (za  \"Rampa 1\" )")), qPrintable(log.text()));
    }

    // In store() the owner of C-100 has the right of area 1 and the owner of C-200 that of area 2,
    // while C-999 belongs to nobody.
    void admitsByTheRightOfAreaOne_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "right of area 1, area full")
                << driver.second << "C-100" << true << "Pronadjen vlasnik kartice:  \"Marko Markovic\"";
            QTest::newRow(driver.first + "right of another area")
                << driver.second << "C-200" << false << "Korisnik nema pravo pristupa";
            QTest::newRow(driver.first + "unknown card")
                << driver.second << "C-999" << false << "Nije pronadjena kartica:  \"C-999\"";
        }
    }
    void admitsByTheRightOfAreaOne()
    {
        QFETCH(QString, driver);
        QFETCH(QString, card);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        // Comes before the database is taken, so that rows read under one driver can't answer for
        // the next.
        resetTables();
        QVERIFY(m_databases.take(driver, &parkingdatabase::store));
        Area area;
        // The only place is taken, so an acceptance can come from the card's right alone and not
        // from a free place.
        area.setCapacity(1);
        area.setOccupied(1);
        QSignalSpy yes(&area, &Area::accepted);
        QSignalSpy no(&area, &Area::rejected);
        LogCapture log;
        area.cardAccessRequest(card);
        QVERIFY2(log.contains(message), qPrintable(log.text()));
        QCOMPARE(yes.count(), accepted ? 1 : 0);
        QCOMPARE(no.count(), accepted ? 0 : 1);
        QCOMPARE(area.getOccupied(), 1);
        // An accepted card leaves one document without a type, with area 1 as supplier and the
        // card's owner, subject 10, as customer. A rejected card must leave none.
        const QStringList entries = TestDatabase::column(
            QStringLiteral("SELECT customer_id FROM document WHERE type IS NULL AND status = 'ok' AND supplier_id = 1 "
                           "AND receipt_date IS NOT NULL"));
        QCOMPARE(entries, accepted ? QStringList { "10" } : QStringList());
    }
};

QTEST_MAIN(TestArea)
#include "tst_area.moc"
