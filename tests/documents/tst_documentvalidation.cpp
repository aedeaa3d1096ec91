/*
 * Checks how DocumentValidation judges the parts of a document and counts its errors. Before each
 * row, init() fills the shared catalogue, payment lists and types; cleanup() empties them again. A
 * row of parts_data() describes one document, which parts() builds through the ordinary setters
 * and models before it creates the validation. states() turns the outcome into one string, so a
 * single comparison covers all the parts and a failure shows at once which of them differ.
 */
#include "core/serviceowner.h"
#include "database/contact.h"
#include "documentlines.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpaymentmodel.h"
#include "documents/documentvalidation.h"
#include "documents/installmentmodel.h"
#include "paymentlists.h"

#include <QTest>

namespace {

// Type 1 takes payments, 2 also needs a customer and a contact, 3 takes none; delivery type 1.
void installTypes()
{
    // A field left out of a row counts as not asked: type 1 names neither customer nor contact,
    // and type 3 has no payment field.
    installRows(DocumentTypeModel::one,
                QList<DocumentType *> {
                    fromRow<DocumentType>(QJsonObject { { "id", 1 }, { "type", "invoice" }, { "payment", 1 } }),
                    fromRow<DocumentType>(QJsonObject {
                        { "id", 2 }, { "type", "invoice" }, { "payment", 1 }, { "customer", 1 }, { "contact", 1 } }),
                    fromRow<DocumentType>(QJsonObject { { "id", 3 }, { "type", "delivery" } }),
                });
    installRows(DeliveryTypeModel::one,
                QList<DeliveryType *> { fromRow<DeliveryType>(QJsonObject { { "id", 1 }, { "name", "Kurir" } }) });
}

// One letter a part, in the order of DocumentValidation::Part: R ready, E empty, X error.
QString states(const DocumentValidation &check)
{
    QString text;
    // The parts are walked as plain integers, so their enum values must run from 0 up to PartCount
    // without a gap. A part added or moved there shifts the letters in every expected string.
    for (int part = 0; part < DocumentValidation::PartCount; ++part) {
        // Whatever is neither Ready nor Empty prints as X.
        const DocumentValidation::State state = check.state(DocumentValidation::Part(part));
        text += state == DocumentValidation::Ready ? QLatin1Char('R')
            : state == DocumentValidation::Empty   ? QLatin1Char('E')
                                                   : QLatin1Char('X');
    }
    return text;
}

} // namespace

class TestDocumentValidation : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, which is needed because cleanup() empties the
    // tables after each one.
    void init()
    {
        installLineCatalogue();
        installPaymentLists();
        installTypes();
    }
    void cleanup()
    {
        resetCatalogue();
        ServiceOwner::resetTables();
    }

    void parts_data()
    {
        QTest::addColumn<int>("typeId");
        // A free line of this price (none for 0) with this quantity for delivery.
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("delivery");
        // One payment of this payment type (none for 0) and amount.
        QTest::addColumn<int>("paymentType");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QList<double>>("instalments");
        QTest::addColumn<int>("customerId");
        QTest::addColumn<bool>("contact");
        QTest::addColumn<int>("deliveryTypeId");
        QTest::addColumn<QString>("description");
        // items, payments, installment, customer, contact, delivery, subject, note
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("errors");
        QTest::addColumn<bool>("typeKnown");
        using I = QList<double>;
        QTest::newRow("nothing asked") << 1 << 0.0 << 0.0 << 0 << 0.0 << I {} << 0 << false << 0 << QString()
                                       << "EEEEEEEE" << 0 << true;
        // The payment of 20.00 covers the one line of 20.00, so items and payments are both ready.
        QTest::newRow("paid exactly") << 1 << 20.0 << 0.0 << 1 << 20.0 << I {} << 0 << false << 0 << QString()
                                      << "RREEEEEE" << 0 << true;
        // With 19.99 against 20.00 the payments part fails, but the items stay ready.
        QTest::newRow("a cent short") << 1 << 20.0 << 0.0 << 1 << 19.99 << I {} << 0 << false << 0 << QString()
                                      << "RXEEEEEE" << 1 << true;
        QTest::newRow("type takes no payment")
            << 3 << 20.0 << 0.0 << 0 << 0.0 << I {} << 0 << false << 0 << QString() << "REEEEEEE" << 0 << true;
        // Three parts show X but only 2 errors are counted: the subject part repeats the failure
        // of customer and contact and adds none of its own.
        QTest::newRow("type asks customer and contact")
            << 2 << 0.0 << 0.0 << 0 << 0.0 << I {} << 0 << false << 0 << QString() << "EEEXXEXE" << 2 << true;
        QTest::newRow("customer and contact held")
            << 2 << 0.0 << 0.0 << 0 << 0.0 << I {} << 2 << true << 0 << QString() << "EEERRERE" << 0 << true;
        // Type 1 asks for no contact, yet one that is held makes both the contact and the subject
        // part ready.
        QTest::newRow("contact alone is a subject")
            << 1 << 0.0 << 0.0 << 0 << 0.0 << I {} << 0 << true << 0 << QString() << "EEEERERE" << 0 << true;
        // The customer is asked by payment type 2 here, not by the document type. The payment
        // itself is complete, so its part stays ready.
        QTest::newRow("client payment needs a customer")
            << 1 << 20.0 << 0.0 << 2 << 20.0 << I {} << 0 << false << 0 << QString() << "RREXEEXE" << 1 << true;
        // Payment type 5 goes with a plan, and the plan must match its amount to the cent: 33.33 +
        // 33.33 + 33.34 is 100.00. The next row adds up to 99.99 and fails.
        QTest::newRow("instalment plan in thirds") << 1 << 100.0 << 0.0 << 5 << 100.0 << I { 33.33, 33.33, 33.34 } << 0
                                                   << false << 0 << QString() << "RRREEEEE" << 0 << true;
        QTest::newRow("instalment plan a cent short") << 1 << 100.0 << 0.0 << 5 << 100.0 << I { 33.33, 33.33, 33.33 }
                                                      << 0 << false << 0 << QString() << "RRXEEEEE" << 1 << true;
        // The plan adds up to 100.00, but payment type 1 is not paid in instalments, so having a
        // plan at all is the error.
        QTest::newRow("plan without instalment payment") << 1 << 100.0 << 0.0 << 1 << 100.0 << I { 50.0, 50.0 } << 0
                                                         << false << 0 << QString() << "RRXEEEEE" << 1 << true;
        // A delivery type alone already makes the subject ready, although the delivery part fails
        // for want of a line to deliver.
        QTest::newRow("delivery type without delivery")
            << 1 << 0.0 << 0.0 << 0 << 0.0 << I {} << 0 << false << 1 << QString() << "EEEEEXRE" << 1 << true;
        // The opposite case: a quantity to deliver with no delivery type fails, and the subject
        // stays empty.
        QTest::newRow("delivery without delivery type")
            << 1 << 20.0 << 1.0 << 1 << 20.0 << I {} << 0 << false << 0 << QString() << "RREEEXEE" << 1 << true;
        QTest::newRow("delivery with its type")
            << 1 << 20.0 << 1.0 << 1 << 20.0 << I {} << 0 << false << 1 << QString() << "RREEERRE" << 0 << true;
        QTest::newRow("description stands for a note")
            << 1 << 0.0 << 0.0 << 0 << 0.0 << I {} << 0 << false << 0 << "opis"
            << "EEEEEEER" << 0 << true;
        // No type 9 is installed. The payment is still asked in full, so the unpaid 20.00 is an
        // error, and typeKnown() reports the missing type separately.
        QTest::newRow("unknown type asks the whole total")
            << 9 << 20.0 << 0.0 << 0 << 0.0 << I {} << 0 << false << 0 << QString() << "RXEEEEEE" << 1 << false;
        // Payments, plan, customer, contact and delivery fail, which makes 5; the subject is the
        // sixth X and is again not counted.
        QTest::newRow("every error counted")
            << 2 << 20.0 << 1.0 << 2 << 15.0 << I { 10.0 } << 0 << false << 0 << QString() << "RXXXXXXE" << 5 << true;
    }
    void parts()
    {
        QFETCH(int, typeId);
        QFETCH(double, price);
        QFETCH(double, delivery);
        QFETCH(int, paymentType);
        QFETCH(double, paid);
        QFETCH(QList<double>, instalments);
        QFETCH(int, customerId);
        QFETCH(bool, contact);
        QFETCH(int, deliveryTypeId);
        QFETCH(QString, description);
        QFETCH(QString, expected);
        QFETCH(int, errors);
        QFETCH(bool, typeKnown);

        Document document;
        document.insert(QStringLiteral("type_id"), typeId);
        if (price > 0) {
            auto *line = new DocumentItem();
            line->setPrice(price);
            // A quantity of 1 makes the document total equal to the price, so the rows can compare
            // price and payment directly.
            line->setQuantity(1);
            line->setDelivery(delivery);
            document.items->add(line);
        }
        if (paymentType != 0) {
            auto *payment = new DocumentPayment();
            payment->setPaymentType(seededType(paymentType));
            payment->setReceived(paid);
            payment->setAmount(paid);
            document.payments->add(payment);
        }
        for (double amount : instalments)
            document.installments->add(fromJson<Installment>(QJsonObject { { "amount", amount } }));
        document.setCustomerId(customerId);
        // Without the flag the document holds no contact at all. With it, a Contact with no fields
        // set is enough for the part to be ready.
        if (contact)
            document.setContact(new Contact());
        document.setDeliveryTypeId(deliveryTypeId);
        document.setDescription(description);

        // Created last, so that it sees the finished document.
        const DocumentValidation check(document);
        QCOMPARE(states(check), expected);
        QCOMPARE(check.errors(), errors);
        // Empty parts do not stop a document from being ready: the first row is all E and still
        // has to pass.
        QCOMPARE(check.ready(), errors == 0);
        QCOMPARE(check.typeKnown(), typeKnown);
    }
};

QTEST_MAIN(TestDocumentValidation)
#include "tst_documentvalidation.moc"
