/*
 * Pins down how a Payment behaves on its own: its empty state, how received() and change() follow
 * from the amount, and which fields isValid() needs. The two table tests run once per row of their
 * _data slot. Payment lists are installed before each run because the isValid rows take types and
 * terminals from shared models.
 */
#include "../documents/paymentlists.h"
#include "sale/payment.h"

#include <QTest>

// A receipt payment value: received never below the amount, and the fields its type requires.
class TestPayment : public QObject
{
    Q_OBJECT

private slots:
    void init() { installPaymentLists(); }
    void cleanup()
    {
        resetDocumentLists();
        resetCatalogue();
    }

    void startsEmpty()
    {
        const Payment payment;
        QVERIFY(payment.record.isEmpty());
        QVERIFY(!payment.paymentType);
        QVERIFY(!payment.terminal);
        QVERIFY(payment.reference.isNull());
        QCOMPARE(payment.amount(), 0.0);
        QCOMPARE(payment.received(), 0.0);
        QCOMPARE(payment.change(), 0.0);
    }

    void receivedAndChange_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("reads");
        QTest::addColumn<double>("change");
        QTest::newRow("nothing received") << 7.0 << 0.0 << 7.0 << 0.0;
        QTest::newRow("more received") << 7.0 << 10.0 << 10.0 << 3.0;
        // 5 received against 7 reads as 7, so change is 7 - 7 = 0 rather than -2.
        QTest::newRow("less received than the amount") << 7.0 << 5.0 << 7.0 << 0.0;
    }
    void receivedAndChange()
    {
        QFETCH(double, amount);
        QFETCH(double, received);
        QFETCH(double, reads);
        QFETCH(double, change);
        Payment payment;
        payment.setAmount(amount);
        // The setter hands back the value it was given, even where received() then reads higher.
        QCOMPARE(payment.setReceived(received), received);
        QCOMPARE(payment.amount(), amount);
        QCOMPARE(payment.received(), reads);
        QCOMPARE(payment.change(), change);
        const Payment copy = payment;
        QCOMPARE(copy.received(), reads);
    }

    void isValid_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("valid");
        QTest::newRow("cash") << 1 << false << QString() << true;
        QTest::newRow("card with both") << 3 << true << "1234" << true;
        QTest::newRow("card without reference") << 3 << true << QString() << false;
        QTest::newRow("card without terminal") << 3 << false << "1234" << false;
        // Types 1 and 2 pass with neither field, while type 3 fails as soon as one is missing.
        QTest::newRow("transfer without either") << 2 << false << QString() << true;
    }
    void isValid()
    {
        QFETCH(int, type);
        QFETCH(bool, terminal);
        QFETCH(QString, reference);
        QFETCH(bool, valid);
        Payment payment;
        payment.paymentType = seededType(type);
        // The terminal comes from row 0 of the shared model, which init() must have filled.
        payment.terminal = terminal ? static_cast<PaymentTerminal *>(PaymentTerminalModel::instance()->at(0)) : nullptr;
        payment.reference = reference;
        QCOMPARE(payment.isValid(), valid);
    }
};

QTEST_MAIN(TestPayment)
#include "tst_payment.moc"
