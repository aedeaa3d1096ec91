/*
 * Exercises a single payment without a database, against payment types, terminals and guarantors
 * installed in shared lists before each test and reset after it. The payment stores ids in its
 * fields and looks the objects up in those lists, so an id can be present while its object is
 * null. The first test follows the setters into the stored fields; the table-driven one checks
 * which combinations of type, terminal, reference and guarantor count as valid.
 */
#include "documents/documentpayment.h"
#include "logcapture.h"
#include "paymentlists.h"

#include <QTest>

// A payment of a document: its fields and whether it carries what its type requires.
class TestDocumentPayment : public QObject
{
    Q_OBJECT

private slots:
    void init() { installPaymentLists(); }
    void cleanup()
    {
        resetDocumentLists();
        resetCatalogue();
    }

    void fieldsAndTheirNulls()
    {
        DocumentPayment payment;
        QCOMPARE(payment.tableName(), QStringLiteral("payment"));
        QCOMPARE(payment.received(), 0.0);
        QVERIFY(!payment.paymentType());
        QVERIFY(!payment.terminal());
        QVERIFY(!payment.guarantor());
        payment.setPaymentType(seededType(5));
        QCOMPARE(payment.value(QStringLiteral("payment_type_id")).toInt(), 5);
        QCOMPARE(payment.fiscalId(), int(PaymentType::CARD));
        // QCOMPARE on pointers compares addresses, so the payment must hand back the list's own
        // object, not a copy.
        QCOMPARE(payment.paymentType(), seededType(5));
        payment.setReceived(20);
        payment.setAmount(15.3);
        QCOMPARE(payment.value(QStringLiteral("price")).toDouble(), 15.3);
        // Change is received minus amount, here 20 - 15.3 = 4.7; the amount itself is kept under
        // the key "price".
        QCOMPARE(payment.change(), 20 - 15.3);
        payment.setTerminalId(2);
        QCOMPARE(payment.terminal()->name(), QStringLiteral("NLB POS"));
        payment.setGuarantorId(3);
        QCOMPARE(payment.guarantor()->name(), QStringLiteral("Jelena Perović"));
        payment.setReference(QStringLiteral("4321"));
        QCOMPARE(payment.reference(), QStringLiteral("4321"));

        // Zero and empty store NULL.
        payment.setTerminalId(0);
        payment.setGuarantorId(0);
        // QString("") is empty but not null, so this passes only if the setter tests for
        // emptiness.
        payment.setReference(QString(""));
        for (const char *column : { "terminal_id", "guarantor_id", "reference" }) {
            // The key has to stay in the record with a null value; removing it would fail here.
            QVERIFY2(payment.contains(QLatin1String(column)), column);
            QVERIFY2(payment.value(QLatin1String(column)).isNull(), column);
        }
        QVERIFY(!payment.terminal());
        QVERIFY(!payment.guarantor());
        // An id no list holds is none.
        payment.setTerminalId(9);
        payment.setGuarantorId(9);
        QVERIFY(!payment.terminal());
        QVERIFY(!payment.guarantor());
        // Writing the field directly gives an id that setPaymentType() could not, since that takes
        // a type object and no list holds 42.
        payment.insert(QStringLiteral("payment_type_id"), 42);
        QVERIFY(!payment.paymentType());
        payment.insert(QStringLiteral("id"), 7);
        QCOMPARE(debugText(payment).trimmed(), QStringLiteral("Placanje (dokument): 7"));
    }

    void isValid_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("terminal");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("guarantor");
        QTest::addColumn<bool>("valid");
        QTest::newRow("cash alone") << 1 << 0 << QString() << 0 << true;
        QTest::newRow("card with terminal and reference") << 3 << 1 << "1234" << 0 << true;
        QTest::newRow("card, empty reference") << 3 << 1 << QString() << 0 << false;
        // The reference is not trimmed before the check: three blanks count as filled in.
        QTest::newRow("card, reference of blanks") << 3 << 1 << "   " << 0 << true;
        QTest::newRow("card, no terminal") << 3 << 0 << "1234" << 0 << false;
        // The id 9 is non-zero but matches no terminal, so validity depends on the lookup and not
        // on the stored id.
        QTest::newRow("card, unknown terminal") << 5 << 9 << "1234" << 0 << false;
        QTest::newRow("guarantor type without guarantor") << 6 << 0 << QString() << 0 << false;
        QTest::newRow("guarantor type, unknown guarantor") << 6 << 0 << QString() << 9 << false;
        QTest::newRow("guarantor type with guarantor") << 6 << 0 << QString() << 2 << true;
        QTest::newRow("transfer needs nothing of the payment") << 2 << 0 << QString() << 0 << true;
        // Requirements come from the type object; with no such object nothing is required and the
        // payment is valid.
        QTest::newRow("unknown type") << 42 << 0 << QString() << 0 << true;
        QTest::newRow("no type") << 0 << 0 << QString() << 0 << true;
    }
    void isValid()
    {
        QFETCH(int, type);
        QFETCH(int, terminal);
        QFETCH(QString, reference);
        QFETCH(int, guarantor);
        QFETCH(bool, valid);
        DocumentPayment payment;
        payment.insert(QStringLiteral("payment_type_id"), type == 0 ? QVariant() : QVariant(type));
        payment.setTerminalId(terminal);
        payment.setReference(reference);
        payment.setGuarantorId(guarantor);
        payment.setReceived(10);
        // Capture starts after the setters, so the count below covers isValid() alone: it must
        // return false without logging a warning or critical message.
        LogCapture log;
        QCOMPARE(payment.isValid(), valid);
        QCOMPARE(log.count(QString(), QtCriticalMsg) + log.count(QString(), QtWarningMsg), 0);
    }
};

QTEST_MAIN(TestDocumentPayment)
#include "tst_documentpayment.moc"
