/*
 * Tests a garage door that speaks short text frames: a tilde, one address character, letters, then
 * carriage return and line feed. One table drives the door's commands and compares the frames
 * written, another feeds answers and compares the states announced and the debug messages. Both
 * use a door on an in-memory line. The last test puts two doors on one serial port, with simulated
 * controllers that answer by address, to show that a shared line keeps the doors apart.
 */
#include "fakedevice.h"
#include "fakedeviceline.h"
#include "logcapture.h"

#include "io/ports/serial/portserial.h"
#include "lineport.h"
#include "parking/garagedoor.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A door on a fake line: what it writes, and the states it announces.
struct DoorOnLine
{
    // The recorder is connected after the address is set and the line wired, so the list starts
    // empty and holds state changes in the order they were announced, as names that are easy to
    // compare.
    explicit DoorOnLine(int address)
    {
        door.setObjectName(QStringLiteral("garaza"));
        door.setAddress(address);
        wireToPort(door, line);
        QObject::connect(&door, &Barrier::stateChanged, &door,
                         [this](Barrier::State s) { states.append(Barrier::stateName(s)); });
    }

    GarageDoor door;
    FakeDevice line;
    QStringList states;
};

// Controllers at several addresses behind one line: each acts on its own frames and answers with its state.
class DoorControllers
{
public:
    // Bytes may arrive in pieces or several frames at once, so they are collected first and cut at
    // each line end; an unfinished tail waits for the next call. For ~Ag with door A closed, the
    // answers are ~AgP and then ~ApG.
    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        pending.append(bytes);
        QList<FakeDeviceLine::Output> out;
        int end;
        while ((end = pending.indexOf("\r\n")) >= 0) {
            const QByteArray frame = pending.left(end);
            // Two more than the frame length, so the line end goes too; left behind, it would be
            // found again at index 0 as an empty frame.
            pending.remove(0, end + 2);
            // Frames of another length, without the tilde or for an address not in the map get no
            // answer and are not recorded as heard.
            if (frame.size() != 3 || frame.at(0) != '~' || !states.contains(frame.at(1)))
                continue;
            // A reference into the map, so the new state is kept for the next frame and not just
            // for this answer.
            char &state = states[frame.at(1)];
            if (frame.at(2) == 'g')
                state = 'G';
            else if (frame.at(2) == 'd')
                state = 'D';
            heard.append(frame);
            // Moving first, then there.
            const char moving = frame.at(2) == 'g' ? 'P' : frame.at(2) == 'd' ? 'S' : state;
            // A frame that is neither g nor d moves nothing, so both answers carry the stored
            // state: ~Ap with A closed gives ~ApD twice.
            out.append({ 5, QByteArray("~") + frame.at(1) + frame.at(2) + moving + "\r\n" });
            out.append({ 20, QByteArray("~") + frame.at(1) + "p" + state + "\r\n" });
        }
        return out;
    }

    // Door A starts closed and door B with the letter N, which the answer table below maps to an
    // unknown state. The keys are also the list of addresses that get an answer.
    QMap<char, char> states { { 'A', 'D' }, { 'B', 'N' } };
    QList<QByteArray> heard;
    QByteArray pending;
};

} // namespace

class TestGarageDoor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.parking.debug=true")); }

    // The before column lists calls made first to bring the door into a mode or to give it a last
    // command; their own frames are not compared. The roll call rows show what the door repeats:
    // its last command, or the fixed direction of a hold mode.
    void hostFrames_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<QByteArray>>("frames");

        using Frames = QList<QByteArray>;
        QTest::newRow("open") << 66 << QStringList() << "open" << Frames { "~Bg\r\n" };
        QTest::newRow("open at A") << 65 << QStringList() << "open" << Frames { "~Ag\r\n" };
        // 0x141 has the low byte 0x41, which is the letter A, so the frame is the same as for
        // address 65.
        QTest::newRow("only the low byte") << 0x141 << QStringList() << "open" << Frames { "~Ag\r\n" };
        QTest::newRow("close on a new door") << 66 << QStringList() << "close" << Frames { "~Bd\r\n" };
        QTest::newRow("close after open") << 66 << QStringList { "open" } << "close" << Frames { "~Bd\r\n" };
        QTest::newRow("roll call, closed") << 66 << QStringList() << "rollCall" << Frames { "~Bd\r\n" };
        QTest::newRow("pass sends nothing") << 66 << QStringList() << "pass" << Frames();
        // Neither pass nor check writes when called, yet each changes what the next roll call
        // sends: g after pass, p after check.
        QTest::newRow("roll call after pass") << 66 << QStringList { "pass" } << "rollCall" << Frames { "~Bg\r\n" };
        QTest::newRow("check sends nothing") << 66 << QStringList() << "check" << Frames();
        QTest::newRow("roll call after check") << 66 << QStringList { "check" } << "rollCall" << Frames { "~Bp\r\n" };
        QTest::newRow("roll call in manual") << 66 << QStringList { "setManual" } << "rollCall" << Frames { "~Bp\r\n" };
        QTest::newRow("roll call in hold close")
            << 66 << QStringList { "setHoldClose" } << "rollCall" << Frames { "~Bd\r\n" };
        // A hold mode wins over the command: open still sends d here, and close in hold open sends
        // g.
        QTest::newRow("open in hold close") << 66 << QStringList { "setHoldClose" } << "open" << Frames { "~Bd\r\n" };
        QTest::newRow("roll call in hold open")
            << 66 << QStringList { "setHoldOpen" } << "rollCall" << Frames { "~Bg\r\n" };
        QTest::newRow("close in hold open") << 66 << QStringList { "setHoldOpen" } << "close" << Frames { "~Bg\r\n" };
        // Mode 6 must not silence the roll call; with open as the last command it still sends g.
        QTest::newRow("roll call, mode outside the enumeration, open")
            << 66 << QStringList { "open", "setModeIndex:6" } << "rollCall" << Frames { "~Bg\r\n" };
    }

    void hostFrames()
    {
        QFETCH(int, address);
        QFETCH(QStringList, before);
        QFETCH(QString, action);
        QFETCH(QList<QByteArray>, frames);

        DoorOnLine on(address);
        for (const QString &call : before) {
            // This call needs a number, which invoking a slot by its bare name cannot pass, so the
            // number is cut out after the colon: setModeIndex:6 gives 6.
            if (call.startsWith(QLatin1String("setModeIndex:")))
                on.door.setModeIndex(call.section(QLatin1Char(':'), 1).toInt());
            else
                QVERIFY(QMetaObject::invokeMethod(&on.door, call.toLatin1().constData()));
        }
        // Frames written by the preparing calls are dropped here, and the spy is created after
        // them, so both checks see the action alone.
        on.line.clear();
        QSignalSpy sent(&on.door, &GarageDoor::sent);
        QVERIFY(QMetaObject::invokeMethod(&on.door, action.toLatin1().constData()));
        QCOMPARE(on.line.writes(), frames);
        QCOMPARE(sent.count(), frames.size());
    }

    // After the address, a frame is read as pairs of a small command letter and a capital state
    // letter. In ~BpSdD the pairs are pS and dD, so the door announces closing and then closed.
    void answers_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QString>("message");

        const QString none;
        QTest::newRow("closing then closed")
            << 66 << QByteArray("~BpSdD\r\n") << QStringList { "stClosing", "stClosed" } << none;
        QTest::newRow("another address") << 66 << QByteArray("~AgG\r\n") << QStringList() << none;
        QTest::newRow("open at A") << 65 << QByteArray("~AgG\r\n") << QStringList { "stOpen" } << none;
        QTest::newRow("opening then open")
            << 65 << QByteArray("~AgPpG\r\n") << QStringList { "stOpening", "stOpen" } << none;
        // Pairs take effect one by one: gG has already opened the door when dX is reached, and the
        // bad letter then turns the state to unknown instead of being ignored.
        QTest::newRow("bad state letter")
            << 66 << QByteArray("~BgGdX\r\n") << QStringList { "stOpen", "stUnknown" } << "neispravno stanje dX";
        // Two capitals after one command spoil that command as a whole, so not even the first G is
        // taken as a state.
        QTest::newRow("too long") << 66 << QByteArray("~BgGG\r\n") << QStringList() << "neispravna komanda gGG";
        QTest::newRow("unknown command") << 66 << QByteArray("~BxG\r\n") << QStringList()
                                         << "(garagedoor) nepoznata komanda xG";
        QTest::newRow("command u") << 66 << QByteArray("~BuS\r\n") << QStringList { "stClosing" } << none;
        // N leads to unknown like a bad letter does, but as a valid answer it has no message
        // expected.
        QTest::newRow("state N") << 66 << QByteArray("~BgGpN\r\n") << QStringList { "stOpen", "stUnknown" } << none;
        QTest::newRow("a space ends the frame") << 66 << QByteArray("~BgG pN\r\n") << QStringList { "stOpen" } << none;
        QTest::newRow("letter alone") << 66 << QByteArray("~Bg\r\n") << QStringList() << "neispravna komanda g";
        // Characters before the first small letter are skipped, so 12G has no effect and gD is the
        // first pair.
        QTest::newRow("digits and capitals before a command")
            << 66 << QByteArray("~B12GgD\r\n") << QStringList { "stClosed" } << none;
        QTest::newRow("noise before the frame")
            << 66 << QByteArray("xx\r\nB~BgG\r\n") << QStringList { "stOpen" } << none;
        QTest::newRow("two tildes") << 66 << QByteArray("~~BgG\r\n") << QStringList() << none;
        // What follows the second tilde is lost until the next line end, so the closing pair in it
        // never reaches the door.
        QTest::newRow("a tilde ends the frame") << 66 << QByteArray("~BgG~BgD\r\n") << QStringList { "stOpen" } << none;
        // The third frame repeats the open state and adds nothing to the list, because a state is
        // announced when it changes.
        QTest::newRow("frames back to back")
            << 66 << QByteArray("~BgP\r\n~BgG\r\n~BgG\r\n") << QStringList { "stOpening", "stOpen" } << none;
        // Letter case follows Latin-1 and not just ASCII: 0xC9 is a capital and so a state letter,
        // while 0xE9 in the next row is a small letter and so a command.
        QTest::newRow("latin-1 capital after a command")
            << 66 << QByteArray("~BgG\r\n~Bg\xc9\r\n") << QStringList { "stOpen", "stUnknown" }
            << QString::fromLatin1("neispravno stanje g\xc9");
        QTest::newRow("latin-1 small letter is a command")
            << 66 << QByteArray("~B\xe9GgS\r\n") << QStringList { "stClosing" }
            << QString::fromLatin1("(garagedoor) nepoznata komanda \xe9G");
        // 200 is 0xC8, the very byte in the frame, and still the door must not take the answer as
        // its own.
        QTest::newRow("address above 127") << 200 << QByteArray("~\xc8gG\r\n") << QStringList() << none;
        QTest::newRow("no terminator yet") << 66 << QByteArray("~BgG") << QStringList() << none;
    }

    void answers()
    {
        QFETCH(int, address);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, states);
        QFETCH(QString, message);

        // Every row runs twice, as one block and byte by byte, because a serial port may split an
        // answer anywhere; the states and messages must come out the same.
        for (const bool bytewise : { false, true }) {
            DoorOnLine on(address);
            QSignalSpy received(&on.door, &GarageDoor::received);
            LogCapture log;
            if (bytewise) {
                for (const char byte : input)
                    on.line.feed(QByteArray(1, byte));
            } else {
                on.line.feed(input);
            }
            QCOMPARE(on.states, states);
            if (!message.isEmpty())
                QCOMPARE(log.count(message, QtDebugMsg), 1);
            // The signal follows the chunks fed in and not the frames: one for the whole block, or
            // one per byte.
            QCOMPARE(received.count(), bytewise ? input.size() : 1);
            // Nothing the door reads makes it write.
            QCOMPARE(on.line.writes(), QList<QByteArray>());
        }
    }

    void executeFromConfiguration()
    {
        GarageDoor door;
        // Here the pair comes without tilde, address or line end, so the address plays no part. An
        // empty argument must leave the state as it was.
        QVERIFY(QMetaObject::invokeMethod(&door, "execute", Q_ARG(QByteArray, "pS")));
        QCOMPARE(door.state(), Barrier::stClosing);
        QVERIFY(QMetaObject::invokeMethod(&door, "execute", Q_ARG(QByteArray, QByteArray())));
        QCOMPARE(door.state(), Barrier::stClosing);
    }

    // An answer that never ends is dropped once the bound is reached; the next frame is read again.
    void endlessAnswer()
    {
        DoorOnLine on(66);
        LogCapture log;
        // Four times the bound without a line end. The opening pair at the front must not take
        // effect, and the whole overrun may log one warning, not one for each time the bound is
        // passed.
        on.line.feed(QByteArray("~BgG") + QByteArray(GarageDoor::maxAnswerBytes * 4, 'G'));
        on.line.feed("\r\n~BdD\r\n");
        QCOMPARE(on.states, QStringList { "stClosed" });
        QCOMPARE(log.count(QStringLiteral("garaza (garagedoor) predugacak odgovor"), QtWarningMsg), 1);
    }

    void addressProperty()
    {
        GarageDoor door;
        QCOMPARE(door.getAddress(), 0);
        QSignalSpy changed(&door, &GarageDoor::addressChanged);
        QVERIFY(door.setProperty("address", 66));
        // Setting the same value again succeeds but must not announce a change, so the count stays
        // at 1.
        QVERIFY(door.setProperty("address", 66));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(door.property("address").toInt(), 66);
        QVERIFY(qobject_cast<IODevice *>(&door));
    }

    // Two doors on one serial line, each answered at its own address.
    void twoDoorsOnOnePort()
    {
        DoorControllers controllers;
        // The callback refers to the controllers, so they are declared before the line and
        // destroyed after it.
        FakeDeviceLine line(9600, [&controllers](const QByteArray &bytes) { return controllers.feed(bytes); });
        QVERIFY(line.isValid());
        line.start();

        PortSerial port;
        aimPort(port, line.path(), 9600);
        port.start();
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);

        GarageDoor a;
        a.setObjectName(QStringLiteral("a"));
        a.setAddress('A');
        GarageDoor b;
        b.setObjectName(QStringLiteral("b"));
        b.setAddress('B');
        for (GarageDoor *door : { &a, &b }) {
            wireToPort(*door, port);
        }
        QSignalSpy aStates(&a, &Barrier::stateChanged);
        QSignalSpy bStates(&b, &Barrier::stateChanged);

        a.check();
        // After check the roll call sends ~Ap. Controller A starts closed and repeats D in both
        // answers, which makes one state change.
        a.rollCall();
        QTRY_COMPARE_WITH_TIMEOUT(a.state(), Barrier::stClosed, 60000);
        a.open();
        QTRY_COMPARE_WITH_TIMEOUT(a.state(), Barrier::stOpen, 60000);
        QCOMPARE(aStates.count(), 3); // closed, opening, open
        QCOMPARE(aStates.at(1).at(0).value<Barrier::State>(), Barrier::stOpening);
        QCOMPARE(b.state(), Barrier::stUnknown);
        // Door B is wired to the same port as A while A is answered, so its silence shows that the
        // address is what filters the answers.
        QCOMPARE(bStates.count(), 0);

        b.close();
        QTRY_COMPARE_WITH_TIMEOUT(b.state(), Barrier::stClosed, 60000);
        QCOMPARE(a.state(), Barrier::stOpen);
        // The controllers heard one frame for each command that writes, in call order; the plain
        // check left none.
        QCOMPARE(line.with([&controllers] { return controllers.heard; }), (QList<QByteArray> { "~Ap", "~Ag", "~Bd" }));
        port.close();
    }
};

QTEST_GUILESS_MAIN(TestGarageDoor)
#include "tst_garagedoor.moc"
