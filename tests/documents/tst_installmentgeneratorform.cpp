/*
 * Drives the instalment generator form through its widgets and checks the plan it writes into the
 * document. The clock is fixed for the whole run, so due dates can be foretold. A test adds the
 * deferred payment with payDeferred(), hands the document to the form, and lets generate() fill
 * the fields and press the button. The outcome is read from the instalments of the document, the
 * fields of the form, the installmentsChanged signal and the log. With a stored document, the old
 * plan leaves the database at once, while the new one is written only by dbSave().
 */
#include "core/clock.h"
#include "documents/document.h"
#include "documents/documentpaymentmodel.h"
#include "documents/installment.h"
#include "documents/installmentgeneratorform.h"
#include "documents/installmentmodel.h"
#include "gui/numpadlineedit.h"
#include "logcapture.h"
#include "paymentlists.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

using Amounts = QList<double>;

// A document whose deferred part is paid with the instalment type 4.
void payDeferred(Document &document, double amount)
{
    // The payment type comes from the shared lists that initTestCase() installs, so this works
    // only after that slot has run.
    auto *payment = new DocumentPayment();
    payment->setPaymentType(seededType(4));
    payment->setReceived(amount);
    payment->setAmount(amount);
    document.payments->add(payment);
}

// Returns the amounts in row order, so a comparison checks the sequence of the plan as well as its
// values.
Amounts amounts(const InstallmentModel &model)
{
    Amounts list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.at(row)->value(QStringLiteral("amount")).toDouble());
    return list;
}

// Finds a child widget by type and object name, which makes these names part of what the form must
// keep. A missing widget ends the run at once, so callers can use the pointer without a check.
template<typename T> T *field(QWidget &form, const char *name)
{
    auto *widget = form.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no field %s", name);
    return widget;
}

void generate(QWidget &form, const QString &count, const QString &amount)
{
    // The count has to be set before the amount: a change of count writes a new proposed amount,
    // which would overwrite the rate given here.
    field<QLineEdit>(form, "count")->setText(count);
    field<QLineEdit>(form, "amount")->setText(amount);
    field<QToolButton>(form, "generate")->click();
}

} // namespace

// The monthly plan in whole cents over the deferred part of a sale.
class TestInstallmentGeneratorForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installPaymentLists();
        // Today is 15 March 2026 for all tests of this class. The default first date and the split
        // into paid and unpaid instalments depend on it.
        Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    }
    void cleanupTestCase() { Clock::reset(); }
    void cleanup() { TestDatabase::closeAll(); }

    void plan_data()
    {
        QTest::addColumn<double>("need");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<Amounts>("expected");
        QTest::addColumn<QString>("warning");
        // The last instalment takes what is left: 3 x 25 is 75, so 15 remains of 90.
        QTest::newRow("even rates, rest last") << 90.0 << "4"
                                               << "25.00" << Amounts { 25, 25, 25, 15 } << "";
        // At 35 the sum is covered early: 35 + 35 leaves 20, which makes 3 instalments instead of
        // 4. The warning names the rate, the sum and the real count.
        QTest::newRow("paid early") << 90.0 << "4"
                                    << "35.00" << Amounts { 35, 35, 20 }
                                    << " sa ratom 35.00 iznos 90.00 otplacen u 3 rata ";
        // The two equal rates make 66.66, so the last one takes 33.34 and no cent is lost.
        QTest::newRow("remainder to the last") << 100.0 << "3"
                                               << "33.33" << Amounts { 33.33, 33.33, 33.34 } << "";
        QTest::newRow("two at 60") << 100.0 << "3"
                                   << "60.00" << Amounts { 60, 40 }
                                   << " sa ratom 60.00 iznos 100.00 otplacen u 2 rata ";
        // After two rates nothing is left, and no third instalment of 0 is added.
        QTest::newRow("two at 50") << 100.0 << "3"
                                   << "50.00" << Amounts { 50, 50 }
                                   << " sa ratom 50.00 iznos 100.00 otplacen u 2 rata ";
        // The rest goes to the last instalment even when it is larger than the rate: 100 - 60
        // gives 40. As the count is kept, there is no warning.
        QTest::newRow("small rate, large last") << 100.0 << "3"
                                                << "30.00" << Amounts { 30, 30, 40 } << "";
        // With nothing to pay the plan is empty, and the warning still comes, with a count of 0.
        QTest::newRow("need 0") << 0.0 << "3"
                                << "10.00" << Amounts {} << " sa ratom 10.00 iznos 0.00 otplacen u 0 rata ";
        // A count of 0, or one that is no number as in the next row, gives an empty plan without a
        // warning. The old plan is removed all the same.
        QTest::newRow("count 0") << 90.0 << "0"
                                 << "10.00" << Amounts {} << "";
        QTest::newRow("count no number") << 90.0 << "x"
                                         << "10.00" << Amounts {} << "";
    }
    void plan()
    {
        QFETCH(double, need);
        QFETCH(QString, count);
        QFETCH(QString, amount);
        QFETCH(Amounts, expected);
        QFETCH(QString, warning);
        TestDatabase db(QStringLiteral("QSQLITE"));
        QVERIFY(db.open());
        Document document;
        payDeferred(document, need);
        // An old plan that generation must replace.
        document.installments->add(
            fromJson<Installment>(QJsonObject { { "amount", 1.0 }, { "due_date", "2026-01-01 00:00:00" } }));
        InstallmentGeneratorForm form;
        form.setCurrentDocument(&document);
        QSignalSpy changed(&form, &InstallmentGeneratorForm::installmentsChanged);
        // Starts after the document is set, so it holds only the messages of the generation.
        LogCapture log;
        generate(form, count, amount);
        QCOMPARE(amounts(*document.installments), expected);
        // One generation gives one signal, however many instalments it replaces or adds, and also
        // when the new plan is empty.
        QCOMPARE(changed.count(), 1);
        if (warning.isEmpty())
            QVERIFY(!log.text().contains(QLatin1String("otplacen u")));
        else
            QVERIFY2(log.contains(warning, QtWarningMsg), qPrintable(log.text()));
        double sum = 0;
        for (double value : expected)
            sum += value;
        // Both sides are compared as text with two decimals, so the small errors of adding doubles
        // such as 33.33 do not matter.
        QCOMPARE(field<QLineEdit>(form, "installmentSum")->text(), QString::number(sum, 'f', 2));
    }

    void proposedAmount_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("amount");
        // The proposal is the need divided by the count: 90 / 4 is 22.50.
        QTest::newRow("four") << "4"
                              << "22.50";
        QTest::newRow("three") << "3"
                               << "30.00";
        // When the count cannot divide the need, the field is cleared and does not keep the 15.00
        // proposed before.
        QTest::newRow("zero") << "0"
                              << "";
        QTest::newRow("no number") << "abc"
                                   << "";
    }
    void proposedAmount()
    {
        QFETCH(QString, count);
        QFETCH(QString, amount);
        TestDatabase db(QStringLiteral("QSQLITE"));
        QVERIFY(db.open());
        Document document;
        payDeferred(document, 90);
        InstallmentGeneratorForm form;
        form.setCurrentDocument(&document);
        // A document without a plan starts with a count of 6, and 90 / 6 gives the 15.00 checked
        // below.
        QCOMPARE(field<QLineEdit>(form, "count")->text(), QStringLiteral("6"));
        QCOMPARE(field<QLineEdit>(form, "installmentNeed")->text(), QStringLiteral("90.00"));
        QCOMPARE(field<QLineEdit>(form, "amount")->text(), QStringLiteral("15.00"));
        field<QLineEdit>(form, "count")->setText(count);
        QCOMPARE(field<QLineEdit>(form, "amount")->text(), amount);
    }

    void pastDatesArePaid()
    {
        TestDatabase db(QStringLiteral("QSQLITE"));
        QVERIFY(db.open());
        Document document;
        payDeferred(document, 40);
        InstallmentGeneratorForm form;
        // The form proposes one month after today on its own, before it has a document.
        QCOMPARE(field<QDateEdit>(form, "firstDate")->date(), QDate(2026, 4, 15));
        form.setCurrentDocument(&document);
        // An earlier first date puts part of the plan in the past. It is set after the document,
        // right before the generation that uses it.
        field<QDateEdit>(form, "firstDate")->setDate(QDate(2026, 1, 15));
        generate(form, QStringLiteral("4"), QStringLiteral("10.00"));
        QCOMPARE(document.installments->rowCount(), 4);
        // Each due date is one month after the one before. The third falls on today and still
        // counts as past; only the fourth lies ahead.
        const QList<QDate> due { QDate(2026, 1, 15), QDate(2026, 2, 15), QDate(2026, 3, 15), QDate(2026, 4, 15) };
        for (int row = 0; row < 4; ++row) {
            Record *installment = document.installments->at(row);
            QCOMPARE(installment->value(QStringLiteral("due_date")).toDate(), due.at(row));
            const QVariant paid = installment->value(QStringLiteral("payment_date"));
            // An instalment due up to today is entered as paid on its due date, and a later one
            // has no payment date.
            if (row < 3)
                QCOMPARE(paid.toDate(), due.at(row));
            else
                QVERIFY(paid.isNull());
        }
    }

    void keyboard()
    {
        TestDatabase db(QStringLiteral("QSQLITE"));
        QVERIFY(db.open());
        Document document;
        payDeferred(document, 60);
        InstallmentGeneratorForm form;
        form.setCurrentDocument(&document);
        form.show();
        // hasFocus() is true only in the active window, so the form has to be shown and active
        // before any focus check.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *count = field<QLineEdit>(form, "count");
        auto *amount = field<QLineEdit>(form, "amount");
        count->setFocus();
        // The new count also fills the amount with 60 / 3 = 20.00, so the test never types a rate.
        count->setText(QStringLiteral("3"));
        QTest::keyClick(count, Qt::Key_Return);
        // The focus may move only once events are processed, so the check is repeated for up to a
        // minute.
        QTRY_VERIFY_WITH_TIMEOUT(amount->hasFocus(), 60000);
        // Return in the amount field generates the plan straight away and then brings the focus
        // back to the count.
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(amounts(*document.installments), (Amounts { 20, 20, 20 }));
        QTRY_VERIFY_WITH_TIMEOUT(count->hasFocus(), 60000);
        QTest::keyClick(&form, Qt::Key_F4);
        QTRY_VERIFY_WITH_TIMEOUT(field<QDateEdit>(form, "firstDate")->hasFocus(), 60000);
    }

    void readOnlyDocument()
    {
        TestDatabase db(QStringLiteral("QSQLITE"));
        QVERIFY(db.open());
        Document document;
        payDeferred(document, 90);
        document.installments->add(
            fromJson<Installment>(QJsonObject { { "amount", 90.0 }, { "due_date", "2026-04-15 00:00:00" } }));
        // The status closes the document. It is set last, after the payment and the plan are in
        // place.
        document.setStatus(QStringLiteral("ok"));
        InstallmentGeneratorForm form;
        form.setCurrentDocument(&document);
        QSignalSpy changed(&form, &InstallmentGeneratorForm::installmentsChanged);
        LogCapture log;
        generate(form, QStringLiteral("3"), QStringLiteral("30.00"));
        form.clearInstallments();
        // The plan of one instalment of 90 survives both calls and no signal is sent.
        QCOMPARE(amounts(*document.installments), Amounts { 90 });
        QCOMPARE(changed.count(), 0);
        // Generating and clearing each refuse with the same message, hence 2.
        QCOMPARE(log.text().count(QStringLiteral("Dokument je zaključen i ne može se mijenjati")), 2);
    }

    void noDocument()
    {
        InstallmentGeneratorForm form;
        LogCapture log;
        // Null is accepted with a warning. The calls below must then do nothing, without a signal.
        form.setCurrentDocument(nullptr);
        QVERIFY(log.contains(QStringLiteral("\"InstallmentGeneratorForm\" Tekuci dokument prazan!"), QtWarningMsg));
        QSignalSpy changed(&form, &InstallmentGeneratorForm::installmentsChanged);
        generate(form, QStringLiteral("3"), QStringLiteral("30.00"));
        form.clearInstallments();
        QCOMPARE(changed.count(), 0);
    }

    void documentDeletedFirst()
    {
        TestDatabase db(QStringLiteral("QSQLITE"));
        QVERIFY(db.open());
        // Declared outside the block so that it outlives the document.
        InstallmentGeneratorForm form;
        {
            Document document;
            payDeferred(document, 90);
            form.setCurrentDocument(&document);
        }
        QSignalSpy changed(&form, &InstallmentGeneratorForm::installmentsChanged);
        // The document is already destroyed here. The form must have noticed that, since using the
        // old pointer would be undefined behaviour.
        generate(form, QStringLiteral("3"), QStringLiteral("30.00"));
        QCOMPARE(changed.count(), 0);
    }

    void storedPlan_data() { TestDatabase::driverRows(); }
    void storedPlan()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase db(driver);
        QVERIFY(db.open());
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO document (id, issue_date, status) VALUES "
                                                  "(1, '2026-03-15 10:00:00', 'open')")));
        // The row has the id of the payment type that payDeferred() uses.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal, reference, client, contact, "
                           "installment) VALUES (4, 'Virman/Rate', 4, 0, 0, 1, 1, 1)")));
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO installment (id, document_id, due_date, amount) VALUES (1, 1, '2026-04-15', 10), "
            "(2, 1, '2026-05-15', 10), (3, 1, '2026-06-15', 10), (4, 1, '2026-07-15', 10)")));
        Document document;
        // Selecting the document also loads its instalments, so the four rows are there before the
        // form sees them.
        document.dbSelect(1);
        QCOMPARE(document.installments->rowCount(), 4);
        payDeferred(document, 90);
        InstallmentGeneratorForm form;
        form.setCurrentDocument(&document);
        // A document that has a plan shows the number of its instalments instead of the default 6,
        // and the sum of that plan, 4 x 10, even though the payment is 90.
        QCOMPARE(field<QLineEdit>(form, "count")->text(), QStringLiteral("4"));
        QCOMPARE(field<QLineEdit>(form, "installmentSum")->text(), QStringLiteral("40.00"));
        // The old plan leaves the database at once.
        generate(form, QStringLiteral("3"), QStringLiteral("30.00"));
        // Nothing has been saved yet: the four old rows are gone and the three new ones exist only
        // in memory.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM installment")).toInt(), 0);
        QVERIFY(document.dbSave());
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT SUM(amount) FROM installment WHERE document_id = 1")).toDouble(),
            90.0);
        // This time the replaced plan was generated and saved by the form itself. If its rows
        // stayed, the count below would be 5 instead of 2.
        generate(form, QStringLiteral("2"), QStringLiteral("45.00"));
        QVERIFY(document.dbSave());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM installment WHERE document_id = 1")).toInt(),
                 2);
        // Clearing deletes the stored rows directly, with no dbSave() after it.
        form.clearInstallments();
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM installment")).toInt(), 0);
    }
};

QTEST_MAIN(TestInstallmentGeneratorForm)
#include "tst_installmentgeneratorform.moc"
