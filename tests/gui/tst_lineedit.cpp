/*
 * Drives LineEdit and its subclass ActionLineEdit through setters called by name, simulated key
 * presses and focus moved between two fields. The expected texts of the setters come from a data
 * table. Ignored keys are observed twice, in the Form that receives them and in the captured debug
 * log. The tests on keys and focus wait for their window first, since a field in a hidden window
 * doesn't get the focus.
 */
#include "gui/actionlineedit.h"
#include "gui/lineedit.h"

#include "logcapture.h"

#include <QDate>
#include <QKeyEvent>
#include <QPoint>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A form that keeps the key presses that reach it.
class Form : public QWidget
{
public:
    // In order of arrival. A key that the focused child accepts doesn't get here, because Qt hands
    // a key event to the parent only when the child ignores it.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

} // namespace

class TestLineEdit : public QObject
{
    Q_OBJECT

private slots:
    void typedSetters_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("text");

        QTest::newRow("int negative") << QByteArray("setInt") << QVariant(-42) << "-42";
        QTest::newRow("int large") << QByteArray("setInt") << QVariant(1234567) << "1234567";
        QTest::newRow("double decimal") << QByteArray("setDouble") << QVariant(12.5) << "12.5";
        QTest::newRow("double tenth") << QByteArray("setDouble") << QVariant(0.1) << "0.1";
        QTest::newRow("double whole") << QByteArray("setDouble") << QVariant(100.0) << "100";
        // Doubles are written with six significant digits, so 7654321 loses its last one and turns
        // to exponent form, while setInt above keeps all seven digits of 1234567.
        QTest::newRow("double seven digits") << QByteArray("setDouble") << QVariant(7654321.0) << "7.65432e+06";
        QTest::newRow("double small") << QByteArray("setDouble") << QVariant(2e-5) << "2e-05";
        QTest::newRow("double negative") << QByteArray("setDouble") << QVariant(-3.25) << "-3.25";
        QTest::newRow("bool true") << QByteArray("setBool") << QVariant(true) << "true";
        QTest::newRow("bool false") << QByteArray("setBool") << QVariant(false) << "false";
        QTest::newRow("variant number") << QByteArray("setVariant") << QVariant(3) << "3";
        QTest::newRow("variant text") << QByteArray("setVariant") << QVariant(QStringLiteral("Kafa")) << "Kafa";
        QTest::newRow("variant date") << QByteArray("setVariant") << QVariant(QDate(2026, 3, 1)) << "2026-03-01";
        // A QPoint has no conversion to a string, so the field must end up empty rather than keep
        // its old text.
        QTest::newRow("variant without text") << QByteArray("setVariant") << QVariant(QPoint(1, 2)) << "";
        QTest::newRow("variant empty") << QByteArray("setVariant") << QVariant() << "";
    }

    void typedSetters()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QVariant, argument);
        QFETCH(QString, text);

        LineEdit edit;
        // With old text in place, the rows that expect an empty result prove that the setter
        // cleared the field.
        edit.setText(QStringLiteral("staro"));
        // Slots, so the connection table and method calls by name reach them.
        bool invoked = false;
        // invokeMethod matches the slot by its signature and converts nothing, so each parameter
        // type needs its own Q_ARG. A wrong name or type gives false instead of a compile error.
        if (slot == "setInt")
            invoked = QMetaObject::invokeMethod(&edit, slot.constData(), Q_ARG(int, argument.toInt()));
        else if (slot == "setDouble")
            invoked = QMetaObject::invokeMethod(&edit, slot.constData(), Q_ARG(double, argument.toDouble()));
        else if (slot == "setBool")
            invoked = QMetaObject::invokeMethod(&edit, slot.constData(), Q_ARG(bool, argument.toBool()));
        else
            invoked = QMetaObject::invokeMethod(&edit, slot.constData(), Q_ARG(QVariant, argument));
        QVERIFY(invoked);
        QCOMPARE(edit.text(), text);
    }

    void ignoredKeysReachTheForm()
    {
        Form form;
        auto *edit = new LineEdit(&form);
        (new QVBoxLayout(&form))->addWidget(edit);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        edit->setFocus();

        // Typed as usual until it is ignored.
        QTest::keyClick(edit, Qt::Key_Plus, Qt::NoModifier);
        QCOMPARE(edit->text(), QStringLiteral("+"));
        QVERIFY(form.keys.isEmpty());
        edit->clear();

        // Adding the same key twice must change nothing: each press still reaches the form once
        // and is logged once, as the counts of two for two presses show.
        edit->addIgnoreKey(Qt::Key_Plus);
        edit->addIgnoreKey(Qt::Key_Plus);
        LogCapture capture;
        QTest::keyClick(edit, Qt::Key_Plus, Qt::NoModifier);
        QTest::keyClick(edit, 'a');
        // The key is matched whatever its modifiers, so plus with Shift is kept from the field
        // too.
        QTest::keyClick(edit, Qt::Key_Plus, Qt::ShiftModifier);
        QCOMPARE(edit->text(), QStringLiteral("a"));
        // keyClick with a modifier also sends a press of the modifier key itself. That Shift may
        // reach the form and isn't part of what is compared.
        form.keys.removeAll(Qt::Key_Shift);
        QCOMPARE(form.keys, QList<int>({ Qt::Key_Plus, Qt::Key_Plus }));
        QCOMPARE(capture.count(QStringLiteral("LineEdit event ignored "), QtDebugMsg), 2);
        QVERIFY2(capture.contains(QStringLiteral("LineEdit event ignored  +")), qPrintable(capture.text()));
    }

    void focusSignals()
    {
        QStringList seen;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *a = new LineEdit;
        auto *b = new LineEdit;
        layout->addWidget(a);
        layout->addWidget(b);
        a->setText(QStringLiteral("12.5"));
        // The focus starts on b, so that giving it to a is a real change. Set before the show, it
        // takes effect once the window is active.
        b->setFocus();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY_WITH_TIMEOUT(b->hasFocus(), 60000);

        // Connected only after b has the focus, so the signals of the window's activation stay out
        // of the list.
        connect(a, &LineEdit::focusIn, this, [&] { seen << QStringLiteral("a in"); });
        connect(a, &LineEdit::mouseFocusIn, this, [&] { seen << QStringLiteral("a mouse"); });
        connect(a, &LineEdit::focusOut, this, [&] { seen << QStringLiteral("a out"); });
        connect(b, &LineEdit::focusIn, this, [&] { seen << QStringLiteral("b in"); });
        connect(b, &LineEdit::mouseFocusIn, this, [&] { seen << QStringLiteral("b mouse"); });
        connect(b, &LineEdit::focusOut, this, [&] { seen << QStringLiteral("b out"); });

        // The reason passed here tells a click from a Tab. Field a must report mouseFocusIn after
        // focusIn, while b, reached by Tab further down, must report focusIn alone.
        a->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(a->hasFocus(), 60000);
        // QLineEdit itself selects its text on Tab but not on mouse focus, so this selection is
        // LineEdit's own doing.
        QCOMPARE(a->selectedText(), QStringLiteral("12.5"));
        b->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(b->hasFocus(), 60000);
        QCOMPARE(seen, QStringList({ "b out", "a in", "a mouse", "a out", "b in" }));
    }

    void actionLineEditIsALineEdit()
    {
        ActionLineEdit edit;
        QCOMPARE(edit.metaObject()->className(), "ActionLineEdit");
        // Compares the addresses of the meta-objects, so LineEdit must be the direct base and not
        // merely an ancestor.
        QCOMPARE(edit.metaObject()->superClass(), &LineEdit::staticMetaObject);
        edit.setInt(5);
        QCOMPARE(edit.text(), QStringLiteral("5"));

        // Its class name selects its look in a style sheet.
        LineEdit plain;
        const int usual = plain.sizeHint().height();
        // Both fields get the same sheet, so only the class selector can make them differ, and 40
        // pixels over the usual height can't be mistaken for a margin. ensurePolished applies the
        // sheet without showing the widgets.
        edit.setStyleSheet(QStringLiteral("ActionLineEdit { min-height: %1px; }").arg(usual + 40));
        plain.setStyleSheet(edit.styleSheet());
        edit.ensurePolished();
        plain.ensurePolished();
        QVERIFY(edit.minimumSizeHint().height() >= usual + 40);
        QVERIFY(plain.minimumSizeHint().height() < usual + 40);
    }
};

QTEST_MAIN(TestLineEdit)
#include "tst_lineedit.moc"
