/*
 * Checks the window that lists log messages: which levels its boxes let through, how a line looks,
 * how old lines are dropped, and how the panel over the text behaves. The message tests call
 * newMessage directly and read the text edit back through the helpers. The last two tests go
 * through Qt's logging instead, with a handler registered at /log in the shared ObjectModel. For
 * the form to follow a handler, it must be registered before the form is built, and cleanup
 * empties the registry after each test.
 */
#include "core/coremessagehandler.h"
#include "core/messagehandler.h"
#include "gui/messageloggerform.h"
#include "registry/objectmodel.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace {

QTextEdit *textOf(MessageLoggerForm &form)
{
    return form.findChild<QTextEdit *>(QStringLiteral("textEdit"));
}

QCheckBox *box(MessageLoggerForm &form, const char *name)
{
    return form.findChild<QCheckBox *>(QLatin1String(name));
}

// One entry for each block, since toPlainText joins blocks with newlines. An empty text is handled
// apart because split would turn it into one empty entry, and a cleared form would then count as
// one line.
QStringList lines(MessageLoggerForm &form)
{
    const QString text = textOf(form)->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace

class TestMessageLoggerForm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row. The handlers die with the
    // test that made them, so their entries must not remain for the next form to find.
    void cleanup() { ObjectModel::instance()->pathMap.clear(); }

    void formAtStart()
    {
        MessageLoggerForm form;
        QCOMPARE(form.objectName(), QStringLiteral("MessageLoggerForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Sistemske Poruke"));
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(box(form, "popup")->text(), QStringLiteral("Greške"));
        QCOMPARE(box(form, "window")->text(), QStringLiteral("Upozorenja"));
        QCOMPARE(box(form, "debug")->text(), QStringLiteral("Programerske poruke"));
        QVERIFY(box(form, "popup")->isChecked());
        QVERIFY(box(form, "window")->isChecked());
        QVERIFY(!box(form, "debug")->isChecked());
        // The loader names the form after its row; the title follows.
        form.setObjectName(QStringLiteral("Poruke"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Poruke"));
    }

    // The rows pair a level with the box that governs it: popup for critical, window for warning
    // and info, debug for debug. The colour of a row that isn't shown is not compared, because the
    // test returns before reading it.
    void levels_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("unchecked");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("debug hidden at start") << int(QtDebugMsg) << QString() << false << QColor(Qt::darkGray);
        QTest::newRow("debug when checked") << int(QtDebugMsg) << QStringLiteral("-") << true << QColor(Qt::darkGray);
        QTest::newRow("warning") << int(QtWarningMsg) << QString() << true << QColor(Qt::black);
        QTest::newRow("warning off") << int(QtWarningMsg) << QStringLiteral("window") << false << QColor();
        QTest::newRow("info") << int(QtInfoMsg) << QString() << true << QColor(Qt::darkGreen);
        QTest::newRow("info off") << int(QtInfoMsg) << QStringLiteral("window") << false << QColor();
        QTest::newRow("critical") << int(QtCriticalMsg) << QString() << true << QColor(Qt::red);
        QTest::newRow("critical off") << int(QtCriticalMsg) << QStringLiteral("popup") << false << QColor();
        QTest::newRow("fatal") << int(QtFatalMsg) << QString() << true << QColor(Qt::red);
        // 7 lies outside the values of QtMsgType, which end at 4. Such a message belongs to no
        // box, so it must appear, in magenta, even with popup unchecked.
        QTest::newRow("unknown level always") << 7 << QStringLiteral("popup") << true << QColor(Qt::magenta);
    }

    void levels()
    {
        QFETCH(int, type);
        QFETCH(QString, unchecked);
        QFETCH(bool, shown);
        QFETCH(QColor, colour);
        MessageLoggerForm form;
        // "-" checks the debug box; a name unchecks that box.
        if (unchecked == QLatin1String("-"))
            box(form, "debug")->setChecked(true);
        else if (!unchecked.isEmpty())
            box(form, unchecked.toLatin1().constData())->setChecked(false);

        // Called directly, so that the fatal row can run: a message logged through qFatal would
        // end the program.
        form.newMessage(QtMsgType(type), QStringLiteral("poruka"));
        const QStringList text = lines(form);
        QCOMPARE(text.size(), shown ? 1 : 0);
        if (!shown)
            return;
        // Only the shape of the time is checked, with three digits of milliseconds and a tab
        // before the text, because its value differs from run to run.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\tporuka$"))
                     .match(text.first())
                     .hasMatch(),
                 qPrintable(text.first()));
        // The colour sits on the characters and not on the block, so it is read from the first
        // fragment. An empty document has no fragment, which is why hidden rows have returned
        // above.
        const QTextBlock block = textOf(form)->document()->lastBlock();
        QCOMPARE(block.begin().fragment().charFormat().foreground().color(), colour);
    }

    void debugLeavesNoTrace()
    {
        MessageLoggerForm form;
        form.newMessage(QtDebugMsg, QStringLiteral("skriveno"));
        // Checking the box affects later messages only. The one refused earlier must not come
        // back, so the form ends with one line and not two.
        box(form, "debug")->setChecked(true);
        form.newMessage(QtDebugMsg, QStringLiteral("vidljivo"));
        const QStringList text = lines(form);
        QCOMPARE(text.size(), 1);
        QVERIFY(text.first().endsWith(QStringLiteral("vidljivo")));
    }

    void keepsThousandBlocks()
    {
        MessageLoggerForm form;
        // One message more than the limit of 1000 blocks. The oldest is dropped, so red 2 becomes
        // the first block and red 1001 the last.
        for (int i = 1; i <= 1001; ++i)
            form.newMessage(QtWarningMsg, QStringLiteral("red %1").arg(i));
        QTextDocument *document = textOf(form)->document();
        QCOMPARE(document->blockCount(), 1000);
        QVERIFY(document->firstBlock().text().endsWith(QStringLiteral("\tred 2")));
        QVERIFY(document->lastBlock().text().endsWith(QStringLiteral("\tred 1001")));
    }

    void clearing()
    {
        MessageLoggerForm form;
        form.newMessage(QtWarningMsg, QStringLiteral("a"));
        form.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        QVERIFY(lines(form).isEmpty());

        form.newMessage(QtWarningMsg, QStringLiteral("b"));
        form.show();
        // Waits for the window to be active and not just exposed, since Qt fires a window's
        // shortcuts only while it is active.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(lines(form).isEmpty());
    }

    void panelKeepsItsCorner_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small") << QSize(300, 250);
        QTest::newRow("wide") << QSize(900, 400);
    }

    void panelKeepsItsCorner()
    {
        QFETCH(QSize, size);
        MessageLoggerForm form;
        form.resize(size);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget *panel = form.findChild<QWidget *>(QStringLiteral("actions"));
        // right() of a QRect is left + width - 1, so 1 is added to get the real edge. With a form
        // 300 wide the edge must stand at 280, with 900 at 880.
        QTRY_COMPARE_WITH_TIMEOUT(panel->geometry().right() + 1, size.width() - 20, 60000);
        QCOMPARE(panel->y(), 20);
        // The text edit fills the whole form, so the panel lies over it and takes no room from it.
        QCOMPARE(textOf(form)->size(), size);
    }

    void panelLightsUnderMouse()
    {
        MessageLoggerForm form;
        QWidget *panel = form.findChild<QWidget *>(QStringLiteral("actions"));
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(panel->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.25);
        // sendEvent delivers at once, so the opacity can be read on the next line. The form isn't
        // shown, which keeps the real pointer from sending events of its own.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(panel, &enter);
        QCOMPARE(effect->opacity(), 1.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(panel, &leave);
        QCOMPARE(effect->opacity(), 0.25);
    }

    void followsHandler_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::newRow("core handler") << QStringLiteral("CoreMessageHandler");
        QTest::newRow("handler with log file") << QStringLiteral("MessageHandler");
    }

    void followsHandler()
    {
        QFETCH(QString, handler);
        // This form follows either class of handler. The pointer is declared before the form, so
        // the handler outlives it.
        QScopedPointer<CoreMessageHandler> log(handler == QLatin1String("MessageHandler") ? new MessageHandler
                                                                                          : new CoreMessageHandler);
        ObjectModel::instance()->registerObject(QStringLiteral("/log"), log.data());
        MessageLoggerForm form;
        // With the boxes as they are at start, the warning passes and the debug message doesn't,
        // which leaves one line.
        qWarning() << "kroz handler";
        qDebug() << "ne vidi se";
        const QStringList text = lines(form);
        QCOMPARE(text.size(), 1);
        QVERIFY(text.first().endsWith(QStringLiteral("\tkroz handler")));
    }

    // The reverse order of the test above: a handler registered once the form exists isn't picked
    // up, even under the same path.
    void handlerMadeLaterIsNotFollowed()
    {
        MessageLoggerForm form;
        CoreMessageHandler log;
        ObjectModel::instance()->registerObject(QStringLiteral("/log"), &log);
        qWarning() << "poslije";
        QVERIFY(lines(form).isEmpty());
    }
};

QTEST_MAIN(TestMessageLoggerForm)
#include "tst_messageloggerform.moc"
