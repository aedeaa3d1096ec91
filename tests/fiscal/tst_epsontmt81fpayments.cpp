/*
 * Checks which payments are registered for a receipt of 10.00 and which warning is logged.
 * Payments are counted against the total in the order of the receipt, those of one type are added
 * up, and the result lists the highest type first. In the rows with change the amounts are sent;
 * in those with payments but no change a single type remains and its amount goes as 0.
 */
#include "fiscal/drivers/epsontmt81fpayments.h"
#include "fiscal/fpreceipt.h"
#include "logcapture.h"

#include <QTest>

using Registered = QList<QPair<int, double>>;

// The payments (type, received, change) of a receipt of 10.00 as the Epson TM-T81F registers them.
class TestEpsonTMT81FPayments : public QObject
{
    Q_OBJECT

private slots:
    void registered_data()
    {
        QTest::addColumn<QList<FPPayment>>("payments");
        QTest::addColumn<Registered>("registered");
        QTest::addColumn<QString>("warning");
        const auto paid = [](int type, double received, double change = 0) {
            FPPayment payment;
            payment.type = type;
            payment.received = received;
            payment.change = change;
            return payment;
        };
        QTest::newRow("cash with change")
            << QList<FPPayment> { paid(0, 20, 10) } << Registered { { 0, 20 } } << QString();
        QTest::newRow("exact cash: sent as 0")
            << QList<FPPayment> { paid(0, 10) } << Registered { { 0, 0 } } << QString();
        QTest::newRow("card first: highest type first")
            << QList<FPPayment> { paid(3, 6), paid(0, 10, 6) } << Registered { { 3, 6 }, { 0, 10 } } << QString();
        // 15 is cut to the total of 10, which then counts as exact payment and is sent as 0.
        QTest::newRow("card above the total") << QList<FPPayment> { paid(3, 15) } << Registered { { 3, 0 } }
                                              << QStringLiteral("fp Placanje 15 prihvaceno u iznosu od 10");
        // Cutting follows the receipt's order, not the sorted one: cash 4 leaves 6, so the card's
        // 8 becomes 6, although the card is listed first in the result.
        QTest::newRow("card above the rest, with change")
            << QList<FPPayment> { paid(0, 4, 2), paid(3, 8) } << Registered { { 3, 6 }, { 0, 4 } }
            << QStringLiteral("fp Placanje 8 prihvaceno u iznosu od 6");
        // The card leaves 6, but cash of 20 is neither cut nor warned about, unlike a card.
        QTest::newRow("cash above the total counts whole")
            << QList<FPPayment> { paid(3, 4), paid(0, 20, 14) } << Registered { { 3, 4 }, { 0, 20 } } << QString();
        // The cash comes first and covers the total, so the card is refused despite its higher
        // type.
        QTest::newRow("paid already") << QList<FPPayment> { paid(0, 10, 6), paid(3, 6) } << Registered { { 0, 10 } }
                                      << QStringLiteral("fp Racun je vec placen, odbijeno placanje 6");
        // 4 and 6 merge into one entry of type 0.
        QTest::newRow("two cash") << QList<FPPayment> { paid(0, 4), paid(0, 6) } << Registered { { 0, 0 } }
                                  << QString();
        // A payment of 0 settles the receipt with its type alone.
        QTest::newRow("zero payment") << QList<FPPayment> { paid(1, 4), paid(1, 0), paid(0, 6) }
                                      << Registered { { 1, 0 } }
                                      << QStringLiteral("fp Racun je vec placen, odbijeno placanje 6");
        // Less than half a cent below the total still covers it.
        QTest::newRow("covered within rounding")
            << QList<FPPayment> { paid(0, 9.996), paid(3, 1) } << Registered { { 0, 0 } }
            << QStringLiteral("fp Racun je vec placen, odbijeno placanje 1");
        QTest::newRow("no payment") << QList<FPPayment>() << Registered() << QString();
    }
    void registered()
    {
        QFETCH(QList<FPPayment>, payments);
        // The alias keeps the comma of QPair<int, double> out of the macro, which would take it as
        // the end of an argument.
        QFETCH(Registered, registered);
        QFETCH(QString, warning);
        // One sale of 1 at 10 makes the total that the amounts in all rows are measured against.
        FPReceipt receipt;
        FPSale sale;
        sale.item = 5;
        sale.quantity = 1;
        sale.price = 10;
        receipt.sales = { sale };
        receipt.payments = payments;
        // Must exist before the call to catch what it logs.
        LogCapture log;
        QCOMPARE(EpsonTMT81FPayments::registered(receipt, QStringLiteral("fp")), registered);
        // The name "fp" passed to registered() starts each expected warning, so a row without one
        // demands that no message with that name was logged.
        if (warning.isEmpty())
            QCOMPARE(log.count(QStringLiteral("fp ")), 0);
        else
            QVERIFY2(log.contains(warning), qPrintable(log.text()));
    }
};

QTEST_MAIN(TestEpsonTMT81FPayments)
#include "tst_epsontmt81fpayments.moc"
