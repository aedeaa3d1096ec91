/*
 * Exercises Document through QtTest: totals, payment letters, summary texts, setters, links,
 * shared ownership, validation signals and the clearing of a stored document. The free functions
 * build lines, payments and instalments in memory, and the tests hand them to the document's child
 * models. Shared model lists are seeded in init() and reset in cleanup(), because they outlive a
 * single test. The validation tests compare the names SignalLog gathers with expected lists. The
 * database tests run once per driver row: they store fixed rows, load document 1, clear it and
 * compare the remaining row counts as one string, twice with deletes made to fail on the way.
 */
#include "core/serviceowner.h"
#include "database/contact.h"
#include "documentlines.h"
#include "documentlists.h"
#include "documents/accessmodel.h"
#include "documents/address.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpaymentmodel.h"
#include "documents/fiscalclosuresource.h"
#include "documents/installmentmodel.h"
#include "logcapture.h"
#include "paymentlists.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Document types: 1 takes payments and nothing else, 2 takes payments and needs a customer and a contact,
// 3 takes no payment; 1 has the stock effect -1, 3 has a note.
void installDocumentTypes()
{
    // Ids 9 and 77 are left out on purpose of this list: the tests use them as unknown types, so a
    // new type must not take either number. The validation rows also rely on type 1 asking for
    // neither customer nor contact.
    installRows(DocumentTypeModel::one,
                QList<DocumentType *> {
                    fromRow<DocumentType>(QJsonObject {
                        { "id", 1 }, { "name", "Racun" }, { "type", "invoice" }, { "payment", 1 }, { "stock", -1 } }),
                    fromRow<DocumentType>(QJsonObject { { "id", 2 },
                                                        { "name", "Faktura" },
                                                        { "type", "invoice-tax-free" },
                                                        { "payment", 1 },
                                                        { "customer", 1 },
                                                        { "contact", 1 } }),
                    fromRow<DocumentType>(QJsonObject {
                        { "id", 3 }, { "name", "Otpremnica" }, { "type", "delivery" }, { "note", "Bez placanja" } }),
                });
    installRows(DeliveryTypeModel::one,
                QList<DeliveryType *> { fromRow<DeliveryType>(QJsonObject { { "id", 1 }, { "name", "Kurir" } }) });
}

// Builds a line without a catalogue article. The description is set just when one is given, so a
// line made with the default keeps that field untouched, which the "(+3 artikals)" style summary
// test relies on when it adds three nameless lines.
DocumentItem *freeLine(double price, double quantity = 1, const QString &description = QString())
{
    auto *line = new DocumentItem();
    line->setPrice(price);
    line->setQuantity(quantity);
    if (!description.isEmpty())
        line->setDescription(description);
    return line;
}

// A fiscal kind of noKind keeps the payment type's own.
constexpr int noKind = -1000;

// Builds a payment whose received sum equals its amount, so both payment totals of a document
// agree unless a test changes one of them afterwards. A type id that is not seeded is written
// straight into the record, which leaves the payment with an id but no type object behind it.
DocumentPayment *paid(int typeId, double amount, int fiscal = noKind)
{
    auto *payment = new DocumentPayment();
    if (PaymentType *type = seededType(typeId))
        payment->setPaymentType(type);
    else
        payment->insert(QStringLiteral("payment_type_id"), typeId);
    // The override comes after the payment type is set, so that it is the value that stays. The
    // marker has to lie outside the tested kinds, and -1 is one of them, which is why it is as far
    // off as -1000.
    if (fiscal != noKind)
        payment->insert(QStringLiteral("type"), fiscal);
    payment->setReceived(amount);
    payment->setAmount(amount);
    return payment;
}

// Goes through JSON so that the due date is read from text. The date is the same for each
// instalment built here; the tests that use them vary the amounts and nothing else.
Installment *installment(double amount)
{
    return fromJson<Installment>(QJsonObject { { "amount", amount }, { "due_date", "2026-04-01 00:00:00" } });
}

// The names of the signals a validation emitted, in order.
class SignalLog : public QObject
{
public:
    // Must be built after the document is filled and before validate(), since it records from this
    // moment on. The signals are found through the meta object, so a newly added document signal
    // is recorded without a change here and then shows up in the compared lists.
    explicit SignalLog(Document *document)
    {
        // Starting at QObject's method count skips destroyed and objectNameChanged but keeps the
        // signals of classes between QObject and Document.
        const QMetaObject *meta = document->metaObject();
        // The document's own signals and those of the parts it shares with a receipt, not QObject's.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            const QString name = QString::fromLatin1(method.name());
            // documentReady needs its argument in the recorded name, which a plain count would
            // lose, so it gets a lambda in place of a spy. With this as context object the
            // connection ends when the log is destroyed.
            if (name == QLatin1String("documentReady"))
                connect(document, &Document::documentReady, this, [this](bool ready) {
                    names.append(ready ? QStringLiteral("documentReady(true)")
                                       : QStringLiteral("documentReady(false)"));
                });
            else
                spies.append(new QSignalSpy(document, QByteArray("2") + method.methodSignature()));
            // The name is added for documentReady too, although that one has no spy. The two lists
            // therefore differ in length, and emitted() has to step over it to stay aligned.
            spyNames.append(name);
        }
    }
    // The spies have no parent, so the log owns them and deletes them here.
    ~SignalLog() override { qDeleteAll(spies); }

    // Every area signal emitted, by name, sorted, then documentReady.
    QStringList emitted() const
    {
        // The spy index moves on just for names that have a spy. Advancing it for documentReady as
        // well would pair the following names with the wrong counts.
        QStringList areas;
        int spy = 0;
        for (const QString &name : spyNames) {
            if (name == QLatin1String("documentReady"))
                continue;
            // A signal emitted twice is listed twice, so a comparison with an expected list also
            // catches a repeated emission.
            for (int n = 0; n < spies.at(spy)->count(); ++n)
                areas.append(name);
            ++spy;
        }
        // Sorting makes the comparison independent of the order in which the areas are checked.
        // The documentReady entries are appended afterwards, which keeps the verdict in last
        // place, where validation() looks for it.
        areas.sort();
        return areas + names;
    }

private:
    QList<QSignalSpy *> spies;
    QStringList spyNames;
    QStringList names;
};

int countRows(const QString &statement)
{
    return TestDatabase::value(statement).toInt();
}

// Document 1 with two lines, two payments, two instalments, an access row, a contact and a delivery address.
bool storeSavedDocument()
{
    return contactTable()
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync) VALUES (1, 'Racun', 'invoice', 0, -1, 1, 0, 0, "
                                             "0, 0), (2, 'Faktura', 'invoice-tax-free', 1, 0, 1, 0, 0, 0, 0)")
                                  .arg(customerColumn()))
        && TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (2, 'Marko Marković')"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO country (id, name, iso_alpha_2, iso_alpha_3) VALUES (1, 'Crna Gora', "
                              "'ME', 'MNE')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO city (id, country_id, name) VALUES (1, 1, 'Podgorica')"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal, reference, client, contact, "
                              "installment) VALUES (1, 'Gotovina', 0, 0, 0, 0, 0, 0), (5, 'Kartica/Rate', 3, 1, 1, "
                              "0, 0, 1)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO contact (id, name, phone) VALUES (4, 'Ana', '067111222')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO address (id, country_id, city_id, address, name) VALUES "
                                             "(6, 1, 1, 'Njegoseva 1', 'Ana')"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO document (id, type_id, customer_id, contact_id, delivery_address_id, "
                              "description, code, issue_date, status) VALUES (1, 2, 2, 4, 6, 'Opis', 'K-1', "
                              "'2026-03-15 10:00:00', 'open'), (2, NULL, NULL, NULL, NULL, NULL, NULL, "
                              "'2026-03-15 11:00:00', 'open')"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO document_item (id, document_id, description, quantity, price) VALUES (1, 1, 'A', 1, 60), "
            "(2, 1, 'B', 2, 10), (3, 2, 'C', 1, 5)"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO discount (id, name, edit, percent) VALUES (5, 'Akcija', 1, 10)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_item_discount (id, document_item_id, discount_id, "
                                             "name, percent, amount, apply) VALUES (1, 1, 5, 'Akcija', 10, 6, 1), "
                                             "(2, 3, 5, 'Akcija', 10, 0.5, 1)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO payment (id, document_id, payment_type_id, type, received, "
                                             "price) VALUES (1, 1, 1, 0, 20, 20), (2, 1, 5, 3, 60, 60), "
                                             "(3, 2, 1, 0, 5, 5)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO installment (id, document_id, due_date, amount) VALUES "
                                             "(1, 1, '2026-04-15 00:00:00', 30), (2, 1, '2026-05-15 00:00:00', 30)"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO access (id, subject_id, document_id, access_time) VALUES (1, 2, 1, '2026-03-15 10:00:00')"));
}

// The rows of document 1 and its contact and address left in the database, as "table:count".
QString storedChildren()
{
    QStringList counts;
    counts.append(QStringLiteral("discount:%1")
                      .arg(countRows(QStringLiteral(
                          "SELECT COUNT(*) FROM document_item_discount WHERE document_item_id IN (1, 2)"))));
    for (const char *table : { "document_item", "payment", "installment", "access" })
        counts.append(
            QStringLiteral("%1:%2")
                .arg(QLatin1String(table))
                .arg(countRows(
                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE document_id = 1").arg(QLatin1String(table)))));
    counts.append(QStringLiteral("contact:%1").arg(countRows(QStringLiteral("SELECT COUNT(*) FROM contact"))));
    counts.append(QStringLiteral("address:%1").arg(countRows(QStringLiteral("SELECT COUNT(*) FROM address"))));
    counts.append(QStringLiteral("document:%1").arg(countRows(QStringLiteral("SELECT COUNT(*) FROM document"))));
    return counts.join(QLatin1Char(' '));
}

// Compared as whole strings with storedChildren(), so the order of the tables here must follow the
// order in which that function appends them. The document count is 2 in both strings, because a
// clear empties document 1 but keeps its row.
const QString untouched
    = QStringLiteral("discount:1 document_item:2 payment:2 installment:2 access:1 contact:1 address:1 document:2");
const QString cleared
    = QStringLiteral("discount:0 document_item:0 payment:0 installment:0 access:0 contact:0 address:0 document:2");

// Document 1 read back with everything it holds.
void loadSavedDocument(Document &document)
{
    // The record has to be read first, since contactId() below takes its value from it. The
    // contact is then loaded by hand and handed to the document, so that the clear has a contact
    // object to deal with.
    document.dbSelect(1);
    document.items->loadTable(1);
    document.payments->load(1);
    document.installments->load(1);
    document.accessRows->loadTable(1);
    auto *contact = new Contact();
    contact->dbSelect(document.contactId());
    document.setContact(contact);
    // A QVERIFY that fails here returns from this helper and not from the test that called it; the
    // failure is recorded, but the caller goes on.
    QVERIFY(document.deliveryAddress());
}

// What the document's save does for its children: each model writes its rows and queues.
bool saveChildren(Document &document)
{
    // The save call stands to the left of && done, so a failed model does not keep the later ones
    // from saving. Written the other way round, the first failure would skip the rest.
    bool done = document.payments->dbSave();
    done = document.items->dbSave() && done;
    done = document.installments->dbSave() && done;
    return document.accessRows->dbSave() && done;
}

using Paid = QList<QPair<int, double>>;

} // namespace

// The alias keeps the comma of the pair out of the macro argument. The macro stands outside the
// unnamed namespace because it specialises a Qt template.
Q_DECLARE_METATYPE(Paid)

class TestDocument : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again for each data row. The database tests
    // call it once more after opening the database, so that the lists seeded here are the ones in
    // force during the test.
    void init()
    {
        installLineCatalogue();
        installPaymentLists();
        installDocumentTypes();
    }
    // QtTest runs this after a failed test as well, so nothing a test leaves in the shared lists
    // reaches the next one. Dropping the closure source matters most:
    // fiscalIdTakesTheCurrentClosure() installs a lambda that refers to one of its local
    // variables, which no longer exists once that test returns.
    void cleanup()
    {
        resetDocumentLists();
        resetCatalogue();
        ServiceOwner::resetTables();
        FiscalClosureSource::instance()->setSource({});
        TestDatabase::closeAll();
    }

    // Each row is measured against one line of 20.00, and unpaid is 20 minus the amount total
    // unless the document type takes no payment.
    void paymentTotals_data()
    {
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<double>("amountTotal");
        QTest::addColumn<double>("unpaid");
        QTest::newRow("no payments") << 1 << QList<double> {} << 0.0 << 20.0;
        QTest::newRow("rounded sum") << 1 << QList<double> { 7.006, 3.002 } << 10.01 << 9.99;
        // Tells rounding the sum from rounding the parts: 10.004 + 5.003 = 15.007 gives 15.01,
        // while parts rounded first would give 10.00 + 5.00 = 15.00. The row above gives 10.01
        // either way.
        QTest::newRow("sums rounded to cents") << 1 << QList<double> { 10.004, 5.003 } << 15.01 << 4.99;
        // An amount of 0 stands for the whole document, so the total is 20 and not 5, whatever the
        // other payments hold.
        QTest::newRow("an amount of 0 pays all") << 1 << QList<double> { 5.0, 0.0 } << 20.0 << 0.0;
        QTest::newRow("type without payment") << 3 << QList<double> { 5.0 } << 5.0 << 0.0;
        // Type 9 is not in the list, and the document is then treated like one that takes
        // payments: 20 - 5 = 15 stays open, where type 3 gives 0.
        QTest::newRow("unknown type") << 9 << QList<double> { 5.0 } << 5.0 << 15.0;
        QTest::newRow("overpaid") << 1 << QList<double> { 25.0 } << 25.0 << -5.0;
        QTest::newRow("a cent short") << 1 << QList<double> { 19.99 } << 19.99 << 0.01;
        // QCOMPARE compares doubles relative to their size, so an expected 0.0 is met by an exact
        // zero alone. A leftover binary fraction from adding tenths would fail this row.
        QTest::newRow("paid in tenths") << 1 << QList<double> { 0.1, 0.2, 19.7 } << 20.0 << 0.0;
    }
    void paymentTotals()
    {
        QFETCH(int, typeId);
        QFETCH(QList<double>, amounts);
        QFETCH(double, amountTotal);
        QFETCH(double, unpaid);
        Document document;
        // Written straight into the record because setTypeId() does not store an id that is
        // missing from the list, and the row with type 9 needs it there.
        document.insert(QStringLiteral("type_id"), typeId);
        document.items->add(freeLine(20));
        for (double amount : amounts)
            document.payments->add(paid(1, amount));
        QCOMPARE(document.total(), 20.0);
        QCOMPARE(document.paymentAmountTotal(), amountTotal);
        // Equal to the amount total because paid() gives both figures the same value; in the row
        // with a 0 the received sum is 0 too and counts as the full 20.
        QCOMPARE(document.paymentReceivedTotal(), amountTotal);
        QCOMPARE(document.unpaid(), unpaid);
    }

    // Each total looks at its own figure: a payment that received nothing yet stands for the whole received sum.
    void receivedTotalOfAnOpenPayment()
    {
        Document document;
        document.setTypeId(1);
        document.items->add(freeLine(20));
        // The received sum is reset after paid() has set it to 5, which leaves the amount at 5 and
        // makes the two totals differ.
        DocumentPayment *open = paid(1, 5);
        open->setReceived(0);
        document.payments->add(open);
        QCOMPARE(document.paymentAmountTotal(), 5.0);
        QCOMPARE(document.paymentReceivedTotal(), 20.0);
        // What is left to pay follows the amounts and not the received sums: 20 - 5 = 15.
        QCOMPARE(document.unpaid(), 15.0);
    }

    // A document gets one letter even with several payments: kinds 0 and 3 together give K, not G,
    // and 1 with 4 gives V. A kind above the known ones gives a question mark, while one below 0
    // gives no letter, just like a document without payments.
    void paymentLetter_data()
    {
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QString>("letter");
        QTest::newRow("none") << QList<int> {} << QString();
        QTest::newRow("cash") << QList<int> { 0 } << "G";
        QTest::newRow("credit and transfer") << QList<int> { 1, 4 } << "V";
        QTest::newRow("cheque") << QList<int> { 2 } << "C";
        QTest::newRow("cash and card") << QList<int> { 0, 3 } << "K";
        QTest::newRow("unknown kind") << QList<int> { 7 } << "?";
        QTest::newRow("below 0") << QList<int> { -1 } << QString();
    }
    void paymentLetter()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(QString, letter);
        Document document;
        // The payment type is 1 throughout; the third argument replaces its fiscal kind, so the
        // letter depends on the kind of the row alone.
        for (int kind : kinds)
            document.payments->add(paid(1, 1, kind));
        QCOMPARE(document.paymentType(), letter);
    }

    // One document is carried through all the steps, so their order matters: the instalments are
    // cleared between two checks, and the document's own description comes last because it hides
    // the texts of the lines.
    void summaryTexts()
    {
        Document document;
        QCOMPARE(document.contactInfo(), QString());
        QCOMPARE(document.installmentInfo(), QString());
        QCOMPARE(document.anyDescription(), QString());

        auto *contact = new Contact();
        contact->insert(QStringLiteral("name"), QStringLiteral("Ana Jovanović"));
        contact->insert(QStringLiteral("address"), QStringLiteral("Njegoševa 1"));
        document.setContact(contact);
        QCOMPARE(document.contactInfo(), QStringLiteral("Ana Jovanović\r\nAdresa: Njegoševa 1\r\n"));
        // The contact is changed after it was handed over, so the text has to be put together from
        // its current fields at each call. A removed address and an identity number that is
        // present but empty both leave out their line.
        contact->remove(QStringLiteral("address"));
        contact->insert(QStringLiteral("phone"), QStringLiteral("067111222"));
        contact->insert(QStringLiteral("identity_number"), QString());
        QCOMPARE(document.contactInfo(), QStringLiteral("Ana Jovanović\r\nTelefon: 067111222\r\n"));
        contact->insert(QStringLiteral("identity_number"), QStringLiteral("123"));
        contact->insert(QStringLiteral("approval_number"), QStringLiteral("ID-9"));
        // The order of the lines is fixed by the text and not by the order of insertion: the phone
        // was set before the identity number but is printed after it.
        QCOMPARE(document.contactInfo(),
                 QStringLiteral("Ana Jovanović\r\nJMBG: 123\r\nTelefon: 067111222\r\nID Broj: ID-9\r\n"));

        // Equal amounts are grouped: 40, 40 and 25 give two lines, "2 rata" of 40.00 and "1 rata"
        // of 25.00. The line break stands between the groups, with none after the last.
        for (double amount : { 40.0, 40.0, 25.0 })
            document.installments->add(installment(amount));
        QCOMPARE(document.installmentInfo(),
                 QStringLiteral("Odloženo plaćanje:\r\n2 rata u iznosu od 40.00€\r\n"
                                "1 rata u iznosu od 25.00€"));
        document.installments->clear();
        for (double amount : { 30.0, 30.0, 30.0 })
            document.installments->add(installment(amount));
        QCOMPARE(document.installmentInfo(), QStringLiteral("Odloženo plaćanje:\r\n3 rata u iznosu od 30.00€"));

        // The first line gives the text and the number counts the lines after it, so one line has
        // no suffix and four lines show +3. The document's own description, once set, takes
        // precedence.
        document.items->add(freeLine(1, 1, QStringLiteral("Prva")));
        QCOMPARE(document.anyDescription(), QStringLiteral("Prva"));
        for (int i = 0; i < 3; ++i)
            document.items->add(freeLine(1));
        QCOMPARE(document.anyDescription(), QStringLiteral("Prva (+3 artikala)"));
        document.setDescription(QStringLiteral("Narudzba"));
        QCOMPARE(document.anyDescription(), QStringLiteral("Narudzba"));
    }

    // Covers what a change of type does to the note. A note that came with type 3 goes away when
    // type 1, which has none, is chosen, whereas a note set on the document itself stays through
    // the next change.
    void typeAndStatus()
    {
        Document document;
        document.setTypeId(3);
        QCOMPARE(document.typeId(), 3);
        QCOMPARE(document.type(), QStringLiteral("delivery"));
        QCOMPARE(document.note(), QStringLiteral("Bez placanja"));
        document.setTypeId(1);
        QCOMPARE(document.type(), QStringLiteral("invoice"));
        QVERIFY(document.value(QStringLiteral("note")).isNull());
        document.setNote(QStringLiteral("Moja napomena"));
        // An id missing from a filled list keeps the stored id at 1, yet type() answers "unknown".
        // With the list emptied further down, even the formerly known id 1 ends up stored as null.
        document.setTypeId(77);
        QCOMPARE(document.typeId(), 1);
        QCOMPARE(document.type(), QStringLiteral("unknown"));
        QCOMPARE(document.note(), QStringLiteral("Moja napomena"));
        installRows(DocumentTypeModel::one, QList<DocumentType *> {});
        document.setTypeId(1);
        QVERIFY(document.value(QStringLiteral("type_id")).isNull());
        QCOMPARE(document.type(), QStringLiteral("unknown"));

        // Read-only hangs on the exact text "ok": other case, a trailing blank or an empty status
        // leaves the document editable. The status is passed as the failure message to show which
        // one broke.
        for (const char *status : { "open", "OK", "ok ", "" }) {
            document.setStatus(QLatin1String(status));
            QVERIFY2(!document.readOnly(), status);
        }
        document.setStatus(QStringLiteral("ok"));
        QVERIFY(document.readOnly());
    }

    // An id of 0 means no link and has to be stored as null, so that 0 does not end up as a
    // reference to a row.
    void settersStoreNull()
    {
        Document document;
        // Pointers to the setters are paired with the field each one writes, so a new id setter is
        // covered by adding one entry.
        const QList<QPair<void (Document::*)(int), const char *>> ids {
            { &Document::setCustomerId, "customer_id" },
            { &Document::setGuarantorId, "guarantor_id" },
            { &Document::setSupplierId, "supplier_id" },
            { &Document::setUserId, "user_id" },
            { &Document::setShiftId, "shift_id" },
            { &Document::setContactId, "contact_id" },
            { &Document::setDeliveryTypeId, "delivery_type_id" },
            { &Document::setFiscalClosureId, "fiscal_closure_id" },
        };
        for (const auto &setter : ids) {
            (document.*setter.first)(5);
            QCOMPARE(document.value(QLatin1String(setter.second)), QVariant(5));
            (document.*setter.first)(0);
            // The read passes 1 as its second argument and must still come back null; the field
            // name is given as message, since the loop hides which setter failed.
            QVERIFY2(document.value(QLatin1String(setter.second), 1).isNull(), setter.second);
        }
        document.setCode(QString());
        QVERIFY(document.value(QStringLiteral("code"), 1).isNull());
        // Description differs from code on purpose of this check: a null string is stored as an
        // empty text and not as null.
        document.setDescription(QString());
        QVERIFY(!document.value(QStringLiteral("description")).isNull());
        QCOMPARE(document.description(), QString());
        document.setDeliveryDate(QDate(2026, 3, 20));
        QCOMPARE(document.deliveryDate(), QDate(2026, 3, 20));
        document.setDeliveryDate(QDate());
        QVERIFY(document.value(QStringLiteral("delivery_date"), 1).isNull());

        // The capture has to exist before the setters run. The expected texts are matched as
        // logged, including the two blanks before the 2.
        LogCapture log;
        document.setCustomerId(2);
        document.setCustomerId(0);
        QVERIFY(log.contains(QStringLiteral("postavljen klijent  2")));
        QVERIFY(log.contains(QStringLiteral("ponisten klijent")));
    }

    void fiscalIdTakesTheCurrentClosure()
    {
        // Without a source, which cleanup() guarantees for each test, the fiscal id is stored and
        // the closure stays null.
        Document document;
        {
            LogCapture log;
            document.setFiscalId(12);
            QVERIFY(document.value(QStringLiteral("fiscal_closure_id"), 1).isNull());
            QCOMPARE(document.fiscalId(), 12);
        }
        int current = 8;
        // The lambda refers to the variable itself, so the assignment of 0 below changes what the
        // next setFiscalId() gets without installing a new source. An answer of 0 is stored as
        // null, as is a fiscal id of 0.
        FiscalClosureSource::instance()->setSource([&current] { return current; });
        document.setFiscalId(13);
        QCOMPARE(document.value(QStringLiteral("fiscal_closure_id")), QVariant(8));
        current = 0;
        document.setFiscalId(0);
        QVERIFY(document.value(QStringLiteral("fiscal_closure_id"), 1).isNull());
        QVERIFY(document.value(QStringLiteral("fiscal_id"), 1).isNull());
    }

    // Links resolve from the stored ids to objects in the seeded lists. An unset id and one that
    // the list lacks, such as supplier 99, both give a null pointer, so callers have to check
    // before using the result.
    void links()
    {
        Document document;
        QVERIFY(!document.documentType());
        QVERIFY(!document.customer());
        QVERIFY(!document.deliveryType());
        QVERIFY(!document.deliveryAddress());
        document.setTypeId(2);
        QCOMPARE(document.documentType()->id(), 2);
        document.setCustomerId(2);
        QCOMPARE(document.customerName(), QStringLiteral("Marko Marković"));
        document.setSupplierId(99);
        QVERIFY(!document.supplier());
        document.setDeliveryTypeId(1);
        QCOMPARE(document.deliveryType()->name(), QStringLiteral("Kurir"));
        QCOMPARE(document.locationName(), QString());
    }

    // The document and a form each hold the contact and the address; the last holder deletes them.
    void sharedContactAndAddress()
    {
        auto *document = new Document();
        auto *contact = new Contact();
        // The test object plays the part of the form. Its own registration plus the one made by
        // setContact() gives the count of 2, and the address works the same way.
        contact->registerObserver(this);
        document->setContact(contact);
        auto *address = new Address();
        address->registerObserver(this);
        document->setDeliveryAddress(address);
        QCOMPARE(contact->observerCount(), 2);
        QCOMPARE(address->observerCount(), 2);
        // Deleting the document drops its hold but leaves both objects alive, as the test still
        // holds them. The two releases that follow then take the last hold and return true;
        // neither pointer may be used after that.
        delete document;
        QCOMPARE(contact->observerCount(), 1);
        QCOMPARE(address->observerCount(), 1);
        QVERIFY(releaseShared(contact, this));
        QVERIFY(releaseShared(address, this));

        // Handed over and dropped by the form first: the document deletes them (the sanitizer checks).
        Document other;
        auto *handed = new Contact();
        handed->registerObserver(this);
        other.setContact(handed);
        // False means that another holder remains, here the document.
        QVERIFY(!releaseShared(handed, this));
        // Handing over the contact the document already has must neither delete it nor register
        // the document a second time, so the count stays 1.
        other.setContact(handed);
        QCOMPARE(handed->observerCount(), 1);
        // The replacement ends the last hold on the previous contact, which must not be touched
        // from here on.
        other.setContact(new Contact());
        QCOMPARE(other.contact()->observerCount(), 1);
    }

    // Each row describes a document and the complete list of signals validate() must emit for it.
    // Areas a row does not mention are thereby checked to stay at their Empty signal.
    void validation_data()
    {
        QTest::addColumn<int>("typeId");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("delivery");
        QTest::addColumn<Paid>("payments");
        QTest::addColumn<QList<double>>("instalments");
        QTest::addColumn<int>("customerId");
        QTest::addColumn<int>("deliveryTypeId");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("expected");
        using P = Paid;
        using I = QList<double>;
        // The eight areas in sorted order, each reporting that it holds nothing. The rows start
        // from this list and swap single names.
        const QStringList empty { "contactEmpty", "customerEmpty", "deliveryEmpty", "installmentEmpty",
                                  "itemsEmpty",   "noteEmpty",     "paymentsEmpty", "subjectEmpty" };
        // Takes the list by value and returns the changed copy, so calls can be nested and the
        // base list stays as it is. The anchors make the name match as a whole, and the new sort
        // keeps the order that emitted() delivers.
        const auto with = [&](QStringList list, const QString &from, const QString &to) {
            list.replaceInStrings(QRegularExpression(QLatin1Char('^') + from + QLatin1Char('$')), to);
            list.sort();
            return list;
        };
        const QString ok = QStringLiteral("documentReady(true)");
        const QString failed = QStringLiteral("documentReady(false)");
        // An empty document of type 1 is valid: empty areas do not count as errors unless the type
        // or another part asks for them.
        QTest::newRow("empty document") << 1 << 0.0 << 0.0 << P {} << I {} << 0 << 0 << QString()
                                        << empty + QStringList { ok };
        QTest::newRow("paid in full") << 1 << 20.0 << 0.0 << P { { 1, 20.0 } } << I {} << 0 << 0 << QString()
                                      << with(with(empty, "itemsEmpty", "itemsReady"), "paymentsEmpty", "paymentsReady")
                + QStringList { ok };
        QTest::newRow("underpaid") << 1 << 20.0 << 0.0 << P { { 1, 15.0 } } << I {} << 0 << 0 << QString()
                                   << with(with(empty, "itemsEmpty", "itemsReady"), "paymentsEmpty", "paymentsError")
                + QStringList { failed };
        // Paying 5 of 20 is accepted here because type 3 takes no payment and so has nothing
        // unpaid; the same shortfall fails under type 1 in the row above.
        QTest::newRow("type without payment, underpaid")
            << 3 << 20.0 << 0.0 << P { { 1, 5.0 } } << I {} << 0 << 0 << QString()
            << with(with(empty, "itemsEmpty", "itemsReady"), "paymentsEmpty", "paymentsReady") + QStringList { ok };
        // Payment type 2 demands a customer although document type 1 does not. The payment itself
        // covers the total and stays Ready; the customer and the subject report the error.
        QTest::newRow("client payment, no customer")
            << 1 << 20.0 << 0.0 << P { { 2, 20.0 } } << I {} << 0 << 0 << QString()
            << with(with(with(with(empty, "itemsEmpty", "itemsReady"), "paymentsEmpty", "paymentsReady"),
                         "customerEmpty", "customerError"),
                    "subjectEmpty", "subjectError")
                + QStringList { failed };
        QTest::newRow("client payment with customer")
            << 1 << 20.0 << 0.0 << P { { 2, 20.0 } } << I {} << 2 << 0 << QString()
            << with(with(with(with(empty, "itemsEmpty", "itemsReady"), "paymentsEmpty", "paymentsReady"),
                         "customerEmpty", "customerReady"),
                    "subjectEmpty", "subjectReady")
                + QStringList { ok };
        // A delivery type and a delivery quantity need each other. With the type alone delivery
        // fails, yet the subject is Ready; in the next row, with the quantity alone, delivery
        // fails and the subject stays Empty.
        QTest::newRow("delivery type, no delivery quantity")
            << 1 << 0.0 << 0.0 << P {} << I {} << 0 << 1 << QString()
            << with(with(empty, "deliveryEmpty", "deliveryError"), "subjectEmpty", "subjectReady")
                + QStringList { failed };
        QTest::newRow("delivery quantity, no delivery type")
            << 1 << 20.0 << 1.0 << P { { 1, 20.0 } } << I {} << 0 << 0 << QString()
            << with(with(with(empty, "itemsEmpty", "itemsReady"), "paymentsEmpty", "paymentsReady"), "deliveryEmpty",
                    "deliveryError")
                + QStringList { failed };
        QTest::newRow("delivery quantity and type")
            << 1 << 20.0 << 1.0 << P { { 1, 20.0 } } << I {} << 0 << 1 << QString()
            << with(with(with(with(empty, "itemsEmpty", "itemsReady"), "paymentsEmpty", "paymentsReady"),
                         "deliveryEmpty", "deliveryReady"),
                    "subjectEmpty", "subjectReady")
                + QStringList { ok };
        const QStringList instalmentPaid
            = with(with(empty, "itemsEmpty", "itemsReady"), "paymentsEmpty", "paymentsReady");
        // The instalments have to add up to the payment of type 5: 40 + 40 = 80 passes, while 40 +
        // 30 = 70 in the next row fails.
        QTest::newRow("instalments match")
            << 1 << 80.0 << 0.0 << P { { 5, 80.0 } } << I { 40.0, 40.0 } << 0 << 0 << QString()
            << with(instalmentPaid, "installmentEmpty", "installmentReady") + QStringList { ok };
        QTest::newRow("instalments short")
            << 1 << 80.0 << 0.0 << P { { 5, 80.0 } } << I { 40.0, 30.0 } << 0 << 0 << QString()
            << with(instalmentPaid, "installmentEmpty", "installmentError") + QStringList { failed };
        // The sum matches, but payment type 1 is not one for instalments, so they are refused all
        // the same. The payments area stays Ready, as the total is covered.
        QTest::newRow("instalments without instalment payment")
            << 1 << 80.0 << 0.0 << P { { 1, 80.0 } } << I { 40.0, 40.0 } << 0 << 0 << QString()
            << with(instalmentPaid, "installmentEmpty", "installmentError") + QStringList { failed };
        QTest::newRow("customer and contact missing")
            << 2 << 0.0 << 0.0 << P {} << I {} << 0 << 0 << QString()
            << with(with(with(empty, "customerEmpty", "customerError"), "contactEmpty", "contactError"), "subjectEmpty",
                    "subjectError")
                + QStringList { failed };
        // Two independent errors in one document: both are reported, so validation does not stop
        // at the first one it finds.
        QTest::newRow("customer missing, delivery type missing")
            << 1 << 20.0 << 1.0 << P { { 2, 20.0 } } << I {} << 0 << 0 << QString()
            << with(with(with(with(with(empty, "itemsEmpty", "itemsReady"), "paymentsEmpty", "paymentsReady"),
                              "customerEmpty", "customerError"),
                         "subjectEmpty", "subjectError"),
                    "deliveryEmpty", "deliveryError")
                + QStringList { failed };
        QTest::newRow("note") << 1 << 0.0 << 0.0 << P {} << I {} << 0 << 0 << QStringLiteral("napomena")
                              << with(empty, "noteEmpty", "noteReady") + QStringList { ok };
        // The unknown type does not excuse the payment: with 20 unpaid the payments area fails, as
        // it would under type 1.
        QTest::newRow("unknown type, unpaid")
            << 9 << 20.0 << 0.0 << P {} << I {} << 0 << 0 << QString()
            << with(with(empty, "itemsEmpty", "itemsReady"), "paymentsEmpty", "paymentsError") + QStringList { failed };
    }
    void validation()
    {
        QFETCH(int, typeId);
        QFETCH(double, price);
        QFETCH(double, delivery);
        QFETCH(Paid, payments);
        QFETCH(QList<double>, instalments);
        QFETCH(int, customerId);
        QFETCH(int, deliveryTypeId);
        QFETCH(QString, note);
        QFETCH(QStringList, expected);
        Document document;
        // The name turns up in quotes in the critical message checked below.
        document.setObjectName(QStringLiteral("Racun"));
        document.insert(QStringLiteral("type_id"), typeId);
        // A price of 0 in a row means a document without lines, not a line priced at 0, and the
        // delivery quantity of that row then goes unused.
        if (price > 0) {
            DocumentItem *line = freeLine(price);
            line->setDelivery(delivery);
            document.items->add(line);
        }
        for (const auto &payment : payments)
            document.payments->add(paid(payment.first, payment.second));
        for (double amount : instalments)
            document.installments->add(installment(amount));
        document.setCustomerId(customerId);
        document.setDeliveryTypeId(deliveryTypeId);
        document.setNote(note);
        // Created after the setup, so that signals sent by the setters and by adding children do
        // not get into the compared list.
        SignalLog signalLog(&document);
        LogCapture log;
        const bool ok = document.validate();
        QCOMPARE(signalLog.emitted(), expected);
        QCOMPARE(ok, expected.last() == QLatin1String("documentReady(true)"));
        // Checked in both directions: type 9 must log the message, and the known types must not.
        QCOMPARE(log.contains(QStringLiteral("\"Racun\" Nema definisanu vrstu dokumenta"), QtCriticalMsg), typeId == 9);
        // The type id was inserted into the record directly, without setTypeId(), so this shows
        // that the stock effect of type 1 reaches the lines model all the same.
        if (typeId == 1)
            QCOMPARE(document.items->stockDirection, -1);
    }

    void contactAndDescription()
    {
        Document document;
        document.setTypeId(2);
        document.setCustomerId(2);
        // A new contact without any fields is enough for a type that needs one; its presence is
        // what counts here. The type has no note, so noteReady below comes from the description
        // alone.
        document.setContact(new Contact());
        document.setDescription(QStringLiteral("opis"));
        SignalLog signalLog(&document);
        QVERIFY(document.validate());
        QVERIFY(signalLog.emitted().contains(QStringLiteral("contactReady")));
        QVERIFY(signalLog.emitted().contains(QStringLiteral("noteReady")));
    }

    // A change of a line through the lines model saves the document and validates it again.
    void childChangeValidates()
    {
        Document document;
        document.setTypeId(1);
        document.items->add(freeLine(3));
        // Attached after the line was added, so the count of 1 belongs to the setData() call. It
        // shows that the validation runs once, whatever its verdict.
        QSignalSpy ready(&document, &Document::documentReady);
        LogCapture log;
        QVERIFY(document.items->setData(document.items->index(0, 6), 1.0, Qt::EditRole));
        QCOMPARE(ready.count(), 1);
        QVERIFY(log.contains(QStringLiteral("documentItemModel datachanged"), QtWarningMsg));
    }

    // Supplies one row per database driver, so the test body runs separately against each of them.
    void clearedSavedDocument_data() { TestDatabase::driverRows(); }
    void clearedSavedDocument()
    {
        // The returned value is kept in a variable for the length of the test. When there is no
        // database to open, the row ends here before anything is stored.
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        QVERIFY(storeSavedDocument());
        Document document;
        loadSavedDocument(document);
        // Taken before the clear to show that loading alone does not change the stored rows.
        QCOMPARE(storedChildren(), untouched);
        QCOMPARE(document.items->rowCount(), 2);
        QCOMPARE(document.payments->rowCount(), 2);
        QVERIFY(document.clear());
        QCOMPARE(storedChildren(), cleared);
        // The line and the discount of document 2 must still be there, which shows that the
        // deletes are limited to document 1.
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document_item WHERE document_id = 2")), 1);
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document_item_discount WHERE document_item_id = 3")),
                 1);
        // Id, status and issue date survive the clear, while the links and texts are emptied. The
        // type does not keep its stored value: it was 2 and is set back to 1.
        QCOMPARE(document.id(), 1);
        QCOMPARE(document.typeId(), 1);
        QCOMPARE(document.status(), QStringLiteral("open"));
        QCOMPARE(document.issueDate(), QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        QCOMPARE(document.customerId(), 0);
        QCOMPARE(document.contactId(), 0);
        QCOMPARE(document.deliveryAddressId(), 0);
        QVERIFY(!document.contact());
        QVERIFY(!document.deliveryAddress());
        QVERIFY(document.value(QStringLiteral("code"), 1).isNull());
        QCOMPARE(document.description(), QString());
        for (QAbstractItemModel *model : QList<QAbstractItemModel *> { document.items, document.payments,
                                                                       document.installments, document.accessRows })
            QCOMPARE(model->rowCount(), 0);
        // Names the base class to call its save directly, which writes the document's own row
        // without going through the save of its children. The query after it shows that the new
        // type 1 reaches the table.
        QVERIFY(document.Record::dbSave());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT type_id FROM document WHERE id = 1")).toInt(), 1);
    }

    // The delete statements fail: clear reports it and keeps the rows it could not delete, with the contact;
    // a later clear deletes them, and nothing of the cleared document comes back.
    void clearUnderAFailingQuery_data() { TestDatabase::driverRows(); }
    void clearUnderAFailingQuery()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        QVERIFY(storeSavedDocument());
        Document document;
        loadSavedDocument(document);
        // Renaming makes statements on these two tables fail while the connection and the other
        // tables keep working. The rows stay intact and are back in reach after the second
        // renaming.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment RENAME TO payment_old")));
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE contact RENAME TO contact_old")));
        {
            LogCapture log;
            QVERIFY(!document.clear());
            QVERIFY(log.contains(QStringLiteral("Zapis nije obrisan iz baze, brise se naknadno"), QtCriticalMsg));
            QVERIFY(log.contains(QStringLiteral("Kontakt nije obrisan iz baze"), QtCriticalMsg));
        }
        // The payments model is empty although both rows are still stored; the two ids wait in the
        // delete queue. The contact is not part of that count: it stays attached with its id 4, so
        // that a later clear can find it.
        QCOMPARE(document.payments->rowCount(), 0);
        QCOMPARE(document.pendingDeletes(), 2);
        QVERIFY(document.contact());
        QCOMPARE(document.contactId(), 4);
        // A retry while the table is still away must fail and keep both entries, or the rows would
        // be forgotten.
        QVERIFY(!document.deletePending());
        QCOMPARE(document.pendingDeletes(), 2);
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment_old RENAME TO payment")));
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE contact_old RENAME TO contact")));
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM payment WHERE document_id = 1")), 2);
        // The models are empty by now, so the payments can be deleted just from the queue that the
        // first clear left behind.
        QVERIFY(document.clear());
        QCOMPARE(document.pendingDeletes(), 0);
        QVERIFY(!document.contact());
        QCOMPARE(storedChildren(), cleared);
    }

    void clearUnderADroppedConnection_data() { TestDatabase::driverRows(); }
    void clearUnderADroppedConnection()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QFETCH(QString, driver);
        init();
        QVERIFY(storeSavedDocument());
        Document document;
        loadSavedDocument(document);
        // The id has to be asked for on the tested connection itself, and the separate root
        // connection then ends it. SQLite has no server connection to cut, so query_only is used
        // there to make the writes fail.
        if (driver == QLatin1String("QMYSQL")) {
            const QString id = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(!id.isEmpty() && TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(id)));
        } else {
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = 1")));
        }
        // The first delete meets the dropped connection (MariaDB reopens it for the next statements).
        QVERIFY(!document.clear());
        QVERIFY(document.pendingDeletes() > 0);
        if (driver != QLatin1String("QMYSQL"))
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = 0")));
        QVERIFY(document.clear());
        QCOMPARE(document.pendingDeletes(), 0);
        // Saving after the clear must not bring anything back: the counts compared next still have
        // to be those of an emptied document.
        QVERIFY(saveChildren(document));
        QCOMPARE(storedChildren(), cleared);
        QVERIFY(!document.contact());
    }
};

// Supplies main() and runs the private slots as tests. The include after it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDocument)
#include "tst_document.moc"
