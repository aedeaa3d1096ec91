/*
 * Pins down how Money turns floating-point amounts into cents, row by row, so that a changed
 * rounding shows up as a failing row. Two lookup tables map rule names to functions, one for rules
 * that return a plain number and one for rules that return a Money, and the rounding tests pick
 * their function from them by the name in the data row. A further test holds the two families
 * against each other on the same inputs. The remaining tests cover text output, saturating
 * arithmetic and the small bounds around zero that decide what counts as a surplus, a payment, a
 * price or a settled rest.
 */
#include "core/money.h"

#include <QTest>

#include <functional>
#include <limits>

namespace {

const QMap<QString, std::function<double(double)>> &rules()
{
    // Built once, on the first call, and then shared by each data row. Lambdas stand where the
    // signature doesn't fit: documentDecimals needs its number of decimals bound, and
    // instalmentCents has its result cast to double. Keys must stay distinct, because a repeated
    // key in a QMap keeps just one of its functions.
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

// The rules that give Money, by the names the table below uses.
const QMap<QString, std::function<Money(double)>> &moneyRules()
{
    // Here the results are Money, so they are compared as whole cents. halfUp is the exception
    // that needs wrapping: its result is already a count of cents and goes through fromCents, so
    // an input of 2.5 means two and a half cents and gives 3.
    static const QMap<QString, std::function<Money(double)>> all {
        { "document line", Money::fromDocumentLine },
        { "document share", Money::fromDocumentShare },
        { "receipt line", Money::fromReceiptLine },
        { "receipt share", Money::fromReceiptShare },
        { "fiscal sale", Money::fromFiscalSale },
        { "fiscal sale total", Money::fromFiscalSaleTotal },
        { "import", Money::fromImport },
        { "instalment", Money::fromInstalment },
        { "printer amount", Money::fromPrinterAmount },
        { "printer payment", Money::fromPrinterPayment },
        { "decimals", Money::fromDecimals },
        { "half up", [](double value) { return Money::fromCents(Money::halfUp(value)); } },
        { "cash", Money::fromCash },
        { "cash line", Money::fromCashLine },
    };
    return all;
}

// The two ends at which amounts saturate. The tests expect a value too large for 64 bits of cents
// to stop here instead of wrapping round to the other sign.
const qint64 most = std::numeric_limits<qint64>::max();
// Its magnitude is one more than that of the largest value, so it has no positive counterpart in
// 64 bits. The text and arithmetic rows use it for that reason.
const qint64 least = std::numeric_limits<qint64>::min();

} // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name ending in
// _data. That slot runs first and fills the table, then the test slot runs once for each row.
// Renaming one half of a pair without the other breaks the link.
class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    // Each rule at its rounding edges: the exact double it has always given, so no amount moves by a cent.
    void roundsAtTheEdges_data()
    {
        // Columns have to be declared before the first row, and their names and types must match
        // the QFETCH lines of roundsAtTheEdges().
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // Used as input and as expected result: this family returns a double, so an infinite
        // amount can come back infinite, where the Money family must saturate.
        const double infinity = std::numeric_limits<double>::infinity();
        // Rows are grouped by rule and sit on both sides of each edge. With 1.005, whose nearest
        // double is slightly below the written number, "document line" still gives 1.01 because it
        // lifts the value a little before rounding. The lift is bounded by the neighbouring row,
        // where 1.0039 stays at 1. It also acts on negatives, so -1.005 gives -1 and -1.006 gives
        // -1.01.
        const struct
        {
            const char *name;
            // Must be a key of rules(); the test slot checks this before it calls the function.
            const char *rule;
            // In the scale the rule expects: units for the line and total rules, cents for the
            // share rules and "fiscal sale cents". A row copied from one rule to another may need
            // its value multiplied or divided by 100.
            double value;
            // Halves go up, toward plus infinity, and not away from zero: 250.5 cents becomes
            // 2.51, but -250.5 cents becomes -2.5. For "receipt round", 0.49999999999999994 gives
            // 1, because adding 0.5 to it already rounds to 1.0 in a double before the floor is
            // taken.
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
        // The literals are turned into the types the columns declare. The row name carries the
        // rule as a prefix, so a failure report shows which function moved and at which edge.
        for (const auto &row : rows)
            QTest::newRow(row.name) << QString::fromLatin1(row.rule) << row.value << row.expected;
    }
    // Runs one row: finds the function by name, calls it once and compares the result bit for
    // value, without a tolerance.
    void roundsAtTheEdges()
    {
        QFETCH(QString, rule);
        QFETCH(double, value);
        QFETCH(double, expected);
        // QMap::value() gives an empty std::function for an unknown key, and calling that throws
        // std::bad_function_call. The check turns a mistyped rule name into a failure that prints
        // the name.
        QVERIFY2(rules().contains(rule), qPrintable(rule));
        // The comparison below treats 0.0 and -0.0 as equal, so rows such as -0.5 cents giving 0
        // accept either sign of zero. On failure the result is printed with 17 significant digits,
        // enough to tell any two doubles apart.
        const double actual = rules().value(rule)(value);
        // Exactly: a fuzzy compare would let a cent pass on a large amount.
        QVERIFY2(actual == expected, qPrintable(QString::number(actual, 'g', 17)));
    }

    // Each rule that gives Money at its edges, in cents: halves, negatives, the lift over a half cent,
    // large values and what 64 bits of cents cannot hold.
    void moneyRoundsAtTheEdges_data()
    {
        // Same layout as the table of double rules, except that the expected value is an integer.
        // Nothing is lost when cents near the 64-bit limits are compared.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("cents");
        const double infinity = std::numeric_limits<double>::infinity();
        // Not a number has no nearest cent; the rows that use it expect 0.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The rows also show where the rules differ on the same input. 1.0045 gives 101 under
        // "document line" and "receipt line", which lift it, but 100 under "printer amount" and
        // "fiscal sale total". Likewise 0.285 gives 28 as a printer amount and 29 as a printer
        // payment. Merging two rules that look alike would break such rows.
        const struct
        {
            const char *name;
            const char *rule;
            // Some inputs are sums on purpose: 0.1 + 0.2 is slightly more than 0.3 and 0.3 - 0.1
            // slightly less than 0.2, yet "cash" must give 30 and 20. 1e6 + 0.125 is exact in
            // binary, so it is a true half cent, 100000012.5, and goes up to 100000013.
            double value;
            // "cash line" treats halves unlike the other rules: an exact half goes toward zero on
            // both sides. So 0.005 and -0.005 give 0, 0.0051 and -0.0051 give 1 and -1, and 0.015
            // gives 1, whereas "cash" turns 0.005 into 1.
            qint64 cents;
        } rows[] = {
            { "document line: a half cent the float keeps below", "document line", 1.005, 101 },
            { "document line: the lift takes 1.0045 up", "document line", 1.0045, 101 },
            { "document line: under a half cent", "document line", 1.0039, 100 },
            { "document line: below minus a half cent", "document line", -1.006, -101 },
            { "document line: lifted past minus a half cent", "document line", -1.005, -100 },
            { "document line: large amount", "document line", 123456.785, 12345679 },
            { "document line: past 64 bits", "document line", 1e300, most },
            { "document line: not a number", "document line", nan, 0 },
            { "document share: half cent", "document share", 250.5, 251 },
            { "document share: minus a half cent goes up", "document share", -250.5, -250 },
            { "document share: just under a half cent", "document share", 250.49999, 250 },
            { "receipt line: an eighth", "receipt line", 0.125, 13 },
            { "receipt line: the lift takes 1.0045 up", "receipt line", 1.0045, 101 },
            { "receipt line: under a half cent", "receipt line", 1.004, 100 },
            { "receipt line: below minus a half cent", "receipt line", -1.006, -101 },
            { "receipt line: lifted past minus a half cent", "receipt line", -1.0051, -100 },
            { "receipt line: negative past 64 bits", "receipt line", -1e300, least },
            { "receipt share: half cent", "receipt share", 250.5, 251 },
            { "receipt share: minus a half cent goes up", "receipt share", -250.5, -250 },
            { "receipt share: odd past the double's halves", "receipt share", -4503599627370497.0, -4503599627370497 },
            { "fiscal sale: a tenth off 2 × 9.99", "fiscal sale", 199.8, 200 },
            { "fiscal sale: half cent", "fiscal sale", 250.5, 251 },
            { "fiscal sale: minus a half cent goes up", "fiscal sale", -250.5, -250 },
            { "fiscal sale: last value rounded", "fiscal sale", 8999999999999998, 8999999999999998 },
            { "fiscal sale: past 64 bits", "fiscal sale", 1e19, most },
            { "fiscal sale: minus infinity", "fiscal sale", -infinity, least },
            { "fiscal sale total: half cent lifted", "fiscal sale total", 1.015, 102 },
            { "fiscal sale total: under the lift", "fiscal sale total", 1.0149, 101 },
            { "fiscal sale total: 1.0045 stays below", "fiscal sale total", 1.0045, 100 },
            { "fiscal sale total: minus a half cent", "fiscal sale total", -1.015, -101 },
            { "fiscal sale total: below minus a half cent", "fiscal sale total", -1.0151, -101 },
            { "import: half cent", "import", 0.005, 1 },
            { "import: minus a half cent goes up", "import", -0.005, 0 },
            { "import: below minus a half cent", "import", -0.0051, -1 },
            { "import: amount", "import", 12.345, 1235 },
            { "instalment: half cent", "instalment", 0.005, 1 },
            { "instalment: minus a half cent goes up", "instalment", -0.005, 0 },
            { "instalment: large amount", "instalment", 1e6 + 0.125, 100000013 },
            { "printer amount: half cent", "printer amount", 0.005, 1 },
            { "printer amount: minus two and a half cents", "printer amount", -0.025, -2 },
            { "printer amount: price", "printer amount", 9.99, 999 },
            { "printer amount: negative price", "printer amount", -9.99, -999 },
            { "printer amount: a half cent the float keeps below", "printer amount", 0.285, 28 },
            { "printer amount: no lift for 1.0045", "printer amount", 1.0045, 100 },
            { "printer amount: infinite", "printer amount", infinity, most },
            { "printer payment: whole cents", "printer payment", 10, 1000 },
            { "printer payment: the lift takes a half cent the float keeps below up", "printer payment", 0.285, 29 },
            { "printer payment: half a cent less stays", "printer payment", 9.994, 999 },
            { "decimals: a half cent the float keeps below", "decimals", 2.675, 267 },
            { "decimals: a half cent the float keeps above", "decimals", 2.665, 267 },
            { "decimals: no lift for 1.005", "decimals", 1.005, 100 },
            { "decimals: negative", "decimals", -1.0051, -101 },
            { "decimals: minus a tenth of a cent", "decimals", -0.001, 0 },
            { "decimals: past 64 bits", "decimals", 1e300, most },
            { "half up: a half", "half up", 2.5, 3 },
            { "half up: minus a half", "half up", -2.5, -2 },
            { "half up: minus a half to zero", "half up", -0.5, 0 },
            { "half up: largest double under a half", "half up", 0.49999999999999994, 1 },
            // floor(value + 0.5): past 2^52 the added half is lost to the double's spacing.
            { "half up: odd past the double's halves", "half up", -4503599627370497.0, -4503599627370496 },
            { "half up: past 64 bits", "half up", -1e19, least },
            { "half up: not a number", "half up", nan, 0 },
            { "cash: half cent", "cash", 0.005, 1 },
            { "cash: under a half cent", "cash", 0.0049, 0 },
            { "cash: minus a half cent goes up", "cash", -0.005, 0 },
            { "cash: tenths added up", "cash", 0.1 + 0.2, 30 },
            { "cash: a half cent the float keeps below", "cash", 1.005, 100 },
            { "cash: past 64 bits", "cash", 1e300, most },
            { "cash: below minus a half cent", "cash", -0.0051, -1 },
            { "cash: an owed rest of tenths", "cash", 0.3 - 0.1, 20 },
            { "cash: negative past 64 bits", "cash", -1e300, least },
            { "cash line: half cent books nothing", "cash line", 0.005, 0 },
            { "cash line: minus a half cent books nothing", "cash line", -0.005, 0 },
            { "cash line: just over a half cent", "cash line", 0.0051, 1 },
            { "cash line: just under minus a half cent", "cash line", -0.0051, -1 },
            { "cash line: a tenth short of a cent", "cash line", 0.009, 1 },
            { "cash line: a rest of tenths", "cash line", 0.3 - 0.2, 10 },
            { "cash line: one and a half cents toward zero", "cash line", 0.015, 1 },
            { "cash line: not a number", "cash line", nan, 0 },
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << QString::fromLatin1(row.rule) << row.value << row.cents;
    }
    // Runs one row against moneyRules() and compares the cents as integers, so an error of one
    // cent fails even at the largest amounts.
    void moneyRoundsAtTheEdges()
    {
        QFETCH(QString, rule);
        QFETCH(double, value);
        QFETCH(qint64, cents);
        // Guards the lookup as in roundsAtTheEdges(): an unknown name would otherwise end in a
        // call of an empty function.
        QVERIFY2(moneyRules().contains(rule), qPrintable(rule));
        QCOMPARE(moneyRules().value(rule)(value).cents(), cents);
    }

    // The double rules are the Money rules read back as doubles, for every amount 64 bits of cents hold.
    void doubleRulesAgreeWithMoney_data()
    {
        QTest::addColumn<double>("value");
        // The values stay inside the range where both families can agree. Even the largest, taken
        // as units, makes about 9e17 cents, below the 64-bit limit of about 9.2e18. A value such
        // as 1e300 doesn't belong here, since Money saturates while a double can carry it on. The
        // printed value serves as the row name.
        for (const double value : { 0.0, 0.125, 1.0045, -1.005, -1.0051, 250.5, -250.5, 199.8, 1e6 + 0.125, 123456.785,
                                    -0.005, 8999999999999998.0 })
            QTest::newRow(qPrintable(QString::number(value, 'g', 17))) << value;
    }
    // Feeds one value to each pair of functions, whatever scale the rule expects: 250.5 is read as
    // units by documentLine and as cents by documentShare. What matters is that both halves of a
    // pair agree. QCOMPARE allows doubles a tiny relative difference; the exact results are held
    // by roundsAtTheEdges().
    void doubleRulesAgreeWithMoney()
    {
        QFETCH(double, value);
        QCOMPARE(Money::documentLine(value), Money::fromDocumentLine(value).toDouble());
        QCOMPARE(Money::documentShare(value), Money::fromDocumentShare(value).toDouble());
        // fromDecimals has no argument for the number of decimals, so its partner is
        // documentDecimals with 2.
        QCOMPARE(Money::documentDecimals(value, 2), Money::fromDecimals(value).toDouble());
        QCOMPARE(Money::receiptLine(value), Money::fromReceiptLine(value).toDouble());
        QCOMPARE(Money::receiptShare(value), Money::fromReceiptShare(value).toDouble());
        QCOMPARE(Money::fiscalSaleCents(value), Money::fromFiscalSale(value).toDouble());
        QCOMPARE(Money::fiscalSaleTotal(value), Money::fromFiscalSaleTotal(value).toDouble());
        // This pair returns cents, so the Money side is read with cents(). The cast is needed
        // because importCents returns a double, while instalmentCents on the next line compares as
        // an integer.
        QCOMPARE(Money::importCents(value), double(Money::fromImport(value).cents()));
        QCOMPARE(Money::instalmentCents(value), Money::fromInstalment(value).cents());
    }

    // The text has two decimals and a point, as the printers' frames and the receipts show amounts.
    void text_data()
    {
        // Qt Test checks the type of each streamed value against its column, so plain literals are
        // wrapped in qint64; a bare 0 would be an int and be rejected.
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0.00";
        QTest::newRow("one cent") << qint64(1) << "0.01";
        // A negative amount under one unit: -5 / 100 is 0 in integer division, so a sign taken
        // from the whole part alone would vanish and give "0.05".
        QTest::newRow("minus five cents") << qint64(-5) << "-0.05";
        QTest::newRow("whole") << qint64(-100) << "-1.00";
        QTest::newRow("amount") << qint64(123456) << "1234.56";
        QTest::newRow("largest") << most << "92233720368547758.07";
        // The smallest value can't be negated within 64 bits, so the text can't be made by
        // flipping the sign of the qint64 and printing the result.
        QTest::newRow("smallest") << least << "-92233720368547758.08";
    }
    // Checks the text twice for ordinary amounts: against the expected string, and against the
    // double formatted with two decimals. The largest and smallest rows lie outside 2^53, where
    // neighbouring cents share a double, so they get the first check alone.
    void text()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        const Money money = Money::fromCents(cents);
        QCOMPARE(money.toString(), text);
        // Where a double holds the cents exactly, the text is the one its 2-decimal number had.
        if (cents > -(qint64(1) << 53) && cents < (qint64(1) << 53))
            QCOMPARE(QString::number(money.toDouble(), 'f', 2), text);
    }

    void arithmetic_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("sum");
        QTest::addColumn<qint64>("difference");
        // Each row gives both a + b and a - b, so one pair of inputs tests both directions: 1005
        // and -5 give 1000 and 1010.
        QTest::newRow("cents") << qint64(1005) << qint64(-5) << qint64(1000) << qint64(1010);
        QTest::newRow("zero") << qint64(0) << qint64(0) << qint64(0) << qint64(0);
        // Just one of the two results overflows: the sum stays at the largest value, while the
        // difference is an ordinary largest minus one.
        QTest::newRow("sum past the largest saturates") << most << qint64(1) << most << most - 1;
        QTest::newRow("difference past the smallest saturates") << least << qint64(1) << least + 1 << least;
        // 0 minus the smallest value is 2^63, one more than fits, so the largest value is
        // expected. Subtracting by adding the negated operand would fail here, since the negation
        // itself overflows.
        QTest::newRow("minus the smallest") << qint64(0) << least << least << most;
    }
    // Checks the operators against plain integers worked out in the table, and the comparison
    // operators against the same comparisons on a and b.
    void arithmetic()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(qint64, sum);
        QFETCH(qint64, difference);
        const Money x = Money::fromCents(a);
        const Money y = Money::fromCents(b);
        QCOMPARE((x + y).cents(), sum);
        QCOMPARE((x - y).cents(), difference);
        // The compound operators work on a copy, so x keeps its value for the second round and for
        // the comparisons after it. They must saturate just as + and - do.
        Money z = x;
        z += y;
        QCOMPARE(z.cents(), sum);
        z = x;
        z -= y;
        QCOMPARE(z.cents(), difference);
        // Addition binds tighter than ==, so this compares the two results. It is true in the
        // "zero" row alone; the others prove that == can also say no.
        QCOMPARE(x - y == x + y, sum == difference);
        QCOMPARE(x < y, a < b);
        QCOMPARE(x >= y, a >= b);
        QCOMPARE((x - y).isZero(), difference == 0);
    }

    // Change is left only above a tenth of a cent of surplus.
    void surplus_data()
    {
        // The bound itself doesn't count: 0.001 gives false and 0.0011 gives true. A negative
        // difference, where too little was paid, is no surplus however large it is.
        QTest::addColumn<double>("difference");
        QTest::addColumn<bool>("surplus");
        QTest::newRow("a tenth of a cent") << 0.001 << false;
        QTest::newRow("just above") << 0.0011 << true;
        QTest::newRow("a cent") << 0.01 << true;
        QTest::newRow("none") << 0.0 << false;
        QTest::newRow("underpaid") << -0.5 << false;
    }
    void surplus()
    {
        QFETCH(double, difference);
        QFETCH(bool, surplus);
        QCOMPARE(Money::isSurplus(difference), surplus);
    }

    // A sum of payments counts as paid, as a surplus counts, only above a tenth of a cent.
    void payment_data()
    {
        // The same bound as for a surplus, tested separately because isPayment is a function of
        // its own. Money paid back, such as -5.0, is not a payment: the sign counts and not just
        // the size.
        QTest::addColumn<double>("sum");
        QTest::addColumn<bool>("paid");
        QTest::newRow("a tenth of a cent") << 0.001 << false;
        QTest::newRow("just above") << 0.0011 << true;
        QTest::newRow("a cent") << 0.01 << true;
        QTest::newRow("none") << 0.0 << false;
        QTest::newRow("paid back") << -5.0 << false;
    }
    void payment()
    {
        QFETCH(double, sum);
        QFETCH(bool, paid);
        QCOMPARE(Money::isPayment(sum), paid);
    }

    // What counts as a price, a free item's price and a negative one, each bound a tenth of a cent from zero.
    void priceKinds_data()
    {
        // The three flags are separate questions and not a full division of the numbers. No row
        // sets more than one of them, but -0.001 and not a number set none, so code that treats
        // "not priced and not free" as negative would be wrong.
        QTest::addColumn<double>("price");
        QTest::addColumn<bool>("priced");
        QTest::addColumn<bool>("free");
        QTest::addColumn<bool>("negative");
        const double infinity = std::numeric_limits<double>::infinity();
        // The bound is included for a price, unlike for a surplus, where the same 0.001 gives
        // false. On the negative side it is left out: -0.001 is not yet negative, but -0.00100001
        // is.
        QTest::newRow("a tenth of a cent") << 0.001 << true << false << false;
        QTest::newRow("just under a tenth") << 0.00099999 << false << true << false;
        QTest::newRow("half a tenth") << 0.0005 << false << true << false;
        QTest::newRow("zero") << 0.0 << false << true << false;
        QTest::newRow("minus half a tenth") << -0.0005 << false << true << false;
        QTest::newRow("minus a tenth is neither") << -0.001 << false << false << false;
        QTest::newRow("just below minus a tenth") << -0.00100001 << false << false << true;
        QTest::newRow("a price") << 9.99 << true << false << false;
        QTest::newRow("minus a half") << -0.5 << false << false << true;
        QTest::newRow("infinite") << infinity << true << false << false;
        QTest::newRow("minus infinity") << -infinity << false << false << true;
        // Comparisons with not a number are false, so plain bound checks answer no to all three
        // questions. A rule written as the negation of another would answer yes here.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << false << false;
    }
    void priceKinds()
    {
        QFETCH(double, price);
        QFETCH(bool, priced);
        QFETCH(bool, free);
        QFETCH(bool, negative);
        QCOMPARE(Money::isPrice(price), priced);
        QCOMPARE(Money::isFreePrice(price), free);
        QCOMPARE(Money::isNegativePrice(price), negative);
    }

    // A rest within the doubles' own error is none; anything larger, a sub-cent rest included, stays as it is.
    void settled_data()
    {
        // The first row is a real case of such an error: 0.1 + 0.2 - 0.3 leaves about 5.6e-17 in
        // doubles instead of zero. The bound of 1e-12 is itself cleared to zero, on both sides,
        // while 2e-12 is returned unchanged.
        QTest::addColumn<double>("rest");
        QTest::addColumn<double>("settled");
        QTest::newRow("tenths that do not cancel") << (0.1 + 0.2) - 0.3 << 0.0;
        QTest::newRow("at the bound") << 1e-12 << 0.0;
        QTest::newRow("minus at the bound") << -1e-12 << 0.0;
        QTest::newRow("just past the bound") << 2e-12 << 2e-12;
        QTest::newRow("a tenth of a cent") << 0.001 << 0.001;
        QTest::newRow("a cent owed") << -0.01 << -0.01;
    }
    void settled()
    {
        QFETCH(double, rest);
        // The local variable hides the slot of the same name. The function under test is still
        // reached because it is called as Money::settled.
        QFETCH(double, settled);
        // QCOMPARE's tolerance is relative, so where 0.0 is expected just a true zero passes; a
        // leftover of 5.6e-17 would fail.
        QCOMPARE(Money::settled(rest), settled);
    }
};

// Provides a main() that runs the class without a GUI application, so no display is needed. The
// moc output is included after it because a class with Q_OBJECT defined in a .cpp file needs its
// generated code compiled in the same file, after the class definition.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
