/*
 * Drives SelectPaymentTypeForm through its widgets, keys and methods. Choosing a type prepares
 * form.payment, the fields fill in its reference, terminal, guarantor and amount, and adding it
 * moves it to the document's payments and shows the new balance. The handlers set on
 * SubjectSearchForm and NumpadForm answer in place of a user, so no dialog waits for input. The
 * payment types, terminals and partners are lists shared by all tests, so they are installed
 * before each test and reset after it.
 */
#include "../documents/paymentlists.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "gui/numpadform.h"
#include "gui/numpadlineedit.h"
#include "logcapture.h"
#include "sale/selectpaymenttypeform.h"
#include "sale/subjectsearchform.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// With quantity 1 the line's total is its price, so line(12) gives a document of 12.00 to pay.
DocumentItem *line(double price)
{
    auto *item = new DocumentItem();
    item->setPrice(price);
    item->setQuantity(1);
    return item;
}

// Looks the row up by name, so tests do not depend on the order of the types. An unknown name
// gives -1, which would leave the combo box without a row.
int typeRow(const QString &name)
{
    for (int row = 0; row < PaymentTypeModel::instance()->rowCount(); ++row)
        if (PaymentTypeModel::instance()->at(row)->name() == name)
            return row;
    return -1;
}

// Returns the record of the shared list and not a copy, so a change made through it is seen by the
// form too.
Subject *partner(int id)
{
    return SubjectModel::one->findOne(QStringLiteral("id"), id);
}

} // namespace

class TestSelectPaymentTypeForm : public QObject
{
    Q_OBJECT

private slots:
    // Installed anew for each test, because some tests remove types or empty the terminal list.
    void init() { installPaymentLists(); }
    void cleanup()
    {
        // The handlers are static and hold references to local variables of the test that set
        // them, so they must be gone before another test opens a dialog.
        SubjectSearchForm::setExecHandler({});
        NumpadForm::setExecHandler({});
        resetDocumentLists();
        resetCatalogue();
    }

    void widgets()
    {
        SelectPaymentTypeForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(form.placanjeLabel->text(), QStringLiteral("[F3] Način\nplaćanja"));
        QCOMPARE(form.addPaymentButton->text(), QStringLiteral("Dodaj\nplaćanje"));
        QCOMPARE(form.placanjeComboBox->model(), PaymentTypeModel::instance());
        QCOMPARE(form.placanjeComboBox->currentText(), QStringLiteral("Gotovina"));
        // The first type is chosen and its payment prepared from the start.
        QCOMPARE(form.chosenType(), seededType(1));
        QCOMPARE(form.payment.paymentType, seededType(1));
        // Cash needs neither a terminal nor a reference, so both fields start disabled.
        QVERIFY(!form.bank->isEnabled());
        QVERIFY(!form.reference->isEnabled());
    }

    void flags()
    {
        SelectPaymentTypeForm form;
        // Changing the row is enough: the form reacts to the combo box and switches its fields
        // itself.
        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Kartica")));
        QVERIFY(form.bank->isEnabled());
        QVERIFY(form.bankLabel->isEnabled());
        QVERIFY(form.reference->isEnabled());
        QCOMPARE(form.reference->placeholderText(), QStringLiteral("Poslednje 4 cifre sa kartice"));
        form.reference->setText(QStringLiteral("1234"));
        // Typed text goes straight into the prepared payment, without a separate confirmation.
        QCOMPARE(form.payment.reference, QStringLiteral("1234"));

        // Moving on to a type without these fields must also drop what the card left behind, the
        // text 1234 and the terminal. Otherwise they would be stored with the wrong kind of
        // payment.
        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Virman")));
        QVERIFY(!form.bank->isEnabled());
        QVERIFY(!form.reference->isEnabled());
        QVERIFY(!form.referenceLabel->isEnabled());
        QCOMPARE(form.reference->text(), QString());
        QCOMPARE(form.payment.reference, QString());
        QVERIFY(!form.payment.terminal);

        // A reset of the type list changes nothing.
        form.paymentReset();
        QCOMPARE(form.chosenType(), seededType(2));
    }

    void returnInReference()
    {
        SelectPaymentTypeForm form;
        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Kartica")));
        QSignalSpy ready(&form, &SelectPaymentTypeForm::paymentReady);
        // With an empty reference the payment is incomplete, so Return announces nothing.
        QTest::keyClick(form.reference, Qt::Key_Return);
        QCOMPARE(ready.count(), 0);
        form.reference->setText(QStringLiteral("4321"));
        QTest::keyClick(form.reference, Qt::Key_Return);
        // The spy counts from its creation, so this is the sum for setting the text and pressing
        // Return.
        QCOMPARE(ready.count(), 2);
        // The first terminal is taken although the test never picked one.
        QCOMPARE(form.payment.terminal, PaymentTerminalModel::instance()->at(0));
    }

    void keys()
    {
        SelectPaymentTypeForm form;
        form.show();
        // Key handling can depend on the window being active, so the test waits for that before
        // sending any.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Starting on the last row shows that F3 wraps round to row 0; F4 does the same for the
        // terminals below.
        const int last = form.placanjeComboBox->count() - 1;
        form.placanjeComboBox->setCurrentIndex(last);
        QTest::keyClick(&form, Qt::Key_F3);
        QCOMPARE(form.placanjeComboBox->currentIndex(), 0);
        form.bank->setCurrentIndex(form.bank->count() - 1);
        QTest::keyClick(&form, Qt::Key_F4);
        QCOMPARE(form.bank->currentIndex(), 0);

        // Switched off, the keys are left to the form around it; on again, they step once more.
        form.setOwnKeysEnabled(false);
        QTest::keyClick(&form, Qt::Key_F3);
        QTest::keyClick(&form, Qt::Key_F4);
        QCOMPARE(form.placanjeComboBox->currentIndex(), 0);
        QCOMPARE(form.bank->currentIndex(), 0);
        form.setOwnKeysEnabled(true);
        // From row 0 the key moves one row on, to 1.
        QTest::keyClick(&form, Qt::Key_F3);
        QCOMPARE(form.placanjeComboBox->currentIndex(), 1);
        form.placanjeComboBox->setCurrentIndex(0);

        // Fewer than three types: no row shown, the chosen type stays.
        PaymentTypeModel::instance()->removeId(3);
        PaymentTypeModel::instance()->removeId(4);
        PaymentTypeModel::instance()->removeId(5);
        PaymentTypeModel::instance()->removeId(6);
        // Cash was chosen before these calls. They end with no row in the combo box but with type
        // 2 chosen, so the chosen type must not be read from the current index.
        form.selectFirstVirman();
        form.selectFirstDebit();
        QCOMPARE(form.placanjeComboBox->currentIndex(), -1);
        QCOMPARE(form.chosenType(), seededType(2));
    }

    void addCash()
    {
        Document document;
        document.items->add(line(12));
        SelectPaymentTypeForm form;
        form.setDocument(&document);
        // The amount is filled in with what is still to be paid, here the whole 12.
        QCOMPARE(form.received->text(), QStringLiteral("12.00"));
        QSignalSpy changed(&form, &SelectPaymentTypeForm::paymentsChanged);
        form.received->setText(QStringLiteral("15"));
        form.addPaymentButton->click();
        // One click gives two signals, so a receiver must cope with being called again for the
        // same payment.
        QCOMPARE(changed.count(), 2);
        // 12 to pay less 15 received leaves -3, the change to hand back.
        QCOMPARE(form.received->text(), QStringLiteral("-3.00"));
        // The text is selected, so the next typed amount replaces it.
        QCOMPARE(form.received->selectedText(), QStringLiteral("-3.00"));
        QCOMPARE(document.payments->rowCount(), 1);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << "Gotovina"
                              << "0"
                              << "draft"
                              << "Iznos mora biti veći od 0";
        QTest::newRow("negative") << "Gotovina"
                                  << "-5"
                                  << "draft"
                                  << "Iznos mora biti veći od 0";
        // Text that is no number is treated like 0 and gets the same message.
        QTest::newRow("text") << "Gotovina"
                              << "abc"
                              << "draft"
                              << "Iznos mora biti veći od 0";
        QTest::newRow("card without reference") << "Kartica"
                                                << "5"
                                                << "draft"
                                                << "Niste popunili sva polja";
        // The amount is valid here; what is missing is the guarantor, which this type requires.
        QTest::newRow("guarantor missing") << "Garancija"
                                           << "5"
                                           << "draft"
                                           << "Niste popunili sva polja";
        // The same input as a payment that would be accepted, except that the document's status is
        // ok, which closes it to changes.
        QTest::newRow("read-only") << "Gotovina"
                                   << "5"
                                   << "ok"
                                   << "Dokument je zaključen i ne može se mijenjati";
    }
    void refused()
    {
        QFETCH(QString, type);
        QFETCH(QString, amount);
        QFETCH(QString, status);
        QFETCH(QString, message);
        Document document;
        document.items->add(line(12));
        document.setStatus(status);
        SelectPaymentTypeForm form;
        form.setDocument(&document);
        form.placanjeComboBox->setCurrentIndex(typeRow(type));
        form.received->setText(amount);
        // Created after the setup, so only signals caused by the click are counted.
        QSignalSpy changed(&form, &SelectPaymentTypeForm::paymentsChanged);
        LogCapture log;
        form.addPaymentButton->click();
        QVERIFY2(log.text().contains(message), qPrintable(log.text()));
        // A refusal must leave no trace: no signal and no payment in the document.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(document.payments->rowCount(), 0);
    }

    void guarantor()
    {
        // With this status partner 3 is refused as a guarantor, while partner 2 keeps the
        // installed one and is accepted.
        partner(3)->insert(QStringLiteral("status"), QStringLiteral("aktivan B"));
        Document document;
        document.items->add(line(12));
        SelectPaymentTypeForm form;
        form.setDocument(&document);
        Subject *answer = nullptr;
        int result = QDialog::Accepted;
        // Captures answer and result by reference, so the steps below change the outcome of the
        // search without setting a new handler.
        SubjectSearchForm::setExecHandler([&](SubjectSearchForm *search) {
            search->selectedSubject = answer;
            return result;
        });

        answer = partner(3);
        LogCapture refusedLog;
        form.guarantorAction->trigger();
        QVERIFY(refusedLog.text().contains(
            QStringLiteral("Jelena Perović nema odobrenu prodaju, klijent nije izmijenjen")));
        // The dialog was accepted, yet the refused partner must not become the guarantor.
        QVERIFY(!form.chosenGuarantor());

        answer = partner(2);
        form.selectGuarantor();
        QCOMPARE(form.chosenGuarantor(), partner(2));
        QCOMPARE(form.guarantor->text(), QStringLiteral("Marko Marković"));

        // Rejected: nothing changes.
        result = QDialog::Rejected;
        answer = nullptr;
        form.selectGuarantor();
        QCOMPARE(form.chosenGuarantor(), partner(2));

        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Garancija")));
        form.received->setText(QStringLiteral("12"));
        form.addPaymentButton->click();
        QCOMPARE(document.payments->rowCount(), 1);
        // The stored payment refers to the guarantor by id.
        QCOMPARE(document.payments->at(0)->value(QStringLiteral("guarantor_id")).toInt(), 2);

        // The search's remove button clears the guarantor.
        result = QDialog::Accepted;
        // The answer is still null from the rejected search. Null with Accepted clears the
        // guarantor, null with Rejected keeps it, so the form has to look at the result first.
        form.selectGuarantor();
        QVERIFY(!form.chosenGuarantor());
        QCOMPARE(form.guarantor->text(), QString());
    }

    void noTerminals()
    {
        // Emptied before the form is built, so the form never sees a terminal.
        installRows(PaymentTerminalModel::one, QList<PaymentTerminal *>());
        Document document;
        document.items->add(line(12));
        SelectPaymentTypeForm form;
        form.setDocument(&document);
        LogCapture log;
        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Kartica")));
        form.reference->setText(QStringLiteral("1234"));
        form.preparePayment();
        QVERIFY(log.text().contains(QStringLiteral("Platni terminali nisu definisani")));
        QVERIFY(!form.payment.terminal);
        // The type is set even though no terminal could be found, so the payment is only
        // incomplete.
        QCOMPARE(form.payment.paymentType, seededType(3));
        // The reference is filled in, so the missing terminal alone causes the refusal.
        form.addPaymentButton->click();
        QVERIFY(log.text().contains(QStringLiteral("Niste popunili sva polja")));
        QCOMPARE(document.payments->rowCount(), 0);
    }

    void resetToCash()
    {
        SelectPaymentTypeForm form;
        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Virman")));
        form.reset();
        QCOMPARE(form.placanjeComboBox->currentIndex(), 0);
        QCOMPARE(form.chosenType(), seededType(1));

        // Without a cash type the combo box shows no row and the chosen type stays.
        form.placanjeComboBox->setCurrentIndex(typeRow(QStringLiteral("Virman")));
        // Removes the cash type, which reset() would otherwise select.
        PaymentTypeModel::instance()->removeId(1);
        form.reset();
        QCOMPARE(form.chosenType(), seededType(2));
    }

    void keypad()
    {
        Document document;
        document.items->add(line(10));
        SelectPaymentTypeForm form;
        form.setDocument(&document);
        QString title;
        // Plays the user: notes the title, enters 4 and accepts.
        NumpadForm::setExecHandler([&](NumpadForm *pad) {
            title = pad->windowTitle();
            pad->value = QStringLiteral("4");
            return int(QDialog::Accepted);
        });
        QSignalSpy changed(&form, &SelectPaymentTypeForm::paymentsChanged);
        // Accepting the keypad also adds the payment, without a click on the add button.
        form.editPaymentAmount();
        QCOMPARE(title, QStringLiteral("Unesite iznos"));
        QCOMPARE(changed.count(), 1);
        // 10 to pay less the 4 entered leaves 6.
        QCOMPARE(form.received->text(), QStringLiteral("6.00"));
    }

    // Each call here must cope with a form that has no document, both before setDocument and after
    // it was given null.
    void beforeDocument()
    {
        SelectPaymentTypeForm form;
        LogCapture log;
        form.repaintData();
        form.clear();
        QVERIFY(!form.addPayment());
        form.on_addPayment_clicked();
        form.setDocument(nullptr);
        NumpadForm::setExecHandler([](NumpadForm *pad) {
            pad->value = QStringLiteral("3");
            return int(QDialog::Accepted);
        });
        // The keypad is accepted with a valid amount, so only the missing document can stop the
        // payment.
        form.editPaymentAmount();
        QVERIFY(log.text().contains(QStringLiteral("bez dokumenta")));
    }
};

QTEST_MAIN(TestSelectPaymentTypeForm)
#include "tst_selectpaymenttypeform.moc"
