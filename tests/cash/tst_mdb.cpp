/*
 * Drives the MDB layer with hand-made reply bytes, then lets it talk to a simulated box over a
 * real port, and finally tests that simulated box by itself. Most tests build a Bus, which owns a
 * layer and one command and records each frame the layer sends. commandSent() has to succeed
 * before a reply is fed, because it takes the layer through initialisation and puts the command on
 * the wire. Replies then enter through feed(), and the test checks the command's response, the
 * recorded frames and the captured log. Time-outs are provoked by moving Clock forward, not by
 * waiting them out.
 */
#include "cash/mdb.h"
#include "core/clock.h"
#include "devicebytes.h"
#include "fakedeviceline.h"
#include "io/command.h"
#include "io/ports/serial/portserial.h"
#include "io/ports/tcp/tcpsocket.h"
#include "lineport.h"
#include "logcapture.h"
#include "nriresponder.h"

#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// Runs a slot of the layer in its thread and waits for it.
void feed(MDB &layer, const QByteArray &bytes)
{
    // The blocking call means the bytes are already processed when feed() returns, so the log and
    // the pair buffer can be checked on the next line. It must be called from a thread other than
    // the layer's, since a blocking queued call into one's own thread deadlocks.
    QMetaObject::invokeMethod(&layer, "read", Qt::BlockingQueuedConnection, Q_ARG(QByteArray, bytes));
}

// A layer whose box has answered its initialisation and whose command is on the wire.
struct Bus
{
    Bus()
    {
        // The layer sends from its own thread: the frames are kept under a lock, not in a signal spy.
        QObject::connect(
            &layer, &MDB::sent, &layer,
            [this](const QByteArray &frame) {
                QMutexLocker locker(&lock);
                sent.append(frame);
            },
            Qt::DirectConnection);
        layer.setObjectName(QStringLiteral("mdb"));
        command.setName(QStringLiteral("Poll (GetEvents)"));
        command.requestBody = hex("0b");
        command.maxRetries = 5;
        // In milliseconds. The tests that step the clock by 2001 rely on this value to get just
        // past it.
        command.timeout = 2000;
    }
    // Takes the layer to the point where it waits for a reply: queueing makes it send the
    // initialisation frame 02850a, the box's answer "." is fed in, and the command then follows as
    // 02880b, the body 0b behind 0288. Returns false if either frame fails to appear in time.
    // Change the command's fields before calling this, as the layer has the command from then on.
    bool commandSent()
    {
        layer.queue(&command);
        if (!QTest::qWaitFor([this] { return frames().contains(hex("02850a")); }, 10000))
            return false;
        feed(layer, QByteArray("."));
        return QTest::qWaitFor([this] { return frames().contains(hex("02880b")); }, 60000);
    }
    // Returns a copy taken under the lock, so callers can search it while the layer's thread goes
    // on appending. The lock is mutable so that this can stay const.
    QList<QByteArray> frames() const
    {
        QMutexLocker locker(&lock);
        return sent;
    }
    void clearFrames()
    {
        QMutexLocker locker(&lock);
        sent.clear();
    }

    // Before the layer, so that they outlive its thread.
    mutable QMutex lock;
    QList<QByteArray> sent;
    MDB layer;
    Command command;
};

} // namespace

// The MDB layer over the NRI box: initialisation, the reply pairs, acknowledges, time-outs and the box's break.
class TestMDB : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and every data row, also after a failed one, so a clock set
    // by one test does not reach the next.
    void cleanup() { Clock::reset(); }

    // A reply is a run of pairs, a mode byte and a data byte, where mode 01 marks the last pair.
    // In 0005 000a 010f the data are 05 and 0a and the last byte is their sum, 05 + 0a = 0f. A
    // single pair such as 01ff carries no data: its byte becomes the header and the body stays
    // empty. Only the reply with data is acknowledged with 028600.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<QString>("log");
        QTest::newRow("data and checksum") << hex("0005000a010f") << hex("00") << hex("050a") << true << QString();
        QTest::newRow("negative acknowledge") << hex("01ff") << hex("ff") << QByteArray() << false << QString();
        QTest::newRow("acknowledge") << hex("0100") << hex("00") << QByteArray() << false << QString();
        QTest::newRow("bad mode byte, then a reply")
            << hex("05"
                   "0100")
            << hex("00") << QByteArray() << false << "mdb pogresan mode bit 5 odbacujem ";
    }
    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, body);
        QFETCH(bool, acknowledged);
        QFETCH(QString, log);
        Bus bus;
        QVERIFY(bus.commandSent());
        QSignalSpy finished(&bus.command, &Command::finished);
        LogCapture lines;
        // Pair by pair, as the line gives them.
        for (int i = 0; i < reply.size(); i += 2)
            feed(bus.layer, reply.mid(i, 2));
        // The count is looked at first because wait() only notices a new signal and would time out
        // if finished had already arrived.
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        QCOMPARE(bus.command.responseHeader.toHex(), header.toHex());
        QCOMPARE(bus.command.responseBody.toHex(), body.toHex());
        QCOMPARE(bus.frames().contains(hex("028600")), acknowledged);
        if (!log.isEmpty())
            QVERIFY2(lines.contains(log), qPrintable(lines.text()));
        // The layer has to let go of a finished command, or the bus would still count as busy for
        // the next one.
        QVERIFY(!bus.layer.current);
        QCOMPARE(bus.layer.pendingCommand(), uchar(0));
    }

    // A command queued while the bus is idle and the box ready goes out at once: with the layer's loop stopped,
    // nothing else could send it.
    void commandQueuedOnAnIdleBusGoesOutAtOnce()
    {
        Bus bus;
        QVERIFY(bus.commandSent());
        feed(bus.layer, hex("0100"));
        QTRY_COMPARE_WITH_TIMEOUT(bus.command.state(), Command::Finished, 60000);
        auto *loop = qobject_cast<QTimer *>(bus.layer.as(QStringLiteral("QTimer")));
        QVERIFY(loop);
        // A QTimer may only be stopped from its own thread, so the call is sent there, and it
        // blocks so that the loop is certain to be stopped before the next command is queued.
        QMetaObject::invokeMethod(loop, "stop", Qt::BlockingQueuedConnection);
        bus.clearFrames();
        Command tubes;
        tubes.setName(QStringLiteral("Get Tube Status"));
        tubes.requestBody = hex("0a");
        tubes.maxRetries = 5;
        bus.layer.queue(&tubes);
        // The whole list is compared, so this also proves that no second initialisation frame was
        // sent.
        QTRY_COMPARE_WITH_TIMEOUT(bus.frames(), QList<QByteArray> { hex("02880a") }, 60000);
        QSignalSpy finished(&tubes, &Command::finished);
        feed(bus.layer, hex("0100"));
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        QCOMPARE(tubes.responseHeader.toHex(), QByteArray("00"));
    }

    // A reply whose checksum fails is neither acknowledged nor handed on: the command goes out again at once, and
    // only the good reply that follows finishes it, once.
    void damagedReplyIsAskedAgain()
    {
        Bus bus;
        QVERIFY(bus.commandSent());
        bus.clearFrames();
        QSignalSpy finished(&bus.command, &Command::finished);
        LogCapture lines;
        // The data add up to 05 + 0a = 0f, but the last pair brings 0d.
        feed(bus.layer, hex("0005000a010d"));
        QVERIFY(lines.contains(QStringLiteral("mdb CHECKSUM GRESKA 2"), QtWarningMsg));
        // The list was cleared after the first write, so one frame here is the repeat.
        QTRY_COMPARE_WITH_TIMEOUT(bus.frames().count(hex("02880b")), 1, 60000);
        QVERIFY(!bus.frames().contains(hex("028600")));
        QCOMPARE(finished.count(), 0);
        QVERIFY(bus.command.responseHeader.isEmpty());
        QVERIFY(bus.command.responseBody.isEmpty());
        feed(bus.layer, hex("0005000a010f"));
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        QCOMPARE(bus.command.responseHeader.toHex(), QByteArray("00"));
        QCOMPARE(bus.command.responseBody.toHex(), QByteArray("050a"));
        QCOMPARE(bus.frames().count(hex("028600")), 1);
        QCOMPARE(finished.count(), 1);
    }

    // A command without retries (a dispense) is never written twice: unanswered, or answered with data that fail
    // their checksum, it is finished with no response, unacknowledged, for its device to find out what it did.
    void commandWithoutRetriesGoesOutOnce_data()
    {
        // The reply 0033 is one pair with mode 00, so it announces more and never ends.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("log");
        QTest::newRow("no answer") << QByteArray() << "Nema odgovora na komandu  Poll (GetEvents)";
        QTest::newRow("half an answer") << hex("0033") << "Nema odgovora na komandu  Poll (GetEvents)";
        QTest::newRow("checksum error") << hex("0005000a010d") << "mdb CHECKSUM GRESKA 2";
    }
    void commandWithoutRetriesGoesOutOnce()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, log);
        // Set before the layer exists, so that the command's sending time is counted from 100000.
        Clock::setElapsed(100000);
        Bus bus;
        // Must come before commandSent(), which hands the command to the layer.
        bus.command.maxRetries = 0;
        QVERIFY(bus.commandSent());
        QSignalSpy finished(&bus.command, &Command::finished);
        LogCapture lines;
        if (!reply.isEmpty())
            feed(bus.layer, reply);
        // 2001 ms after the start, one more than the command's time-out of 2000.
        Clock::setElapsed(102001);
        QVERIFY(finished.count() == 1 || finished.wait(60000));
        QVERIFY2(lines.contains(log), qPrintable(lines.text()));
        QVERIFY(bus.command.responseHeader.isEmpty());
        QVERIFY(bus.command.responseBody.isEmpty());
        // Long after: the frame was written once and nothing acknowledged.
        Clock::setElapsed(110000);
        // Gives the layer's loop real time to run with the later clock; a wrong repeat or a second
        // finished signal would show up in the checks below.
        QTest::qWait(500);
        QCOMPARE(bus.frames().count(hex("02880b")), 1);
        QVERIFY(!bus.frames().contains(hex("028600")));
        QVERIFY(!bus.layer.current);
        QCOMPARE(finished.count(), 1);
    }

    // Half a reply, then silence: the command goes out again and the pairs of the new reply stand alone.
    void partialReplyIsDroppedOnResend()
    {
        Clock::setElapsed(100000);
        Bus bus;
        QVERIFY(bus.commandSent());
        feed(bus.layer, hex("0033"));
        // The pair stays in the buffer because no pair with mode 01 has closed the reply.
        QCOMPARE(bus.layer.pairBuffer().toHex(), QByteArray("0033"));
        LogCapture lines;
        Clock::setElapsed(102001);
        // The list was not cleared, so the first write and the repeat make two.
        QTRY_COMPARE_WITH_TIMEOUT(bus.frames().count(hex("02880b")), 2, 60000);
        QVERIFY(lines.contains(QStringLiteral("Nema odgovora na komandu  Poll (GetEvents)"), QtDebugMsg));
        QSignalSpy finished(&bus.command, &Command::finished);
        // If the old 0033 were still in the buffer, 33 would count as data and 05 as its checksum,
        // which does not match. With the buffer emptied, 05 stands alone and becomes the header.
        feed(bus.layer, hex("0105"));
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        QCOMPARE(bus.command.responseHeader.toHex(), QByteArray("05"));
        QVERIFY(bus.command.responseBody.isEmpty());
        QVERIFY(!bus.frames().contains(hex("028600")));
    }

    // Feeds 45 pairs, 90 bytes, all with mode 00, so the reply never ends. The buffer must stay
    // within its limit, the overrun must be logged as critical, and the command must not be
    // finished by such data.
    void pairBufferIsCapped()
    {
        Bus bus;
        QVERIFY(bus.commandSent());
        LogCapture lines;
        QByteArray many;
        for (int i = 0; i < 45; ++i)
            many += hex("0011");
        feed(bus.layer, many);
        QVERIFY(bus.layer.pairBuffer().size() <= MDB::pairBufferLimit);
        QVERIFY(lines.contains(QStringLiteral("mdb pogresan mode bit"), QtCriticalMsg));
        QCOMPARE(bus.command.state(), Command::Queued);
    }

    // A zero byte from an idle box breaks the link: the next command waits for a new initialisation.
    void breakForcesInitialisation()
    {
        Bus bus;
        QVERIFY(bus.commandSent());
        feed(bus.layer, hex("0100"));
        QTRY_COMPARE_WITH_TIMEOUT(bus.command.state(), Command::Finished, 60000);
        QVERIFY(bus.layer.hasGoodExchange());
        LogCapture lines;
        // 2e is 46 in decimal, the number in the log line. With no command waiting it is only
        // logged and the link stays good, unlike the zero byte below.
        feed(bus.layer, hex("2e"));
        QVERIFY(lines.contains(QStringLiteral("mdb Stigao znak bez komande  46"), QtDebugMsg));
        QVERIFY(bus.layer.hasGoodExchange());
        feed(bus.layer, hex("00"));
        QVERIFY(lines.contains(QStringLiteral("mdb Prekid komuminkacije, potrebna reinicijalizacija"), QtDebugMsg));
        QVERIFY(!bus.layer.hasGoodExchange());
        bus.clearFrames();
        bus.command.clear();
        bus.layer.queue(&bus.command);
        QTRY_VERIFY_WITH_TIMEOUT(bus.frames().contains(hex("02850a")), 60000);
        // The new initialisation is left unanswered here, so the command must still be held back.
        QVERIFY(!bus.frames().contains(hex("02880b")));
    }

    // A box that never answers its initialisation is asked again; a wrong answer is logged.
    void initialisationRetried_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("silent box") << true;
        QTest::newRow("wrong answer") << false;
    }
    void initialisationRetried()
    {
        QFETCH(bool, silent);
        Clock::setElapsed(50000);
        Bus bus;
        LogCapture lines;
        // Queued directly and not through commandSent(), which would answer the initialisation.
        bus.layer.queue(&bus.command);
        QTRY_VERIFY_WITH_TIMEOUT(bus.frames().contains(hex("02850a")), 60000);
        if (silent) {
            Clock::setElapsed(52001);
            // 133 is 85 in hex, the second byte of the initialisation frame.
            QTRY_VERIFY_WITH_TIMEOUT(lines.contains(QStringLiteral("Nema odgovora na NRI komandu  133")), 60000);
        } else {
            // 15 in hex is the 21 of the log line; the answer that commandSent() gives is 2e.
            feed(bus.layer, hex("15"));
            QVERIFY(lines.contains(QStringLiteral("mdb GRESKA NRI Inicijalizacije  21"), QtWarningMsg));
        }
        QTRY_COMPARE_WITH_TIMEOUT(bus.frames().count(hex("02850a")), 2, 60000);
        QVERIFY(!bus.frames().contains(hex("02880b")));
    }

    // Over a 38400 baud line and over a TCP port: init first, then the command, replies acknowledged.
    void exchangeOverAPort_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("serial line") << false;
        QTest::newRow("tcp port") << true;
    }
    void exchangeOverAPort()
    {
        QFETCH(bool, tcp);
        NRIResponder box;
        box.setTubes({ 3, 4 });
        std::unique_ptr<FakeDeviceLine> line;
        std::unique_ptr<PortSerial> serial;
        QTcpServer server;
        QTcpSocket *peer = nullptr;
        std::unique_ptr<TcpSocket> socket;
        QObject *port = nullptr;
        if (tcp) {
            // No port number is given, so the system picks a free one, and serverPort() tells the
            // client which.
            QVERIFY(server.listen(QHostAddress::LocalHost));
            connect(&server, &QTcpServer::newConnection, &server, [&] {
                peer = server.nextPendingConnection();
                connect(peer, &QTcpSocket::readyRead, peer, [&] {
                    for (const auto &out : box.feed(peer->readAll()))
                        peer->write(out.bytes);
                });
            });
            socket = std::make_unique<TcpSocket>();
            socket->setObjectName(QStringLiteral("tcp"));
            QSignalSpy connected(socket.get(), &TcpSocket::connected);
            socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
            QVERIFY(connected.count() > 0 || connected.wait(10000));
            port = socket.get();
        } else {
            line = std::make_unique<FakeDeviceLine>(38400, [&box](const QByteArray &bytes) { return box.feed(bytes); });
            QVERIFY(line->isValid());
            line->start();
            serial = std::make_unique<PortSerial>();
            serial->setObjectName(QStringLiteral("serial-mdb"));
            serial->setAddress(line->path());
            serial->setBaudRate(38400);
            serial->start();
            // The port has to be open before the layer is wired to it and starts to send.
            QTRY_COMPARE_WITH_TIMEOUT(serial->state(), PortSerial::StateOpen, 60000);
            port = serial.get();
        }
        LogCapture lines;
        MDB layer;
        layer.setObjectName(QStringLiteral("mdb"));
        wireLayer(port, &layer);
        Command tubes;
        tubes.setName(QStringLiteral("Get Tube Status"));
        tubes.requestBody = hex("0a");
        tubes.maxRetries = 5;
        Command poll;
        poll.setName(QStringLiteral("Poll (GetEvents)"));
        poll.requestBody = hex("0b");
        poll.maxRetries = 5;
        QSignalSpy tubesDone(&tubes, &Command::finished);
        QSignalSpy pollDone(&poll, &Command::finished);
        layer.queue(&tubes);
        layer.queue(&poll);
        // The poll was queued second, so once it is finished the tube status must be finished too,
        // which the next line checks without waiting.
        QVERIFY(pollDone.count() > 0 || pollDone.wait(20000));
        QCOMPARE(tubesDone.count(), 1);
        QCOMPARE(tubes.responseHeader.toHex(), QByteArray("00"));
        // The full status and sixteen tubes, the first two of them filled.
        QCOMPARE(tubes.responseBody.toHex(), (hex("00000304") + QByteArray(14, '\0')).toHex());
        QCOMPARE(poll.responseHeader.toHex(), QByteArray("00"));
        QVERIFY(lines.contains(QStringLiteral("mdb NRI Inicijalizovan")));
        // Over TCP the box is fed in this thread and can be read directly. In the serial case the
        // line feeds it, so the frames are fetched through the line.
        const QList<QByteArray> frames = tcp ? box.frames() : line->with([&box] { return box.frames(); });
        // value() gives an empty array past the end of the list, so a missing frame fails the
        // comparison and does not crash the test. The 028600 in third place acknowledges the tube
        // data and must come before the poll.
        QCOMPARE(frames.value(0).toHex(), QByteArray("02850a"));
        QCOMPARE(frames.value(1).toHex(), QByteArray("02880a"));
        QCOMPARE(frames.value(2).toHex(), QByteArray("028600"));
        QCOMPARE(frames.value(3).toHex(), QByteArray("02880b"));
        if (serial)
            serial->close();
        if (line)
            line->stop();
    }

    // The fake box acts as the device on a bad line: a frame that cannot be one is skipped, a partial one is
    // dropped after a silence, and an event whose acknowledge did not come right after it is given again.
    void fakeBoxResynchronises_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<bool>("silence");
        QTest::newRow("length damaged long") << hex("f2880b") << true;
        QTest::newRow("length lost") << hex("880b") << false;
        QTest::newRow("command damaged") << hex("02880f") << false;
        QTest::newRow("length doubled") << hex("0202") << true;
    }
    // The damaged bytes must draw no reply, and the good poll after them must draw exactly one.
    // Rows marked with silence leave the box waiting for the rest of a frame, so the pause must
    // outlast silenceMs before the poll is sent.
    void fakeBoxResynchronises()
    {
        QFETCH(QByteArray, first);
        QFETCH(bool, silence);
        NRIResponder box;
        box.setTubes({ 0, 0, 3 });
        box.insert(2);
        QVERIFY(box.feed(first).isEmpty());
        if (silence)
            QTest::qWait(NRIResponder::silenceMs * 3);
        const auto replies = box.feed(hex("02880b"));
        QCOMPARE(replies.size(), 1);
        // The low digit of 52 is the inserted coin type 2, and 04 is the three coins in that tube
        // plus the new one.
        QCOMPARE(replies.at(0).bytes.toHex(), NRIResponder::pairs(hex("5204")).toHex());
    }
    void fakeBoxGivesAnUnacknowledgedEventAgain_data()
    {
        QTest::addColumn<QByteArray>("between");
        QTest::addColumn<bool>("again");
        QTest::newRow("acknowledged") << hex("028600") << false;
        QTest::newRow("acknowledge damaged") << hex("028601") << true;
        QTest::newRow("acknowledge lost") << QByteArray() << true;
        // The 028600 here answers the tube status and not the event, so the event still counts as
        // unacknowledged.
        QTest::newRow("another command, then its acknowledge") << hex("02880a"
                                                                      "028600")
                                                               << true;
    }
    void fakeBoxGivesAnUnacknowledgedEventAgain()
    {
        QFETCH(QByteArray, between);
        QFETCH(bool, again);
        NRIResponder box;
        box.setTubes({ 0, 0, 3 });
        box.insert(2);
        const QByteArray event = NRIResponder::pairs(hex("5204"));
        QCOMPARE(box.feed(hex("02880b")).value(0).bytes.toHex(), event.toHex());
        if (!between.isEmpty())
            box.feed(between);
        // An acknowledged event is gone and the poll gets a bare acknowledge; otherwise the same
        // event comes back with the same bytes and is counted as repeated.
        QCOMPARE(box.feed(hex("02880b")).value(0).bytes.toHex(), (again ? event : NRIResponder::ack()).toHex());
        QCOMPARE(box.repeatedEvents(), again ? 1 : 0);
    }

    // Deleting the layer must end its worker thread as well, and the thread must not be running
    // when the delete returns.
    void deletingStopsTheThread()
    {
        auto *layer = new MDB;
        // QPointer turns null if the thread object is deleted with the layer, so the last check
        // holds whether the thread was deleted or only stopped.
        QPointer<QThread> thread = layer->workerThread();
        QVERIFY(thread && thread->isRunning());
        QCOMPARE(thread->objectName(), QStringLiteral("_MDB_thread"));
        QCOMPARE(layer->version(), QStringLiteral("4.2"));
        QVERIFY(layer->as(QStringLiteral("QTimer")));
        delete layer;
        QVERIFY(!thread || !thread->isRunning());
    }
};

// Supplies main() with the application object that the event loop, timers and sockets need. The
// moc file is included below it because a class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(TestMDB)
#include "tst_mdb.moc"
