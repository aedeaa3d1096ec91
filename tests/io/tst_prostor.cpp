/*
 * Drives a Prostor counter with entries, exits and direct sets, and checks both the state it ends
 * in and the novoStanje signals it emits on the way. The main test is table driven: a row gives
 * optional limits, steps written as short strings and the state expected after each step, and one
 * shared body replays them on a fresh object. The other tests cover the values of a new object,
 * refused limits, links between two spaces, and calls made through the meta-object by name.
 */
#include "io/prostor.h"

#include <QSignalSpy>
#include <QTest>

class TestProstor : public QObject
{
    Q_OBJECT

private slots:
    void counts_data()
    {
        QTest::addColumn<QList<long>>("limits"); // lower, upper; empty for none
        QTest::addColumn<QStringList>("steps"); // "+n" entry, "-n" exit, "=n" set
        QTest::addColumn<QList<long>>("states"); // novoStanje of each step

        QTest::newRow("entries and exits") << QList<long>() << QStringList { "+3", "-1" } << QList<long> { 3, 2 };
        QTest::newRow("below zero without limits")
            << QList<long>() << QStringList { "+1", "-3", "=-4" } << QList<long> { 1, -2, -4 };
        // The second "=5" changes nothing yet still has to emit, so a receiver gets one signal per
        // call rather than one per change.
        QTest::newRow("set to the same state") << QList<long>() << QStringList { "=5", "=5" } << QList<long> { 5, 5 };
        // setGranice accepts 4, 4 but the count then runs free: 0 + 9 = 9, and 9 - 20 = -11.
        QTest::newRow("equal limits are no limits")
            << QList<long> { 4, 4 } << QStringList { "+9", "-20" } << QList<long> { 9, -11 };
        // 8 + 5 = 13 is held at 10, and a further entry at the limit emits 10 again.
        QTest::newRow("entry stops at the upper limit")
            << QList<long> { 0, 10 } << QStringList { "+8", "+5", "+1" } << QList<long> { 8, 10, 10 };
        // 5 - 2 = 3, then 3 - 4 = -1 is held at the lower limit 2.
        QTest::newRow("exit stops at the lower limit")
            << QList<long> { 2, 10 } << QStringList { "+5", "-2", "-4" } << QList<long> { 5, 3, 2 };
        // A direct set ignores the lower limit: 1 stays 1 although the limit is 2, while -3
        // becomes 0 and 12 becomes 10.
        QTest::newRow("set is kept between zero and the upper limit")
            << QList<long> { 2, 10 } << QStringList { "=12", "=-3", "=1", "=7" } << QList<long> { 10, 0, 1, 7 };
    }

    void counts()
    {
        QFETCH(QList<long>, limits);
        QFETCH(QStringList, steps);
        QFETCH(QList<long>, states);

        Prostor prostor;
        if (!limits.isEmpty())
            QVERIFY(prostor.setGranice(limits.at(0), limits.at(1)));
        // The spy starts after the limits are set, so it records the steps alone and its list can
        // be compared with states one to one.
        QSignalSpy spy(&prostor, &Prostor::novoStanje);
        for (const QString &step : steps) {
            // Only the first character is the operator, so "-3" passes 3 to onIzlaz while "=-4"
            // passes -4 to postaviStanje.
            const long n = step.mid(1).toLong();
            if (step.startsWith('+'))
                prostor.onUlaz(n);
            else if (step.startsWith('-'))
                prostor.onIzlaz(n);
            else
                prostor.postaviStanje(n);
        }
        QList<long> got;
        for (const QList<QVariant> &args : spy)
            got << args.at(0).value<long>();
        QCOMPARE(got, states);
        QCOMPARE(prostor.stanje(), states.last());
    }

    void newSpace()
    {
        Prostor prostor;
        QCOMPARE(prostor.id(), -1L);
        QCOMPARE(prostor.name(), QStringLiteral("-"));
        QCOMPARE(prostor.stanje(), 0L);
        QVERIFY(!prostor.podProstor());
        QVERIFY(!prostor.nadProstor());
        QVERIFY(!prostor.parent());
    }

    void limitsAboveEachOtherRefused()
    {
        Prostor prostor;
        QTest::ignoreMessage(QtWarningMsg, "\"-\" donja granica 5 veca od gornje 3");
        QVERIFY(!prostor.setGranice(5, 3));
        // 7 lies above both refused values, so reaching it shows that neither was kept as a limit.
        prostor.onUlaz(7);
        QCOMPARE(prostor.stanje(), 7L);
    }

    void linksDoNotPassCounts()
    {
        Prostor outer;
        Prostor inner;
        // Each direction of the link is set by its own call.
        inner.dodajNadProstor(&outer);
        outer.dodajPodProstor(&inner);
        QCOMPARE(inner.nadProstor(), &outer);
        QCOMPARE(outer.podProstor(), &inner);
        QSignalSpy spy(&outer, &Prostor::novoStanje);
        inner.onUlaz(2);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(outer.stanje(), 0L);
    }

    void slotsByName()
    {
        Prostor prostor;
        QSignalSpy spy(&prostor, SIGNAL(novoStanje(long)));
        // The string lookup matches the parameter type by name, so changing long in these
        // signatures would break it at run time, not at compile time. The states run 4, 3, 9, and
        // index 1 is the exit.
        QVERIFY(QMetaObject::invokeMethod(&prostor, "onUlaz", Q_ARG(long, 4)));
        QVERIFY(QMetaObject::invokeMethod(&prostor, "onIzlaz", Q_ARG(long, 1)));
        QVERIFY(QMetaObject::invokeMethod(&prostor, "postaviStanje", Q_ARG(long, 9)));
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(1).at(0).value<long>(), 3L);
    }
};

QTEST_GUILESS_MAIN(TestProstor)
#include "tst_prostor.moc"
