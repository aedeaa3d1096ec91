/*
 * Exercises the template editor: checking, saving, closing and previewing its text, and being
 * opened by the report engine. Text enters through setText(), openFile() or the editor widget, and
 * the outcome is read from the file on disk, the window title, the status text and the log. Saving
 * and preview both depend on the text being a correct template, so the failure tests make sure
 * that exactly one thing is wrong. No database is used.
 */
#include "gui/report/reportdesigner.h"
#include "gui/report/reportengine.h"

#include "logcapture.h"
#include "scriptedprompt.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Serves as correct input and also as a marker: a file that still holds exactly this text after a
// refused save was not touched.
const char *const valid = "<report><body><html>Dobar dan</html></body></report>";

// A file that cannot be opened and an empty file both compare equal to an empty string, so callers
// compare with text that is not empty.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The file object is destroyed on return, which flushes and closes it, so the caller can read the
// path at once.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

} // namespace

class TestReportDesigner : public QObject
{
    Q_OBJECT

private slots:
    void newTemplateIsValid()
    {
        LimeReport::ReportDesigner designer;
        QCOMPARE(designer.text(), LimeReport::ReportDesigner::skeleton());
        QVERIFY(designer.check());
        QCOMPARE(designer.windowTitle(), QStringLiteral("Dizajner izvjestaja"));
        for (const char *name : { "open", "save", "saveAs", "check", "preview" })
            QVERIFY2(designer.findChild<QPushButton *>(QString::fromLatin1(name)), name);
    }

    void faultyTextIsNotSaved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("racun.xml"));
        QVERIFY(writeFile(path, QString::fromLatin1(valid)));
        LimeReport::ReportDesigner designer;
        QVERIFY(designer.openFile(path));
        QCOMPARE(designer.windowTitle(), QStringLiteral("Dizajner izvjestaja - ") + path);
        // This is well-formed XML. It is refused because the repeat names a data set that is not
        // declared, so the template check is tested and not just the XML parser.
        designer.setText(QStringLiteral("<report><body><repeat dataset=\"nema\">x</repeat></body></report>"));
        LogCapture log;
        QVERIFY(!designer.save());
        // The refusal has to come before the file is opened for writing, since truncating it would
        // already lose the old text.
        QCOMPARE(fileText(path), QString::fromLatin1(valid));
        QVERIFY(designer.status().contains(QStringLiteral("Predlozak nije ispravan")));
        QVERIFY(designer.status().contains(QStringLiteral("nepoznatim skupom \"nema\"")));
        QVERIFY(log.contains(QStringLiteral("nepoznatim skupom"), QtCriticalMsg));
    }

    void validTextIsSaved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("novi.xml"));
        LimeReport::ReportDesigner designer;
        auto *editor = designer.findChild<QPlainTextEdit *>(QStringLiteral("text"));
        // As typed: the text replaces the skeleton.
        editor->selectAll();
        editor->insertPlainText(QString::fromLatin1(valid));
        // The trailing " *" in the title marks unsaved changes; it has to be gone again after
        // saveTo().
        QVERIFY(designer.windowTitle().endsWith(QLatin1String(" *")));
        QVERIFY(designer.saveTo(path));
        QCOMPARE(fileText(path), QString::fromLatin1(valid));
        QCOMPARE(designer.fileName(), path);
        QVERIFY(!designer.windowTitle().endsWith(QLatin1String(" *")));
        // What was saved loads.
        LimeReport::ReportEngine engine;
        QVERIFY(engine.loadFromFile(path));
    }

    void unwritableFileIsReported()
    {
        LimeReport::ReportDesigner designer;
        designer.setText(QString::fromLatin1(valid));
        LogCapture log;
        // The text is correct, so the failure can come only from the folder that does not exist.
        QVERIFY(!designer.saveTo(QStringLiteral("/nema/takvog/foldera/x.xml")));
        QVERIFY(designer.status().contains(QStringLiteral("nije sacuvan")));
        QVERIFY(log.contains(QStringLiteral("nije sacuvan"), QtCriticalMsg));
    }

    void closingWithChangesAsks()
    {
        ScriptedPrompt prompt;
        // The replies are used up in this order: the first close() meets the cancel and leaves the
        // window open, the second gets the other reply and goes through.
        prompt.cancel().answer(QString());
        // Made with new because of WA_DeleteOnClose, which would delete an object on the stack a
        // second time. After the close() that succeeds, the pointer must not be used.
        auto *designer = new LimeReport::ReportDesigner;
        designer->setAttribute(Qt::WA_DeleteOnClose);
        designer->show();
        designer->findChild<QPlainTextEdit *>(QStringLiteral("text"))->appendPlainText(QStringLiteral("<!-- x -->"));
        QVERIFY(!designer->close());
        QCOMPARE(prompt.asked(), 1);
        QVERIFY(designer->isVisible());
        QVERIFY(designer->close());
        QCOMPARE(prompt.asked(), 2);
    }

    void closingUnchangedAsksNothing()
    {
        ScriptedPrompt prompt;
        LimeReport::ReportDesigner designer;
        designer.show();
        QVERIFY(designer.close());
        QCOMPARE(prompt.asked(), 0);
    }

    void previewShowsTheText()
    {
        LimeReport::ReportDesigner designer;
        designer.setText(QStringLiteral("<report title=\"Iz dizajnera\"><body><html>x</html></body></report>"));
        QString title;
        // Queued before preview() because that call blocks in the dialog's own event loop. The
        // timer fires inside that loop, notes the title and closes the dialog so that preview()
        // can return.
        QTimer::singleShot(0, [&title]() {
            if (auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
                title = dialog->windowTitle();
                dialog->reject();
            }
        });
        QVERIFY(designer.preview());
        QCOMPARE(title, QStringLiteral("Iz dizajnera"));
    }

    void previewOfFaultyTextShowsNothing()
    {
        LimeReport::ReportDesigner designer;
        designer.setText(QStringLiteral("<report>"));
        // No timer stands by to close a dialog here: preview() has to give up before it opens one,
        // or the test would hang.
        QVERIFY(!designer.preview());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(designer.status().contains(QStringLiteral("nije ispravan")));
    }

    void engineOpensTheLoadedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("racun.xml"));
        QVERIFY(writeFile(path, QString::fromLatin1(valid)));
        LimeReport::ReportEngine engine;
        QVERIFY(engine.loadFromFile(path));
        engine.designReport();
        LimeReport::ReportDesigner *designer = nullptr;
        // designReport() hands back no pointer, so the designer is looked for among the top-level
        // windows. Asking for a visible one passes over a closed designer that still waits for its
        // deferred deletion.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<LimeReport::ReportDesigner *>(widget); found && found->isVisible())
                designer = found;
        }
        QVERIFY(designer);
        QCOMPARE(designer->fileName(), path);
        QCOMPARE(designer->text(), QString::fromLatin1(valid));
        // Nobody else holds the designer, so closing it is also what frees it, as the last line
        // does.
        QVERIFY(designer->testAttribute(Qt::WA_DeleteOnClose));
        designer->close();
    }
};

QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
