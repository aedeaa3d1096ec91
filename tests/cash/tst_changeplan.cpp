/*
 * Checks how a change amount is split into the pieces in stock and how that plan shrinks as pieces
 * are paid. Stocks and plans are written as short text, turned into maps by mapOf() and back by
 * textOf(), so a row reads like its result. A plan is made from a stock and an amount in cents, or
 * filled through merge(), then taken down with next() and take(). The plan object carries its
 * state between those calls, including denominations left at zero.
 */
#include "cash/changeplan.h"

#include <QTest>

namespace {

// "2 EUR:3,0.5 EUR:4" as a map; counts may be 0.
BanknoteMap mapOf(const QString &text)
{
    BanknoteMap map;
    // Skipping empty parts makes the empty text an empty map. Each entry that is left needs its
    // colon, since parts.at(1) is out of range without one.
    for (const QString &entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        map.insert(Banknote(parts.at(0)), parts.at(1).toInt());
    }
    return map;
}

// The map back as text, the lowest denomination first, zero counts included.
QString textOf(const BanknoteMap &map)
{
    QStringList entries;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        entries.append(it.key().banknote() + QLatin1Char(':') + QString::number(it.value()));
    return entries.join(QLatin1Char(','));
}

} // namespace

// Which pieces a change is paid in, and how the plan is taken down as they are paid.
class TestChangePlan : public QObject
{
    Q_OBJECT

private slots:
    // The value column is what the planned pieces add up to, which is less than the rest when the
    // stock cannot make it.
    void plansHighestFirst_data()
    {
        QTest::addColumn<QString>("available");
        QTest::addColumn<double>("rest");
        QTest::addColumn<QString>("planned");
        QTest::addColumn<double>("value");
        QTest::newRow("one of each") << "0.5 EUR:4,1 EUR:5,2 EUR:3" << 3.5 << "0.5 EUR:1,1 EUR:1,2 EUR:1" << 3.5;
        // One 2 EUR piece leaves 3.00, which takes six pieces of 0.5 EUR.
        QTest::newRow("short of the highest") << "0.5 EUR:10,2 EUR:1" << 5.0 << "0.5 EUR:6,2 EUR:1" << 5.0;
        // A second 2 EUR piece would exceed the rest, so 1.00 stays unplanned and the plan is kept
        // as far as it goes.
        QTest::newRow("rest cannot be made") << "2 EUR:5" << 3.0 << "2 EUR:1" << 2.0;
        QTest::newRow("too large a denomination") << "5 EUR:2" << 3.0 << "" << 0.0;
        // As a double 0.1 + 0.2 lies slightly above 0.3. Counted as 30 cents it gives exactly
        // three pieces.
        QTest::newRow("tenths add up in cents") << "0.1 EUR:5" << 0.1 + 0.2 << "0.1 EUR:3" << 0.3;
        QTest::newRow("rest under a cent") << "0.05 EUR:5" << 0.004 << "" << 0.0;
        QTest::newRow("half a cent planned as a cent") << "0.01 EUR:5" << 0.005 << "0.01 EUR:1" << 0.01;
        QTest::newRow("under half a cent") << "0.01 EUR:5" << 0.0049 << "" << 0.0;
        // The double nearest to 1.005 is slightly below it, so it becomes 100 cents and no 0.01
        // EUR piece is planned. The double for 0.005 lies slightly above, which is why that row
        // does give a cent.
        QTest::newRow("a half cent the float keeps below") << "0.01 EUR:5,1 EUR:1" << 1.005 << "1 EUR:1" << 1.0;
        // 0.213 becomes 21 cents: one piece of 20 and one of 1.
        QTest::newRow("sub-cent rest after the coins")
            << "0.01 EUR:5,0.2 EUR:1" << 0.213 << "0.01 EUR:1,0.2 EUR:1" << 0.21;
        QTest::newRow("more given back than the change") << "1 EUR:5" << -1.0 << "" << 0.0;
        // A denomination with no stock must not appear in the plan even at zero, because textOf()
        // would show it.
        QTest::newRow("empty stock passed over") << "1 EUR:3,5 EUR:0" << 5.0 << "1 EUR:3" << 3.0;
        QTest::newRow("nothing available") << "" << 2.0 << "" << 0.0;
    }
    void plansHighestFirst()
    {
        QFETCH(QString, available);
        QFETCH(double, rest);
        QFETCH(QString, planned);
        QFETCH(double, value);
        ChangePlan plan;
        // The rest as the recycler keeps a change: its text with two decimals.
        plan.plan(mapOf(available), Money::fromDecimals(rest));
        QCOMPARE(textOf(plan.pieces()), planned);
        // Rounding matters, since value * 100 as a double may fall just short of the whole number
        // of cents.
        QCOMPARE(plan.amount().cents(), qint64(qRound(value * 100)));
        QCOMPARE(plan.isEmpty(), planned.isEmpty());
    }

    // A plan cleared for a new one keeps its denominations at 0: they are paid as "nothing" and go.
    void clearedPlanKeepsItsDenominationsAtZero()
    {
        ChangePlan plan;
        plan.plan(mapOf("1 EUR:5,2 EUR:5"), Money::fromCents(400));
        QCOMPARE(textOf(plan.pieces()), QStringLiteral("2 EUR:2"));
        plan.clear();
        // The entry 2 EUR:0 is still there, so the plan counts as not empty although its amount is
        // zero.
        QVERIFY(!plan.isEmpty());
        QVERIFY(plan.amount().isZero());
        plan.plan(mapOf("1 EUR:5"), Money::fromCents(300));
        QCOMPARE(textOf(plan.pieces()), QStringLiteral("1 EUR:3,2 EUR:0"));
        // next() gives the highest denomination even when its count is 0. Taking 0 pieces of it
        // then removes the entry and returns true, which lets the payout move on to 1 EUR.
        QCOMPARE(plan.next().banknote(), QStringLiteral("2 EUR"));
        QCOMPARE(plan.count(Banknote("2 EUR")), 0);
        QVERIFY(plan.take(Banknote("2 EUR"), 0));
        QCOMPARE(textOf(plan.pieces()), QStringLiteral("1 EUR:3"));
    }

    // take() returns true just when the denomination has left the plan: 3 planned less 2 paid
    // keeps one, 3 less 3 drops the entry.
    void takesPaidPieces_data()
    {
        QTest::addColumn<int>("paid");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<QString>("left");
        QTest::newRow("part of them") << 2 << false << "0.5 EUR:1,2 EUR:1";
        QTest::newRow("all of them") << 3 << true << "0.5 EUR:1";
    }
    void takesPaidPieces()
    {
        QFETCH(int, paid);
        QFETCH(bool, gone);
        QFETCH(QString, left);
        ChangePlan plan;
        plan.merge(mapOf("0.5 EUR:1,2 EUR:3"));
        QCOMPARE(plan.next().banknote(), QStringLiteral("2 EUR"));
        QCOMPARE(plan.take(Banknote("2 EUR"), paid), gone);
        QCOMPARE(textOf(plan.pieces()), left);
    }

    // Pieces handed to the plan from outside add to what is planned.
    void mergeAddsToThePlan()
    {
        ChangePlan plan;
        plan.plan(mapOf("1 EUR:5"), Money::fromCents(200));
        plan.merge(mapOf("0.2 EUR:2,1 EUR:1"));
        QCOMPARE(textOf(plan.pieces()), QStringLiteral("0.2 EUR:2,1 EUR:3"));
        // 2 * 20 + 3 * 100 = 340 cents, so the amount covers the merged pieces as well.
        QCOMPARE(plan.amount().cents(), qint64(340));
    }
};

// The moc output is included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestChangePlan)
#include "tst_changeplan.moc"
