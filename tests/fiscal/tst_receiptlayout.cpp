/*
 * Checks ReceiptLayout, which turns a receipt into text lines of a given width and names the first
 * limit that its sales break. The layout tests build sales and payments with line() and paid() and
 * compare the whole text, so spacing counts as well. The limit tests pass the sales directly to
 * limitError(), where an empty string means that the receipt may be printed. In both, a sale with
 * item 0 is plain text without amounts.
 */
#include "fiscal/fpreceipt.h"
#include "fiscal/receiptlayout.h"

#include <QTest>

namespace {

// Either discount may be left out; item 0 makes the sale a text line.
FPSale line(const QString &name, int item, double quantity, double price, double discountPrice = 0,
            double discountPercent = 0)
{
    FPSale sale;
    sale.name = name;
    sale.item = item;
    sale.quantity = quantity;
    sale.price = price;
    sale.discountPrice = discountPrice;
    sale.discountPercent = discountPercent;
    return sale;
}

// Only what was received is set; the layout works out the change from the total.
FPPayment paid(const QString &name, double received)
{
    FPPayment payment;
    payment.name = name;
    payment.received = received;
    return payment;
}

} // namespace

// The receipt text of a non-fiscal block and the printers' limits on a receipt's lines.
class TestReceiptLayout : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QList<FPSale>>("sales");
        QTest::addColumn<QList<FPPayment>>("payments");
        QTest::addColumn<QStringList>("lines");
        const QString rule(20, '-');
        // Labels and amounts fill the width of 20 together: "Ukupno: " is 8 characters, so its
        // amount is right-justified in 12. The change is 5.00 - 2.40 = 2.60.
        QTest::newRow("change given") << QList<FPSale> { line("Kafa", 3, 2, 1.20) }
                                      << QList<FPPayment> { paid("Gotovina", 5) }
                                      << QStringList { "Dokument: 7",
                                                       rule,
                                                       "Kafa",
                                                       QString("2 x 1.20 = 2.40").rightJustified(20),
                                                       rule,
                                                       "Ukupno: " + QString("2.40").rightJustified(12),
                                                       rule,
                                                       "Gotovina: " + QString("5.00").rightJustified(10),
                                                       "Kusur: " + QString("2.60").rightJustified(13) };
        // A thousandth over is no change to give back.
        QTest::newRow("overpaid by a thousandth")
            << QList<FPSale> { line("Sok", 1, 1, 1) } << QList<FPPayment> { paid("Kartica", 1.001) }
            << QStringList { "Dokument: 7", rule,
                             "Sok",         QString("1 x 1.00 = 1.00").rightJustified(20),
                             rule,          "Ukupno: " + QString("1.00").rightJustified(12),
                             rule,          "Kartica: " + QString("1.00").rightJustified(11) };
        // Ten percent of 2.00 goes on a line of its own as -0.20 and lowers the total to 1.80. The
        // text line prints its name alone, and an exact payment gives no "Kusur" line.
        QTest::newRow("discount and a text line")
            << QList<FPSale> { line("Hljeb", 5, 1, 2, 0, 10), line("Hvala", 0, 0, 0) }
            << QList<FPPayment> { paid("Gotovina", 1.80) }
            << QStringList { "Dokument: 7",
                             rule,
                             "Hljeb",
                             QString("1 x 2.00 = 2.00").rightJustified(20),
                             QString("-0.20").rightJustified(20),
                             "Hvala",
                             rule,
                             "Ukupno: " + QString("1.80").rightJustified(12),
                             rule,
                             "Gotovina: " + QString("1.80").rightJustified(10) };
        // The quantity is shown with six significant digits, but the sum is 0.1234567 x 10 = 1.23.
        // This line is 23 characters long: rightJustified() pads and does not cut, so a long line
        // runs past the width. With no payments the text ends at the last rule.
        QTest::newRow("quantity to six digits")
            << QList<FPSale> { line("Sir", 2, 0.1234567, 10) } << QList<FPPayment>()
            << QStringList { "Dokument: 7", rule,
                             "Sir",         QString("0.123457 x 10.00 = 1.23").rightJustified(20),
                             rule,          "Ukupno: " + QString("1.23").rightJustified(12),
                             rule };
    }
    void lines()
    {
        QFETCH(QList<FPSale>, sales);
        QFETCH(QList<FPPayment>, payments);
        QFETCH(QStringList, lines);
        FPReceipt receipt;
        receipt.id = 7;
        receipt.sales = sales;
        receipt.payments = payments;
        QCOMPARE(ReceiptLayout::lines(&receipt, 20), lines);
        // The preview has the same lines, each ended by a newline, the last one too.
        QCOMPARE(ReceiptLayout::preview(&receipt, 20), lines.join('\n') + '\n');
    }

    void noReceipt()
    {
        // A null receipt is allowed and gives no lines; the preview then lacks even the closing
        // newline.
        QVERIFY(ReceiptLayout::lines(nullptr, 30).isEmpty());
        QCOMPARE(ReceiptLayout::preview(nullptr, 30), QString());
    }

    void limits_data()
    {
        QTest::addColumn<FPSale>("sale");
        QTest::addColumn<bool>("fiscal");
        QTest::addColumn<QString>("error");
        // The limit itself is still allowed. The low price keeps the line amount far from its own
        // limit, so that only the quantity is tested.
        QTest::newRow("largest quantity") << line("A", 1, 99999.999, 0.01) << true << QString();
        QTest::newRow("quantity past the largest")
            << line("A", 1, 100000, 0.01) << true
            << "Kolicina 100000.000 artikla A je van granica fiskalnog stampaca (najvise 99999.999)";
        // NaN compares false with everything, so a plain "greater than" test would let it through.
        QTest::newRow("quantity not a number") << line("A", 1, qQNaN(), 1) << true
                                               << "Kolicina nan artikla A je van granica fiskalnog stampaca "
                                                  "(najvise 99999.999)";
        // The line amount is too large here as well, but the price is reported first.
        QTest::newRow("price past the largest")
            << line("B", 1, 1, 10000000) << true
            << "Cijena 10000000.00 artikla B je van granica fiskalnog stampaca (najvise 9999999.99)";
        QTest::newRow("percent over 100")
            << line("C", 1, 1, 5, 0, 100.5) << true << "Popust artikla C je van granica fiskalnog stampaca";
        // Quantity and price each fit; only their product, 2 x 9999999, does not.
        QTest::newRow("line amount past the largest")
            << line("D", 1, 2, 9999999) << true
            << "Iznos 19999998.00 artikla D je van granica fiskalnog stampaca (najvise 9999999.99)";
        // With item 0 even a quantity and price of 1e9 pass, as neither is printed.
        QTest::newRow("text line is not checked") << line("Hvala", 0, 1e9, 1e9) << true << QString();
        // A negative line amount is refused on a fiscal receipt only; the same sale passes as
        // non-fiscal in the row after this.
        QTest::newRow("fiscal return") << line("E", 1, -1, 2) << true
                                       << "Fiskalni racun ne moze imati negativan iznos -2.00";
        QTest::newRow("non-fiscal return") << line("E", 1, -1, 2) << false << QString();
        // Half a cent below zero rounds to zero cents.
        QTest::newRow("fiscal, -0.004") << line("F", 1, -1, 0.004) << true << QString();
    }
    void limits()
    {
        QFETCH(FPSale, sale);
        QFETCH(bool, fiscal);
        QFETCH(QString, error);
        QCOMPARE(ReceiptLayout::limitError({ sale }, fiscal), error);
    }

    void receiptSumPastTheLargest()
    {
        // Each line is within its limit, but together they make 9999999 + 1 = 10000000.00. The
        // receipt is passed as non-fiscal, so the limit on the sum does not depend on that flag.
        const QList<FPSale> sales { line("A", 1, 1, 9999999), line("B", 1, 1, 1) };
        QCOMPARE(ReceiptLayout::limitError(sales, false),
                 QStringLiteral("Iznos racuna 10000000.00 je van granica fiskalnog stampaca (najvise 9999999.99)"));
    }
};

// A QCoreApplication is enough here, so the test runs without a display.
QTEST_GUILESS_MAIN(TestReceiptLayout)
#include "tst_receiptlayout.moc"
