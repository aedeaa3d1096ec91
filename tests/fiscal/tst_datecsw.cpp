/*
 * Attaches the log window to a driver and checks that a frame going out and one coming in appear
 * as time-stamped lines, then checks how a single line is made up. TestClock fixes the time, so
 * the text can be compared exactly. The driver is given no port here: the reply is handed straight
 * to its read().
 */
#include "datecsframes.h"
#include "driverharness.h"
#include "fiscal/drivers/datecs.h"
#include "fiscal/drivers/datecsw.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

class TestDatecsW : public QObject
{
    Q_OBJECT

private slots:
    void sentAndReceivedFramesAreLogged()
    {
        TestClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 4, 5, 67)));
        Datecs fp;
        DatecsW w;
        // Attached before anything is sent, or the first frame would be missing from the log.
        w.DodijeliDatecs(&fp);
        QCOMPARE(w.windowTitle(), QStringLiteral("Form"));
        fp.test();
        fp.rollCall();
        const QByteArray frame = DatecsFrames::request(0x20, 0x50);
        QCOMPARE(DatecsW::logLine(QStringLiteral(" >> "), frame),
                 QStringLiteral("<u>10:04:05.067</u>\t >> ") + QString::fromLatin1(frame));
        // Widgets are found by object name, so renaming one breaks this test.
        auto *log = w.findChild<QPlainTextEdit *>(QStringLiteral("Odgovor"));
        QVERIFY(log);
        // The view shows the line as HTML: the tab is white space there.
        QCOMPARE(log->toPlainText(), QStringLiteral("10:04:05.067 >> ") + QString::fromLatin1(frame));
        fp.read(DatecsFrames::reply(0x20, 0x50));
        QCOMPARE(log->document()->blockCount(), 2);
        // A received line has no arrow: the frame's start byte 0x01 follows the time.
        QVERIFY(log->toPlainText().split('\n').at(1).startsWith(QStringLiteral("10:04:05.067 \x01")));

        auto *clear = w.findChild<QToolButton *>(QStringLiteral("toolButton"));
        QCOMPARE(clear->text(), QStringLiteral("Pocisti "));
        clear->click();
        QVERIFY(log->toPlainText().isEmpty());
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("rxtxbr"))->text(), QStringLiteral("RX/TX 000/000"));
        QCOMPARE(w.findChild<QTabWidget *>()->currentIndex(), 0);
        QCOMPARE(w.findChild<QCheckBox *>(QStringLiteral("ZadatDisplej"))->text(),
                 QStringLiteral("Zadat \"transparentni displej\""));
    }

    // The operator password never shows, the wire keeps it; a reply's markup stays text.
    void passwordMaskedAndMarkupEscaped()
    {
        TestClock clock;
        const QByteArray open = DatecsFrames::request(0x21, 0x30, "3,7373,1");
        const QString line = DatecsW::logLine(QStringLiteral(" >> "), open);
        QVERIFY(!line.contains("7373"));
        QVERIFY(line.contains("3,****,1"));
        QVERIFY(DatecsW::logLine(QString(), "<b>x</b>").endsWith("&lt;b&gt;x&lt;/b&gt;"));
        // Bytes from the first zero on are left out of the line; the size 5 keeps the literal
        // whole. The expected ending is a tab followed by the letters ab.
        QVERIFY(DatecsW::logLine(QString(), QByteArray("ab\0cd", 5)).endsWith("\tab"));
    }
};

QTEST_MAIN(TestDatecsW)
#include "tst_datecsw.moc"
