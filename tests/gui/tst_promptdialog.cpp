/*
 * Checks that questions put through Prompt open real Qt dialogs with the right texts, buttons and
 * results. Prompt::ask and its shortcuts block in the dialog's modal loop, so a test first arms a
 * DialogAnswer, then asks. The answer runs inside that loop, copies what the dialog shows into the
 * test's local variables and closes it; the comparisons follow once the call has returned. Tests
 * of a timeout arm no answer and let the dialog close by itself.
 */
#include "core/prompt.h"
#include "gui/guitypes.h"
#include "gui/promptdialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <functional>

// addColumn and QFETCH carry these enums in a QVariant, which needs them known as metatypes.
Q_DECLARE_METATYPE(Prompt::Kind)
Q_DECLARE_METATYPE(QMessageBox::ButtonRole)

// Answers the next modal window once it shows. The answer is posted as the window shows and so runs in the
// window's own event loop, never before exec() waits for it. A window the answer leaves open (a box the answer
// made it open, a check that failed before the answer) is closed as cancelled and fails the test: no wait hangs.
class DialogAnswer : public QObject
{
public:
    // Owned by the application until it has answered.
    explicit DialogAnswer(std::function<void(QWidget *)> answer)
        : QObject(qApp)
        , m_answer(std::move(answer))
    {
        // A filter on the application sees the events of all objects in the main thread, so the
        // dialog need not exist yet. The object must be created before the call that opens the
        // dialog.
        qApp->installEventFilter(this);
    }

    // Only watches: false on every path lets the window receive its show event as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // Child widgets and windows that are not modal also send show events; they are passed over
        // so that the answer goes to the dialog itself.
        if (!widget->isWindow() || !widget->isModal())
            return false;
        // The first modal window is the one to answer. A different one showing later is noted by
        // title and rejected, and a repeated show of the first does nothing.
        if (!m_dialog) {
            m_dialog = widget;
            QMetaObject::invokeMethod(this, &DialogAnswer::answer, Qt::QueuedConnection);
        } else if (widget != m_dialog) {
            m_left.append(widget->windowTitle());
            // The slot is called by name because the window is held as a plain QWidget. Queuing
            // lets the window finish showing and enter its loop before it is closed.
            QMetaObject::invokeMethod(widget, "reject", Qt::QueuedConnection);
        }
        return false;
    }

private:
    void answer()
    {
        // A QVERIFY that fails in the callback returns from the callback alone, which leaves the
        // dialog open; the visibility check below catches that. If the callback opens another
        // modal box, that box's loop runs within this call, so m_left is filled by the time it
        // returns.
        m_answer(m_dialog);
        if (!m_left.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("the answer opened %1").arg(m_left.join(QStringLiteral(", ")))),
                         __FILE__, __LINE__);
        if (m_dialog && m_dialog->isVisible()) {
            QTest::qFail("the dialog stayed open after its answer", __FILE__, __LINE__);
            QMetaObject::invokeMethod(m_dialog, "reject", Qt::QueuedConnection);
        }
        // One object serves one dialog. It is deleted later rather than at once because its own
        // method is still running.
        qApp->removeEventFilter(this);
        deleteLater();
    }

    std::function<void(QWidget *)> m_answer;
    // Becomes null if the dialog is destroyed, which the check after the answer relies on.
    QPointer<QWidget> m_dialog;
    // Titles of further modal windows that showed while the first was being answered.
    QStringList m_left;
};

class TestPromptDialog : public QObject
{
    Q_OBJECT

private:
    // The next modal dialog is handed to the answer once it shows.
    static void whenDialogOpens(std::function<void(QWidget *)> answer) { new DialogAnswer(std::move(answer)); }

private slots:
    void initTestCase()
    {
        Gui::registerTypes();
        // A failure in initTestCase keeps QTest from running the tests, so none of them asks a
        // question when no dialogs are available.
        QVERIFY(Prompt::hasDialogs());
    }

    void textQuestions_data()
    {
        QTest::addColumn<Prompt::Kind>("kind");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QLineEdit::EchoMode>("echo");
        QTest::newRow("text accepted") << Prompt::Text << true << QLineEdit::Normal;
        QTest::newRow("text cancelled keeps the field") << Prompt::Text << false << QLineEdit::Normal;
        QTest::newRow("secret hides what is typed") << Prompt::Secret << true << QLineEdit::Password;
    }
    void textQuestions()
    {
        QFETCH(Prompt::Kind, kind);
        QFETCH(bool, accept);
        QFETCH(QLineEdit::EchoMode, echo);
        QString title;
        QString label;
        QString proposed;
        QString ok;
        QString cancel;
        // NoEcho appears in no data row, so the comparison fails if the answer did not get as far
        // as reading the dialog.
        QLineEdit::EchoMode seenEcho = QLineEdit::NoEcho;
        bool onTop = false;
        // Capturing locals by reference works because ask() does not return before the dialog has
        // closed, so they outlive the callback.
        whenDialogOpens([&](QWidget *widget) {
            auto *dialog = qobject_cast<QInputDialog *>(widget);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            label = dialog->labelText();
            proposed = dialog->textValue();
            ok = dialog->okButtonText();
            cancel = dialog->cancelButtonText();
            seenEcho = dialog->textEchoMode();
            onTop = dialog->windowFlags() & Qt::WindowStaysOnTopHint;
            // Replaces the proposed 58, so that the returned text is known to come from the field
            // and not from the question.
            dialog->setTextValue(QStringLiteral("upisano"));
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        Prompt::Question question;
        question.kind = kind;
        question.title = QStringLiteral("MySQL Server: inicijalizacija lokacije");
        question.label = QStringLiteral("Unesi vrijednost variable:\r\nID Kase");
        question.value = QStringLiteral("58");
        question.okText = QStringLiteral("potvrdi");
        question.cancelText = QStringLiteral("odustani");
        const Prompt::Answer answer = Prompt::ask(question);
        QCOMPARE(title, question.title);
        QCOMPARE(label, question.label);
        QCOMPARE(proposed, QStringLiteral("58"));
        QCOMPARE(ok, QStringLiteral("potvrdi"));
        QCOMPARE(cancel, QStringLiteral("odustani"));
        QCOMPARE(seenEcho, echo);
        QVERIFY(onTop);
        QCOMPARE(answer.accepted, accept);
        // Cancelling does not discard what was typed: both outcomes return the field's text, and
        // only accepted tells them apart.
        QCOMPARE(answer.text, QStringLiteral("upisano"));
    }

    void confirmation_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void confirmation()
    {
        QFETCH(bool, yes);
        QString text;
        whenDialogOpens([&](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            QVERIFY(box);
            text = box->text();
            // The buttons are looked up as standard buttons, so the box must offer Yes and No in
            // that form whatever their captions are.
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QCOMPARE(Prompt::confirm(QStringLiteral("Izlaz"), QStringLiteral("Zatvoriti program?")), yes);
        QCOMPARE(text, QStringLiteral("Zatvoriti program?"));
    }

    // A message with an explanation under its text and the single OK button.
    void messageWithExplanation()
    {
        QString text;
        QString informative;
        int buttons = 0;
        whenDialogOpens([&](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            QVERIFY(box);
            text = box->text();
            informative = box->informativeText();
            buttons = box->buttons().size();
            box->button(QMessageBox::Ok)->click();
        });
        Prompt::Question question;
        question.kind = Prompt::Message;
        question.title = QStringLiteral("Štampa");
        question.label = QStringLiteral("Nema papira");
        question.informativeText = QStringLiteral("Ponovite stampu");
        QVERIFY(Prompt::ask(question).accepted);
        QCOMPARE(text, QStringLiteral("Nema papira"));
        QCOMPARE(informative, QStringLiteral("Ponovite stampu"));
        QCOMPARE(buttons, 1);
    }

    void saveFile_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("a file named") << true;
        QTest::newRow("cancelled") << false;
    }
    void saveFile()
    {
        QFETCH(bool, accept);
        QTemporaryDir folder;
        // The file is only named, not created, so accepting has no existing file to ask about
        // overwriting; such a question would be a second modal window and fail the test.
        const QString path = QDir(folder.path()).filePath(QStringLiteral("zurnal.txt"));
        QString title;
        QStringList filters;
        QString opensIn;
        bool saves = false;
        whenDialogOpens([&](QWidget *widget) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            opensIn = dialog->directory().absolutePath();
            saves = dialog->acceptMode() == QFileDialog::AcceptSave;
            dialog->selectFile(path);
            // QFileDialog::accept() is protected, hence the call by name. On the same thread it
            // runs directly, so the dialog is already closed when DialogAnswer looks whether it is
            // still visible.
            QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject");
        });
        const QString chosen
            = Prompt::saveFile(QStringLiteral("Sacuvaj elektronski zurnal"), folder.path(), QStringLiteral("*.txt"));
        QCOMPARE(title, QStringLiteral("Sacuvaj elektronski zurnal"));
        QCOMPARE(filters, QStringList { QStringLiteral("*.txt") });
        QCOMPARE(opensIn, QDir(folder.path()).absolutePath());
        QVERIFY(saves);
        // Unlike a cancelled text question, a cancelled file dialog returns nothing, even though a
        // file was selected in it.
        QCOMPARE(chosen, accept ? path : QString());
    }

    // An existing file is chosen in an open dialog with the question's title, folder and filter.
    void openFile_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("a file chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void openFile()
    {
        QFETCH(bool, accept);
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("logo.bmp"));
        QFile file(path);
        // The dialog is expected in ExistingFile mode, which does not accept a missing name, so an
        // empty file is created first.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QString title;
        QStringList filters;
        QString opensIn;
        bool opens = false;
        bool existing = false;
        whenDialogOpens([&](QWidget *widget) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            opensIn = dialog->directory().absolutePath();
            opens = dialog->acceptMode() == QFileDialog::AcceptOpen;
            existing = dialog->fileMode() == QFileDialog::ExistingFile;
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject");
        });
        Prompt::Question question;
        question.kind = Prompt::OpenFile;
        question.title = QStringLiteral("Učitaj logo");
        // For a file question the value is the folder to start in, not a proposed text.
        question.value = folder.path();
        question.filter = QStringLiteral("Image Files (*.png *.bmp)");
        const Prompt::Answer answer = Prompt::ask(question);
        QCOMPARE(title, QStringLiteral("Učitaj logo"));
        QCOMPARE(filters, QStringList { QStringLiteral("Image Files (*.png *.bmp)") });
        QCOMPARE(opensIn, QDir(folder.path()).absolutePath());
        QVERIFY(opens);
        QVERIFY(existing);
        QCOMPARE(answer.accepted, accept);
        QCOMPARE(answer.text, accept ? path : QString());
    }

    void timedConfirmationClosesAsCancelled()
    {
        Prompt::Question question;
        question.kind = Prompt::Confirm;
        question.label = QStringLiteral("Štampati?");
        question.timeout = 100;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!Prompt::ask(question).accepted);
        // A coarse Qt timer may fire up to 5 percent early, so 100 ms can end at 95. The bound of
        // 90 allows for that and still shows that the dialog did not close at once.
        QVERIFY(timer.elapsed() >= 90);
    }

    void iconButtons_data()
    {
        QTest::addColumn<bool>("print");
        QTest::newRow("print") << true;
        QTest::newRow("cancel") << false;
    }
    void iconButtons()
    {
        QFETCH(bool, print);
        QStringList texts;
        // Both flags start true and one wrong button turns them false. They would stay true for a
        // box without buttons, which is why the number of texts is checked as well.
        bool underIcons = true;
        bool icons = true;
        whenDialogOpens([&](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            QVERIFY(box);
            QAbstractButton *chosen = nullptr;
            for (QAbstractButton *button : box->buttons()) {
                auto *tool = qobject_cast<QToolButton *>(button);
                underIcons = underIcons && tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
                icons = icons && !button->icon().isNull();
                texts.append(button->text());
                // The button is picked by role, so the outcome depends on which role the OK and
                // cancel texts were given and not on their order in the box.
                if (box->buttonRole(button) == (print ? QMessageBox::AcceptRole : QMessageBox::RejectRole))
                    chosen = button;
            }
            QVERIFY(chosen);
            chosen->click();
        });
        Prompt::Question question;
        question.kind = Prompt::Confirm;
        question.label = QStringLiteral("Da li želite da odštampate fiskalni račun u iznosu od <b>5.00€</b>?");
        question.okText = QStringLiteral("Štampaj fiskalni\r\nračun 5.00€");
        question.cancelText = QStringLiteral("Otkaži stampu\r\nfiskalni računa");
        question.okIcon = QStringLiteral("://RES/Apply.png");
        question.cancelIcon = QStringLiteral("://RES/Cancel.png");
        // Long enough for the click to come first, so the result is that of the button and not of
        // the timeout.
        question.timeout = 20000;
        // The printer's paths, as the resources hold them.
        QVERIFY(QFile::exists(question.okIcon) && QFile::exists(question.cancelIcon));
        QCOMPARE(Prompt::ask(question).accepted, print);
        QVERIFY(underIcons);
        QVERIFY(icons);
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.contains(question.okText) && texts.contains(question.cancelText));
    }

    void choice_data()
    {
        QTest::addColumn<int>("click");
        QTest::addColumn<QMessageBox::ButtonRole>("role");
        // The role follows the position in the list: the first choice rejects, the last accepts
        // and one in between applies.
        QTest::newRow("first cancels") << 0 << QMessageBox::RejectRole;
        QTest::newRow("middle") << 1 << QMessageBox::ApplyRole;
        QTest::newRow("last") << 2 << QMessageBox::AcceptRole;
    }
    void choice()
    {
        QFETCH(int, click);
        QFETCH(QMessageBox::ButtonRole, role);
        const QStringList choices { "Odustani", "Samo pročitaj", "Štampaj" };
        QMessageBox::ButtonRole seen = QMessageBox::InvalidRole;
        whenDialogOpens([&](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            QVERIFY(box);
            for (QAbstractButton *button : box->buttons()) {
                // Buttons are found by text because QMessageBox arranges them by role and
                // platform, not in the order of the list.
                if (button->text() == choices.at(click)) {
                    seen = box->buttonRole(button);
                    button->click();
                }
            }
        });
        // The result is the position in choices, so clicking the last of the three gives 2.
        QCOMPARE(Prompt::choose(QStringLiteral("Fiskalni stampac"), QStringLiteral("Presjek?"), choices), click);
        QCOMPARE(seen, role);
    }

    void timedChoiceClosesOnTheFirst()
    {
        Prompt::Question question;
        question.kind = Prompt::Choice;
        question.choices = QStringList { "Odustani", "Štampaj" };
        question.timeout = 100;
        // A timeout counts as the first choice, the same one that carries the reject role in
        // choice().
        QCOMPARE(Prompt::ask(question).choice, 0);
    }

    void messageClosesItselfAfterItsTimeout()
    {
        QElapsedTimer timer;
        timer.start();
        Prompt::message(QStringLiteral("Greska"), QStringLiteral("Greska povezivanja sa bazom podataka"), 100);
        QVERIFY(timer.elapsed() >= 90);
    }

    void workerQuestionsOpenOnTheMainThread()
    {
        QThread *dialogThread = nullptr;
        whenDialogOpens([&](QWidget *widget) {
            dialogThread = widget->thread();
            qobject_cast<QInputDialog *>(widget)->accept();
        });
        Prompt::Answer answer;
        QThread *worker
            = QThread::create([&]() { answer = Prompt::text(QString(), QStringLiteral("L"), QStringLiteral("v")); });
        worker->start();
        // The worker waits for a dialog that needs this thread's event loop. QTRY keeps that loop
        // running, whereas worker->wait() would block it and neither side could go on. The answer
        // is read only after the thread has finished.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        delete worker;
        QCOMPARE(dialogThread, QThread::currentThread());
        QVERIFY(answer.accepted);
        QCOMPARE(answer.text, QStringLiteral("v"));
    }
};

QTEST_MAIN(TestPromptDialog)
#include "tst_promptdialog.moc"
