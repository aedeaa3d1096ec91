/*
 * Tests the EBDS serial layer, from its static frame builder up to a command answered over a
 * simulated line. The first tests look at bytes alone: the slots must write frames that the
 * builder reproduces, and the reader must cut payloads out of split or damaged input. The later
 * ones use the layer's own thread, where a queued command is sent, then finished by its reply or
 * sent again after its timeout. Because that work happens in another thread, the tests reach the
 * slots through queued calls and wait on spies or QTRY loops before they compare anything.
 */
#include "cash/ebds.h"
#include "devicebytes.h"
#include "ebdsresponder.h"
#include "fakedeviceline.h"
#include "io/command.h"
#include "io/ports/serial/portserial.h"
#include "lineport.h"
#include "logcapture.h"

#include <QMetaObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

namespace {

// A status request as a device sends it: CTL, subtype, omnibus bytes, one extra byte.
QByteArray statusRequest()
{
    // Split after two bytes, this gives the header 72 15 and the body 00 10 14 00 that
    // commandOverTheLine() queues. All bytes are below 0x80, since the seven data bits of that
    // line can carry nothing higher.
    return hex("721500101400");
}

} // namespace

// The EBDS layer: framing, the frame reader and the sending loop in its own thread.
class TestEBDS : public QObject
{
    Q_OBJECT

private slots:
    // The second byte of a frame counts the whole frame, and the last is the XOR of the bytes
    // between STX and ETX. For 21 10 the length is 2 + 4 = 6 and the check byte 06 ^ 21 ^ 10 = 37,
    // which gives 02 06 21 10 03 37.
    void framesAsWritten_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("payload as it is") << "write" << 0 << hex("107f1c10") << hex("0208107f1c10036b");
        // writeExtendedCommand puts 73 and then the command byte before the data, while
        // writeCommand with 0x01 sends the single leading byte 13.
        QTest::newRow("extended command") << "writeExtendedCommand" << 0x02 << hex("01") << hex("02077302010377");
        QTest::newRow("extended status") << "writeExtendedCommand" << 0x15 << hex("00") << hex("02077315000361");
        QTest::newRow("omnibus command") << "writeCommand" << 0x01 << hex("7f1c10") << hex("0208137f1c100368");
        QTest::newRow("one data byte") << "write" << 0 << hex("2110") << hex("020621100337");
    }
    void framesAsWritten()
    {
        QFETCH(QString, slot);
        QFETCH(int, cmd);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, frame);
        EBDS layer;
        // The spy has to exist before the slot is invoked, as the layer's thread may send at once.
        QSignalSpy sent(&layer, &EBDS::sent);
        // Invoked by name, as the slots are reached from outside; they run in the layer's thread.
        if (slot == QLatin1String("write"))
            QMetaObject::invokeMethod(&layer, "write", Qt::QueuedConnection, Q_ARG(QByteArray, data));
        else
            QMetaObject::invokeMethod(&layer, slot.toLatin1().constData(), Qt::QueuedConnection, Q_ARG(char, char(cmd)),
                                      Q_ARG(QByteArray, data));
        QVERIFY(sent.wait(60000));
        QCOMPARE(sent.first().first().toByteArray().toHex(' '), frame.toHex(' '));
        // The payload is cut back out of the expected frame and framed again: mid(3, size - 5)
        // leaves out STX, length and the first payload byte in front and ETX and check byte
        // behind, and at(2) puts that first payload byte back.
        QCOMPARE(EBDS::frame(QByteArray(1, frame.at(2)) + frame.mid(3, frame.size() - 5)).toHex(' '), frame.toHex(' '));
    }

    // The chunks of a row go to one reader in turn. A broken piece must not take the good frame
    // near it along, and the critical text tells which check rejected the piece.
    void readerCutsFrames_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("payloads");
        QTest::addColumn<QString>("critical");
        QTest::addColumn<QByteArray>("echo");
        const QByteArray good = EBDS::frame(hex("2110"));
        const QByteArray next = EBDS::frame(hex("7215aabb"));
        using L = QList<QByteArray>;
        QTest::newRow("bytes before the first STX")
            << L { hex("1122") + good } << L { hex("2110") } << QString() << QByteArray();
        // The first chunk ends three bytes into the second frame, so the reader has to keep 02 08
        // 72 until the rest arrives.
        QTest::newRow("tail of one frame and head of the next")
            << L { good + next.left(3), next.mid(3) } << L { hex("2110"), hex("7215aabb") } << QString()
            << QByteArray();
        // 0x90 claims 144 bytes. A reader that waited for them would swallow the good frame that
        // follows.
        QTest::newRow("length from 128") << L { hex("0290") + good } << L { hex("2110") }
                                         << QStringLiteral("pogresna duzina") << QByteArray();
        // A length of 4 covers only STX, length, ETX and check byte and leaves no room for a
        // payload.
        QTest::newRow("length below 5") << L { hex("0204") + good } << L { hex("2110") }
                                        << QStringLiteral("pogresna duzina") << QByteArray();
        QByteArray badCheck = good;
        // The right check byte is 0x37, so only the checksum is wrong here and the framing is
        // intact.
        badCheck[badCheck.size() - 1] = char(0x38);
        QTest::newRow("bad checksum") << L { badCheck + good } << L { hex("2110") } << QStringLiteral("pogresan chk")
                                      << QByteArray();
        QByteArray noEtx = good;
        noEtx[noEtx.size() - 2] = char(0x04);
        QTest::newRow("no ETX") << L { noEtx + hex("55") + good } << L { hex("2110") }
                                << QStringLiteral("nema etx, odbaceni znaci ") << QByteArray();
        // Its length reaches into the next frame, which is read all the same.
        QTest::newRow("a frame that lost a byte") << L { good.left(3) + good.mid(4), next } << L { hex("7215aabb") }
                                                  << QStringLiteral("nema etx, odbaceni znaci ") << QByteArray();
        // The first frame equals the echo argument, so it is dropped as the host's own bytes
        // coming back, and only the frame behind it counts as a reply.
        QTest::newRow("echo of the frame sent")
            << L { next + good } << L { hex("2110") } << QStringLiteral(" echo, odbaceni znaci ") << next;
        // A frame starts at its STX only: a frame whose STX was lost is no frame, after a good one or the echo.
        QByteArray noStx = good;
        // 0x82 is STX with its top bit set. The frame holds no other 02, so nothing in it can pass
        // for a start.
        noStx[0] = char(0x82);
        QTest::newRow("no STX after a good frame")
            << L { next + noStx } << L { hex("7215aabb") } << QString() << QByteArray();
        QTest::newRow("no STX after the echo")
            << L { good + noStx + next } << L { hex("7215aabb") } << QStringLiteral(" echo, odbaceni znaci ") << good;
    }
    void readerCutsFrames()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, payloads);
        QFETCH(QString, critical);
        QFETCH(QByteArray, echo);
        LogCapture log;
        EBDSReader reader;
        reader.name = QStringLiteral("ebds");
        QList<QByteArray> read;
        for (const QByteArray &chunk : chunks)
            read += reader.feed(chunk, echo);
        QCOMPARE(read, payloads);
        if (critical.isEmpty())
            QCOMPARE(log.count(QString(), QtCriticalMsg), 0);
        else
            QVERIFY2(log.contains(QStringLiteral("ebds ") + critical, QtCriticalMsg), qPrintable(log.text()));
        // Rejected bytes must leave the buffer as well, or they would stand in front of the next
        // chunk.
        QVERIFY(reader.buffer.isEmpty());
    }

    // Over a 7E1 line: the reply finishes the command; garbage, a lost answer and silence cost resends only.
    void commandOverTheLine_data()
    {
        // The retries column is a lower bound: the test accepts more resend warnings than that,
        // but not fewer.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("retries");
        QTest::newRow("answered") << int(FakeDeviceLine::Answer) << false << 0;
        QTest::newRow("garbage before the answer") << int(FakeDeviceLine::Garbage) << false << 0;
        QTest::newRow("answer lost") << int(FakeDeviceLine::Lost) << false << 1;
        QTest::newRow("silent device") << int(FakeDeviceLine::Answer) << true << 2;
    }
    void commandOverTheLine()
    {
        QFETCH(int, kind);
        QFETCH(bool, silent);
        QFETCH(int, retries);
        EBDSResponder responder;
        responder.setPlainReplies(0);
        FakeDeviceLine line(9600, [&responder](const QByteArray &bytes) { return responder.feed(bytes); });
        QVERIFY(line.isValid());
        line.setSilent(silent);
        line.addStep({ FakeDeviceLine::Kind(kind), 0, hex("1122") });
        line.start();
        PortSerial port;
        port.setObjectName(QStringLiteral("serial-ebds"));
        port.setAddress(line.path());
        port.setByteSize(7);
        port.setParity(2);
        port.start();
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);

        LogCapture log;
        EBDS layer;
        layer.setObjectName(QStringLiteral("ebds"));
        wireLayer(&port, &layer);
        Command command;
        command.setName(QStringLiteral("Get status"));
        command.requestHeader = statusRequest().left(2);
        command.requestBody = statusRequest().mid(2);
        command.timeout = 2000;
        QSignalSpy finished(&command, &Command::finished);
        layer.queue(&command);
        // The silence lasts until two resend warnings are logged, and the command must still be
        // unfinished then. Only after that may the device answer.
        if (silent) {
            QTRY_VERIFY_WITH_TIMEOUT(
                log.count(QStringLiteral("ebds No response... retry  Get status"), QtWarningMsg) >= retries, 60000);
            QCOMPARE(finished.count(), 0);
            line.setSilent(false);
        }
        // The signal may have come before this line, and wait() sees only new ones, so the count
        // is checked first.
        QVERIFY(finished.count() > 0 || finished.wait(30000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(command.state(), Command::Finished);
        // The reply is divided like the request, with two bytes of header and the rest as the
        // body.
        QCOMPARE(command.responseHeader.toHex(), QByteArray("7215"));
        QCOMPARE(command.responseBody.left(6).toHex(), QByteArray("011000000000"));
        QVERIFY(log.count(QStringLiteral("No response... retry"), QtWarningMsg) >= retries);
        const QList<QByteArray> asked = line.with([&responder] { return responder.requests(); });
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.last(), statusRequest());
        port.close();
        line.stop();
    }

    // Commands queued from the main thread while the layer's thread sends them: each is sent and finished once.
    void manyCommandsFinishOnceEach()
    {
        EBDS layer;
        layer.setObjectName(QStringLiteral("ebds"));
        // The device answers every frame at once and the next poll follows the answer, not the timer alone.
        QObject device;
        // Only the lambda below fills the list. It runs in the main thread, where its context
        // object lives, so no lock is needed.
        QList<QByteArray> heard;
        connect(
            &layer, &EBDS::sent, &device,
            [&](QByteArray frame) {
                heard.append(frame);
                // The reply differs from the request in its toggle, or it would be taken for the echo.
                const QByteArray reply
                    = EBDSResponder::frame(QByteArray(1, char(0x20)) + frame.mid(3, frame.size() - 5));
                // Both calls are queued to the layer's thread and run there in this order, so the
                // answer is read before poll looks for the next command.
                QMetaObject::invokeMethod(&layer, "read", Qt::QueuedConnection, Q_ARG(QByteArray, reply));
                QMetaObject::invokeMethod(&layer, "poll", Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        std::vector<std::unique_ptr<Command>> commands;
        int finishedTotal = 0;
        QVector<int> finishedEach(500, 0);
        for (int i = 0; i < 500; ++i) {
            commands.push_back(std::make_unique<Command>());
            Command *command = commands.back().get();
            command->setName(QString::number(i));
            command->requestHeader = hex("21");
            command->requestBody = QByteArray::number(i);
            command->timeout = 60000;
            // With this as the context object, the counters change in the main thread, the same
            // one that reads them.
            connect(command, &Command::finished, this, [&finishedTotal, &finishedEach, i] {
                ++finishedEach[i];
                ++finishedTotal;
            });
            layer.queue(command);
        }
        QTRY_COMPARE_WITH_TIMEOUT(finishedTotal, 500, 120000);
        QCOMPARE(finishedEach, QVector<int>(500, 1));
        // 500 frames for 500 commands means that none was sent twice.
        QCOMPARE(heard.size(), 500);
        // The body holds the number of its own command, so no reply finished a different one.
        for (int i = 0; i < 500; ++i)
            QCOMPARE(commands.at(i)->responseBody, QByteArray::number(i));
    }

    void deletingStopsTheThread()
    {
        auto *layer = new EBDS;
        // The QPointer turns null if the thread object is deleted along with the layer, so the
        // last check works whether the thread is gone or just stopped.
        QPointer<QThread> thread = layer->workerThread();
        QVERIFY(thread);
        QCOMPARE(thread->objectName(), QStringLiteral("EBDSThread"));
        QVERIFY(layer->isRunning());
        QCOMPARE(layer->thread(), thread.data());
        delete layer;
        QVERIFY(!thread || !thread->isRunning());
    }
};

// The moc include has to come after the class, because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestEBDS)
#include "tst_ebds.moc"
