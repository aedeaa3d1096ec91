/*
 * Checks when the dispenser's state object announces a change and with what value, what it starts
 * with, and that its window comes up empty. A QSignalSpy is connected before the setters run, and
 * the recorded emissions are compared afterwards. Tests with a _data slot run once per row, and
 * each run builds its own dispenser, so no value carries over.
 */
#include "fuel/fueldispenser.h"
#include "fuel/fueldispenserform.h"
#include "logcapture.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

// The dispenser's state object and its empty window.
class TestFuelDispenser : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        FuelDispenser dispenser;
        QCOMPARE(dispenser.valve(), false);
        QCOMPARE(dispenser.total(), 0);
        QCOMPARE(dispenser.current(), 0);
        QCOMPARE(dispenser.last(), 0);
        QCOMPARE(dispenser.lastIndex(), 0);
        QCOMPARE(dispenser.factor(), 1.0);
    }

    // The valve compares as an integer: any change is announced as 0 or 1, 2 on an open valve included.
    void valve_data()
    {
        QTest::addColumn<QList<int>>("calls");
        QTest::addColumn<QList<int>>("announced");
        QTest::newRow("open with 5") << QList<int> { 5 } << QList<int> { 1 };
        // A new dispenser is closed already, so 0 changes nothing.
        QTest::newRow("closed again") << QList<int> { 0 } << QList<int>();
        // 1 opens; 2 differs from the stored 1 and is announced as 1 again; the next 1 is silent,
        // which shows that 1 was stored and not 2; 0 closes.
        QTest::newRow("open, 2, close") << QList<int> { 1, 2, 1, 0 } << QList<int> { 1, 1, 0 };
    }
    void valve()
    {
        QFETCH(QList<int>, calls);
        QFETCH(QList<int>, announced);
        FuelDispenser dispenser;
        QSignalSpy changed(&dispenser, &FuelDispenser::valveChanged);
        for (const int call : calls)
            dispenser.setValve(call);
        QList<int> got;
        for (const QList<QVariant> &emitted : changed)
            got.append(emitted.at(0).toInt());
        QCOMPARE(got, announced);
    }

    void counters()
    {
        FuelDispenser dispenser;
        QSignalSpy total(&dispenser, &FuelDispenser::totalChanged);
        QSignalSpy current(&dispenser, &FuelDispenser::currentChanged);
        QSignalSpy last(&dispenser, &FuelDispenser::lastChanged);
        QSignalSpy index(&dispenser, &FuelDispenser::lastIndexChanged);
        // 0 equals the starting value and the second 7 repeats the first, so only 7 and 9 are
        // announced: two emissions, the last one carrying 9.
        for (const int value : { 0, 7, 7, 9 }) {
            dispenser.setTotal(value);
            dispenser.setCurrent(value);
            dispenser.setLast(value);
            dispenser.setLastIndex(value);
        }
        for (QSignalSpy *spy : { &total, &current, &last, &index }) {
            QCOMPARE(spy->count(), 2);
            QCOMPARE(spy->at(1).at(0).toInt(), 9);
        }
        // setProperty returns true only for a declared property; for an unknown name it would add
        // a dynamic one and return false.
        QVERIFY(dispenser.setProperty("total", 11));
        QCOMPARE(dispenser.total(), 11);
    }

    // Every call warns; only a value that differs beyond the fuzzy comparison is stored and announced.
    void factor_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("changes");
        QTest::newRow("1.0") << 1.0 << false;
        QTest::newRow("1.5") << 1.5 << true;
        // A different double from 1.0, yet near enough for the fuzzy comparison to call them
        // equal.
        QTest::newRow("within the fuzz") << 1.0 + 1e-14 << false;
    }
    void factor()
    {
        QFETCH(double, value);
        QFETCH(bool, changes);
        FuelDispenser dispenser;
        dispenser.setObjectName(QStringLiteral("ta1"));
        QSignalSpy changed(&dispenser, &FuelDispenser::factorChanged);
        LogCapture log;
        dispenser.setFactor(value);
        QCOMPARE(
            log.count(QStringLiteral("\"ta1\" Floating point comparison needs context sanity check"), QtWarningMsg), 1);
        QCOMPARE(changed.count(), changes ? 1 : 0);
        if (changes) {
            QCOMPARE(changed.at(0).at(0).toDouble(), value);
            QCOMPARE(dispenser.factor(), value);
        }
    }

    void form()
    {
        FuelDispenserForm form;
        QCOMPARE(form.objectName(), QStringLiteral("FuelDispenserForm"));
        QCOMPARE(form.size(), QSize(400, 300));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        QVERIFY(form.findChildren<QWidget *>().isEmpty());
    }
};

// The form is a widget, so this test needs the main function that makes a QApplication.
QTEST_MAIN(TestFuelDispenser)
#include "tst_fueldispenser.moc"
