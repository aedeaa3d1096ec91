/*
 * Drives the discount dialog through its child widgets, found by object name, and checks what it
 * leaves in result() and selectedDiscount. Apart from the empty-list test, the tests store the
 * same six discounts before they build a form, and run once for each row that driverRows() adds.
 * The clock is fixed before each test because the list depends on the current date. Where a click
 * must be refused, a LogCapture made just before it shows the message the cashier's action caused.
 */
#include "catalogue.h"
#include "catalogue/adddiscountform.h"
#include "core/clock.h"
#include "gui/lineedit.h"
#include "gui/numpadlineedit.h"
#include "logcapture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Today is 2026-03-15; the inactive discounts come before the active ones.
bool storeDiscounts()
{
    // Id 1 ended on 14 March, one day before the fixed date, and id 3 has type 'P', so neither is
    // listed. Id 2 has a percent that may not be edited, id 4 an editable amount without a
    // percent, id 5 is zero in both values, and id 6 carries a reference label that makes a
    // reference compulsory. The list positions 0 to 3 therefore stand for ids 2, 4, 5 and 6.
    return TestDatabase::exec(QStringLiteral(
        "INSERT INTO discount (id, name, type, edit, percent, amount, valid_from, valid_until, reference, deleted) "
        "VALUES (1, 'Istekao', 'O', 1, 5, NULL, NULL, '2026-03-14', NULL, 0), "
        "(2, 'Penzioneri', 'O', 0, 15, 0, NULL, NULL, NULL, 0), "
        "(3, 'Rucni', 'P', 1, 3, NULL, NULL, NULL, NULL, 0), "
        "(4, 'Vaucer', 'O', 1, NULL, 4, NULL, NULL, NULL, 0), "
        "(5, 'Nula', 'O', 1, 0, 0, NULL, NULL, NULL, 0), "
        "(6, 'Kartica', 'O', 0, 8, NULL, NULL, NULL, 'Broj kartice', 0)"));
}

// Tests choose a discount by name so that they don't depend on the list order. findText() gives -1
// for a name that is not listed, and setCurrentIndex(-1) would then clear the choice, so pass only
// names that storeDiscounts() makes active.
int rowOf(AddDiscountForm &form, const QString &name)
{
    return form.findChild<QComboBox *>(QStringLiteral("discount"))->findText(name);
}

// Copies the discount into a map so that one comparison covers the whole key set: an extra or
// missing key fails the test just as a wrong value does. The pointer must not be null.
QVariantMap handedOver(const Discount *discount)
{
    QVariantMap map;
    for (const QString &key : discount->keys())
        map.insert(key, discount->value(key));
    return map;
}

} // namespace

// The cashier's discount dialog over today's discounts.
class TestAddDiscountForm : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the day at 2026-03-15, which leaves the discount valid until 2026-03-14 just out of
    // date. It must happen before a form is built, since the form fills its list in the
    // constructor.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 0))); }
    void cleanup()
    {
        // The shared catalogue is emptied and the database closed after each test, so the next
        // driver row starts without the rows of the previous one.
        resetCatalogue();
        TestDatabase::closeAll();
        Clock::reset();
    }

    void listsAndHandsOverActiveOnly_data() { TestDatabase::driverRows(); }
    void listsAndHandsOverActiveOnly()
    {
        const auto database = openCatalogueDatabase();
        // Without a database nothing below can run, so the test function itself has to return
        // here.
        if (!database)
            return;
        QVERIFY(storeDiscounts());
        AddDiscountForm form;
        auto *combo = form.findChild<QComboBox *>(QStringLiteral("discount"));
        QStringList names;
        for (int row = 0; row < combo->count(); ++row)
            names.append(combo->itemText(row));
        // The names appear in id order with ids 1 and 3 left out.
        QCOMPARE(names, (QStringList { "Penzioneri", "Vaucer", "Nula", "Kartica" }));
        QCOMPARE(form.objectName(), QStringLiteral("AddDiscountForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Popusti"));
        QCOMPARE(combo->currentIndex(), 0);
        // The first discount is already selected before the dialog is shown or touched, so a
        // cashier can add it with a single click.
        QVERIFY(form.selectedDiscount);
        QCOMPARE(form.selectedDiscount->id(), 2);

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *percent = form.findChild<NumpadLineEdit *>(QStringLiteral("percent"));
        auto *amount = form.findChild<NumpadLineEdit *>(QStringLiteral("amount"));
        QCOMPARE(percent->text(), QStringLiteral("15.00"));
        QVERIFY(percent->isReadOnly());
        // The stored amount is 0, yet the field stays empty, while the percent 15 is shown with
        // two decimals. The zero still reaches the caller as 0.0 in the map below.
        QCOMPARE(amount->text(), QString());
        QVERIFY(amount->isReadOnly());
        form.findChild<QToolButton *>(QStringLiteral("add"))->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(form.selectedDiscount);
        // After acceptance the discount holds exactly these six keys. No reference was typed and
        // none is handed over, and apply is 0 when the cashier leaves the apply choice alone.
        QCOMPARE(handedOver(form.selectedDiscount),
                 (QVariantMap { { "id", 2 },
                                { "name", "Penzioneri" },
                                { "edit", 0 },
                                { "percent", 15.0 },
                                { "amount", 0.0 },
                                { "apply", 0 } }));
    }

    void editableAmountTakesTypedValue_data() { TestDatabase::driverRows(); }
    void editableAmountTakesTypedValue()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeDiscounts());
        AddDiscountForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        form.findChild<QComboBox *>(QStringLiteral("discount"))->setCurrentIndex(rowOf(form, "Vaucer"));
        auto *percent = form.findChild<NumpadLineEdit *>(QStringLiteral("percent"));
        auto *amount = form.findChild<NumpadLineEdit *>(QStringLiteral("amount"));
        // The percent of this discount is NULL in the table, so its field is empty and locked
        // although edit is 1. Only the amount, which has a value, can be changed.
        QCOMPARE(percent->text(), QString());
        QCOMPARE(amount->text(), QStringLiteral("4.00"));
        QVERIFY(!amount->isReadOnly());
        QVERIFY(percent->isReadOnly());
        // The dialog has to move the focus to the editable field by itself. Focus arrives only
        // once the window system has activated the window, hence the wait with a long limit.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), amount, 60000);
        // Selecting the text first makes the typed 6 replace 4.00 instead of being added to it.
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("6"));
        // Return in the field accepts the dialog, so the add button is not needed here.
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.selectedDiscount->value("amount"), QVariant(6.0));
        // The percent that was NULL in the table is handed over as the number 0.0, so a caller can
        // calculate with it without a null check.
        QCOMPARE(form.selectedDiscount->value("percent"), QVariant(0.0));
        QCOMPARE(form.selectedDiscount->value("id"), QVariant(4));
        QCOMPARE(form.selectedDiscount->value("edit"), QVariant(1));
    }

    void refusesZeroDiscount_data() { TestDatabase::driverRows(); }
    void refusesZeroDiscount()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeDiscounts());
        AddDiscountForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.findChild<QComboBox *>(QStringLiteral("discount"))->setCurrentIndex(rowOf(form, "Nula"));
        // This discount has edit 1 like the voucher, but both of its values are 0, and that alone
        // keeps both fields locked.
        QVERIFY(form.findChild<NumpadLineEdit *>(QStringLiteral("percent"))->isReadOnly());
        QVERIFY(form.findChild<NumpadLineEdit *>(QStringLiteral("amount"))->isReadOnly());
        LogCapture log;
        form.findChild<QToolButton *>(QStringLiteral("add"))->click();
        QVERIFY(log.contains(QStringLiteral("Nije dozvoljen popust 0%, popust možete ukloniti na 'Poništi popuste'"),
                             QtCriticalMsg));
        // A dialog's result is Rejected from the start, so the result cannot tell a refused click
        // from one that closed the window. The visible window shows that the cashier may go on
        // choosing.
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(form.selectedDiscount);
        // The refusal keeps the chosen discount in place instead of clearing the pointer, so a
        // non-null selectedDiscount does not by itself mean that something was accepted.
        QCOMPARE(form.selectedDiscount->id(), 5);
    }

    void requiresReference_data() { TestDatabase::driverRows(); }
    void requiresReference()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeDiscounts());
        AddDiscountForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.findChild<QComboBox *>(QStringLiteral("discount"))->setCurrentIndex(rowOf(form, "Kartica"));
        auto *reference = form.findChild<LineEdit *>(QStringLiteral("reference"));
        // The reference column holds the label for what must be typed, not the typed value. It
        // becomes the placeholder and is quoted in the refusal message.
        QCOMPARE(reference->placeholderText(), QStringLiteral("Broj kartice"));
        QVERIFY(!reference->isReadOnly());
        LogCapture log;
        auto *add = form.findChild<QToolButton *>(QStringLiteral("add"));
        add->click();
        QVERIFY(log.contains(QStringLiteral("AddDiscountForm Za primijenu popusta `Kartica` obavezno je unijeti polje "
                                            "referenca: `Broj kartice`"),
                             QtCriticalMsg));
        // The property marks the field as missing its text. It must go back to false once the text
        // is given, which the second click checks.
        QCOMPARE(reference->property("requiredField"), QVariant(true));
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));

        reference->setText(QStringLiteral("1234"));
        add->click();
        QCOMPARE(reference->property("requiredField"), QVariant(false));
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The handed over reference is now the typed text, no longer the label Broj kartice that
        // came from the table.
        QCOMPARE(form.selectedDiscount->value("reference"), QVariant("1234"));
        QCOMPARE(form.selectedDiscount->value("percent"), QVariant(8.0));
    }

    // Text typed for a discount with a reference label is kept and handed over with another discount.
    void referenceTextOutlivesDiscountChange_data() { TestDatabase::driverRows(); }
    void referenceTextOutlivesDiscountChange()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeDiscounts());
        AddDiscountForm form;
        // The form is never shown in this test: changing the index and calling click() work on a
        // hidden dialog too.
        auto *combo = form.findChild<QComboBox *>(QStringLiteral("discount"));
        combo->setCurrentIndex(rowOf(form, "Kartica"));
        auto *reference = form.findChild<LineEdit *>(QStringLiteral("reference"));
        reference->setText(QStringLiteral("77"));
        combo->setCurrentIndex(rowOf(form, "Penzioneri"));
        // Penzioneri has no reference label, so the field is locked, but locking does not empty
        // it.
        QVERIFY(reference->isReadOnly());
        QCOMPARE(reference->text(), QStringLiteral("77"));
        form.findChild<QToolButton *>(QStringLiteral("add"))->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.selectedDiscount->value("reference"), QVariant("77"));
        QCOMPARE(form.selectedDiscount->id(), 2);
    }

    void keys_data() { TestDatabase::driverRows(); }
    void keys()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeDiscounts());
        AddDiscountForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        // Shortcuts are matched only in the active window, so the keys must wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(form.isActiveWindow(), 60000);
        // Each F8 moves to the next apply choice in this order, with the first press landing on
        // applyBase.
        const QStringList expected { "applyBase", "applyDiscount", "applyReplace" };
        for (const QString &name : expected) {
            QTest::keyClick(&form, Qt::Key_F8);
            QVERIFY2(form.findChild<QRadioButton *>(name)->isChecked(), qPrintable(name));
        }
        auto *combo = form.findChild<QComboBox *>(QStringLiteral("discount"));
        // Starts from the last entry to check the wrap: with four discounts F7 goes from index 3
        // to 0, and the next press to 1.
        combo->setCurrentIndex(combo->count() - 1);
        QTest::keyClick(&form, Qt::Key_F7);
        QCOMPARE(combo->currentIndex(), 0);
        QTest::keyClick(&form, Qt::Key_F7);
        QCOMPARE(combo->currentIndex(), 1);

        QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
        // A button's shortcut clicks it after a short animation.
        QTRY_COMPARE_WITH_TIMEOUT(form.result(), int(QDialog::Accepted), 60000);
        // Ctrl+R closes the dialog as accepted but with no discount selected. Code that uses the
        // dialog must therefore test the pointer even after Accepted.
        QVERIFY(!form.selectedDiscount);
        QVERIFY(!form.isVisible());

        AddDiscountForm other;
        // The result is Rejected before and after Escape, so the signal is counted to prove that
        // the key did something. A second form is needed because the first one is already closed.
        QSignalSpy rejected(&other, &QDialog::rejected);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 60000);
        QTest::keyClick(&other, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 60000);
        QVERIFY(!other.isVisible());
    }

    void f4OpensList_data() { TestDatabase::driverRows(); }
    void f4OpensList()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeDiscounts());
        AddDiscountForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *combo = form.findChild<QComboBox *>(QStringLiteral("discount"));
        // A combo box opens its own list on F4 when it has the focus, so the key goes to the
        // percent field to show that it works from elsewhere in the dialog.
        QTest::keyClick(form.findChild<NumpadLineEdit *>(QStringLiteral("percent")), Qt::Key_F4);
        QTRY_VERIFY_WITH_TIMEOUT(combo->view()->isVisible(), 60000);
        combo->hidePopup();
    }

    void emptyListAddsNothing()
    {
        // The shared model is given an empty list directly, so this test needs no database and no
        // driver rows.
        installRows(DiscountModel::one, QList<Discount *> {});
        AddDiscountForm form;
        QVERIFY(!form.selectedDiscount);
        // With nothing selected the click must neither accept the dialog nor make up a discount.
        form.findChild<QToolButton *>(QStringLiteral("add"))->click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(!form.selectedDiscount);
        QVERIFY(form.findChild<NumpadLineEdit *>(QStringLiteral("percent"))->isReadOnly());
    }
};

// The class is declared in a source file, so the moc output has to be included after it, or its
// meta-object code would be missing at link time.
QTEST_MAIN(TestAddDiscountForm)
#include "tst_adddiscountform.moc"
