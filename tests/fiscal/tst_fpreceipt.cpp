/*
 * Checks the arithmetic and the signals of a receipt without any printer. Sale lines and payments
 * are built by two small helpers, put straight into the receipt's public lists, and read back as
 * totals, sums and amounts per payment type. The later tests change the progress flags through
 * their setters and count signals, so a spy has to be created after the preparation whose signals
 * it should not see.
 */
#include "fiscal/fpreceipt.h"

#include <QSignalSpy>
#include <QTest>

namespace {

FPSale sale(int item, double quantity, double price, double discountPrice = 0, double discountPercent = 0)
{
    FPSale line;
    line.item = item;
    line.quantity = quantity;
    line.price = price;
    line.discountPrice = discountPrice;
    line.discountPercent = discountPercent;
    return line;
}

// The amount comes first and the type second, with type 0 as the default. A received amount of 0
// has a meaning of its own in paymentsSum: it stands for whatever is left to pay.
FPPayment payment(double received, int type = 0, double change = 0)
{
    FPPayment paid;
    paid.received = received;
    paid.type = type;
    paid.change = change;
    return paid;
}

using Registered = QList<QPair<int, double>>;

} // namespace

// The sale lines, payments and progress flags of a receipt on its way to a fiscal printer.
class TestFPReceipt : public QObject
{
    Q_OBJECT

private slots:
    void saleTotals_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("discountPrice");
        QTest::addColumn<double>("discountPercent");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("total");
        QTest::newRow("10 % of 3 x 1.20") << 3.0 << 1.20 << 0.0 << 10.0 << 0.36 << 3.24;
        QTest::newRow("0.50 off 4 x 0.99") << 4.0 << 0.99 << 0.5 << 0.0 << 0.5 << 3.46;
        // The nearest double to 1.005 is slightly smaller, and times 100 it gives
        // 100.49999999999999. Plain rounding to cents would yield 1.00, so the expected 1.01 pins
        // down a rounding that allows for this.
        QTest::newRow("1.005 stored just below the half") << 1.0 << 1.005 << 0.0 << 0.0 << 0.0 << 1.01;
        // The full amount is 19.98 and 10 % of it is 1.998, which becomes a discount of 2.00 and
        // leaves 17.98.
        QTest::newRow("10 % of 2 x 9.99 rounds to cents") << 2.0 << 9.99 << 0.0 << 10.0 << 2.0 << 17.98;
        QTest::newRow("1.50 off 5") << 1.0 << 5.0 << 1.5 << 0.0 << 1.5 << 3.5;
        // The percentage is taken from the full amount, not from what the fixed discount leaves:
        // 1.00 plus 5 % of 20.00 is 2.00, while 5 % of 19.00 would give 1.95.
        QTest::newRow("amount and percent together") << 2.0 << 10.0 << 1.0 << 5.0 << 2.0 << 18.0;
        QTest::newRow("a return line") << -2.0 << 1.25 << 0.0 << 0.0 << 0.0 << -2.5;
        QTest::newRow("nothing") << 0.0 << 3.0 << 0.0 << 0.0 << 0.0 << 0.0;
        // Past 32-bit cents: still the amount, not a wrapped negative one.
        QTest::newRow("quantity 1e9") << 1e9 << 1.0 << 0.0 << 0.0 << 0.0 << 1e9;
        QTest::newRow("10 % of 1e9 x 2") << 1e9 << 2.0 << 0.0 << 10.0 << 2e8 << 1.8e9;
    }
    void saleTotals()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, discountPrice);
        QFETCH(double, discountPercent);
        QFETCH(double, discount);
        QFETCH(double, total);
        const FPSale line = sale(1, quantity, price, discountPrice, discountPercent);
        QCOMPARE(line.totalNoDiscount(), quantity * price);
        QCOMPARE(line.discount(), discount);
        QCOMPARE(line.total(), total);
    }

    void sums_data()
    {
        QTest::addColumn<QList<FPSale>>("sales");
        QTest::addColumn<QList<FPPayment>>("payments");
        QTest::addColumn<double>("salesSum");
        QTest::addColumn<double>("paymentsSum");
        const QList<FPSale> sales { sale(1, 1, 10.30), sale(2, 2, 1) };
        // The lines add up to 10.30 + 2 x 1 = 12.30. Because one payment is 0, the payments count
        // as the whole 12.30 and not as 5.
        QTest::newRow("a payment of 0 pays the rest")
            << sales << QList<FPPayment> { payment(5), payment(0, 3) } << 12.30 << 12.30;
        // Without a payment of 0 the received amounts are simply added, even when 7.00 does not
        // cover the 12.30.
        QTest::newRow("payments add up") << sales << QList<FPPayment> { payment(5), payment(2, 3) } << 12.30 << 7.0;
        QTest::newRow("no payment") << sales << QList<FPPayment>() << 12.30 << 0.0;
        // Item numbers 0 and -1 mark lines that carry no money, so of the three lines just item 7
        // with 2.50 is summed. The payment of 0 follows that sum.
        QTest::newRow("a text line does not count") << QList<FPSale> { sale(0, 1, 4), sale(-1, 1, 4), sale(7, 1, 2.5) }
                                                    << QList<FPPayment> { payment(0) } << 2.5 << 2.5;
        QTest::newRow("only a text line")
            << QList<FPSale> { sale(0, 1, 25.40) } << QList<FPPayment> { payment(0) } << 0.0 << 0.0;
    }
    void sums()
    {
        QFETCH(QList<FPSale>, sales);
        QFETCH(QList<FPPayment>, payments);
        QFETCH(double, salesSum);
        QFETCH(double, paymentsSum);
        FPReceipt receipt;
        receipt.sales = sales;
        receipt.payments = payments;
        QCOMPARE(receipt.salesSum(), salesSum);
        QCOMPARE(receipt.paymentsSum(), paymentsSum);
    }

    void paymentsByType_data()
    {
        QTest::addColumn<QList<FPPayment>>("payments");
        // The pairs hold payment type and amount, and their order is part of the expectation:
        // cash, type 0, comes after the other types.
        QTest::addColumn<Registered>("registered");
        // The final pair gets the amount 0, meaning the rest, when there is no change. The 20
        // received is therefore not passed on.
        QTest::newRow("cash pays the rest") << QList<FPPayment> { payment(20) } << Registered { { 0, 0.0 } };
        QTest::newRow("cash with change") << QList<FPPayment> { payment(20, 0, 7.70) } << Registered { { 0, 20.0 } };
        QTest::newRow("card first, then the rest in cash")
            << QList<FPPayment> { payment(10), payment(5, 3) } << Registered { { 3, 5.0 }, { 0, 0.0 } };
        // With change to give back, the real cash amount of 10 has to stay, since a 0 would lose
        // the information that more than the rest was handed over.
        QTest::newRow("change keeps the cash amount")
            << QList<FPPayment> { payment(10, 0, 2.70), payment(5, 3) } << Registered { { 3, 5.0 }, { 0, 10.0 } };
        QTest::newRow("one type summed") << QList<FPPayment> { payment(2, 3), payment(3, 3), payment(1) }
                                         << Registered { { 3, 5.0 }, { 0, 0.0 } };
        // The 0 for the rest belongs to the final entry whatever its type, so it also replaces the
        // 5 of a lone card payment.
        QTest::newRow("a card alone pays the rest") << QList<FPPayment> { payment(5, 3) } << Registered { { 3, 0.0 } };
        QTest::newRow("no payment") << QList<FPPayment>() << Registered();
    }
    void paymentsByType()
    {
        QFETCH(QList<FPPayment>, payments);
        QFETCH(Registered, registered);
        FPReceipt receipt;
        receipt.payments = payments;
        QCOMPARE(receipt.paymentsByType(), registered);
    }

    void clearAnnouncesEveryFlag()
    {
        FPReceipt receipt;
        receipt.id = 12;
        receipt.code = QStringLiteral("2000000000121");
        receipt.fiscal = false;
        receipt.user.id = 3;
        receipt.user.password = QStringLiteral("1234");
        receipt.sales.append(sale(1, 1, 2));
        receipt.payments.append(payment(2));
        receipt.items.insert(1, FPItem());
        receipt.setQueued(true);
        receipt.setPrinting(true);
        receipt.setFiscalId(9);
        // The spies start after the setters above, so they count just the changes made by clear.
        QSignalSpy fiscalId(&receipt, &FPReceipt::fiscalIdChanged);
        QSignalSpy queued(&receipt, &FPReceipt::queuedChanged);
        QSignalSpy printing(&receipt, &FPReceipt::printingChanged);
        receipt.clear();
        QCOMPARE(fiscalId.count(), 1);
        QCOMPARE(fiscalId.at(0).at(0).toInt(), 0);
        QCOMPARE(queued.count(), 1);
        QCOMPARE(printing.count(), 1);
        QCOMPARE(receipt.id, 0u);
        // The flag was set to false above; clear brings back true, the state of a receipt that is
        // to be printed as fiscal.
        QVERIFY(receipt.fiscal);
        QVERIFY(receipt.code.isEmpty());
        QCOMPARE(receipt.user.id, 0);
        QVERIFY(receipt.user.password.isEmpty());
        QVERIFY(receipt.sales.isEmpty() && receipt.payments.isEmpty() && receipt.items.isEmpty());
    }

    void unchangedFlagsAreNotAnnounced()
    {
        FPReceipt receipt;
        QSignalSpy fiscalId(&receipt, &FPReceipt::fiscalIdChanged);
        QSignalSpy queued(&receipt, &FPReceipt::queuedChanged);
        receipt.setFiscalId(17);
        // The same number a second time must stay silent, so the count below is 1. For the queued
        // flag the value already held is false, and setting it gives no signal at all.
        receipt.setFiscalId(17);
        receipt.setQueued(false);
        QCOMPARE(fiscalId.count(), 1);
        QCOMPARE(queued.count(), 0);
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        receipt.notifyCompleted();
        receipt.notifyFailed();
        QCOMPARE(completed.count(), 1);
        QCOMPARE(failed.count(), 1);
    }

    void articleDebugText()
    {
        FPItem article;
        article.id = 42;
        article.name = QStringLiteral("Kafa");
        article.price = 1.2;
        // Tax groups count from 0 and are written as letters, so group 2 appears as C.
        article.taxGroup = 2;
        QString text;
        // The stream is put in nospace mode, so the blanks in the expected text have to come from
        // the article's own operator.
        QDebug(&text).nospace() << article;
        QCOMPARE(text, QStringLiteral("FPItem: 42 Kafa 1.2 C"));
        QVERIFY(!article.isEmpty());
        QVERIFY(FPItem().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFPReceipt)
#include "tst_fpreceipt.moc"
