/*
 * Tests the payment entry form by driving its fields, combo boxes, actions and keys directly, then
 * reading back the document's payment list, the log and the form's signals. Most tests attach a
 * Document with one line to the form, choose a payment type, fill in an amount and call
 * addPayment(), after which the amount field should show what is still owed. The payment type,
 * terminal and partner lists are shared between tests, so they are installed before a test and
 * reset after it. Dialogs are answered by handlers or a scripted prompt, so no user is needed. The
 * last test repeats deletion against real database drivers.
 */
#include "../documents/paymentlists.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "gui/actionlineedit.h"
#include "gui/numpadform.h"
#include "gui/numpadlineedit.h"
#include "logcapture.h"
#include "sale/subjectsearchform.h"
#include "screens/paymentsform.h"
#include "scriptedprompt.h"
#include "testdatabase.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Builds an item whose price times quantity is the amount owed: line(2.5, 4) gives a total of
// 10.00, and line(12) gives 12.00. The item has no owner when it is returned; the callers pass it
// straight to document.items->add().
DocumentItem *line(double price, double quantity = 1)
{
    auto *item = new DocumentItem();
    item->setPrice(price);
    item->setQuantity(quantity);
    return item;
}

// Finds a type's row by its name, so the tests do not depend on the order of the list. An unknown
// name gives -1, and setCurrentIndex(-1) then leaves the combo box with no selection, so a
// misspelt name shows up as a missing type.
int typeRow(const QString &name)
{
    for (int row = 0; row < PaymentTypeModel::instance()->rowCount(); ++row)
        if (PaymentTypeModel::instance()->at(row)->name() == name)
            return row;
    return -1;
}

// Returns the list's own object. The guarantor test compares pointers with it, so the form has to
// hand back the same Subject and not an equal copy.
Subject *partner(int id)
{
    return SubjectModel::one->findOne(QStringLiteral("id"), id);
}

// A cash payment and a card payment, two rows that do not merge.
void payTwice(PaymentsForm &form)
{
    // The amounts add up to 7. The terminal is left as the form chose it, while the reference is
    // filled in because a card payment is refused without one. A failed QVERIFY returns from this
    // helper alone: the failure is recorded, but the calling test runs on.
    form.received->setText(QStringLiteral("4"));
    QVERIFY(form.addPayment());
    form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Kartica")));
    form.reference->setText(QStringLiteral("1234"));
    form.received->setText(QStringLiteral("3"));
    QVERIFY(form.addPayment());
}

} // namespace

// Qt Test finds the tests as private slots and runs init() and cleanup() around each one, and
// around each data row as well. A slot whose name ends in _data supplies the rows for the slot it
// is named after, so the two must be renamed together.
class TestPaymentsForm : public QObject
{
    Q_OBJECT

private slots:
    void init() { installPaymentLists(); }
    // Runs after a failed test too, so one failure does not leak into the next test. The handlers
    // must go because some of them capture locals of the test by reference, and those locals no
    // longer exist at this point.
    void cleanup()
    {
        SubjectSearchForm::setExecHandler({});
        NumpadForm::setExecHandler({});
        resetDocumentLists();
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void widgets()
    {
        PaymentsForm form;
        QCOMPARE(form.objectName(), QStringLiteral("PaymentsForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Placanje"));
        QCOMPARE(form.actionDelete->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
        QCOMPARE(form.actionDelete->toolTip(), QStringLiteral("Obriši"));
        QCOMPARE(form.actionDeleteAll->text(), QStringLiteral("Obriši sva plaćanja"));
        QCOMPARE(form.payments->actions(), (QList<QAction *> { form.actionDeleteAll, form.actionDelete }));
        QCOMPARE(form.payments->toolTip(), QStringLiteral("Potvrđena plaćanja"));
        QCOMPARE(form.bank->toolTip(), QStringLiteral("Platni terminal/banka\n(za kartična plaćanja)"));
        QCOMPARE(form.addPaymentButton->objectName(), QStringLiteral("addPayment"));
        QCOMPARE(form.addPaymentButton->text(), QStringLiteral("Dodaj plaćanje"));
        QCOMPARE(form.received->placeholderText(), QStringLiteral("Iznos"));
        QCOMPARE(form.placanjeComboBox->model(), PaymentTypeModel::instance());
        QCOMPARE(form.placanjeComboBox->modelColumn(), 1);
        // Binding the lists selected the first type, whose payment is prepared.
        QCOMPARE(form.currentPaymentType(), seededType(1));
        QCOMPARE(form.preparedPayment().paymentType, seededType(1));
        // isHidden() tells whether the widget itself was hidden. isVisible() would be false for
        // every field here, since the form has not been shown.
        QVERIFY(form.reference->isHidden());
        QVERIFY(form.bank->isHidden());
        QVERIFY(form.guarantor->isHidden());
    }

    void typeFlags_data()
    {
        // The bank, reference and guarantor columns say whether that field is offered for the
        // type. The placeholder is compared just for types with a reference, so it stays empty in
        // the other rows.
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("bank");
        QTest::addColumn<bool>("reference");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("guarantor");
        QTest::newRow("cash") << "Gotovina" << false << false << QString() << false;
        QTest::newRow("card") << "Kartica" << true << true << "Poslednje 4 cifre sa kartice" << false;
        QTest::newRow("transfer") << "Virman" << false << false << QString() << false;
        QTest::newRow("guarantee") << "Garancija" << false << false << QString() << true;
    }
    void typeFlags()
    {
        QFETCH(QString, type);
        QFETCH(bool, bank);
        QFETCH(bool, reference);
        QFETCH(QString, placeholder);
        QFETCH(bool, guarantor);
        PaymentsForm form;
        // Starts from the card type with a reference typed in, so that switching to another type
        // has something to clear. In the card row the second setCurrentIndex() selects the same
        // index and changes nothing.
        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Kartica")));
        form.reference->setText(QStringLiteral("99"));
        form.placanjeComboBox->setCurrentIndex(typeRow(type));
        QCOMPARE(!form.bank->isHidden(), bank);
        QCOMPARE(!form.reference->isHidden(), reference);
        QCOMPARE(!form.guarantor->isHidden(), guarantor);
        // Without a reference field, the 99 typed earlier must be gone; otherwise a hidden value
        // could go along with a payment of another type.
        if (reference)
            QCOMPARE(form.reference->placeholderText(), placeholder);
        else
            QCOMPARE(form.reference->text(), QString());
        // The prepared payment carries a terminal exactly when the terminal field is offered, so a
        // terminal from the card selection must not survive the switch.
        QCOMPARE(form.preparedPayment().terminal != nullptr, bank);
    }

    // A card payment is ready only with its reference; Return there moves the cursor to the amount.
    void cardReference()
    {
        PaymentsForm form;
        form.show();
        // Keyboard focus is given to widgets of an active window, so the focus checks below depend
        // on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Created before the type changes, so the zero count proves that choosing the card type
        // does not by itself announce a ready payment.
        QSignalSpy ready(&form, &PaymentsForm::paymentReady);
        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Kartica")));
        QCOMPARE(ready.count(), 0);
        // Choosing the card type should move the cursor to the reference. The minute is an upper
        // limit for slow machines; the check goes on as soon as the focus arrives.
        QTRY_VERIFY_WITH_TIMEOUT(form.reference->hasFocus(), 60000);
        QTest::keyClicks(form.reference, QStringLiteral("4321"));
        // Its clear button comes with its first show.
        QVERIFY(form.reference->isClearButtonEnabled());
        QTest::keyClick(form.reference, Qt::Key_Return);
        // Accepts more than one signal, so the test does not fix how often the form reports while
        // the digits are typed.
        QVERIFY(ready.count() >= 1);
        QCOMPARE(form.preparedPayment().reference, QStringLiteral("4321"));
        QTRY_VERIFY_WITH_TIMEOUT(form.received->hasFocus(), 60000);
    }

    void add_data()
    {
        // Each row is one attempt against a total of 10.00. The message is looked for in the log
        // and, after a refusal, also under the amount; rest is the expected text of the amount
        // field afterwards. A refused attempt keeps the text as typed, while an accepted one shows
        // the total minus the payment.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("answer"); // -1 no question expected, 0 cancel, 1 confirm
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("rest");
        // 10.00 - 4 leaves 6.00, and a payment below the total raises no question.
        QTest::newRow("part") << "Gotovina"
                              << "4" << -1 << true << QString() << "6.00";
        // The limit is inclusive: 100 * 10.00 = 1000.00 still passes without a question.
        // Overpaying is allowed, and the rest turns negative: 10.00 - 1000.00 = -990.00.
        QTest::newRow("exactly 100 times") << "Gotovina"
                                           << "1000.00" << -1 << true << QString() << "-990.00";
        // One cent over the limit brings up the question. A cancel is not an error, so the empty
        // message also means that nothing may appear under the amount.
        QTest::newRow("a cent more, cancelled") << "Gotovina"
                                                << "1000.01" << 0 << false << QString() << "1000.01";
        // The same amount goes through once it is confirmed, and the confirmation has to leave a
        // trace in the log: 10.00 - 1000.01 = -990.01.
        QTest::newRow("a cent more, confirmed") << "Gotovina"
                                                << "1000.01" << 1 << true << "Korisnik potvrdio iznos "
                                                << "-990.01";
        // A decimal comma is not accepted as 12.50: the attempt is refused with the same message
        // as a zero amount, and the text stays for correction.
        QTest::newRow("comma") << "Gotovina"
                               << "12,50" << -1 << false << "Iznos mora biti veći od 0"
                               << "12,50";
        QTest::newRow("zero") << "Gotovina"
                              << "0" << -1 << false << "Iznos mora biti veći od 0"
                              << "0";
        QTest::newRow("negative") << "Gotovina"
                                  << "-3" << -1 << false << "Iznos mora biti veći od 0"
                                  << "-3";
        // The amount is valid here, so the refusal comes from the empty reference alone.
        QTest::newRow("card without reference") << "Kartica"
                                                << "5" << -1 << false << "Niste popunili sva polja"
                                                << "5";
        // The amount is valid here too; what is missing is the guarantor, which this test does not
        // select.
        QTest::newRow("guarantor missing") << "Garancija"
                                           << "5" << -1 << false << "Niste popunili sva polja"
                                           << "5";
        // Refused as typed, before the large-amount question: no printer takes it.
        QTest::newRow("past the printer's limit")
            << "Gotovina"
            << "10000000.00" << -1 << false
            << "Iznos 10000000.00 je van granica fiskalnog stampaca (najvise 9999999.99)"
            << "10000000.00";
    }
    void add()
    {
        QFETCH(QString, type);
        QFETCH(QString, amount);
        QFETCH(int, answer);
        QFETCH(bool, added);
        QFETCH(QString, message);
        QFETCH(QString, rest);
        // Declared before the form and therefore destroyed after it, so the form does not outlive
        // the document it shows.
        Document document;
        document.items->add(line(2.5, 4));
        PaymentsForm form;
        form.setDocument(&document);
        // Confirms the starting point the rows are calculated from: 2.5 * 4 = 10.00, offered as
        // the amount as soon as the document is attached.
        QCOMPARE(form.received->text(), QStringLiteral("10.00"));
        form.placanjeComboBox->setCurrentIndex(typeRow(type));
        form.received->setText(amount);
        ScriptedPrompt prompt;
        // With -1 the prompt gets no script, and the count below then requires that no question
        // was asked.
        if (answer == 0)
            prompt.cancel();
        else if (answer == 1)
            prompt.answer(QString());
        // The spy and the log capture start after the setup, so they hold just what addPayment()
        // itself causes.
        QSignalSpy changed(&form, &PaymentsForm::paymentsChanged);
        LogCapture log;
        QCOMPARE(form.addPayment(), added);
        QCOMPARE(prompt.asked(), answer < 0 ? 0 : 1);
        if (answer >= 0) {
            const Prompt::Question question = prompt.questions().first();
            QCOMPARE(question.title, QStringLiteral("Potvrda iznosa"));
            // The amount is written out in the expected text, so a new row that raises the
            // question with an amount other than 1000.01 needs this comparison changed as well.
            QCOMPARE(question.label,
                     QStringLiteral("Unijeli ste prevelik iznos za plaćanje\nDa li je iznos 1000.01 ispravan?"));
            QCOMPARE(question.okText, QStringLiteral("Potvrdi plaćanje"));
            QCOMPARE(question.cancelText, QStringLiteral("Odustani"));
        }
        if (!message.isEmpty())
            QVERIFY2(log.text().contains(message), qPrintable(log.text()));
        // A refusal shows under the amount, where the cashier typed it.
        QCOMPARE(form.message->text(), added ? QString() : message);
        // A refusal must be free of side effects: no signal and no row. Success gives exactly one
        // of each.
        QCOMPARE(changed.count(), added ? 1 : 0);
        QCOMPARE(document.payments->rowCount(), added ? 1 : 0);
        QCOMPARE(form.received->text(), rest);
        if (added) {
            // The whole rest is selected, so the next amount typed replaces it instead of being
            // appended to it.
            QCOMPARE(form.received->selectedText(), rest);
            // Back on cash after every change of the list.
            QCOMPARE(form.placanjeComboBox->currentIndex(), typeRow(QStringLiteral("Gotovina")));
            // The payment keeps the full amount received and is not cut down to the total: 1000.01
            // stays 1000.01 on a total of 10.00.
            QCOMPARE(document.payments->at(0)->received(), amount.toDouble());
        }
    }

    // The refusal under the amount goes with the next payment added, and with another document.
    void refusalClears()
    {
        Document document;
        document.items->add(line(2.5, 4));
        PaymentsForm form;
        form.setDocument(&document);
        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Gotovina")));
        form.received->setText(QStringLiteral("0"));
        QVERIFY(!form.addPayment());
        QCOMPARE(form.message->text(), QStringLiteral("Iznos mora biti veći od 0"));
        form.received->setText(QStringLiteral("4"));
        QVERIFY(form.addPayment());
        QCOMPARE(form.message->text(), QString());
        // Brings up a second refusal, so there is a message for the change of document to remove.
        form.received->setText(QStringLiteral("-1"));
        QVERIFY(!form.addPayment());
        QVERIFY(!form.message->text().isEmpty());
        Document other;
        form.setDocument(&other);
        QCOMPARE(form.message->text(), QString());
    }

    // A document without lines has a total of 0, and 100 times 0 is still 0, so even 0.01 is over
    // the limit and has to be confirmed.
    void totalZero()
    {
        Document document;
        PaymentsForm form;
        form.setDocument(&document);
        form.received->setText(QStringLiteral("0.01"));
        ScriptedPrompt prompt;
        prompt.answer(QString());
        QVERIFY(form.addPayment());
        QCOMPARE(prompt.asked(), 1);
    }

    void cardPayment()
    {
        Document document;
        document.items->add(line(12));
        PaymentsForm form;
        form.setDocument(&document);
        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Kartica")));
        // Picks the second terminal instead of the first, so the terminal_id of 2 checked below
        // must come from this choice and not from a default.
        form.bank->setCurrentIndex(1);
        form.reference->setText(QStringLiteral("1234"));
        form.received->setText(QStringLiteral("12"));
        QVERIFY(form.addPayment());
        const DocumentPayment *payment = document.payments->at(0);
        QCOMPARE(payment->reference(), QStringLiteral("1234"));
        QCOMPARE(payment->value(QStringLiteral("terminal_id")).toInt(), 2);
        QCOMPARE(payment->fiscalId(), int(PaymentType::CARD));
        // Paid in full: 12 - 12 leaves 0.00.
        QCOMPARE(form.received->text(), QStringLiteral("0.00"));
    }

    void noPaymentTypes()
    {
        // The list is emptied before the form is built, because the form selects its first type
        // while binding the lists. init() fills it again for the next test.
        installRows(PaymentTypeModel::one, QList<PaymentType *>());
        Document document;
        document.items->add(line(12));
        PaymentsForm form;
        form.setDocument(&document);
        QVERIFY(!form.currentPaymentType());
        LogCapture log;
        QVERIFY(!form.addPayment());
        QVERIFY(log.text().contains(QStringLiteral("Niste popunili sva polja")));
        QCOMPARE(document.payments->rowCount(), 0);
        // The shortcut for paying in cash must also report failure when there is no cash type to
        // use.
        QVERIFY(!form.payDefaultCash());
    }

    // Without a document, addPayment() has to refuse a valid amount. The two calls after it have
    // no result to compare; the test passes them by getting through without a crash.
    void noDocument()
    {
        PaymentsForm form;
        form.received->setText(QStringLiteral("5"));
        QVERIFY(!form.addPayment());
        form.deleteAll();
        form.selectLastRow();
    }

    void guarantor()
    {
        Document document;
        document.items->add(line(12));
        PaymentsForm form;
        form.setDocument(&document);
        Subject *answer = partner(2);
        int result = QDialog::Accepted;
        // Stands in for the search dialog. It captures answer and result by reference, so
        // assigning to them further down changes what the second search returns without installing
        // another handler.
        SubjectSearchForm::setExecHandler([&](SubjectSearchForm *search) {
            search->selectedSubject = answer;
            return result;
        });
        QSignalSpy ready(&form, &PaymentsForm::paymentReady);
        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Garancija")));
        // A guarantee is not ready while its guarantor is missing; the single signal expected
        // below comes from the selection.
        QCOMPARE(ready.count(), 0);
        form.selectGuarantor();
        QCOMPARE(form.guarantorSubject(), partner(2));
        QCOMPARE(form.guarantor->text(), QStringLiteral("Marko Marković"));
        QCOMPARE(ready.count(), 1);
        // The second search is rejected and hands back a null subject. The guarantor chosen before
        // must stay, so the form may take over the subject just from an accepted search.
        result = QDialog::Rejected;
        answer = nullptr;
        form.selectGuarantor();
        QCOMPARE(form.guarantorSubject(), partner(2));
        form.received->setText(QStringLiteral("12"));
        QVERIFY(form.addPayment());
        // The guarantor is read from the stored payment, because the form drops its own one after
        // the add.
        QCOMPARE(document.payments->at(0)->value(QStringLiteral("guarantor_id")).toInt(), 2);
        // The return to cash after the add forgets the guarantor.
        QVERIFY(!form.guarantorSubject());
    }

    void readOnly()
    {
        Document document;
        document.items->add(line(12));
        PaymentsForm form;
        form.setDocument(&document);
        form.received->setText(QStringLiteral("5"));
        QVERIFY(form.addPayment());
        // The payment is added before the document is closed, so there is something that the
        // refused deletions could wrongly remove.
        document.setStatus(QStringLiteral("ok"));
        QSignalSpy changed(&form, &PaymentsForm::paymentsChanged);
        int searches = 0;
        // Counts the searches: the closed document has to stop selectGuarantor() before the dialog
        // opens, not after a partner was chosen.
        SubjectSearchForm::setExecHandler([&](SubjectSearchForm *) {
            ++searches;
            return int(QDialog::Accepted);
        });
        LogCapture log;
        form.received->setText(QStringLiteral("5"));
        form.addPaymentButton->click();
        form.deleteAll();
        form.clear();
        form.selectGuarantor();
        // One critical message for each of the four attempts: the button, deleteAll(), clear() and
        // selectGuarantor(). An operation that reported twice, for instance by calling another
        // guarded one, would break this count.
        QCOMPARE(log.count(QStringLiteral("Dokument je zaključen i ne može se mijenjati"), QtCriticalMsg), 4);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(searches, 0);
        QCOMPARE(document.payments->rowCount(), 1);
    }

    void deleteNothingSelected()
    {
        Document document;
        document.items->add(line(12));
        PaymentsForm form;
        form.setDocument(&document);
        form.received->setText(QStringLiteral("5"));
        QVERIFY(form.addPayment());
        // Removes whatever selection the add may have left, so that the delete action has no row
        // to work on.
        form.payments->clearSelection();
        QSignalSpy changed(&form, &PaymentsForm::paymentsChanged);
        LogCapture log;
        form.actionDelete->trigger();
        QVERIFY(log.contains(QStringLiteral("Nije odabrano placanje za brisanje"), QtWarningMsg));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(document.payments->rowCount(), 1);
    }

    void deleteHighestFirst()
    {
        Document document;
        document.items->add(line(12));
        PaymentsForm form;
        form.setDocument(&document);
        payTwice(form);
        QCOMPARE(document.payments->rowCount(), 2);
        // Kept to compare identity later: the surviving row must be this very payment, not merely
        // one of the same amount.
        const DocumentPayment *cash = document.payments->at(0);
        LogCapture log;
        // Select adds to an existing selection and does not replace it, so the single deletion
        // expected next also depends on the cash row not being selected already.
        form.payments->selectionModel()->select(document.payments->index(1, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        form.actionDelete->trigger();
        QCOMPARE(document.payments->rowCount(), 1);
        QCOMPARE(document.payments->at(0), cash);
        // The card payment of 3 is gone and the cash payment of 4 remains: 12 - 4 = 8.00.
        QCOMPARE(form.received->text(), QStringLiteral("8.00"));

        // Pays again on top of the remaining cash row. The expected countdown has two entries,
        // which fits the new cash amount joining that row and the card payment making the second
        // one.
        payTwice(form);
        QSignalSpy changed(&form, &PaymentsForm::paymentsChanged);
        // Drops the message of the single deletion above, so the countdown holds just those of the
        // full one.
        log.clear();
        form.actionDeleteAll->trigger();
        QCOMPARE(document.payments->rowCount(), 0);
        // Deleting all rows is reported once, not once per row.
        QCOMPARE(changed.count(), 1);
        QStringList countdown;
        for (const auto &message : log.messages()) {
            // Keeps the last character of the message, which is enough while the row numbers have
            // a single digit.
            if (message.second.contains(QStringLiteral("brisem placanje")))
                countdown.append(message.second.right(1));
        }
        // Rows are removed from the end, because removing a lower row first would shift the ones
        // still to be deleted.
        QCOMPARE(countdown, (QStringList { "2", "1" }));
        QCOMPARE(form.received->text(), QStringLiteral("12.00"));
    }

    void clearAll()
    {
        Document document;
        document.items->add(line(12));
        PaymentsForm form;
        form.setDocument(&document);
        payTwice(form);
        // Leaves a half-entered card payment behind, so clear() has to reset the input fields as
        // well as remove the two confirmed payments.
        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Kartica")));
        form.reference->setText(QStringLiteral("77"));
        QSignalSpy changed(&form, &PaymentsForm::paymentsChanged);
        form.clear();
        QCOMPARE(document.payments->rowCount(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(form.placanjeComboBox->currentIndex(), 0);
        QCOMPARE(form.reference->text(), QString());
        QCOMPARE(form.received->text(), QStringLiteral("12.00"));
    }

    // The same document again leaves the table as a first showing of it would: nothing selected, and without
    // payments the columns of the default width; with payments they fit their contents as on a new form.
    void sameDocumentAgain()
    {
        Document document;
        document.items->add(line(12));
        PaymentsForm form;
        form.setDocument(&document);
        QHeaderView *header = form.payments->horizontalHeader();
        const int plain = header->defaultSectionSize();
        // Widens a column so that a width left over from before the second setDocument() would be
        // noticed.
        header->resizeSection(1, plain + 40);
        form.setDocument(&document);
        QCOMPARE(form.payments->model(), document.payments);
        for (int column = 0; column < header->count(); ++column)
            QCOMPARE(header->sectionSize(column), plain);

        payTwice(form);
        form.payments->selectRow(1);
        // Three pixels are too narrow for the contents, so the column has to be fitted again to
        // match the new form.
        header->resizeSection(1, 3);
        form.setDocument(&document);
        QVERIFY(!form.payments->selectionModel()->hasSelection());
        QVERIFY(!form.payments->currentIndex().isValid());
        // A new form supplies the expected sizes, since fitted widths and heights depend on the
        // font and style and cannot be written down as numbers.
        PaymentsForm fresh;
        fresh.setDocument(&document);
        for (int column = 1; column < header->count(); ++column)
            QCOMPARE(header->sectionSize(column), fresh.payments->horizontalHeader()->sectionSize(column));
        for (int row = 0; row < document.payments->rowCount(); ++row)
            QCOMPARE(form.payments->rowHeight(row), fresh.payments->rowHeight(row));
    }

    void arrowsMoveTheTable()
    {
        Document document;
        document.items->add(line(12));
        PaymentsForm form;
        form.setDocument(&document);
        payTwice(form);
        // Starts on the second row, so that Up has a row to move to.
        form.payments->setCurrentIndex(document.payments->index(1, 0));
        QTest::keyClick(form.received, Qt::Key_Up);
        QCOMPARE(form.payments->currentIndex().row(), 0);
        // Sent to the reference field this time: both input fields pass the arrows on to the
        // table.
        QTest::keyClick(form.reference, Qt::Key_Down);
        QCOMPARE(form.payments->currentIndex().row(), 1);
        // Other keys stay in the field.
        form.received->clear();
        QTest::keyClicks(form.received, QStringLiteral("7"));
        QCOMPARE(form.received->text(), QStringLiteral("7"));
    }

    void keys()
    {
        PaymentsForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Moves away from the first entry, so that F3 has a visible effect. The terminal list is
        // prepared in the same way for F4.
        form.placanjeComboBox->setCurrentIndex(form.placanjeComboBox->count() - 1);
        QTest::keyClick(&form, Qt::Key_F3);
        QCOMPARE(form.placanjeComboBox->currentIndex(), 0);
        form.bank->setCurrentIndex(form.bank->count() - 1);
        QTest::keyClick(&form, Qt::Key_F4);
        QCOMPARE(form.bank->currentIndex(), 0);
        // Each call selects a type different from the one before it (F3 left type 1, then 3, 2 and
        // 1), so a call that did nothing would fail.
        form.setFirstDebit();
        QCOMPARE(form.currentPaymentType(), seededType(3));
        form.setFirstVirman();
        QCOMPARE(form.currentPaymentType(), seededType(2));
        form.setFirstCash();
        QCOMPARE(form.currentPaymentType(), seededType(1));
    }

    void numpadAmount()
    {
        Document document;
        document.items->add(line(12));
        PaymentsForm form;
        form.setDocument(&document);
        // Plays a user who enters 2.5 and accepts. The accepted amount becomes a payment at once,
        // without a press of the add button: 12 - 2.5 = 9.50.
        NumpadForm::setExecHandler([](NumpadForm *numpad) {
            numpad->value = QStringLiteral("2.5");
            return int(QDialog::Accepted);
        });
        form.editPaymentAmount();
        QCOMPARE(document.payments->rowCount(), 1);
        QCOMPARE(form.received->text(), QStringLiteral("9.50"));
        // A rejected numpad must leave the payments as they are.
        NumpadForm::setExecHandler([](NumpadForm *) { return int(QDialog::Rejected); });
        form.editPaymentAmount();
        QCOMPARE(document.payments->rowCount(), 1);
    }

    // Stored payments leave the database with their row; a delete the database refuses keeps the row.
    void deleteStored_data() { TestDatabase::driverRows(); }
    // Runs once per driver row and skips a driver that is not available. The deletion is tried
    // twice, first with writing blocked and then with writing allowed, and the form's rows are
    // compared with the table both times.
    void deleteStored()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // The server schema gets the guarantor from a migration and checks the payments' type and terminal.
        const QSqlDatabase db = Baza::instance()->threadConnection();
        if (!db.record(QStringLiteral("payment")).contains(QStringLiteral("guarantor_id")))
            QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment ADD guarantor_id INT NULL")));
        // Holds the two types that payTwice() uses, so the saved payments refer to existing rows.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal, reference) "
                                                  "VALUES (1, 'Gotovina', 0, 0, 0), (3, 'Kartica', 3, 1, 1)")));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO payment_terminal (id, name) VALUES (1, 'CKB POS')")));
        installPaymentLists();
        Document document;
        document.items->add(line(12));
        PaymentsForm form;
        form.setDocument(&document);
        payTwice(form);
        QVERIFY(document.dbSave());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM payment")).toInt(), 2);

        const bool server = driver == QLatin1String("QMYSQL");
        // Makes the delete fail while SELECT still works. On MySQL a READ lock makes writes from
        // the same connection fail at once, whereas another connection would wait for the lock, so
        // the form's delete has to run on this connection. SQLite refuses writes while query_only
        // is on.
        if (server)
            QVERIFY(TestDatabase::exec(QStringLiteral("LOCK TABLES payment READ")));
        else
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        form.payments->selectRow(1);
        form.actionDelete->trigger();
        if (server)
            QVERIFY(TestDatabase::exec(QStringLiteral("UNLOCK TABLES")));
        else
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
        // The list and the table must agree after the failure: a row dropped from the form alone
        // would leave a stored payment that the cashier no longer sees.
        QCOMPARE(document.payments->rowCount(), 2);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM payment")).toInt(), 2);

        // Selects the row again, so the second attempt does not depend on what the failed one did
        // to the selection.
        form.payments->selectRow(1);
        form.actionDelete->trigger();
        QCOMPARE(document.payments->rowCount(), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM payment")).toInt(), 1);
        // clear() must reach the database too, not just empty the list on screen.
        form.clear();
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM payment")).toInt(), 0);
    }
};

// Provides main(), with the application object that the widgets need, and runs the test class. The
// moc output is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestPaymentsForm)
#include "tst_paymentsform.moc"
