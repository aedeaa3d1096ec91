/*
 * Checks how the ESC/POS ticket printer driver prints one ticket in an exchange of status bytes.
 * Writing a ticket first sends a status query; the ready byte 0x16 releases the ticket together
 * with a paper query, and the paper-status byte that follows completes it. A not-ready byte,
 * silence until the timer runs out or a newer ticket fails it instead. The tests feed answers
 * through read and count the sent, ticketCompleted and ticketFailed signals, and each ticket must
 * end at most once.
 */
#include "fiscal/epson.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The ESC/POS real-time status request, DLE EOT 1. It is sent ahead of the ticket.
const QByteArray statusQuery("\x10\x04\x01", 3);
// The ESC/POS request for the paper sensor status, GS r 1. It goes out in the same write as the
// ticket, so its answer marks the end of the printing.
const QByteArray paperQuery("\x1D\x72\x01", 3);
const QByteArray ticket("\x1B\x40"
                        "ULAZ\n");

} // namespace

// The ESC/POS ticket printer's status exchange, fed byte by byte as the printer answers.
class TestEpson : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        printer = std::make_unique<Epson>();
        printer->setObjectName(QStringLiteral("epson"));
        sent = std::make_unique<QSignalSpy>(printer.get(), &TicketPrinter::sent);
        completed = std::make_unique<QSignalSpy>(printer.get(), &TicketPrinter::ticketCompleted);
        failed = std::make_unique<QSignalSpy>(printer.get(), &TicketPrinter::ticketFailed);
        // The timer is a child of the printer, which owns it; this pointer is valid until cleanup
        // resets the printer. Tests use it to shorten the wait.
        timer = printer->findChild<QTimer *>();
        QVERIFY(timer);
    }
    void cleanup()
    {
        // The spies go before the printer they watch.
        sent.reset();
        completed.reset();
        failed.reset();
        printer.reset();
    }

    void statusQueryFirst()
    {
        QCOMPARE(timer->interval(), 5000);
        QVERIFY(timer->isSingleShot());
        // The ticket itself is held back: the one write seen so far is the query, and the printer
        // already counts as busy.
        printer->write(ticket);
        QCOMPARE(sent->count(), 1);
        QCOMPARE(sent->at(0).at(0).toByteArray(), statusQuery);
        QVERIFY(timer->isActive());
        QVERIFY(printer->getBusy());
    }

    void readyPrintsThenPaperStatusCompletes()
    {
        QSignalSpy received(printer.get(), &TicketPrinter::received);
        QSignalSpy busy(printer.get(), &TicketPrinter::busyChanged);
        LogCapture log;
        printer->write(ticket);
        printer->read(QByteArray("\x16"));
        QCOMPARE(received.count(), 1);
        QCOMPARE(sent->count(), 2);
        QCOMPARE(sent->at(1).at(0).toByteArray(), ticket + paperQuery);
        QVERIFY(timer->isActive());
        QVERIFY(log.contains(QStringLiteral("Stampac online")));
        QVERIFY(log.contains(QStringLiteral("nastavljam stampu ulaznice")));
        QCOMPARE(completed->count(), 0);

        // With the ticket sent, this byte is taken as the paper status and ends the exchange.
        printer->read(QByteArray("\x0C"));
        QCOMPARE(completed->count(), 1);
        QCOMPARE(failed->count(), 0);
        QVERIFY(!printer->getBusy());
        QVERIFY(!timer->isActive());
        // One change to busy at the write and one back at completion.
        QCOMPARE(busy.count(), 2);
        // The next paper-status byte finds no ticket.
        printer->read(QByteArray(1, '\0'));
        QCOMPARE(completed->count(), 1);
    }

    void wholeAnswerInOneBlock()
    {
        printer->write(ticket);
        // The explicit length is needed, as the zero byte would otherwise end the string and the
        // paper status would be lost. Both bytes must be handled in turn within one read.
        printer->read(QByteArray("\x16\x00", 2));
        QCOMPARE(completed->count(), 1);
        QCOMPARE(sent->count(), 2);
    }

    void notReady_data()
    {
        QTest::addColumn<char>("status");
        QTest::newRow("0x1E") << char(0x1E);
        // Differs from the ready byte 0x16 in a single bit (0x04), as 0x36 does in another (0x20),
        // so near misses must count as not ready too.
        QTest::newRow("0x12") << char(0x12);
        QTest::newRow("0x36 offline") << char(0x36);
        QTest::newRow("0x1A") << char(0x1A);
    }
    void notReady()
    {
        QFETCH(char, status);
        LogCapture log;
        printer->write(ticket);
        printer->read(QByteArray(1, status));
        QCOMPARE(failed->count(), 1);
        QCOMPARE(completed->count(), 0);
        QVERIFY(!printer->getBusy());
        QCOMPARE(sent->count(), 1); // the ticket never went out
        QVERIFY(log.contains(QStringLiteral("epson nije spreman za rad"), QtCriticalMsg));
        // A later ready byte does not print the dropped ticket.
        printer->read(QByteArray("\x16"));
        QCOMPARE(sent->count(), 1);
    }

    // Status answers after one ticket, each chunk as the port delivers it: the ticket ends at most once.
    void oneTicketEndsOnce_data()
    {
        QTest::addColumn<QByteArray>("ticketBytes");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<int>("completedCount");
        QTest::addColumn<int>("failedCount");
        const QByteArray offline("\x1E");
        // The first byte fails the ticket; the second finds none pending and must not fail it
        // again.
        QTest::newRow("two offline bytes in one chunk") << ticket << QList<QByteArray> { "\x1E\x1E" } << 0 << 1;
        QTest::newRow("two offline bytes in two chunks") << ticket << QList<QByteArray> { offline, offline } << 0 << 1;
        QTest::newRow("offline, not ready, offline") << ticket << QList<QByteArray> { "\x1E\x12\x36" } << 0 << 1;
        QTest::newRow("printed, then offline")
            << ticket << QList<QByteArray> { QByteArray("\x16\x00\x1E", 3) } << 1 << 0;
        // The failure comes after the ticket went out, so the late paper status must not turn it
        // into a completion.
        QTest::newRow("offline while printing, then paper status")
            << ticket << QList<QByteArray> { "\x16", offline, "\x0C" } << 0 << 1;
        // An empty ticket is still a pending one, so whether a ticket waits cannot be judged by
        // its bytes being empty.
        QTest::newRow("empty ticket printed")
            << QByteArray() << QList<QByteArray> { QByteArray("\x16\x00", 2) } << 1 << 0;
        QTest::newRow("empty ticket offline twice") << QByteArray() << QList<QByteArray> { offline, offline } << 0 << 1;
    }
    void oneTicketEndsOnce()
    {
        QFETCH(QByteArray, ticketBytes);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(int, completedCount);
        QFETCH(int, failedCount);
        printer->write(ticketBytes);
        for (const QByteArray &chunk : chunks)
            printer->read(chunk);
        QCOMPARE(completed->count(), completedCount);
        QCOMPARE(failed->count(), failedCount);
        QVERIFY(!printer->getBusy());
        QVERIFY(!timer->isActive());
    }

    // Not-ready bytes with no ticket pending end nothing and leave the next ticket alone.
    void offlineWhileIdle()
    {
        LogCapture log;
        printer->read("\x1E\x36");
        QCOMPARE(failed->count(), 0);
        QVERIFY(log.contains(QStringLiteral("epson nije spreman za rad"), QtCriticalMsg));
        printer->write(ticket);
        printer->read(QByteArray("\x16\x00", 2));
        QCOMPARE(completed->count(), 1);
        QCOMPARE(failed->count(), 0);
    }

    void statusBlockNeverCompletes()
    {
        printer->write(ticket);
        printer->read(QByteArray("\x16"));
        // A four-byte status block starting with 0x14. Its zero bytes would each complete the
        // ticket if they were read as single paper-status bytes, so the block has to be skipped as
        // a whole.
        printer->read(QByteArray("\x14\x00\x00\x0F", 4));
        QCOMPARE(completed->count(), 0);
        QVERIFY(printer->getBusy());
        QVERIFY(timer->isActive());
        // After the block, the paper-status byte still ends the ticket.
        printer->read(QByteArray("\x0C"));
        QCOMPARE(completed->count(), 1);
    }

    void paperByteBeforeTheTicketWentOut()
    {
        printer->write(ticket);
        // A paper status cannot belong to a ticket that has not been sent, so it is ignored and
        // the ticket keeps waiting for the ready byte.
        printer->read(QByteArray("\x0C"));
        QCOMPARE(completed->count(), 0);
        QVERIFY(printer->getBusy());
        printer->read(QByteArray("\x16"));
        QCOMPARE(sent->count(), 2);
    }

    void secondReadyDoesNotPrintTwice()
    {
        printer->write(ticket);
        printer->read(QByteArray("\x16"));
        printer->read(QByteArray("\x16"));
        // Two writes in all: the query, and the ticket with its paper query.
        QCOMPARE(sent->count(), 2);
    }

    void silence()
    {
        LogCapture log;
        // Shortens the 5000 ms wait; it must be set before the write, which starts the timer.
        timer->setInterval(50);
        printer->write(ticket);
        QVERIFY(failed->wait(10000));
        QCOMPARE(failed->count(), 1);
        QVERIFY(log.contains(QStringLiteral("epson timeout"), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("epson ponistena ulaznica"), QtCriticalMsg));
        QVERIFY(!printer->getBusy());
        // Four more intervals pass, to show that the timer does not fire again and fail the ticket
        // twice.
        QTest::qWait(200);
        QCOMPARE(failed->count(), 1);
        QCOMPARE(completed->count(), 0);
    }

    void silenceAfterTheTicketWentOut()
    {
        timer->setInterval(50);
        printer->write(ticket);
        printer->read(QByteArray("\x16"));
        QVERIFY(failed->wait(10000));
        QCOMPARE(failed->count(), 1);
        // The ticket has already failed, so the late answer must not complete it.
        printer->read(QByteArray("\x0C"));
        QCOMPARE(completed->count(), 0);
    }

    void timeoutWithoutTicket()
    {
        LogCapture log;
        // Called directly with nothing pending: the time-out is logged, but no ticket is reported
        // as failed.
        printer->timeout();
        QVERIFY(log.contains(QStringLiteral("epson timeout")));
        QVERIFY(!log.contains(QStringLiteral("ponistena ulaznica")));
        QCOMPARE(failed->count(), 0);
    }

    void newTicketReplacesAWaitingOne()
    {
        printer->write(ticket);
        // The waiting ticket fails at once, and the next ready byte prints the new one alone.
        printer->write("drugi");
        QCOMPARE(failed->count(), 1);
        printer->read(QByteArray("\x16"));
        QCOMPARE(sent->last().at(0).toByteArray(), QByteArray("drugi") + paperQuery);
    }

    void printTicketGoesThroughTheExchange()
    {
        // Percent codes stand for raw bytes and a name in brackets for a field of the JSON object,
        // so this gives 0x1B 0x40 followed by AB.
        printer->setTicketData("%1B%40[name]");
        printer->printTicket(QJsonObject { { "name", "AB" } });
        QCOMPARE(sent->count(), 1);
        QCOMPARE(sent->at(0).at(0).toByteArray(), statusQuery);
        printer->read(QByteArray("\x16"));
        // The literal is split because A and B are hex digits and would be taken into the \x40
        // escape.
        QCOMPARE(sent->at(1).at(0).toByteArray(),
                 QByteArray("\x1B\x40"
                            "AB")
                     + paperQuery);
    }

private:
    std::unique_ptr<Epson> printer;
    std::unique_ptr<QSignalSpy> sent;
    std::unique_ptr<QSignalSpy> completed;
    std::unique_ptr<QSignalSpy> failed;
    QTimer *timer = nullptr;
};

// The exchange needs an event loop for its timer, but no GUI.
QTEST_GUILESS_MAIN(TestEpson)
#include "tst_epson.moc"
