/*
 * Exercises Receipt as a sale goes through it: lines and payments are added, validate() reports
 * the state through signals, fpReceiptLoad() fills the fiscal record, loadDocument() reads a
 * stored document and update() writes a status to the database. Test functions build their own
 * Receipt, while the catalogue and payment lists are shared and installed again by init() before
 * every test. Results are read back in three ways: compact line texts from names(), signal order
 * from SignalLog, and log messages from LogCapture. These recorders start listening when
 * constructed, so they have to be created after the setup they should ignore and before the call
 * under test. The update tests run once per database driver row and need a catalogue database to
 * be open first.
 */
#include "database/contact.h"
#include "documents/deliverytype.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/installment.h"
#include "documents/installmentmodel.h"
#include "fiscal/fpreceipt.h"
#include "logcapture.h"
#include "receiptlines.h"
#include "sale/receipt.h"
#include "sale/receiptitemsmodel.h"
#include "sale/receiptpaymentsmodel.h"

#include <QAbstractItemModelTester>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

// The names of the signals an object's own classes declare (not QObject's), in the order they are emitted.
class SignalLog : public QObject
{
    Q_OBJECT

public:
    // Connects through the meta-object, so a signal added to the watched class later is recorded
    // without a change here. It will then also appear in the exact lists that the tests compare
    // against.
    explicit SignalLog(QObject *object)
    {
        const QMetaObject *meta = object->metaObject();
        // The slot is looked up by its text signature. Renaming record(), giving it a parameter or
        // moving it out of the slots section makes the lookup return -1, and nothing would be
        // recorded.
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
        // Method indexes count inherited methods first, so starting at QObject's own count skips
        // destroyed and objectNameChanged.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                connect(object, method, this, slot);
        }
    }
    QStringList names;

public slots:
    // sender() and senderSignalIndex() only have a meaning while a slot is being run by a signal.
    // Calling record() directly would dereference a null sender. Both objects live in the same
    // thread, so the slot runs at once and the list keeps the emission order.
    void record() { names.append(QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name())); }
};

namespace {

// An amount of 0 is meaningful to the tests: appendPayment() then fills in whatever is still
// unpaid.
Payment payment(int type, double amount)
{
    Payment paid;
    paid.paymentType = seededType(type);
    paid.setAmount(amount);
    return paid;
}

QStringList names(const Receipt &receipt)
{
    QStringList list;
    // The const_cast lets callers pass a const receipt although items() is called on a mutable
    // one. qAsConst keeps the range loop from detaching the shared container.
    for (const ReceiptItem &line : qAsConst(const_cast<Receipt &>(receipt).items()->lines))
        list.append(QStringLiteral("%1x%2@%3").arg(line.itemId).arg(line.quantity()).arg(line.price()));
    return list;
}

} // namespace

// Qt Test runs the private slots as tests and pairs a function with its rows by name, so X and
// X_data must be renamed together. A failed QVERIFY or QCOMPARE returns from the function it
// stands in, which skips the rest of that test.
class TestReceipt : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and again before every data row, so a row cannot see
    // catalogue changes left by the one before it.
    void init()
    {
        installReceiptCatalogue();
        installPaymentLists();
    }

    void newReceipt()
    {
        Receipt receipt;
        QVERIFY(receipt.isEmpty());
        QVERIFY(!receipt.hasData());
        QCOMPARE(receipt.fiscalId(), 1);
        QCOMPARE(receipt.status(), QStringLiteral("open"));
        QVERIFY(receipt.fiscal);
        QVERIFY(!receipt.readOnly());
        QVERIFY(receipt.note.isNull());
        SignalLog log(&receipt);
        // An empty receipt counts as valid: the separate parts report Empty rather than Error, and
        // receiptReady closes the sequence.
        QVERIFY(receipt.validate());
        QCOMPARE(log.names,
                 (QStringList { "itemsEmpty", "paymentsEmpty", "installmentEmpty", "guarantorEmpty", "customerEmpty",
                                "contactEmpty", "subjectEmpty", "deliveryEmpty", "noteEmpty", "receiptReady" }));
        // One operator text is enough for hasData(), even with no lines or payments.
        receipt.operatorText1 = QStringLiteral("kasir");
        QVERIFY(receipt.hasData());
    }

    void properties()
    {
        Receipt receipt;
        QSignalSpy status(&receipt, &Receipt::statusChanged);
        QSignalSpy fiscalId(&receipt, &Receipt::fiscalIdChanged);
        QSignalSpy queued(&receipt, &Receipt::queuedChanged);
        // The comparison with "ok" is case-sensitive: "OK" is stored and announced but does not
        // make the receipt read-only. Of the three calls only two change the value, hence two
        // statusChanged signals.
        receipt.setStatus(QStringLiteral("OK"));
        QVERIFY(!receipt.readOnly());
        receipt.setStatus(QStringLiteral("ok"));
        receipt.setStatus(QStringLiteral("ok"));
        QVERIFY(receipt.readOnly());
        QCOMPARE(status.count(), 2);
        // A new receipt already has fiscal id 1, so this call changes nothing and stays silent.
        // Only the step to 5 is counted.
        receipt.setFiscalId(1);
        receipt.setFiscalId(5);
        QCOMPARE(fiscalId.count(), 1);
        receipt.setQueued(true);
        receipt.setQueued(true);
        QCOMPARE(queued.count(), 1);
        QVERIFY(receipt.isQueued());
    }

    // Lines merge when item and price both match. The merged line ends up last: 9x1, 8x1 and then
    // 9x2 give 8x1 followed by 9x3.
    void appendMerges()
    {
        Receipt receipt;
        QAbstractItemModelTester tester(receipt.items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        receipt.append(plainLine(9, 2.20, 1));
        receipt.append(plainLine(8, 3.00, 1));
        receipt.append(plainLine(9, 2.20, 2));
        QCOMPARE(names(receipt), (QStringList { "8x1@3", "9x3@2.2" }));
        // The same item at another price, 2.30 instead of 2.20, has to stay a separate line.
        receipt.append(plainLine(9, 2.30, 1));
        QCOMPARE(names(receipt), (QStringList { "8x1@3", "9x3@2.2", "9x1@2.3" }));
        // A negative quantity merges like any other. Here 1 - 1 leaves 0, and a line that reaches
        // zero is removed.
        receipt.append(plainLine(8, 3.00, -1));
        QCOMPARE(names(receipt), (QStringList { "9x3@2.2", "9x1@2.3" }));
        // A line with zero quantity and nothing to merge with is not added.
        receipt.append(plainLine(7, 1.00, 0));
        QCOMPARE(receipt.items()->rowCount(), 2);
        // Text lines are never merged and never counted.
        receipt.append(plainLine(0, 1.00, 1, QStringLiteral("Napomena")));
        receipt.append(plainLine(0, 1.00, 1, QStringLiteral("Napomena")));
        QCOMPARE(receipt.items()->rowCount(), 4);
        // 3 x 2.20 + 1 x 2.30 = 8.90. The two text lines have price 1.00 and quantity 1 but item
        // id 0, so they add nothing.
        QCOMPARE(receipt.totalSum(), 8.9);
    }

    // Only lines that carry the same percentage discount row may become one. A fixed discount row,
    // or a percentage or amount set directly on the line, keeps the two lines apart.
    void mergeKeepsDiscounts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("lines");
        QTest::newRow("same percentage rows") << "percent" << 1;
        QTest::newRow("fixed row") << "fixed" << 2;
        QTest::newRow("percentage set on the line") << "linePercent" << 2;
        QTest::newRow("amount set on the line") << "lineAmount" << 2;
    }
    void mergeKeepsDiscounts()
    {
        QFETCH(QString, kind);
        QFETCH(int, lines);
        Receipt receipt;
        double discounts = 0;
        for (int i = 0; i < 2; ++i) {
            ReceiptItem line = plainLine(9, 10.0, 1);
            if (kind == QLatin1String("percent"))
                line.applyDiscount(receiptDiscount(5));
            else if (kind == QLatin1String("fixed"))
                line.applyDiscount(receiptDiscount(6));
            else if (kind == QLatin1String("linePercent"))
                line.discountPercent = -10;
            else
                line.discountAmount = -1;
            // Summed from the separate lines before they enter the receipt, so the expected total
            // does not depend on whether append() merges them.
            discounts += line.discount();
            receipt.append(line);
        }
        QCOMPARE(receipt.items()->rowCount(), lines);
        QCOMPARE(receipt.discountSum(), discounts);
    }

    // The receipt holds 1 + 2 = 3 of item 9 at 2.20, with item 8 in between. Cancelling consumes
    // matching lines from the front: -2 removes the first line and takes 1 from the last, while
    // -0.5 only shrinks the first and leaves it in place. With -4 all 3 are removed, and the -1
    // that found no match appears in the warning.
    void cancel_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("warning");
        QTest::newRow("more than held") << -4.0 << QStringList { "8x1@3" }
                                        << "\"X\" Stornirano vise nego sto postoji  -1";
        QTest::newRow("all of it") << -3.0 << QStringList { "8x1@3" } << QString();
        QTest::newRow("part of the first") << -0.5 << QStringList { "9x0.5@2.2", "8x1@3", "9x2@2.2" } << QString();
        QTest::newRow("first and part of the second") << -2.0 << QStringList { "8x1@3", "9x1@2.2" } << QString();
    }
    void cancel()
    {
        QFETCH(double, quantity);
        QFETCH(QStringList, left);
        QFETCH(QString, warning);
        Receipt receipt;
        QAbstractItemModelTester tester(receipt.items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Lines of the same item and price that append did not merge: one with a fixed discount between.
        receipt.items()->lines = { plainLine(9, 2.20, 1), plainLine(8, 3.00, 1), plainLine(9, 2.20, 2) };
        // Has to exist before cancel(), since it must catch the warning that call logs.
        LogCapture log;
        receipt.cancel(plainLine(9, 2.20, quantity));
        QCOMPARE(names(receipt), left);
        if (warning.isEmpty())
            QVERIFY(!log.contains(QStringLiteral("Stornirano")));
        else
            QVERIFY2(log.contains(warning, QtWarningMsg), qPrintable(log.text()));
    }

    void payments()
    {
        Receipt receipt;
        receipt.append(plainLine(8, 3.00, 4));
        QCOMPARE(receipt.totalSum(), 12.0);
        // The receipt totals 4 x 3.00 = 12.00, so paying 6.00 leaves 6.00 open.
        receipt.appendPayment(payment(1, 6.0));
        QCOMPARE(receipt.unpaid(), 6.0);
        QSignalSpy ready(&receipt, &Receipt::receiptReady);
        // The amount of 0 is replaced by the open 6.00, which brings the payment sum to 12.00.
        // Adding this payment also emits receiptReady once, with true, without a separate call to
        // validate().
        receipt.appendPayment(payment(3, 0));
        QCOMPARE(receipt.paymentSum(), 12.0);
        QCOMPARE(receipt.unpaid(), 0.0);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.first().first().toBool(), true);

        // One cent short is already an error: 12.00 - 11.99 leaves 0.01 unpaid.
        Receipt short_;
        short_.append(plainLine(8, 3.00, 4));
        short_.appendPayment(payment(1, 11.99));
        SignalLog log(&short_);
        QVERIFY(!short_.validate());
        QVERIFY(log.names.contains(QStringLiteral("paymentsError")));
        // The difference of two binary doubles is not exactly 0.01, so it is checked with a
        // tolerance.
        QVERIFY(std::fabs(short_.unpaid() - 0.01) < 1e-9);
    }

    // A customer or guarantor of 0 means none is set. All expected lists end in receiptReady,
    // including the failing ones, because the outcome is in that signal's argument and not in its
    // name.
    void validate_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("customer");
        QTest::addColumn<int>("guarantor");
        QTest::addColumn<bool>("contact");
        QTest::addColumn<bool>("delivery");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("client without customer")
            << 2 << 0 << 0 << false << false
            << QStringList { "itemsReady",   "paymentsReady", "installmentEmpty", "guarantorEmpty", "customerError",
                             "contactEmpty", "subjectError",  "deliveryEmpty",    "noteEmpty",      "receiptReady" };
        // Payment type 1 passes without a customer when there is no guarantor, as the last row
        // shows. Setting a guarantor is what turns the missing customer into an error here.
        QTest::newRow("guarantor without customer")
            << 1 << 0 << 3 << false << false
            << QStringList { "itemsReady",   "paymentsReady", "installmentEmpty", "guarantorReady", "customerError",
                             "contactEmpty", "subjectError",  "deliveryEmpty",    "noteEmpty",      "receiptReady" };
        QTest::newRow("client with customer")
            << 2 << 2 << 0 << false << false
            << QStringList { "itemsReady",   "paymentsReady", "installmentEmpty", "guarantorEmpty", "customerReady",
                             "contactEmpty", "subjectReady",  "deliveryEmpty",    "noteEmpty",      "receiptReady" };
        // A valid customer is not enough for payment type 4. The missing contact alone turns the
        // subject into an error, and the missing instalments are reported separately.
        QTest::newRow("contact and instalments missing")
            << 4 << 2 << 0 << false << false
            << QStringList { "itemsReady",   "paymentsReady", "installmentError", "guarantorEmpty", "customerReady",
                             "contactError", "subjectError",  "deliveryEmpty",    "noteEmpty",      "receiptReady" };
        // A contact without a customer still gives a ready subject, and the customer stays Empty
        // rather than Error.
        QTest::newRow("contact and delivery")
            << 1 << 0 << 0 << true << true
            << QStringList { "itemsReady",   "paymentsReady", "installmentEmpty", "guarantorEmpty", "customerEmpty",
                             "contactReady", "subjectReady",  "deliveryReady",    "noteEmpty",      "receiptReady" };
    }
    void validate()
    {
        QFETCH(int, type);
        QFETCH(int, customer);
        QFETCH(int, guarantor);
        QFETCH(bool, contact);
        QFETCH(bool, delivery);
        QFETCH(QStringList, expected);
        Receipt receipt;
        DeliveryType deliveryType;
        receipt.append(plainLine(8, 3.00, 4));
        // Pays the full 4 x 3.00, so items and payments are ready in every row and only the parts
        // under test differ.
        receipt.appendPayment(payment(type, 12.0));
        receipt.customerId = quint32(customer);
        receipt.guarantorId = quint32(guarantor);
        if (contact)
            receipt.contact = new Contact();
        if (delivery)
            receipt.deliveryType = &deliveryType;
        // Attached after the setup, because append() and appendPayment() can emit signals of their
        // own that would end up in front of the expected list.
        SignalLog log(&receipt);
        QSignalSpy ready(&receipt, &Receipt::receiptReady);
        const bool ok = receipt.validate();
        QCOMPARE(log.names, expected);
        // The expected result follows from the list itself: one name containing "Error" is enough
        // to make validate() return false. A new row therefore needs no separate result column.
        QCOMPARE(ok, !expected.join(QLatin1Char(' ')).contains(QStringLiteral("Error")));
        QCOMPARE(ready.first().first().toBool(), ok);
        // deliveryType is declared after receipt and so is destroyed first. Clearing the pointer
        // keeps the receipt from holding a dead address during its own destruction.
        receipt.deliveryType = nullptr;
    }

    // 119.999 rounds to 120.00 and matches the payment. Another 0.01 brings the instalments to
    // 120.01, one cent too much, and validation fails, so they must equal the amount and not
    // merely cover it.
    void instalmentsCompareInCents()
    {
        Receipt receipt;
        receipt.append(plainLine(8, 120.0, 1));
        receipt.appendPayment(payment(5, 120.0));
        receipt.installments()->add(fromJson<Installment>(QJsonObject { { "amount", 119.999 } }));
        SignalLog log(&receipt);
        QVERIFY(receipt.validate());
        QVERIFY(log.names.contains(QStringLiteral("installmentReady")));
        receipt.installments()->add(fromJson<Installment>(QJsonObject { { "amount", 0.01 } }));
        QVERIFY(!receipt.validate());
    }

    void fpReceiptLoad()
    {
        Receipt receipt;
        receipt.documentId = 17;
        receipt.code = QStringLiteral("R-17");
        receipt.fiscal = false;
        receipt.operatorId = 4;
        receipt.operatorText1 = QStringLiteral("ana");
        receipt.operatorText2 = QStringLiteral("pin");
        receipt.operatorText3 = QStringLiteral("Ana A.");
        ReceiptItem coffee;
        coffee.loadItem(9);
        // Set after loadItem() so that the line sells at 2.00 while the catalogue price remains
        // 2.20. The checks below use the difference to tell the article's price from the sale's
        // price.
        coffee.setPrice(2.00);
        coffee.setQuantity(2);
        coffee.lineId = 301;
        coffee.discountAmount = -0.75;
        receipt.append(coffee);
        // Item 77 keeps its own id, name, price and tax group in the fiscal record, whereas
        // catalogue item 9 is entered there under fiscal id 31.
        ReceiptItem imported = plainLine(77, 3.50, 1, QStringLiteral("Pivo"));
        imported.taxGroup = 2;
        imported.discountPercent = -10;
        receipt.append(imported);
        receipt.append(plainLine(0, 0, 1, QStringLiteral("Hvala")));
        Payment card = payment(3, 0);
        card.setReceived(20);
        receipt.appendPayment(card);
        receipt.fpReceiptLoad();

        const FPReceipt *fp = receipt.fpReceipt();
        QCOMPARE(fp->id, 17u);
        QCOMPARE(fp->code, QStringLiteral("R-17"));
        QVERIFY(!fp->fiscal);
        QCOMPARE(fp->user.id, 4);
        QCOMPARE(fp->user.username, QStringLiteral("ana"));
        QCOMPARE(fp->user.password, QStringLiteral("pin"));
        QCOMPARE(fp->user.name, QStringLiteral("Ana A."));
        // Only real articles get an entry. The text line with item id 0 appears among the sales
        // but not here, which is why there are two items and three sales.
        QCOMPARE(fp->items.keys(), (QList<int> { 31, 77 }));
        const FPItem article = fp->items.value(31);
        QCOMPARE(article.name, QStringLiteral("KAFA"));
        QCOMPARE(article.price, 2.20);
        QCOMPARE(article.taxGroup, 1);
        const FPItem own = fp->items.value(77);
        QCOMPARE(own.name, QStringLiteral("Pivo"));
        QCOMPARE(own.price, 3.50);
        QCOMPARE(own.taxGroup, 2);
        QCOMPARE(fp->sales.size(), 3);
        const FPSale first = fp->sales.at(0);
        QCOMPARE(first.id, 301);
        QCOMPARE(first.item, 31);
        QCOMPARE(first.quantity, 2.0);
        QCOMPARE(first.price, 2.00);
        // Discounts change sign on the way: the receipt line holds -0.75 and the fiscal sale 0.75.
        // The percentage of the second line likewise goes from -10 to 10.
        QCOMPARE(first.discountPrice, 0.75);
        QCOMPARE(first.name, QStringLiteral("KAFA"));
        QCOMPARE(fp->sales.at(1).discountPercent, 10.0);
        QCOMPARE(fp->sales.at(1).item, 77);
        QCOMPARE(fp->sales.at(2).item, 0);
        QCOMPARE(fp->sales.at(2).name, QStringLiteral("Hvala"));
        QCOMPARE(fp->payments.size(), 1);
        QCOMPARE(fp->payments.first().type, 3);
        QCOMPARE(fp->payments.first().name, QStringLiteral("Kartica"));
        QCOMPARE(fp->payments.first().received, 20.0);

        // A second fill starts from an empty receipt record.
        receipt.fpReceiptLoad();
        // fp was fetched before the second load and is read again here, so the load has to refill
        // the same object. Without emptying it first the counts would be 6 and 2.
        QCOMPARE(fp->sales.size(), 3);
        QCOMPARE(fp->payments.size(), 1);
    }

    void loadDocument()
    {
        Document document;
        auto *line = new DocumentItem();
        line->setItemId(9);
        line->setQuantity(2);
        line->setPrice(2.50);
        // A document stores the discount as a positive amount, while the receipt line carries it
        // as -0.40. The total is 2 x 2.50 - 0.40 = 4.60, the same as the payment.
        line->setDiscount(0.40);
        document.items->add(line);
        auto *paid = new DocumentPayment();
        paid->setAmount(4.60);
        paid->setPaymentType(seededType(1));
        document.payments->add(paid);
        document.insert(QStringLiteral("id"), 12);

        Receipt receipt;
        QAbstractItemModelTester tester(receipt.items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Same item and price as the document's line, to show that loading adds to the lines
        // already present: the loaded one arrives as a second row instead of being merged.
        receipt.append(plainLine(9, 2.50, 1));
        receipt.loadDocument(&document);
        QCOMPARE(receipt.documentId, 12u);
        QCOMPARE(receipt.items()->rowCount(), 2);
        const ReceiptItem &loaded = receipt.items()->lines.at(1);
        QCOMPARE(loaded.itemId, 9u);
        // The document line was given only an id, quantity, price and discount, so both names have
        // to come from the catalogue.
        QCOMPARE(loaded.name(), QStringLiteral("Kafa"));
        QCOMPARE(loaded.fiscalName(), QStringLiteral("KAFA"));
        QCOMPARE(loaded.discountAmount, -0.40);
        QCOMPARE(loaded.total(), 4.60);
        QCOMPARE(receipt.payments()->payments().size(), 1);
        QCOMPARE(receipt.paymentSum(), 4.60);
        // A null document is ignored and the receipt keeps its lines.
        receipt.loadDocument(nullptr);
        QCOMPARE(receipt.items()->rowCount(), 2);
    }

    // documentId was never set, so there is no row to update. The call logs a warning and leaves
    // the receipt's own status alone.
    void updateUnsavedOnlyWarns()
    {
        Receipt receipt;
        LogCapture log;
        receipt.update(QStringLiteral("ok"));
        QVERIFY(log.contains(QStringLiteral("Racun nije prethodno upisan u bazu, ne moze se promijeniti status"),
                             QtWarningMsg));
        QCOMPARE(receipt.status(), QStringLiteral("open"));
    }

    void update_data() { TestDatabase::driverRows(); }
    void update()
    {
        // The helper cannot end this function itself, so a null result must return here before the
        // database is used.
        auto database = openCatalogueDatabase();
        if (!database)
            return;
        // Two rows, so that an update reaching more than the receipt's own document shows up in
        // the second one.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO document (id, issue_date, status) VALUES "
                           "(1, '2026-01-05 10:00:00', 'open'), (2, '2026-01-05 10:00:00', 'open')")));
        Receipt receipt;
        receipt.documentId = 1;
        receipt.update(QStringLiteral("storno"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT status FROM document WHERE id = 1")).toString(),
                 QStringLiteral("storno"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT status FROM document WHERE id = 2")).toString(),
                 QStringLiteral("open"));
        // update() writes to the table only. The status held by the object changes through
        // setStatus().
        QCOMPARE(receipt.status(), QStringLiteral("open"));
        // A status text is a value, never part of the statement.
        receipt.update(QStringLiteral("x' WHERE 1 = 1 --"));
        // Pasted into the SQL, the text would end the quoted value and its own WHERE 1 = 1 would
        // match every row, so document 2 would no longer be "open".
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT status FROM document WHERE id = 2")).toString(),
                 QStringLiteral("open"));

        // With the table renamed the statement must fail, which is the way to reach the critical
        // log message.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document RENAME TO document_gone")));
        LogCapture log;
        receipt.update(QStringLiteral("ok"));
        QVERIFY(log.contains(QStringLiteral("greska promjene statusa racuna "), QtCriticalMsg));
    }

    // A status that did not reach the database says so; the next update writes it.
    void droppedConnectionAtUpdate_data() { TestDatabase::driverRows(); }
    void droppedConnectionAtUpdate()
    {
        auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO document (id, issue_date, status) VALUES (1, '2026-01-05 10:00:00', 'open')")));
        const auto stored = []() {
            return TestDatabase::value(QStringLiteral("SELECT status FROM document WHERE id = 1")).toString();
        };
        Receipt receipt;
        receipt.documentId = 1;
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (server) {
            // CONNECTION_ID() names the connection that runs the query, so it has to be asked
            // before the kill and not through the root connection.
            const QString connectionId = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connectionId)));
        } else {
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        {
            // The inner block ends this capture before the second update, which is judged by the
            // stored value alone.
            LogCapture log;
            receipt.update(QStringLiteral("storno"));
            const bool reported = log.contains(QStringLiteral("greska promjene statusa racuna "), QtCriticalMsg);
            // Writing is allowed again before the checks, since the final update in this test has
            // to succeed.
            if (!server)
                QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
            // Either the statement was sent again on a new connection or the failure is logged.
            QVERIFY(reported || stored() == QLatin1String("storno"));
            // Switching writes off leaves nothing to reconnect to, so the failure must be logged
            // here. On a server a silent resend is accepted as well.
            if (!server)
                QVERIFY(reported);
        }
        receipt.update(QStringLiteral("ok"));
        QCOMPARE(stored(), QStringLiteral("ok"));
    }

    // Lines, payments, document id, contact and status go back to their starting values, while
    // type and fiscal id survive for the next receipt. The status "ok" makes the receipt read-only
    // beforehand, and clear() has to work regardless.
    void clearEmpties()
    {
        Receipt receipt;
        receipt.append(plainLine(8, 3.00, 4));
        receipt.appendPayment(payment(1, 12.0));
        receipt.documentId = 5;
        receipt.type = QStringLiteral("invoice");
        receipt.contact = new Contact();
        receipt.setStatus(QStringLiteral("ok"));
        receipt.setFiscalId(9);
        QSignalSpy empty(&receipt, &Receipt::receiptEmpty);
        receipt.clear();
        QVERIFY(receipt.isEmpty());
        QVERIFY(receipt.payments()->payments().isEmpty());
        QCOMPARE(receipt.documentId, 0u);
        QCOMPARE(receipt.type, QStringLiteral("invoice"));
        QVERIFY(!receipt.contact);
        QCOMPARE(receipt.status(), QStringLiteral("open"));
        QCOMPARE(receipt.fiscalId(), 9);
        QCOMPARE(empty.count(), 1);
    }
};

// Supplies main() and runs the class above. The .moc include after it is needed because classes
// with Q_OBJECT are declared in this source file rather than in a header.
QTEST_MAIN(TestReceipt)
#include "tst_receipt.moc"
