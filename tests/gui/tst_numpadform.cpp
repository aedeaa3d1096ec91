/*
 * Tests a keypad dialog that edits a number in its own field or in a line edit given from outside.
 * Most checks click keys by object name and then compare the field's text, the public value, the
 * visibility and the dialog result. Enter stores the text in value only if it reads as a number,
 * and otherwise clears the field. The two static rules, placement and toNumber, are also checked
 * directly against tables. The exec handler is static as well, so the test that sets it has to
 * remove it again.
 */
#include "gui/numpadform.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Finds the dialog's own field, even while the keys write to an outside one.
QLineEdit *number(NumpadForm &form)
{
    return form.findChild<QLineEdit *>(QStringLiteral("number"));
}

// Gives null when no key has that name, so the names in the tables must match the object names
// exactly.
QToolButton *key(NumpadForm &form, const QString &name)
{
    return form.findChild<QToolButton *>(name);
}

// Presses the keys by object name; "<return>" is the Return key of a physical keyboard in the field.
void press(NumpadForm &form, const QStringList &keys)
{
    for (const QString &name : keys) {
        if (name == QLatin1String("<return>"))
            QTest::keyClick(number(form), Qt::Key_Return);
        else
            QTest::mouseClick(key(form, name), Qt::LeftButton);
    }
}

} // namespace

class TestNumpadForm : public QObject
{
    Q_OBJECT

private slots:
    void builtAsDesigned()
    {
        NumpadForm form;
        QCOMPARE(form.objectName(), QStringLiteral("NumpadForm"));
        QCOMPARE(form.size(), QSize(347, 399));
        QCOMPARE(form.windowTitle(), QStringLiteral("Dialog"));
        QVERIFY(form.isWindow());
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(form.windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(form.value.isEmpty());

        QLineEdit *field = number(form);
        QVERIFY(field && field->text().isEmpty() && !field->isReadOnly());
        QCOMPARE(field->font().pointSize(), 26);
        QCOMPARE(field->styleSheet(), QStringLiteral("font: 26pt;"));
        // AlignTrailing is the same flag as AlignRight in Qt, so this means right-aligned and
        // centred vertically.
        QCOMPARE(field->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        auto *title = form.findChild<QLabel *>(QStringLiteral("title"));
        QVERIFY(title && title->text().isEmpty() && title->wordWrap());

        auto *grid = form.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
        QVERIFY(grid);
        // Object name and caption of each key. Backspace and enter have no caption, so their icons
        // are checked after the loop. The key named comma shows a point, which is also what it
        // types.
        const QList<QPair<QString, QString>> keys {
            { "digit1", "1" }, { "digit2", "2" },  { "digit3", "3" },   { "digit4", "4" }, { "digit5", "5" },
            { "digit6", "6" }, { "digit7", "7" },  { "digit8", "8" },   { "digit9", "9" }, { "digit0", "0" },
            { "comma", "." },  { "cancel", "NO" }, { "backspace", "" }, { "enter", "" },
        };
        for (const auto &entry : keys) {
            QToolButton *button = key(form, entry.first);
            QVERIFY2(button, qPrintable(entry.first));
            QCOMPARE(button->text(), entry.second);
            QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
            QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
        }
        for (const char *name : { "cancel", "backspace", "enter" })
            QVERIFY(!key(form, QString::fromLatin1(name))->icon().isNull());

        // Gives the object name of the widget at a cell, or an empty string if there is none, so a
        // misplaced key fails as a text mismatch and not as a null pointer.
        auto at = [grid](int row, int column) {
            QLayoutItem *item = grid->itemAtPosition(row, column);
            return item && item->widget() ? item->widget()->objectName() : QString();
        };
        QCOMPARE(at(0, 0), QStringLiteral("title"));
        QCOMPARE(at(1, 3), QStringLiteral("number"));
        QCOMPARE(at(2, 3), QStringLiteral("cancel"));
        QCOMPARE(at(3, 3), QStringLiteral("backspace"));
        QCOMPARE(at(5, 3), QStringLiteral("enter"));
        QCOMPARE(at(5, 1), QStringLiteral("digit0"));
        QCOMPARE(at(5, 2), QStringLiteral("comma"));
        QCOMPARE(at(4, 0), QStringLiteral("digit7"));

        QStringList order;
        QWidget *widget = field;
        const QStringList chain { "cancel", "backspace", "enter",  "digit1", "digit2", "digit3", "digit4",
                                  "digit5", "digit6",    "digit7", "digit8", "digit9", "digit0", "comma" };
        // Walks the focus chain once round, from the field back to itself. The chain is circular
        // and also runs through the dialog and other children, so only the listed names are
        // collected. Their order is the order in which Tab visits the keys.
        while ((widget = widget->nextInFocusChain()) != field)
            if (chain.contains(widget->objectName()))
                order.append(widget->objectName());
        QCOMPARE(order, chain);
    }

    // prefill goes in through setNumber and keys through press. The other columns are what must
    // hold afterwards. A dialog's result is Rejected until it is accepted, so the rows that leave
    // it open expect rejected too.
    void keys_data()
    {
        QTest::addColumn<QString>("prefill");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("result");

        // Kept as plain integers because a table cell is stored by its C++ type, and the enum
        // wouldn't match the int column.
        const int rejected = QDialog::Rejected;
        const int accepted = QDialog::Accepted;
        // setNumber leaves its text selected, so the first digit replaces it: 7, and not 12.507.
        QTest::newRow("first key replaces the prefilled number") << "12.50" << QStringList { "digit7" } << "7"
                                                                 << "" << true << rejected;
        // Backspace doesn't follow the selection. It takes off the last character only, so 12.50
        // becomes 12.5 instead of empty.
        QTest::newRow("backspace on the prefilled number") << "12.50" << QStringList { "backspace" } << "12.5"
                                                           << "" << true << rejected;
        QTest::newRow("digits append") << "" << QStringList { "digit1", "digit2", "digit3", "digit4", "digit5" }
                                       << "12345"
                                       << "" << true << rejected;
        QTest::newRow("all digits") << "" << QStringList { "digit0", "digit1", "digit2", "digit3", "digit4",
                                                           "digit5", "digit6", "digit7", "digit8", "digit9" }
                                    << "0123456789"
                                    << "" << true << rejected;
        QTest::newRow("comma gives a point") << "" << QStringList { "digit5", "comma" } << "5."
                                             << "" << true << rejected;
        QTest::newRow("backspace on empty") << "" << QStringList { "backspace" } << ""
                                            << "" << true << rejected;
        QTest::newRow("enter accepts a number")
            << "" << QStringList { "digit1", "digit2", "comma", "digit5", "enter" } << "12.5"
            << "12.5" << false << accepted;
        // value is the text as it stands, not a number written out anew, so the final zero stays.
        QTest::newRow("enter accepts the prefilled text as it is") << "12.50" << QStringList { "enter" } << "12.50"
                                                                   << "12.50" << false << accepted;
        QTest::newRow("trailing point is a number") << "" << QStringList { "digit5", "comma", "enter" } << "5."
                                                    << "5." << false << accepted;
        QTest::newRow("return in the field acts as enter") << "" << QStringList { "digit4", "<return>" } << "4"
                                                           << "4" << false << accepted;
        // The keypad has no key for an exponent, a sign or a blank, so this row and the next bring
        // them in by prefill.
        QTest::newRow("exponent") << "1e3" << QStringList { "enter" } << "1e3"
                                  << "1e3" << false << accepted;
        QTest::newRow("sign and blanks") << " -7 " << QStringList { "enter" } << " -7 "
                                         << " -7 " << false << accepted;
        // 1.2.3 isn't a number, so enter clears the field, leaves value empty and keeps the dialog
        // open for another try.
        QTest::newRow("enter on two points")
            << "" << QStringList { "digit1", "comma", "digit2", "comma", "digit3", "enter" } << ""
            << "" << true << rejected;
        QTest::newRow("enter on a decimal comma") << "2,5" << QStringList { "enter" } << ""
                                                  << "" << true << rejected;
        QTest::newRow("enter on empty") << "" << QStringList { "enter" } << ""
                                        << "" << true << rejected;
        // Qt's own conversion reads nan and inf as valid doubles, so refusing them takes a check
        // of its own, here and in the next row.
        QTest::newRow("enter on not a number") << "nan" << QStringList { "enter" } << ""
                                               << "" << true << rejected;
        QTest::newRow("enter on infinity") << "inf" << QStringList { "enter" } << ""
                                           << "" << true << rejected;
        QTest::newRow("cancel clears") << "" << QStringList { "digit1", "digit2", "digit3", "cancel" } << ""
                                       << "" << true << rejected;
        // The first cancel empties the field. The second finds it empty and closes the dialog as
        // rejected.
        QTest::newRow("cancel twice closes")
            << "" << QStringList { "digit1", "digit2", "digit3", "cancel", "cancel" } << ""
            << "" << false << rejected;
        QTest::newRow("cancel on the prefilled number twice") << "12.50" << QStringList { "cancel", "cancel" } << ""
                                                              << "" << false << rejected;
        // Enter has already emptied the field after refusing 1.., so a single cancel closes the
        // dialog.
        QTest::newRow("rejected entry, then cancel")
            << "" << QStringList { "digit1", "comma", "comma", "enter", "cancel" } << ""
            << "" << false << rejected;
    }

    void keys()
    {
        QFETCH(QString, prefill);
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(bool, open);
        QFETCH(int, result);

        NumpadForm form;
        // Shown and not run with exec(), so the keys can be pressed in line and isVisible() tells
        // whether one of them closed the dialog.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Rows without a prefill skip setNumber and start with a fresh field and no selection.
        if (!prefill.isEmpty()) {
            form.setNumber(prefill);
            QCOMPARE(number(form)->selectedText(), prefill);
        }
        press(form, keys);
        QCOMPARE(number(form)->text(), text);
        QCOMPARE(form.value, value);
        QCOMPARE(form.isVisible(), open);
        QCOMPARE(form.result(), result);
    }

    void keysIgnoreTheCursor()
    {
        NumpadForm form;
        QLineEdit *field = number(form);
        field->setText(QStringLiteral("123"));
        // The cursor stands after the 1, where an insertion would give 1423. The key must append
        // instead, giving 1234.
        field->setCursorPosition(1);
        press(form, { "digit4" });
        QCOMPARE(field->text(), QStringLiteral("1234"));
        // With the cursor at the start, a line edit's own backspace would delete nothing. The key
        // still removes the last digit.
        field->setCursorPosition(0);
        press(form, { "backspace" });
        QCOMPARE(field->text(), QStringLiteral("123"));

        // A selection in the middle is replaced.
        field->setText(QStringLiteral("12345"));
        // Selects the 2 and the 3 of 12345, which the 9 replaces, leaving 1945.
        field->setSelection(1, 2);
        press(form, { "digit9" });
        QCOMPARE(field->text(), QStringLiteral("1945"));
        QVERIFY(!field->hasSelectedText());
        // No selection is left, so paste adds its whole string at the end.
        form.paste(QStringLiteral("00"));
        QCOMPARE(field->text(), QStringLiteral("194500"));
    }

    void externalLineEdit()
    {
        // Declared before the form, so it is destroyed after it and the form doesn't outlive the
        // field it writes to.
        QLineEdit outside;
        QSignalSpy returned(&outside, &QLineEdit::returnPressed);
        NumpadForm form;
        form.setLineEdit(&outside);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // The 8 is selected in the outside field, so digit1 replaces it and the text becomes 1.5,
        // not 81.5. The dialog's own field stays empty.
        form.setNumber(QStringLiteral("8"));
        QVERIFY(outside.hasSelectedText());
        press(form, { "digit1", "comma", "digit5" });
        QCOMPARE(outside.text(), QStringLiteral("1.5"));
        QVERIFY(number(form)->text().isEmpty());

        // With an outside field, enter makes that field emit returnPressed and sets value, but the
        // dialog stays open for the next number.
        press(form, { "enter" });
        QCOMPARE(returned.count(), 1);
        QCOMPARE(form.value, QStringLiteral("1.5"));
        QVERIFY(form.isVisible());

        // The extra point leaves a text that isn't a number. The field is cleared without a second
        // returnPressed, and value keeps the last accepted number.
        press(form, { "comma", "enter" });
        QVERIFY(outside.text().isEmpty());
        QCOMPARE(returned.count(), 1);
        QCOMPARE(form.value, QStringLiteral("1.5"));

        // Cancel clears, and on an empty field does nothing.
        press(form, { "digit2", "cancel" });
        QVERIFY(outside.text().isEmpty());
        press(form, { "cancel", "cancel" });
        QVERIFY(form.isVisible());
    }

    void placement_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QSize>("desktop");
        QTest::addColumn<QPoint>("position");

        // Half of 347 by 399, rounded down, is 173 by 199, so a pointer at 500, 400 puts the
        // corner at 327, 201.
        QTest::newRow("centred on the pointer") << QPoint(500, 400) << QSize(1280, 800) << QPoint(327, 201);
        QTest::newRow("top left corner") << QPoint(0, 0) << QSize(1280, 800) << QPoint(0, 0);
        // Centring would give 10 - 173 = -163, so the position is held at 0 in both directions.
        QTest::newRow("near the top left") << QPoint(10, 10) << QSize(1280, 800) << QPoint(0, 0);
        // Centring would give 1279 - 173 = 1106, but the keypad fits only up to 1280 - 347 = 933.
        // In height the limit is 800 - 399 = 401.
        QTest::newRow("bottom right corner") << QPoint(1279, 799) << QSize(1280, 800) << QPoint(933, 401);
        QTest::newRow("top right corner") << QPoint(1279, 0) << QSize(1280, 800) << QPoint(933, 0);
        // Here the far limit, 200 - 347, is itself negative. The limit of 0 must win, so that the
        // top left corner of the keypad stays on the desktop.
        QTest::newRow("desktop smaller than the keypad") << QPoint(100, 100) << QSize(200, 200) << QPoint(0, 0);
    }

    void placement()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QSize, desktop);
        QFETCH(QPoint, position);
        QCOMPARE(NumpadForm::placement(pointer, QSize(347, 399), desktop), position);
    }

    void opensOnTheDesktopUnderThePointer()
    {
        const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
        // The last pixel of the desktop, where a centred keypad would stick out on two sides.
        QCursor::setPos(desktop.width() - 1, desktop.height() - 1);
        if (QCursor::pos() != QPoint(desktop.width() - 1, desktop.height() - 1))
            QSKIP("the platform does not move the pointer");
        // The form takes its place while it is built, so the pointer has to be moved before this
        // line, and the position can be read without a show.
        NumpadForm form;
        QCOMPARE(form.pos(), QPoint(desktop.width() - 347, desktop.height() - 399));
        QVERIFY(QRect(QPoint(0, 0), desktop).contains(form.geometry()));
    }

    void responsive()
    {
        NumpadForm form;
        form.responsive();
        // The children of a window that isn't shown all report isVisible() as false, so the checks
        // on the title and the field mean something only after this.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.findChild<QLabel *>(QStringLiteral("title"))->isVisible());
        QVERIFY(!number(form)->isVisible());
        auto *column = form.findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
        QCOMPARE(column->spacing(), 0);
        QCOMPARE(column->count(), 2);
        // layout() is null if the item holds a widget, and the cast gives null for any other kind
        // of layout. The next check catches both.
        auto *keys = qobject_cast<QGridLayout *>(column->itemAt(1)->layout());
        QVERIFY(keys);
        QCOMPARE(keys->spacing(), 0);
        QCOMPARE(keys->contentsMargins(), QMargins());
        // All fourteen keys in two rows of seven, five digits first in each and the other keys at
        // the end.
        const QList<QStringList> rows {
            { "digit1", "digit2", "digit3", "digit4", "digit5", "cancel", "backspace" },
            { "digit6", "digit7", "digit8", "digit9", "digit0", "comma", "enter" },
        };
        for (int row = 0; row < rows.size(); ++row)
            for (int column_ = 0; column_ < rows.at(row).size(); ++column_)
                QCOMPARE(keys->itemAtPosition(row, column_)->widget()->objectName(), rows.at(row).at(column_));
        // The keys still work on the hidden field.
        press(form, { "digit3", "enter" });
        QCOMPARE(form.value, QStringLiteral("3"));
    }

    void modalRun()
    {
        NumpadForm form;
        form.setNumber(QStringLiteral("10"));
        // exec() doesn't return until the dialog closes, so the key presses are queued beforehand.
        // The timer fires once the dialog's own event loop runs, and finding the form as the
        // active modal widget also shows that it is modal.
        QTimer::singleShot(0, &form, [] {
            auto *modal = qobject_cast<NumpadForm *>(QApplication::activeModalWidget());
            if (!modal)
                return;
            // The prefilled 10 is still selected, so the 4 replaces it and the result is 4.2, not
            // 104.2.
            press(*modal, { "digit4", "comma", "digit2", "enter" });
        });
        QCOMPARE(form.exec(), int(QDialog::Accepted));
        QCOMPARE(form.value, QStringLiteral("4.2"));

        // Escape rejects and leaves the value.
        NumpadForm escaped;
        QTimer::singleShot(0, &escaped, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(escaped.exec(), int(QDialog::Rejected));
        QVERIFY(escaped.value.isEmpty());
    }

    void execHandler()
    {
        NumpadForm *seen = nullptr;
        // With a handler set, exec() must hand it the form and return its answer, 42, instead of
        // waiting for a user.
        NumpadForm::setExecHandler([&seen](NumpadForm *form) {
            seen = form;
            return 42;
        });
        NumpadForm form;
        QCOMPARE(form.exec(), 42);
        QCOMPARE(seen, &form);
        // The handler is shared by all forms and refers to a local variable of this test, so it
        // must be removed before the test ends.
        NumpadForm::setExecHandler({});
    }

    void numberRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("number");

        QTest::newRow("integer") << "12" << true << 12.0;
        QTest::newRow("decimal") << "12.50" << true << 12.5;
        QTest::newRow("negative") << "-0.5" << true << -0.5;
        QTest::newRow("plus sign") << "+3" << true << 3.0;
        QTest::newRow("exponent") << "2e-05" << true << 2e-05;
        QTest::newRow("blanks") << "  7  " << true << 7.0;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("comma") << "2,5" << false << 0.0;
        // A comma isn't read as a thousands separator either, so this is refused and not taken for
        // 1000.
        QTest::newRow("grouping") << "1,000" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("not a number") << "nan" << false << 0.0;
        QTest::newRow("infinite") << "-inf" << false << 0.0;
        // Beyond the range of a double, which ends near 1.8e308. It must be refused, not turned
        // into infinity.
        QTest::newRow("overflow") << "1e999" << false << 0.0;
    }

    void numberRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, number);
        // Starts as the opposite of what is expected, so the test passes only if toNumber writes
        // the flag, for good and bad text alike.
        bool read = !ok;
        // For a text that is refused, the return value must be 0 as well.
        QCOMPARE(NumpadForm::toNumber(text, &read), number);
        QCOMPARE(read, ok);
    }
};

QTEST_MAIN(TestNumpadForm)
#include "tst_numpadform.moc"
