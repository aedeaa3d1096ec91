/*
 * Exercises a numeric line edit and the keypad it opens. The keypad is answered from code: a
 * handler installed with NumpadForm::setExecHandler receives the form, reads what it shows, clicks
 * its buttons by object name and returns the form's result. That handler is static state shared by
 * the tests, so whoever installs one also takes it away again. The remaining tests use the field
 * alone to check number parsing, key handling and style sheet matching.
 */
#include "gui/numpadform.h"
#include "gui/numpadlineedit.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each name must be the object name of a QToolButton under the form, because the pointer found is
// used directly. click() runs directly connected slots before it returns, so the keys take effect
// in list order.
void press(NumpadForm *form, const QStringList &keys)
{
    for (const QString &name : keys)
        form->findChild<QToolButton *>(name)->click();
}

// Answers every keypad the field opens by pressing the keys; keeps what the keypad showed.
struct Keypad
{
    // The handler captures this object's address, so the object must stay in place and alive while
    // a keypad can open. Use one at a time: a second one would replace the first one's handler.
    explicit Keypad(QStringList keys_)
        : keys(std::move(keys_))
    {
        NumpadForm::setExecHandler([this](NumpadForm *form) {
            ++opened;
            title = form->windowTitle();
            auto *field = form->findChild<QLineEdit *>(QStringLiteral("number"));
            // Text and selection are read before any key is pressed, since the keys change both.
            shown = field->text();
            selected = field->selectedText();
            press(form, keys);
            return form->result();
        });
    }
    // An empty handler replaces the one that captured this object, which would otherwise write
    // into destroyed members when a later test opens a keypad.
    ~Keypad() { NumpadForm::setExecHandler({}); }

    QStringList keys;
    int opened = 0;
    QString title;
    QString shown;
    QString selected;
};

// Records the keys its child leaves unhandled: Qt passes an ignored key event on to the parent
// widget, where it ends up in the list.
class Form : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

} // namespace

class TestNumpadLineEdit : public QObject
{
    Q_OBJECT

private slots:
    void construction()
    {
        NumpadLineEdit edit;
        QCOMPARE(edit.title(), QStringLiteral("Unesite vrijednost"));
        QCOMPARE(edit.property("title").toString(), QStringLiteral("Unesite vrijednost"));
        QVERIFY(edit.alignment() & Qt::AlignRight);
        QCOMPARE(edit.actions().size(), 1);
        QVERIFY(!edit.actions().first()->icon().isNull());
        QCOMPARE(edit.metaObject()->className(), "NumpadLineEdit");
        // Comparing meta-object addresses pins LineEdit as the direct base, not merely some
        // ancestor.
        QCOMPARE(edit.metaObject()->superClass(), &LineEdit::staticMetaObject);
    }

    void title()
    {
        NumpadLineEdit edit;
        QSignalSpy changed(&edit, &NumpadLineEdit::titleChanged);
        // Setting the title it already has must not emit titleChanged; only the real change below
        // counts.
        edit.setTitle(QStringLiteral("Unesite vrijednost"));
        QCOMPARE(changed.count(), 0);
        edit.setTitle(QStringLiteral("Kolicina"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("Kolicina"));
    }

    void keypad_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("after");

        // The old value is replaced, not extended: 12.50 opens selected, so 7, comma, 5 and enter
        // give 7.5, with the comma key entered as a decimal point.
        QTest::newRow("accepted") << "12.50" << QStringList { "digit7", "comma", "digit5", "enter" } << "7.5";
        QTest::newRow("accepted unchanged") << "3" << QStringList { "enter" } << "3";
        QTest::newRow("cancelled") << "12.50" << QStringList { "cancel", "cancel" } << "12.50";
        QTest::newRow("rejected, then cancelled") << "4" << QStringList { "comma", "comma", "enter", "cancel" } << "4";
    }

    void keypad()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, keys);
        QFETCH(QString, after);

        Keypad keypad(keys);
        NumpadLineEdit edit;
        edit.setTitle(QStringLiteral("Cijena"));
        edit.setText(before);
        QSignalSpy finished(&edit, &QLineEdit::editingFinished);
        // Returns only after the handler has pressed the keys, so the recorded values can be
        // checked at once.
        edit.showNumpad();
        QCOMPARE(keypad.opened, 1);
        QCOMPARE(keypad.title, QStringLiteral("Cijena"));
        QCOMPARE(keypad.shown, before);
        QCOMPARE(keypad.selected, before);
        QCOMPARE(edit.text(), after);
        // Holds for the cancelled rows too: closing the keypad ends the editing once, whether or
        // not the text changed.
        QCOMPARE(finished.count(), 1);
    }

    void opensOnPressAndAction()
    {
        Keypad keypad({ "digit9", "enter" });
        NumpadLineEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(keypad.opened, 1);
        QCOMPARE(edit.text(), QStringLiteral("9"));
        // The right button opens the keypad as well, and so does the field's action below. The
        // counter grows by one each time, which also rules out a double opening.
        QTest::mouseClick(&edit, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(keypad.opened, 2);
        edit.actions().first()->trigger();
        QCOMPARE(keypad.opened, 3);
    }

    void readOnlyOpensNothing()
    {
        // Installed although no keypad is expected, so that an unwanted one would be counted and
        // answered.
        Keypad keypad({ "digit9", "enter" });
        NumpadLineEdit edit;
        edit.setText(QStringLiteral("1"));
        edit.setReadOnly(true);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QSignalSpy finished(&edit, &QLineEdit::editingFinished);
        edit.showNumpad();
        QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(keypad.opened, 0);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(edit.text(), QStringLiteral("1"));
    }

    // The keypad's answer is dropped: nothing touches the field that went, and the keypad itself goes.
    void fieldGoneWhileTheKeypadIsOpen()
    {
        QPointer<NumpadLineEdit> edit = new NumpadLineEdit;
        edit->setText(QStringLiteral("3"));
        QSignalSpy finished(edit.data(), &QLineEdit::editingFinished);
        QSignalSpy changed(edit.data(), &QLineEdit::textChanged);
        QSignalSpy gone(edit.data(), &QObject::destroyed);
        QPointer<NumpadForm> keypad;
        QString shown;
        NumpadForm::setExecHandler([&](NumpadForm *form) {
            keypad = form;
            shown = form->findChild<QLineEdit *>(QStringLiteral("number"))->text();
            // Deletes the field while its own showNumpad() is still on the call stack. The keys
            // pressed next are then accepted by a keypad whose field no longer exists.
            delete edit.data();
            press(form, { "digit1", "enter" });
            return form->result();
        });
        edit->showNumpad();
        // The handler captured locals by reference, so it has to go before they do.
        NumpadForm::setExecHandler({});
        QCOMPARE(shown, QStringLiteral("3"));
        QCOMPARE(gone.count(), 1);
        QVERIFY(!edit);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(finished.count(), 0);
        // No event loop is run between showNumpad() and this check, so the keypad must already be
        // deleted when the call returns.
        QVERIFY(!keypad);
    }

    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("intValue");
        QTest::addColumn<double>("doubleValue");

        // The two conversions are independent: text that is a valid double but not a whole int
        // gives 0 from intValue(). So 1e3 reads as 0 and 1000.0, and 99999999999, above the int
        // maximum of 2147483647, reads as 0 and its full double value. Blanks around the number
        // are accepted, a decimal comma is not.
        QTest::newRow("decimal") << "2.5" << 0 << 2.5;
        QTest::newRow("integer with blanks") << " 42 " << 42 << 42.0;
        QTest::newRow("negative") << "-7" << -7 << -7.0;
        QTest::newRow("decimal comma") << "2,5" << 0 << 0.0;
        QTest::newRow("exponent") << "1e3" << 0 << 1000.0;
        QTest::newRow("letters") << "abc" << 0 << 0.0;
        QTest::newRow("empty") << "" << 0 << 0.0;
        QTest::newRow("int overflow") << "99999999999" << 0 << 99999999999.0;
    }

    void values()
    {
        QFETCH(QString, text);
        QFETCH(int, intValue);
        QFETCH(double, doubleValue);
        NumpadLineEdit edit;
        edit.setText(text);
        QCOMPARE(edit.intValue(), intValue);
        QCOMPARE(edit.doubleValue(), doubleValue);
    }

    void returnSelectsAllAndIgnoredKeysWork()
    {
        Form form;
        auto *edit = new NumpadLineEdit(&form);
        (new QVBoxLayout(&form))->addWidget(edit);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        edit->setFocus();
        edit->setText(QStringLiteral("15"));
        // Clears any selection first, so that the one checked below can only come from Return.
        edit->deselect();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->selectedText(), QStringLiteral("15"));

        edit->deselect();
        // Drops whatever reached the form earlier, leaving the asterisk as the only key expected.
        form.keys.clear();
        edit->addIgnoreKey(Qt::Key_Asterisk);
        QTest::keyClick(edit, Qt::Key_Asterisk);
        QCOMPARE(edit->text(), QStringLiteral("15"));
        QCOMPARE(form.keys, QList<int>({ Qt::Key_Asterisk }));
    }

    void styleSheetSelector()
    {
        NumpadLineEdit edit;
        const int usual = edit.minimumSizeHint().height();
        // The rule takes effect only if the selector matches the class name. With a usual height
        // of 22, for example, the hint must grow to at least 62.
        edit.setStyleSheet(QStringLiteral("NumpadLineEdit { min-height: %1px; }").arg(usual + 40));
        // Applies the style sheet now, as the widget is never shown here.
        edit.ensurePolished();
        QVERIFY(edit.minimumSizeHint().height() >= usual + 40);
    }
};

QTEST_MAIN(TestNumpadLineEdit)
#include "tst_numpadlineedit.moc"
