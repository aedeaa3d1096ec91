#include "core/money.h"

#include <QTest>

#include <functional>
#include <limits>

namespace {

const QMap<QString, std::function<double(double)>> &rules()
{
    static const QMap<QString, std::function<double(double)>> all {
        { "document line", Money::documentLine },
        { "document share", Money::documentShare },
        { "document 3 decimals", [](double value) { return Money::documentDecimals(value, 3); } },
        { "document 2 decimals", [](double value) { return Money::documentDecimals(value, 2); } },
        { "receipt round", Money::receiptRound },
        { "receipt line", Money::receiptLine },
        { "receipt share", Money::receiptShare },
        { "fiscal sale cents", Money::fiscalSaleCents },
        { "fiscal sale total", Money::fiscalSaleTotal },
        { "import cents", Money::importCents },
        { "instalment cents", [](double value) { return double(Money::instalmentCents(value)); } },
    };
    return all;
}

} // namespace

class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    // Each rule at its rounding edges: the exact double it has always given, so no amount moves by a cent.
    void roundsAtTheEdges_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        const double infinity = std::numeric_limits<double>::infinity();
        const struct
        {
            const char *name;
            const char *rule;
            double value;
            double expected;
        } rows[] = {
            { "document line: a half cent the float keeps below", "document line", 1.005, 1.01 },
            { "document line: under a half cent", "document line", 1.0039, 1 },
            { "document line: below minus a half cent", "document line", -1.006, -1.01 },
            { "document line: lifted past minus a half cent", "document line", -1.005, -1 },
            { "document line: zero", "document line", 0, 0 },
            { "document line: large amount", "document line", 123456.785, 123456.79 },
            { "document share: half cent", "document share", 250.5, 2.51 },
            { "document share: minus a half cent goes up", "document share", -250.5, -2.5 },
            { "document share: just under a half cent", "document share", 250.49999, 2.5 },
            { "document share: minus half a hundredth", "document share", -0.5, 0 },
            { "document 3 decimals: a half thousandth the float keeps below", "document 3 decimals", 1.0005, 1 },
            { "document 3 decimals: kept", "document 3 decimals", 2.675, 2.675 },
            { "document 3 decimals: cut", "document 3 decimals", 0.1234, 0.123 },
            { "document 2 decimals: half cent below", "document 2 decimals", 2.675, 2.67 },
            { "document 2 decimals: half cent above", "document 2 decimals", 2.665, 2.67 },
            { "document 2 decimals: negative", "document 2 decimals", -1.0005, -1 },
            { "receipt round: a half goes up", "receipt round", 2.5, 3 },
            { "receipt round: minus a half goes up", "receipt round", -2.5, -2 },
            { "receipt round: minus one half", "receipt round", -1.5, -1 },
            { "receipt round: minus a half to zero", "receipt round", -0.5, 0 },
            { "receipt round: largest double under a half", "receipt round", 0.49999999999999994, 1 },
            { "receipt round: its negative", "receipt round", -0.49999999999999994, 0 },
            { "receipt round: negative fraction", "receipt round", -3.7, -4 },
            { "receipt round: past an int", "receipt round", 1e300, 1e300 },
            { "receipt line: a half cent the float keeps below", "receipt line", 1.005, 1.01 },
            { "receipt line: under a half cent", "receipt line", 1.004, 1 },
            { "receipt line: below minus a half cent", "receipt line", -1.006, -1.01 },
            { "receipt line: lifted past minus a half cent", "receipt line", -1.0051, -1 },
            { "receipt share: half cent", "receipt share", 250.5, 2.51 },
            { "receipt share: minus a half cent goes up", "receipt share", -250.5, -2.5 },
            { "receipt share: just under a half cent", "receipt share", 250.49999, 2.5 },
            { "fiscal sale cents: half cent", "fiscal sale cents", 250.5, 2.51 },
            { "fiscal sale cents: minus a half cent goes up", "fiscal sale cents", -250.5, -2.5 },
            { "fiscal sale cents: last value rounded", "fiscal sale cents", 8999999999999998, 89999999999999.984 },
            { "fiscal sale cents: past 64 bits", "fiscal sale cents", 9e15, 9e13 },
            { "fiscal sale cents: negative past 64 bits", "fiscal sale cents", -9e15, -9e13 },
            { "fiscal sale cents: infinite", "fiscal sale cents", infinity, infinity },
            { "fiscal sale total: half cent lifted", "fiscal sale total", 1.015, 1.02 },
            { "fiscal sale total: under the lift", "fiscal sale total", 1.0149, 1.01 },
            { "fiscal sale total: whole cents", "fiscal sale total", 7.5, 7.5 },
            { "fiscal sale total: minus a half cent", "fiscal sale total", -1.015, -1.01 },
            { "fiscal sale total: below minus a half cent", "fiscal sale total", -1.0151, -1.01 },
            { "import cents: half cent", "import cents", 0.005, 1 },
            { "import cents: minus a half cent goes up", "import cents", -0.005, 0 },
            { "import cents: under a half cent", "import cents", 0.0049, 0 },
            { "import cents: below minus a half cent", "import cents", -0.0051, -1 },
            { "import cents: amount", "import cents", 12.345, 1235 },
            { "instalment cents: half cent", "instalment cents", 0.005, 1 },
            { "instalment cents: minus a half cent goes up", "instalment cents", -0.005, 0 },
            { "instalment cents: under a half cent", "instalment cents", 0.0049, 0 },
            { "instalment cents: amount", "instalment cents", 12.355, 1236 },
            { "instalment cents: large amount", "instalment cents", 1e6 + 0.125, 100000013 },
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << QString::fromLatin1(row.rule) << row.value << row.expected;
    }
    void roundsAtTheEdges()
    {
        QFETCH(QString, rule);
        QFETCH(double, value);
        QFETCH(double, expected);
        QVERIFY2(rules().contains(rule), qPrintable(rule));
        const double actual = rules().value(rule)(value);
        // Exactly: a fuzzy compare would let a cent pass on a large amount.
        QVERIFY2(actual == expected, qPrintable(QString::number(actual, 'g', 17)));
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
