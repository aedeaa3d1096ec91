/*
 * Runs the FP700 driver over a SerialPort on one end of a pseudo-terminal while a fake printer
 * answers on the other, and waits for results in the test's event loop. One test prints two
 * receipts across a driver restart, the other sends a logo picked through a prompt. In both, the
 * terminal and the fake come up before the port and the driver, and the driver is released before
 * the line stops.
 */
#include "fakedatecs.h"
#include "fiscal/drivers/datecs.h"
#include "io/ports/serial/serialport.h"
#include "logcapture.h"
#include "printerline.h"
#include "pseudoterminal.h"
#include "scriptedprompt.h"

#include <QDir>
#include <QImage>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The total is 2 * 1.50 + 1 * 2.25 = 5.25, the 525 hundredths expected of both receipts later.
void fill(FPReceipt &receipt, int id)
{
    receipt.id = id;
    receipt.user.id = 2;
    receipt.user.name = QStringLiteral("Ana");
    receipt.sales = { sokSale(17, 2, 1.5), sokSale(4, 1, 2.25) };
    FPPayment cash;
    cash.received = 10;
    receipt.payments = { cash };
}

} // namespace

// Receipts over a serial line to the fake printer on the other end of a pseudo-terminal pair.
class TestDatecsLine : public QObject
{
    Q_OBJECT

private slots:
    // Debug output has to be on: the check that no password reaches the log would otherwise miss
    // those messages.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }

    void receiptGetsTheFiscalNumberAlsoAfterARestart()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        FakeDatecsLine line(pty.master(), 115200);
        line.start();
        SerialPort port;
        openPrinterPort(port, pty.otherEnd(), 115200);

        LogCapture log;
        auto fp = startPrinterOn<FP700>(port);
        FPReceipt first;
        fill(first, 7);
        // Connected before printing starts, so the signal cannot come too early to be counted.
        QSignalSpy firstDone(&first, &FPReceipt::completed);
        fp->printReceipt(&first);
        QTRY_COMPARE_WITH_TIMEOUT(firstDone.count(), 1, 60000);
        QCOMPARE(first.fiscalId(), 345);

        // A new driver starts again at 0x20, the number the printer answered last.
        fp.reset();
        // The leftover reply carries fiscal number 345 under the sequence number the new driver
        // uses first. Taken for a fresh answer, it would give the second receipt the number of the
        // first.
        line.with([](FakeDatecs &printer) {
            printer.lastReply = DatecsFrames::reply(0x20, 0x38, "1,345");
            printer.lastSeq = 0x20;
            return 0;
        });
        fp = startPrinterOn<FP700>(port);
        FPReceipt second;
        fill(second, 8);
        QSignalSpy secondDone(&second, &FPReceipt::completed);
        QSignalSpy secondFailed(&second, &FPReceipt::failed);
        fp->printReceipt(&second);
        QTRY_COMPARE_WITH_TIMEOUT(secondDone.count(), 1, 60000);
        QCOMPARE(secondFailed.count(), 0);
        QCOMPARE(second.fiscalId(), 346);
        const auto printed = line.with([](FakeDatecs &printer) { return printer.printed; });
        // One pair per receipt, number and total: a receipt printed twice would add a third.
        QCOMPARE(printed, (QList<QPair<int, qint64>> { { 345, 525 }, { 346, 525 } }));
        fp.reset();
        line.stop();
        QVERIFY(!log.text().contains("7373"));
    }

    // A printer in its own thread asks for the missing logo on the application's thread, and the file chosen
    // there goes down the line.
    void chosenLogoReachesThePrinter()
    {
        QTemporaryDir folder;
        QImage image(8, 1, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(0, 0, qRgb(0, 0, 0));
        const QString chosen = folder.filePath(QStringLiteral("logo.png"));
        QVERIFY(image.save(chosen));
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        FakeDatecsLine line(pty.master(), 115200);
        line.start();
        SerialPort port;
        openPrinterPort(port, pty.otherEnd(), 115200);
        ScriptedPrompt prompt;
        prompt.answer(chosen);
        const QString here = QDir::currentPath();
        QDir::setCurrent(folder.path());
        auto fp = startPrinterOn<FP700>(port);
        // Queued, so that setLogo runs in the driver's own thread instead of the test's.
        QMetaObject::invokeMethod(fp.get(), "setLogo", Qt::QueuedConnection);
        const auto logoLines = [&line]() {
            return line.with([](FakeDatecs &printer) {
                QList<QByteArray> lines;
                for (const QByteArray &frame : qAsConst(printer.requests)) {
                    if (DatecsFrames::code(frame) == 0x73)
                        lines.append(DatecsFrames::data(frame));
                }
                return lines;
            });
        };
        // Row number 0, then the row in hex: eight pixels with the leftmost dark make 80. The
        // lambda is called again on each poll.
        QTRY_COMPARE_WITH_TIMEOUT(logoLines(), QList<QByteArray> { "0,80" }, 60000);
        QDir::setCurrent(here);
        // One entry means one question, asked on the thread that runs the test.
        QCOMPARE(prompt.threads(), QList<QThread *> { QThread::currentThread() });
        fp.reset();
        line.stop();
    }
};

QTEST_MAIN(TestDatecsLine)
#include "tst_datecsline.moc"
