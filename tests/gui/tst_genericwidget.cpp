/*
 * Drives an inspector form over a live QObject, which lists the object's properties, signals,
 * slots and methods and gives properties an editor and signals and slots a button. Each test that
 * needs an object assigns a Target, finds editors by property name and buttons by signature, sends
 * clicks and keys, and then checks the target, the form or the captured log. A member with
 * arguments opens a modal dialog that holds up the click, so answerDialog has to be called before
 * the click and not after it.
 */
#include "gui/genericwidget.h"
#include "gui/lineedit.h"

#include "logcapture.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

// An object with one of each kind of member the inspector shows.
class Target : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(int level READ level WRITE setLevel)
    Q_PROPERTY(int fixed READ fixed)
    Q_PROPERTY(QString password READ password WRITE setPassword)
    Q_PROPERTY(QString login READ login WRITE setLogin)

public:
    int count() const { return m_count; }
    QString label() const { return m_label; }
    int level() const { return m_level; }
    // The property has no WRITE function, which makes it the case of a write that Qt refuses.
    int fixed() const { return 7; }
    QString password() const { return m_password; }
    QString login() const { return m_login; }

    int resets = 0;
    // Stays at -1 until setLimit is called, so the dialog tests can tell that a refused or
    // cancelled call never reached the slot.
    int limit = -1;
    // Counts calls and not changes, so writing the same password back would also show.
    int passwordWrites = 0;

signals:
    void countChanged(int count);
    void labelChanged(QString label);
    // Two signals hold "levelChanged": the editor of level follows neither.
    void levelChanged(int level);
    void levelChangedText(QString text);
    void ping();
    // Exists for its pointer argument, which gives a signal row that has to be disabled.
    void handOver(QObject *object);

public slots:
    // Emits on every call, even when the value stays the same.
    void setCount(int count)
    {
        m_count = count;
        emit countChanged(count);
    }
    void setLabel(QString label)
    {
        m_label = label;
        emit labelChanged(label);
    }
    void setLevel(int level)
    {
        m_level = level;
        emit levelChanged(level);
        emit levelChangedText(QString::number(level));
    }
    // No signal announces the new value, so the form can learn of it only through a write of its
    // own.
    void setPassword(QString password)
    {
        m_password = password;
        ++passwordWrites;
    }
    void setLogin(QString login) { m_login = login; }
    void reset() { ++resets; }
    void setLimit(int value) { limit = value; }
    void take(QObject *object) { Q_UNUSED(object) }

private:
    int m_count = 0;
    QString m_label;
    int m_level = 0;
    // The password and the login start out filled, because the masked editors show the length of
    // the stored text.
    QString m_password = QStringLiteral("vellido");
    QString m_login = QStringLiteral("morvant:tajna");
};

namespace {

// Compares the whole text, so callers must spell a signature as the meta-object normalises it, for
// example "destroyed(QObject*)" with no space before the star. Returns null when no button
// matches.
QPushButton *button(GenericWidget &widget, const QString &text)
{
    const QList<QPushButton *> buttons = widget.findChildren<QPushButton *>();
    for (QPushButton *candidate : buttons) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The form gives each editor the property's name as its object name, and the lookup relies on
// that.
LineEdit *editor(GenericWidget &widget, const QString &property)
{
    return widget.findChild<LineEdit *>(property);
}

// Answers the argument dialog once it is shown: fills the fields and clicks OK, or closes it.
void answerDialog(const QStringList &texts, bool accept)
{
    // The modal dialog runs its own event loop inside the click, so code after the click cannot
    // answer it. A timer still fires in that loop, and it polls until a dialog is the active modal
    // widget.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, texts, accept]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is answered, so that no later tick can answer a second one.
        // The deletion is deferred because this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
        // Texts go to the fields in the order in which they are found; surplus fields stay as they
        // are and surplus texts are dropped.
        for (int i = 0; i < fields.size() && i < texts.size(); ++i)
            fields.at(i)->setText(texts.at(i));
        if (accept)
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
        else
            dialog->reject();
    });
    timer->start(20);
}

} // namespace

class TestGenericWidget : public QObject
{
    Q_OBJECT

private slots:
    void builtEmpty()
    {
        GenericWidget widget;
        QCOMPARE(widget.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(widget.size(), QSize(715, 394));
        // Closing the form would delete it. The tests keep theirs on the stack and therefore never
        // close one.
        QVERIFY(widget.testAttribute(Qt::WA_DeleteOnClose));
        // The other tests find the three search fields by these object names.
        for (const char *name : { "filterProperties", "filterSignals", "filterSlots" }) {
            auto *filter = widget.findChild<QLineEdit *>(QString::fromLatin1(name));
            QVERIFY2(filter, name);
            QCOMPARE(filter->placeholderText(), QStringLiteral("Search..."));
        }
        QVERIFY(widget.propertyNames().isEmpty() && widget.signalSignatures().isEmpty());
    }

    void readsTheWholeClass()
    {
        Target target;
        target.setObjectName(QStringLiteral("meta"));
        GenericWidget widget;
        widget.assignObject(&target);
        QCOMPARE(widget.windowTitle(), QStringLiteral("meta (%1)").arg(target.thread()->objectName()));
        // Qt numbers inherited properties first, so the one from QObject heads the list.
        QCOMPARE(widget.propertyNames().first(), QStringLiteral("objectName"));
        QVERIFY(widget.propertyNames().contains(QStringLiteral("count")));
        // The signature lists also hold class names as headers, and the object's own class comes
        // before QObject, the reverse of the property order.
        QCOMPARE(widget.signalSignatures().first(), QStringLiteral("Target"));
        QCOMPARE(widget.slotSignatures().first(), QStringLiteral("Target"));
        QVERIFY(widget.signalSignatures().contains(QStringLiteral("destroyed(QObject*)")));
        QVERIFY(widget.slotSignatures().contains(QStringLiteral("deleteLater()")));
        QVERIFY(widget.slotSignatures().contains(QStringLiteral("setLimit(int)")));
        QCOMPARE(widget.methodSignatures().first(), QStringLiteral("Target"));
    }

    // Pointer arguments cannot be typed in: their rows are disabled.
    void pointerArgumentsDisabled()
    {
        Target target;
        GenericWidget widget;
        widget.assignObject(&target);
        QVERIFY(!button(widget, QStringLiteral("destroyed(QObject*)"))->isEnabled());
        QVERIFY(!button(widget, QStringLiteral("handOver(QObject*)"))->isEnabled());
        QVERIFY(!button(widget, QStringLiteral("take(QObject*)"))->isEnabled());
        QVERIFY(button(widget, QStringLiteral("reset()"))->isEnabled());
        // Signal buttons are checkable because their state shows emissions; slot buttons have
        // nothing to show.
        QVERIFY(button(widget, QStringLiteral("ping()"))->isCheckable());
        QVERIFY(!button(widget, QStringLiteral("reset()"))->isCheckable());
    }

    void slotWithoutArgumentsRunsOnClick()
    {
        Target target;
        GenericWidget widget;
        widget.assignObject(&target);
        // No dialog answer is prepared here: a slot without arguments has to run straight from the
        // click.
        QTest::mouseClick(button(widget, QStringLiteral("reset()")), Qt::LeftButton);
        QCOMPARE(target.resets, 1);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void signalButtonEmitsAndFollows()
    {
        Target target;
        GenericWidget widget;
        widget.assignObject(&target);
        QPushButton *ping = button(widget, QStringLiteral("ping()"));
        QSignalSpy spy(&target, &Target::ping);
        // The check state after this click is read and not assumed, since a checkable button also
        // toggles itself when clicked. The two emissions below then flip it there and back.
        QTest::mouseClick(ping, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        // Every emission flips the button, whoever emits.
        const bool before = ping->isChecked();
        emit target.ping();
        QCOMPARE(ping->isChecked(), !before);
        emit target.ping();
        QCOMPARE(ping->isChecked(), before);
    }

    void argumentDialog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accept");
        // The value expected in the target afterwards, where -1 means that the slot was not
        // called.
        QTest::addColumn<int>("limit");
        // Tells whether a failed conversion is expected in the log.
        QTest::addColumn<bool>("logged");
        QTest::newRow("number") << QStringLiteral("42") << true << 42 << false;
        // An empty field is not taken as 0: the conversion fails and the slot is not called.
        QTest::newRow("empty field") << QString() << true << -1 << true;
        QTest::newRow("letters") << QStringLiteral("abc") << true << -1 << true;
        // The text is valid and is typed in, but closing the dialog leads to neither a call nor a
        // conversion error.
        QTest::newRow("cancelled") << QStringLiteral("42") << false << -1 << false;
    }
    void argumentDialog()
    {
        QFETCH(QString, text);
        QFETCH(bool, accept);
        QFETCH(int, limit);
        QFETCH(bool, logged);
        Target target;
        GenericWidget widget;
        widget.assignObject(&target);
        LogCapture log;
        // Must come before the click, which returns only after the dialog has been answered.
        answerDialog({ text }, accept);
        QTest::mouseClick(button(widget, QStringLiteral("setLimit(int)")), Qt::LeftButton);
        QCOMPARE(target.limit, limit);
        QCOMPARE(log.contains(QStringLiteral("unable to convert string to  \"int\"")), logged);
        // The call is logged only when it really takes place, which among these rows means a limit
        // of 42.
        QCOMPARE(log.contains(QStringLiteral("pozivam metod")), limit == 42);
    }

    void signalWithArgumentIsEmittedThroughTheDialog()
    {
        Target target;
        GenericWidget widget;
        widget.assignObject(&target);
        QSignalSpy spy(&target, &Target::countChanged);
        // A signal with arguments takes the same way as a slot: the typed "5" is converted to an
        // int and then emitted.
        answerDialog({ QStringLiteral("5") }, true);
        QTest::mouseClick(button(widget, QStringLiteral("countChanged(int)")), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), 5);
    }

    void editorsFollowChangeSignals()
    {
        Target target;
        GenericWidget widget;
        widget.assignObject(&target);
        // The setter is called directly on the target, so only countChanged can bring the 5 into
        // the editor.
        target.setCount(5);
        QCOMPARE(editor(widget, QStringLiteral("count"))->text(), QStringLiteral("5"));
        target.setLabel(QStringLiteral("Kasa 1"));
        QCOMPARE(editor(widget, QStringLiteral("label"))->text(), QStringLiteral("Kasa 1"));
        // "levelChanged" is in two signals: no live update.
        target.setLevel(9);
        // Still shows the 0 that was read when the object was assigned, although the target now
        // holds 9.
        QCOMPARE(editor(widget, QStringLiteral("level"))->text(), QStringLiteral("0"));
    }

    void enterWritesTheProperty()
    {
        Target target;
        target.setObjectName(QStringLiteral("prije"));
        GenericWidget widget;
        widget.assignObject(&target);
        LineEdit *name = editor(widget, QStringLiteral("objectName"));
        // Setting the text alone leaves the target untouched; the Return key does the write.
        name->setText(QStringLiteral("poslije"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(target.objectName(), QStringLiteral("poslije"));
        QCOMPARE(name->text(), QStringLiteral("poslije"));

        LineEdit *count = editor(widget, QStringLiteral("count"));
        count->setText(QStringLiteral("12"));
        QTest::keyClick(count, Qt::Key_Return);
        // The editor holds text, so "12" has to be converted to the property's int on the way.
        QCOMPARE(target.count(), 12);
    }

    void refusedWriteIsLogged()
    {
        Target target;
        GenericWidget widget;
        widget.assignObject(&target);
        LogCapture log;
        LineEdit *fixed = editor(widget, QStringLiteral("fixed"));
        fixed->setText(QStringLiteral("8"));
        QTest::keyClick(fixed, Qt::Key_Return);
        // The refusal is logged as critical, the target keeps its 7, and the editor goes on
        // showing the rejected text.
        QVERIFY(log.contains(QStringLiteral("pogresna osobina"), QtCriticalMsg));
        QCOMPARE(target.fixed(), 7);
        QCOMPARE(fixed->text(), QStringLiteral("8"));
    }

    void secretsShowMasked_data()
    {
        QTest::addColumn<QString>("property");
        QTest::newRow("password") << QStringLiteral("password");
        QTest::newRow("login") << QStringLiteral("login");
    }
    void secretsShowMasked()
    {
        QFETCH(QString, property);
        Target target;
        // Read through the property system, because the data row gives the property only by name.
        const QString stored = target.property(property.toLatin1().constData()).toString();
        GenericWidget widget;
        widget.assignObject(&target);
        LineEdit *field = editor(widget, property);
        QVERIFY(field->text().isEmpty());
        // The only thing shown about a stored value is its number of characters.
        QCOMPARE(field->placeholderText(), QStringLiteral("<%1 znakova>").arg(stored.size()));
        QCOMPARE(field->echoMode(), QLineEdit::Password);

        // Enter on the untouched editor writes nothing.
        const int writes = target.passwordWrites;
        // The editor is empty while a value is stored, so writing its text unconditionally would
        // erase the secret.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(target.property(property.toLatin1().constData()).toString(), stored);
        // This count covers the password row; for the login row the comparison of the stored value
        // does the work.
        QCOMPARE(target.passwordWrites, writes);

        // Sent as key presses, so the editor sees the input of a user and not a text set by the
        // program.
        QTest::keyClicks(field, QStringLiteral("nova7"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(target.property(property.toLatin1().constData()).toString(), QStringLiteral("nova7"));
        // After the write the editor is emptied again and the placeholder takes the new length, 5
        // for "nova7".
        QVERIFY(field->text().isEmpty());
        QCOMPARE(field->placeholderText(), QStringLiteral("<5 znakova>"));
    }

    void secretArgumentsAreNotLogged()
    {
        Target target;
        GenericWidget widget;
        widget.assignObject(&target);
        LogCapture log;
        // The text has to reach the slot unchanged, while the log may record the call but not the
        // argument.
        answerDialog({ QStringLiteral("tajna-lozinka") }, true);
        QTest::mouseClick(button(widget, QStringLiteral("setPassword(QString)")), Qt::LeftButton);
        QCOMPARE(target.password(), QStringLiteral("tajna-lozinka"));
        QVERIFY(log.contains(QStringLiteral("pozivam metod")));
        QVERIFY(!log.text().contains(QStringLiteral("tajna-lozinka")));
    }

    void filtersIgnoreCase()
    {
        Target target;
        GenericWidget widget;
        widget.assignObject(&target);
        // Children of a hidden window report that they are not visible, so without this every
        // isVisible check would be false.
        widget.show();
        widget.findChild<QLineEdit *>(QStringLiteral("filterProperties"))->setText(QStringLiteral("objectname"));
        QVERIFY(editor(widget, QStringLiteral("objectName"))->isVisible());
        QVERIFY(!editor(widget, QStringLiteral("count"))->isVisible());
        // Capitals find a mixed-case name here, just as small letters did for objectName above.
        widget.findChild<QLineEdit *>(QStringLiteral("filterSlots"))->setText(QStringLiteral("SETLIMIT"));
        QVERIFY(button(widget, QStringLiteral("setLimit(int)"))->isVisible());
        QVERIFY(!button(widget, QStringLiteral("reset()"))->isVisible());
        widget.findChild<QLineEdit *>(QStringLiteral("filterSignals"))->setText(QStringLiteral("ping"));
        QVERIFY(button(widget, QStringLiteral("ping()"))->isVisible());
        QVERIFY(!button(widget, QStringLiteral("countChanged(int)"))->isVisible());
        // An empty filter brings back the rows that the earlier text had hidden.
        widget.findChild<QLineEdit *>(QStringLiteral("filterSlots"))->clear();
        QVERIFY(button(widget, QStringLiteral("reset()"))->isVisible());
    }

    void targetGoneLeavesButtonsHarmless()
    {
        // Created on the heap so that it can be destroyed while the form and its buttons are still
        // there.
        auto *target = new Target;
        GenericWidget widget;
        widget.assignObject(target);
        QPushButton *limit = button(widget, QStringLiteral("setLimit(int)"));
        LineEdit *count = editor(widget, QStringLiteral("count"));
        delete target;
        // No dialog answer is prepared: with the target gone the click must not open a dialog,
        // even though the slot takes an argument.
        QTest::mouseClick(limit, Qt::LeftButton);
        QTest::keyClick(count, Qt::Key_Return);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void signatureWithoutBrackets()
    {
        auto *target = new Target;
        GenericWidget widget;
        widget.assignObject(target);
        LogCapture log;
        // A header label's text in a button does nothing.
        auto *bogus = new QPushButton(QStringLiteral("Target"), &widget);
        // The string form of connect looks the slot up by name at run time, so it works whatever
        // the slot's access level is.
        connect(bogus, SIGNAL(clicked()), &widget, SLOT(genericClick()));
        QTest::mouseClick(bogus, Qt::LeftButton);
        QVERIFY(!log.contains(QStringLiteral("pozivam metod")));
        delete target;
    }
};

QTEST_MAIN(TestGenericWidget)
#include "tst_genericwidget.moc"
