/*
 * Tests a ccTalk coin acceptor, first alone with recorded requests and replies handed in by hand,
 * then over a simulated serial line with a scripted peer. The main subject is the event buffer: a
 * running counter and the latest events, from which the acceptor works out what is new since its
 * previous reply. Around that come the inhibit mask, the coin ids and the request chosen in each
 * phase. The first event reply after a start just sets the baseline, so each credit test sends one
 * before the reply it is about.
 */
#include "cash/cctalk.h"
#include "cash/coinacceptor.h"
#include "cctalkpeers.h"
#include "devicebytes.h"
#include "fakedeviceline.h"
#include "io/command.h"
#include "io/ports/serial/portserial.h"
#include "lineport.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// An acceptor alone: its requests recorded, replies handed in by the test.
struct Alone
{
    // Nothing carries the requests further, so after a request the acceptor stays busy until the
    // test calls reply().
    Alone()
    {
        acceptor.setObjectName(QStringLiteral("coins"));
        QObject::connect(&acceptor, &CCTalkDevice::sent, [this](const QByteArray &r) { requests.append(r); });
    }
    // Answers the request last sent with an ACK and the data.
    void reply(const QByteArray &data) { acceptor.read(QByteArray(1, '\0') + data); }
    // Puts a request in the device command as if it had been sent, then answers it.
    void answer(uchar header, const QByteArray &data)
    {
        // The acceptor interprets a reply by the header of its current command. Setting that
        // header here lets a test deliver, for example, an event reply (229) without first
        // bringing the acceptor to the state in which it would ask for it.
        Command *command = acceptor.deviceCommand();
        command->clear();
        command->requestHeader = QByteArray(1, char(header));
        command->setState(Command::Ready);
        reply(data);
    }
    CoinAcceptor acceptor;
    QList<QByteArray> requests;
};

// The sorter paths of the credits processed, in the order they were processed.
QList<int> creditedPaths(const LogCapture &log)
{
    // The path is the last word of the credit message, so "sorter path:  4" gives 4. Lines that
    // report something else are passed over.
    QList<int> paths;
    for (const auto &message : log.messages()) {
        if (message.second.contains(QStringLiteral("Banknote detected: ")))
            paths.append(message.second.section(QLatin1Char(' '), -1).toInt());
    }
    return paths;
}

// A reply of the counter and pairs (position 1, path n) for n = count down to 1, the newest first.
QByteArray events(uchar counter, int count)
{
    // events(8, 5) gives 08, then 01 05, 01 04, 01 03, 01 02, 01 01. The path works as a serial
    // number: the highest is the newest event, which lets a test see which events were processed
    // and in what order.
    QByteArray data(1, char(counter));
    for (int n = count; n >= 1; --n)
        data += QByteArray(1, '\x01') + char(n);
    return data;
}

} // namespace

class TestCoinAcceptor : public QObject
{
    Q_OBJECT

private slots:
    // The counter runs from 1 to 255 and then goes back to 1, so 0 is not a step in the count. The
    // number of new events is the distance on that ring, and that many pairs are taken from the
    // front of the reply.
    void newEventsAreCountedAndProcessedOldestFirst_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<int>>("paths");
        QTest::addColumn<QString>("critical");
        QTest::addColumn<int>("counterAfter");
        QTest::newRow("one new event") << 7 << events(8, 5) << QList<int> { 5 } << QString() << 8;
        // The steps are 251 to 255 and then 1, 2, 3, eight in all. A plain difference modulo 256
        // would give nine.
        QTest::newRow("wrap 250 to 3 skips 0")
            << 250 << events(3, 8) << QList<int> { 1, 2, 3, 4, 5, 6, 7, 8 } << QString() << 3;
        QTest::newRow("wrap 255 to 1") << 255 << events(1, 5) << QList<int> { 5 } << QString() << 1;
        // Three steps, 255, 1 and 2, so the three newest pairs count and are processed as 3, 4, 5.
        QTest::newRow("wrap 254 to 2") << 254 << events(2, 5) << QList<int> { 3, 4, 5 } << QString() << 2;
        // Ten events happened but the reply holds five. Those five are credited and the other five
        // are reported as lost.
        QTest::newRow("more events than pairs") << 10 << events(20, 5) << QList<int> { 1, 2, 3, 4, 5 }
                                                << QStringLiteral("coins Izgubljeno dogadjaja: 5") << 20;
        // A counter of 0 after a non-zero one means the device has started again. What the buffer
        // holds is not credited, and 0 becomes the new baseline.
        QTest::newRow("counter back to 0")
            << 30 << events(0, 5) << QList<int>() << QStringLiteral("coins NEOCEKIVANI RESET") << 0;
        QTest::newRow("unchanged counter") << 9 << events(9, 5) << QList<int>() << QString() << 9;
    }
    void newEventsAreCountedAndProcessedOldestFirst()
    {
        QFETCH(int, stored);
        QFETCH(QByteArray, reply);
        QFETCH(QList<int>, paths);
        QFETCH(QString, critical);
        QFETCH(int, counterAfter);
        Alone alone;
        alone.acceptor.defineBanknote(1, QStringLiteral("0.5 EUR A"));
        // The first reply is only stored, whatever the buffer holds.
        LogCapture log;
        // Crediting this first reply would book coins that were accepted before the program began
        // to watch.
        alone.answer(229, events(uchar(stored), 5));
        QVERIFY(creditedPaths(log).isEmpty());
        QCOMPARE(int(alone.acceptor.eventCounter()), stored);
        QVERIFY(log.contains(QStringLiteral("coins Ucitana pocetna lista dogadjaja sa uredjaja")));

        alone.answer(229, reply);
        QCOMPARE(creditedPaths(log), paths);
        QCOMPARE(int(alone.acceptor.eventCounter()), counterAfter);
        if (!critical.isEmpty())
            QVERIFY2(log.contains(critical, QtCriticalMsg), qPrintable(log.text()));
        // The number in the warning is that of the events processed, so the row with lost events
        // says 5 and not 10.
        const QString burst = QStringLiteral("coins Vise dogadjaja u nizu: %1").arg(paths.size());
        QCOMPARE(log.contains(burst, QtWarningMsg), paths.size() > 1);
        // Each event is at position 1, defined above as 0.5 EUR, hence 50 in cents. The pending
        // coin holds one coin and not the sum of the burst.
        QCOMPARE(alone.acceptor.currentCoin().intValue(), paths.isEmpty() ? 0 : 50);
    }

    // An ACK without data has no counter to compare with. The stored counter and pairs must
    // survive it, or the next good reply would be measured from a wrong baseline. The command
    // still has to finish, so that polling can go on.
    void eventReplyWithoutCounterIsIgnored()
    {
        Alone alone;
        alone.answer(229, events(4, 5));
        LogCapture log;
        alone.answer(229, QByteArray());
        QVERIFY(log.contains(QStringLiteral("coins Odgovor bez brojaca dogadjaja"), QtCriticalMsg));
        QCOMPARE(int(alone.acceptor.eventCounter()), 4);
        // The event list is kept without the counter byte in front.
        QCOMPARE(alone.acceptor.eventList(), events(4, 5).mid(1));
        QCOMPARE(alone.acceptor.deviceCommand()->state(), Command::Finished);
    }

    void creditErrorAndQuietPoll()
    {
        Alone alone;
        alone.acceptor.defineBanknote(12, QStringLiteral("1 EUR A"));
        alone.acceptor.setCoin(12, QStringLiteral("EU100A"));
        QSignalSpy detected(&alone.acceptor, &CoinAcceptor::coinDetected);
        QSignalSpy coin(&alone.acceptor, &CoinAcceptor::currentCoinChanged);
        alone.answer(229, hex("05") + QByteArray(10, '\0'));

        LogCapture log;
        // The counter goes from 5 to 6, so one event is new: position 0c = 12, sorter path 04.
        alone.answer(229, hex("060c04") + QByteArray(8, '\0'));
        QVERIFY2(
            log.contains(QStringLiteral("coins Banknote detected:  1 EUR  Coin EU100A  sorter path:  4"), QtInfoMsg),
            qPrintable(log.text()));
        QCOMPARE(alone.acceptor.currentCoin(), Banknote("1 EUR"));
        QCOMPARE(coin.count(), 1);

        // A pair that starts with 00 is an error and its second byte the code, here 0e = 14. The
        // credit of position 12 has moved back one place and must not be booked again.
        alone.answer(229, hex("07000e0c04") + QByteArray(6, '\0'));
        const QString error = QStringLiteral("Error 14Credit sensor blockedRejected: true");
        QCOMPARE(alone.acceptor.lastError(), error);
        QVERIFY(log.contains(QStringLiteral("coins ") + error, QtCriticalMsg));
        // The recycler's own error text is another one.
        QCOMPARE(alone.acceptor.CashRecycler::lastError(), QString());
        // An error does not take away the coin already credited, and no coin is announced while
        // the error is fresh.
        QCOMPARE(alone.acceptor.currentCoin(), Banknote("1 EUR"));
        QVERIFY(detected.isEmpty());

        // The same counter means that nothing new happened, and this quiet poll is what ends the
        // error. The error text is cleared, and coinDetected goes out once with an empty banknote
        // to stand for the rejected, unknown coin.
        alone.answer(229, hex("07000e0c04") + QByteArray(6, '\0'));
        QCOMPARE(alone.acceptor.lastError(), QString());
        QVERIFY(log.contains(QStringLiteral("coins ERROR STOP: ") + error
                                 + QStringLiteral(" Kovanica nepoznata, izbacujem"),
                             QtWarningMsg));
        QCOMPARE(detected.count(), 1);
        QCOMPARE(detected.at(0).at(0).value<Banknote>(), Banknote());
    }

    // Position 3 has no denomination, so the credit has no value and no coin may be left pending.
    void creditOfAnUndefinedPositionLeavesNoCoin()
    {
        Alone alone;
        alone.answer(229, hex("01") + QByteArray(10, '\0'));
        alone.answer(229, hex("020301") + QByteArray(8, '\0'));
        QCOMPARE(alone.acceptor.currentCoin().intValue(), 0);
    }

    // The text is two groups of eight, each with its highest position on the left: positions 8 to
    // 1, then 16 to 9. Positions 2, 3 and 10 therefore give 00000110 00000010, the bytes 06 02.
    // Both directions are checked on the same rows.
    void maskTextAndBytes_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("all") << "1111111111111111" << hex("ffff");
        QTest::newRow("positions 2, 3, 10") << "0000011000000010" << hex("0602");
        QTest::newRow("positions 1-5 and 9-13") << "0001111100011111" << hex("1f1f");
        QTest::newRow("read-back a5 0f") << "1010010100001111" << hex("a50f");
        QTest::newRow("read-back e7 7e") << "1110011101111110" << hex("e77e");
    }
    void maskTextAndBytes()
    {
        QFETCH(QString, mask);
        QFETCH(QByteArray, bytes);
        QCOMPARE(CoinAcceptor::maskBytes(mask), bytes);
        QCOMPARE(CoinAcceptor::maskText(bytes), mask);
    }

    // Text that is not a binary mask is sent as two zero bytes, so a wrong setting enables no coin
    // at all.
    void maskRequests_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("binary") << "0000011000000010" << hex("e70602");
        QTest::newRow("not binary") << "12" << hex("e70000");
        QTest::newRow("empty") << "" << hex("e70000");
    }
    void maskRequests()
    {
        QFETCH(QString, mask);
        QFETCH(QByteArray, sent);
        Alone alone;
        // The call with a text stores the mask and the call without one sends it, as header e7 =
        // 231 and two bytes. The single recorded request shows that storing alone sends nothing.
        alone.acceptor.setEnabledMask(mask);
        alone.acceptor.setEnabledMask();
        QCOMPARE(alone.requests, QList<QByteArray> { sent });
        QCOMPARE(alone.acceptor.commandLabel(),
                 QStringLiteral("set enabled mask") + QString::fromLatin1(sent.mid(1).toHex()));
        // The set request has to be answered first. After that the reply to header 230 replaces
        // the stored mask with what the device reports.
        alone.reply(QByteArray());
        alone.answer(230, hex("a50f"));
        QCOMPARE(alone.acceptor.enabledMask(), QStringLiteral("1010010100001111"));
    }

    void maskFromDefinedPositions_data()
    {
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QString>("mask");
        QTest::newRow("2, 3, 10") << QList<int> { 2, 3, 10 } << "0000011000000010";
        QTest::newRow("9 to 13") << QList<int> { 9, 10, 11, 12, 13 } << "0000000000011111";
        // 1 is the last character of the first group and 16 the first of the second. 17 has no bit
        // in the mask and must not spill into another position.
        QTest::newRow("1 and 16, 17 ignored") << QList<int> { 1, 16, 17 } << "0000000110000000";
        QTest::newRow("none") << QList<int>() << "0000000000000000";
    }
    void maskFromDefinedPositions()
    {
        QFETCH(QList<int>, positions);
        QFETCH(QString, mask);
        CoinAcceptor acceptor;
        for (int position : positions)
            acceptor.defineBanknote(uchar(position), QStringLiteral("0.1 EUR A"));
        QCOMPARE(acceptor.definedMask(), mask);
    }

    // Asked for position 0, the acceptor requests the one after the ids it already knows. Numbers
    // above 16 fold back into 1 to 16, so 17 gives 1 and 20 gives 4.
    void coinRequests_data()
    {
        QTest::addColumn<int>("known");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("name");
        QTest::newRow("next unknown") << 3 << 0 << hex("b804") << "Get coin 4";
        QTest::newRow("all known folds to 1") << 16 << 0 << hex("b801") << "Get coin 1";
        QTest::newRow("position above 16 folds") << 0 << 20 << hex("b804") << "Get coin 4";
        // 16 must stay 16. A plain remainder by 16 would turn it into 0, which is no position.
        QTest::newRow("position 16") << 0 << 16 << hex("b810") << "Get coin 16";
    }
    void coinRequests()
    {
        QFETCH(int, known);
        QFETCH(int, asked);
        QFETCH(QByteArray, sent);
        QFETCH(QString, name);
        Alone alone;
        for (int p = 1; p <= known; ++p)
            alone.acceptor.setCoin(uchar(p), QStringLiteral("EU%1").arg(p));
        alone.acceptor.getCoin(uchar(asked));
        QCOMPARE(alone.requests, QList<QByteArray> { sent });
        QCOMPARE(alone.acceptor.commandLabel(), name);
    }

    // With a text setCoin() stores an id, without one it writes the stored id to the device. If no
    // id is known for the position, nothing is sent and an error is logged, so a coin id is not
    // overwritten with an empty one.
    void writingCoinIds()
    {
        Alone alone;
        LogCapture log;
        alone.acceptor.setCoin(5);
        QVERIFY(alone.requests.isEmpty());
        QVERIFY(log.contains(QStringLiteral("coins Nije projadjena kovanica sa indeksom 5"), QtCriticalMsg));
        alone.acceptor.setCoin(5, QStringLiteral("EU050A"));
        alone.acceptor.setCoin(5);
        // Header b9 = 185, then the position, then the id as plain characters.
        QCOMPARE(alone.requests, QList<QByteArray> { hex("b905") + "EU050A" });
        QCOMPARE(alone.acceptor.commandLabel(), QStringLiteral("Set coin5"));
    }

    // In Escrow a pending coin keeps the acceptor inhibited, so that a second one cannot come in
    // before the first is taken over. Without a coin it is enabled first and asked for events
    // after that. In Return it is inhibited whatever the coin. Header e4 switches acceptance with
    // 01 or 00, e5 asks for events.
    void phaseSteps_data()
    {
        QTest::addColumn<bool>("escrow");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("coin");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("enabledAfter");
        QTest::newRow("escrow, no coin, inhibited: enable") << true << false << "0 EUR" << hex("e401") << true;
        QTest::newRow("escrow, no coin, enabled: events") << true << true << "0 EUR" << hex("e5") << true;
        QTest::newRow("escrow, coin pending, enabled: inhibit") << true << true << "1 EUR" << hex("e400") << false;
        QTest::newRow("escrow, coin pending, inhibited: idle") << true << false << "1 EUR" << QByteArray() << false;
        QTest::newRow("return, enabled: inhibit") << false << true << "0 EUR" << hex("e400") << false;
        QTest::newRow("return, inhibited: idle") << false << false << "0 EUR" << QByteArray() << false;
    }
    void phaseSteps()
    {
        QFETCH(bool, escrow);
        QFETCH(bool, enabled);
        QFETCH(QString, coin);
        QFETCH(QByteArray, sent);
        QFETCH(bool, enabledAfter);
        Alone alone;
        alone.acceptor.setTargetState(escrow ? CashRecycler::Escrow : CashRecycler::Return);
        alone.acceptor.setEnabled(enabled);
        alone.acceptor.setCurrentCoin(coin);
        if (escrow)
            alone.acceptor.nextEscrowCommand();
        else
            alone.acceptor.nextReturnCommand();
        QCOMPARE(alone.requests, sent.isEmpty() ? QList<QByteArray>() : QList<QByteArray> { sent });
        // The enabled flag already has its new value here, although the request has not been
        // answered yet.
        QCOMPARE(alone.acceptor.enabled(), enabledAfter);
        // The state may change just when the step had nothing left to send, so a phase is not left
        // while its request is still open.
        QCOMPARE(alone.acceptor.canChangeState(), sent.isEmpty());
        if (sent == hex("e5"))
            QCOMPARE(alone.acceptor.commandLabel(), QStringLiteral("Get events"));
        // Busy until the answer: nothing more goes out.
        if (!sent.isEmpty()) {
            alone.acceptor.nextEscrowCommand();
            QCOMPARE(alone.requests.size(), 1);
        }
    }

    // The whole chain on a pseudo-terminal at 9600 baud: identification, coin ids, inhibits, then one coin taken
    // in Escrow and the acceptor inhibited until the coin is taken over.
    void initAndOneCoinOverTheLine()
    {
        CCTalkResponder responder;
        cctalkpeers::Acceptor peer;
        peer.attach(responder, 2);
        // The ids are padded to three digits, so position 10 has "EU010A". The position can be
        // read from the id when the list is checked below.
        for (int p = 1; p <= 16; ++p)
            peer.ids.insert(p, QByteArray("EU") + QByteArray::number(p).rightJustified(3, '0') + 'A');
        FakeDeviceLine line(9600, [&responder](const QByteArray &bytes) { return responder.feed(bytes); });
        QVERIFY(line.isValid());
        line.setEcho(true);
        line.start();
        PortSerial port;
        aimPort(port, line.path(), 9600, QStringLiteral("ps"));
        port.start();
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);

        CCTalk layer;
        layer.setObjectName(QStringLiteral("cc"));
        wireLayer(&port, &layer);
        CoinAcceptor acceptor;
        acceptor.setObjectName(QStringLiteral("coins"));
        layer.masters.insert("2", &acceptor);
        QObject::connect(&acceptor, &CCTalkDevice::sent, &layer, &CCTalk::write);
        acceptor.setPollTime(5);
        // One of the two values is a double, so both are formatted as doubles: "1 EUR A" and "0.5
        // EUR A". These three positions are what the mask 06 02 is built from.
        for (int p : { 2, 3, 10 })
            acceptor.defineBanknote(uchar(p), QStringLiteral("%1 EUR A").arg(p == 10 ? 1 : 0.5));
        layer.startPoll();
        acceptor.startMachine();

        QTRY_COMPARE_WITH_TIMEOUT(acceptor.state(), CashRecycler::Return, 60000);
        QCOMPARE(acceptor.coinIds().size(), 16);
        QCOMPARE(acceptor.coinIds().value(10), QStringLiteral("EU010A"));
        // The first check is what the device received, the second what the acceptor holds after
        // reading the mask back.
        QCOMPARE(line.with([&] { return peer.mask; }), hex("0602"));
        QCOMPARE(acceptor.enabledMask(), QStringLiteral("0000011000000010"));
        const QList<uchar> asked = responder.asked(2);
        // Sixteen requests mean that each id was fetched once, with no repeats on the line.
        QCOMPARE(asked.count(184), 16);
        // The order is ids, 227, setting the mask with 231, then reading it with 230. A header
        // that was never asked has index -1, so a missing request fails these checks too.
        QVERIFY(asked.indexOf(227) > asked.lastIndexOf(184));
        QVERIFY(asked.indexOf(231) > asked.indexOf(227));
        QVERIFY(asked.indexOf(230) > asked.indexOf(231));

        acceptor.setTargetStateEscrow();
        // The first event reply is only stored as the baseline, so a coin credited before it would
        // go unnoticed. Waiting for a second poll puts the credit after the baseline.
        QTRY_VERIFY_WITH_TIMEOUT(line.with([&] { return peer.enabled && peer.eventPolls >= 2; }), 60000);
        line.with([&] { peer.credit(10, 3); });
        QTRY_COMPARE_WITH_TIMEOUT(acceptor.currentCoin(), Banknote("1 EUR"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!line.with([&] { return peer.enabled; }), 60000);
        // The count is taken while the acceptor is inhibited with its coin pending, so a higher
        // one later proves that event polling has started again.
        const int polls = line.with([&] { return peer.eventPolls; });
        // An empty banknote marks the coin as taken over, which lets the Escrow phase enable the
        // device again.
        acceptor.setCurrentCoin(Banknote());
        QTRY_VERIFY_WITH_TIMEOUT(line.with([&] { return peer.enabled && peer.eventPolls > polls; }), 60000);
        // The old credit is still in the device's buffer, but its counter has not moved, so
        // further polls must not bring the coin back.
        QCOMPARE(acceptor.currentCoin().intValue(), 0);

        // Leaving Escrow has to inhibit the device as well, now with no coin pending.
        acceptor.setTargetStateReturn();
        QTRY_VERIFY_WITH_TIMEOUT(!line.with([&] { return peer.enabled; }), 60000);
        layer.stopPoll();
        acceptor.stopPoll();
    }
};

QTEST_MAIN(TestCoinAcceptor)
#include "tst_coinacceptor.moc"
