/*
 * Tests the electronic journal form from the outside: widgets are found by object name, buttons
 * are clicked, and the effect is read from a fake printer, the editor or a file. Requests travel
 * from the form to the printer through the event loop, and the text comes back by the receivedKlen
 * signal and is appended to the editor. Checks on a request or its answer therefore poll instead
 * of comparing right after the click. The clock is fixed for each test, and file dialogs are
 * answered by a ScriptedPrompt that has to be set up before the click.
 */
#include "core/clock.h"
#include "fakejournalprinter.h"
#include "fiscal/fiscalprinterklenform.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "scriptedprompt.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>

#include <memory>

namespace {

// The time is not midnight, so the expected calls also show that the time of day survives: 08:30
// on the 10th gives an end at 08:30 on the 11th.
const QDateTime may10(QDate(2021, 5, 10), QTime(8, 30, 0));

// findChild gives null for an unknown name and the callers use the result directly, so the strings
// here must match the object names in the form.
QDateTimeEdit *dateTime(QWidget &form, const char *name)
{
    return form.findChild<QDateTimeEdit *>(QLatin1String(name));
}

// QToolButton::click runs the connected slots before it returns, so whatever the form does
// directly is finished by the next line of the test.
void click(QWidget &form, const char *name)
{
    form.findChild<QToolButton *>(QLatin1String(name))->click();
}

QTextEdit *editor(QWidget &form)
{
    return form.findChild<QTextEdit *>(QStringLiteral("klen"));
}

// The marker text keeps a file that can't be opened apart from an empty one. The row that saves an
// empty editor would otherwise pass without any file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<no file>");
    return file.readAll();
}

} // namespace

// The electronic journal form: its period, the journal requests to the printer, the text read and its file.
class TestFiscalPrinterKlenForm : public QObject
{
    Q_OBJECT

private slots:
    // The form takes its default period from this clock, so it has to be set before a form is
    // built.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 12))); }
    void cleanup() { Clock::reset(); }

    // With the clock at 09:30:12 on 14 March, the period starts at midnight of that day and ends
    // at midnight of the 15th; the time of day is dropped.
    void opensOnTodayUntilTomorrow()
    {
        FiscalPrinterKlenForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Elektronski žurnal"));
        QCOMPARE(dateTime(form, "dtStart")->dateTime(), QDateTime(QDate(2026, 3, 14), QTime(0, 0)));
        QCOMPARE(dateTime(form, "deEnd")->dateTime(), QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
        QCOMPARE(dateTime(form, "dtStart")->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(dateTime(form, "deEnd")->calendarPopup());
        QVERIFY(editor(form)->toPlainText().isEmpty());
        QVERIFY(form.printer().isEmpty());
    }

    // The end is one calendar day after the start at the same time. The rows cross a month and a
    // year: 28 February 2018 leads to 1 March, since 2018 is not a leap year.
    void endFollowsStart_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::newRow("morning") << may10 << QDateTime(QDate(2021, 5, 11), QTime(8, 30, 0));
        QTest::newRow("month end") << QDateTime(QDate(2018, 2, 28), QTime(10, 0, 0))
                                   << QDateTime(QDate(2018, 3, 1), QTime(10, 0, 0));
        QTest::newRow("year end") << QDateTime(QDate(2020, 12, 31), QTime(23, 59, 59))
                                  << QDateTime(QDate(2021, 1, 1), QTime(23, 59, 59));
    }
    void endFollowsStart()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        FiscalPrinterKlenForm form;
        dateTime(form, "dtStart")->setDateTime(start);
        QCOMPARE(dateTime(form, "deEnd")->dateTime(), end);
        // The end can then be moved on its own.
        dateTime(form, "deEnd")->setDateTime(end.addSecs(3600));
        // The link goes one way. Moving the end by an hour must leave the start alone, and the end
        // must keep its new value.
        QCOMPARE(dateTime(form, "dtStart")->dateTime(), start);
        QCOMPARE(dateTime(form, "deEnd")->dateTime(), end.addSecs(3600));
    }

    // The command text matters to the first button alone. The print and read rows carry x in that
    // field to show that it doesn't leak into their calls, which take the period.
    void buttonsAskThePrinterQueued_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("call");
        QTest::newRow("command") << "writeKlenCommand"
                                 << "K1;2"
                                 << "writeKlenCommand(\"K1;2\")";
        QTest::newRow("empty command is sent") << "writeKlenCommand"
                                               << ""
                                               << "writeKlenCommand(\"\")";
        QTest::newRow("print") << "printKlen"
                               << "x"
                               << "printKlen(2021-05-10T08:30:00,2021-05-11T08:30:00)";
        QTest::newRow("read") << "readKlen"
                              << "x"
                              << "readKlen(2021-05-10T08:30:00,2021-05-11T08:30:00)";
    }
    void buttonsAskThePrinterQueued()
    {
        QFETCH(QString, button);
        QFETCH(QString, command);
        QFETCH(QString, call);
        FakeJournalPrinter printer;
        FiscalPrinterKlenForm form;
        form.connectPrinter(&printer);
        form.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(command);
        // Only the start is set. The end of 11 May 08:30 in the expected calls comes from the form
        // moving it along.
        dateTime(form, "dtStart")->setDateTime(may10);
        click(form, button.toLatin1().constData());
        // Queued: the call reaches the printer from the event loop, as it would reach the printer's thread.
        QVERIFY(printer.calls.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(printer.recorded(), QStringList { call }, 60000);
    }

    void readsAppendToTheText()
    {
        FakeJournalPrinter printer;
        FiscalPrinterKlenForm form;
        form.connectPrinter(&printer);
        // Connecting the same printer again must not double the connections, or one read would
        // append its text twice and the comparison below would fail.
        form.connectPrinter(&printer);
        printer.klenText = QStringLiteral("prvi dio\n");
        click(form, "readKlen");
        QTRY_COMPARE_WITH_TIMEOUT(editor(form)->toPlainText(), QStringLiteral("prvi dio\n"), 60000);
        // Replaced after the first text has arrived, so the second read can't overtake the first
        // and return the wrong part.
        printer.klenText = QStringLiteral("drugi dio\n");
        click(form, "readKlen");
        QTRY_COMPARE_WITH_TIMEOUT(editor(form)->toPlainText(), QStringLiteral("prvi dio\ndrugi dio\n"), 60000);
        click(form, "clearKlen");
        QVERIFY(editor(form)->toPlainText().isEmpty());
    }

    void textFromThePrinterThreadReachesTheEditor()
    {
        auto *printer = new FakeJournalPrinter;
        // Set while the object still belongs to this thread. After moveToThread the printer's data
        // should be touched by its own thread.
        printer->klenText = QStringLiteral("KLEN 0001\n");
        QThread thread;
        printer->moveToThread(&thread);
        thread.start();
        {
            // The inner block destroys the form, and with it its connections, before the printer
            // is scheduled for deletion and its thread stopped.
            FiscalPrinterKlenForm form;
            form.connectPrinter(printer);
            click(form, "readKlen");
            QTRY_COMPARE_WITH_TIMEOUT(editor(form)->toPlainText(), QStringLiteral("KLEN 0001\n"), 60000);
        }
        // The printer now belongs to the other thread, so its deletion is requested there instead
        // of being done here with delete.
        QMetaObject::invokeMethod(printer, &QObject::deleteLater);
        thread.quit();
        // A QThread must have finished before its destructor runs, so the test waits for it at the
        // end of the function.
        QVERIFY(thread.wait(60000));
    }

    void anotherPrinterTakesTheEditorOver()
    {
        FakeJournalPrinter first;
        FakeJournalPrinter second;
        FiscalPrinterKlenForm form;
        form.connectPrinter(&first);
        form.connectPrinter(&second);
        // The form has moved on to the second printer, so this text must be dropped. If the first
        // were still connected, the editor would hold stari as well.
        emit first.receivedKlen(QStringLiteral("stari"));
        emit second.receivedKlen(QStringLiteral("novi"));
        QCOMPARE(editor(form)->toPlainText(), QStringLiteral("novi"));
    }

    // Covers two ways of having no printer: a form that was never given one, and a form whose
    // printer was destroyed after connecting.
    void withoutAPrinterTheButtonsDoNothing()
    {
        FiscalPrinterKlenForm form;
        auto gone = std::make_unique<FakeJournalPrinter>();
        FiscalPrinterKlenForm orphan;
        orphan.connectPrinter(gone.get());
        // Destroys the printer while the form still refers to it, so the clicks below must find
        // that it is gone.
        gone.reset();
        for (FiscalPrinterKlenForm *one : { &form, &orphan }) {
            for (const char *button : { "writeKlenCommand", "printKlen", "readKlen" })
                click(*one, button);
        }
        // Runs the event loop for a moment, so that a wrongly queued request would be delivered
        // inside this test.
        QTest::qWait(50);
        QVERIFY(editor(orphan)->toPlainText().isEmpty());
    }

    void printerIsFoundByPath()
    {
        auto *printer = new FakeJournalPrinter;
        ObjectModel::instance()->registerObject(QStringLiteral("/fp-klen"), printer);
        auto *other = new QObject;
        ObjectModel::instance()->registerObject(QStringLiteral("/not-a-printer"), other);
        FiscalPrinterKlenForm form;
        QSignalSpy changed(&form, &FiscalPrinterKlenForm::printerChanged);

        // An object of another type and a path with no object are refused alike: the property
        // stays empty and no change is signalled.
        form.setPrinter(QStringLiteral("/not-a-printer"));
        form.setPrinter(QStringLiteral("/nowhere"));
        QVERIFY(form.printer().isEmpty());
        QCOMPARE(changed.count(), 0);

        // Goes through the meta-object system, which shows that the path is a writable property
        // and not just a setter in C++.
        form.setProperty("printer", QStringLiteral("/fp-klen"));
        QCOMPARE(form.printer(), QStringLiteral("/fp-klen"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("/fp-klen"));
        // Setting the current path again is not a change, so the signal count stays at 1.
        form.setPrinter(QStringLiteral("/fp-klen"));
        QCOMPARE(changed.count(), 1);
        emit printer->receivedKlen(QStringLiteral("Z 12"));
        QCOMPARE(editor(form)->toPlainText(), QStringLiteral("Z 12"));
        // A path that names nothing leaves the printer in place.
        form.setPrinter(QStringLiteral("/nowhere"));
        QCOMPARE(form.printer(), QStringLiteral("/fp-klen"));
        click(form, "printKlen");
        QTRY_COMPARE_WITH_TIMEOUT(printer->recorded().size(), 1, 60000);
    }

    void saveWritesTheText_data()
    {
        QTest::addColumn<QString>("text");
        // The letter č is outside ASCII, so the row also checks that the file is written as UTF-8.
        QTest::newRow("journal") << QStringLiteral("FISKALNI RACUN 12\nUKUPNO 10,00 č\n");
        QTest::newRow("empty editor gives an empty file") << QString();
    }
    void saveWritesTheText()
    {
        QFETCH(QString, text);
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("zurnal.txt"));
        // The file exists beforehand with other content. A save that appended, or that wrote over
        // the start without truncating, would leave old text behind, most visibly in the empty
        // row.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older, longer journal that the save replaces\n");
        old.close();
        FiscalPrinterKlenForm form;
        editor(form)->setPlainText(text);
        ScriptedPrompt prompt;
        // The answer has to be ready before the click, because the file is read immediately after
        // it.
        prompt.answer(path);
        click(form, "saveKlen");
        QCOMPARE(QString::fromUtf8(contents(path)), text);
        QCOMPARE(prompt.asked(), 1);
        const Prompt::Question question = prompt.questions().constFirst();
        QCOMPARE(question.kind, Prompt::SaveFile);
        QCOMPARE(question.title, QStringLiteral("Sacuvaj elektronski zurnal"));
        QCOMPARE(question.filter, QStringLiteral("*.txt"));
        // The dialog opens without a suggested file name.
        QVERIFY(question.value.isEmpty());
    }

    // Cancelling is a choice and not an error: the question is asked once, and the message about a
    // failed save must not appear.
    void cancelledSaveWritesNothing()
    {
        QTemporaryDir folder;
        FiscalPrinterKlenForm form;
        editor(form)->setPlainText(QStringLiteral("tekst"));
        ScriptedPrompt prompt;
        prompt.cancel();
        LogCapture log;
        click(form, "saveKlen");
        QCOMPARE(prompt.asked(), 1);
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(!log.contains(QStringLiteral("nije sacuvan")));
    }

    void unwritableFileIsReported()
    {
        QTemporaryDir folder;
        // The subfolder nema doesn't exist in the fresh temporary folder, and opening a QFile for
        // writing doesn't create folders, so the open fails whatever the user's rights are.
        const QString path = QDir(folder.path()).filePath(QStringLiteral("nema/zurnal.txt"));
        FiscalPrinterKlenForm form;
        editor(form)->setPlainText(QStringLiteral("tekst"));
        ScriptedPrompt prompt;
        prompt.answer(path);
        LogCapture log;
        click(form, "saveKlen");
        QVERIFY(!QFile::exists(path));
        QVERIFY(log.contains(
            QStringLiteral("\"FiscalPrinterKlenForm\" Elektronski zurnal nije sacuvan u fajl \"%1\"").arg(path),
            QtCriticalMsg));
    }
};

// These tests create widgets, which need a QApplication. QTEST_MAIN sets one up when Qt Widgets is
// part of the build.
QTEST_MAIN(TestFiscalPrinterKlenForm)
#include "tst_fiscalprinterklenform.moc"
