/*
 * Checks a Hopper at two levels. With Alone the test catches the requests the hopper emits and
 * hands it replies directly, which covers the encoding of requests and the reading of replies.
 * With Line and Bus the hopper works over an emulated ccTalk line and a real database: reserving
 * coins in its stock sets off the payout, and the tests compare the requests, item_log, item_stock
 * and the payout record in subject_property. The later tests break a payout with faults, silence,
 * a cut commit or a killed process, and require that the paid coins are booked exactly once.
 */
#include "cash/banknotestock.h"
#include "cash/cctalk.h"
#include "cash/hopper.h"
#include "cashfixture.h"
#include "cashpoint.h"
#include "cctalkpeers.h"
#include "commitdropproxy.h"
#include "database/baza.h"
#include "devicebytes.h"
#include "fakedeviceline.h"
#include "io/command.h"
#include "io/ports/serial/portserial.h"
#include "lineport.h"
#include "lineproxy.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// A hopper alone: its requests recorded, replies handed in by the test.
struct Alone
{
    // Requests are recorded as the hopper emits them, header byte first and then the data, with no
    // address or checksum: dispensing 7 coins gives a7, the key and 07.
    Alone()
    {
        hopper.setObjectName(QStringLiteral("hopper"));
        hopper.setBanknote(QStringLiteral("0.2 EUR"));
        QObject::connect(&hopper, &CCTalkDevice::sent, [this](const QByteArray &r) { requests.append(r); });
    }
    // Puts a request in the device command as if it had been sent, then answers it with an ACK and the data.
    void answer(uchar header, const QByteArray &data)
    {
        // A ccTalk reply does not name the request it belongs to, so the header has to stand in
        // the device command for read() to know how to take the data.
        Command *command = hopper.deviceCommand();
        command->clear();
        command->requestHeader = QByteArray(1, char(header));
        command->setState(Command::Ready);
        // The leading zero byte is the ACK header: answer(163, 80) hands the hopper the bytes 00
        // 80.
        hopper.read(QByteArray(1, '\0') + data);
    }
    Hopper hopper;
    QList<QByteArray> requests;
};

// A stock filed in the registry under a path of its own.
std::unique_ptr<BanknoteStock> filedStock(const QString &name, int subject)
{
    // The counter gives two stocks of one name different paths, so a second Bus in the same
    // process does not clash with the first. Subject 0 leaves the stock without database rows.
    static int counter = 0;
    auto stock = std::make_unique<BanknoteStock>();
    stock->setObjectName(name);
    ObjectModel::instance()->registerObject(QStringLiteral("/hopper-test-%1/%2").arg(++counter).arg(name), stock.get());
    if (subject != 0)
        stock->setDbStock(QString::number(subject));
    return stock;
}

// Works for stocks from filedStock(), which have their path from the registration; an object
// without the property would give an empty string.
QString pathOf(const BanknoteStock *stock)
{
    return stock->property("path").toString();
}

// A hopper at address 3 of a CCTalk layer on a serial port at 9600 baud, coin stock on subject 5, customer 6,
// supplier 7, lost 4.
struct Bus
{
    // Wires port, layer and hopper but sends nothing yet. The hopper's stock reads its coins here,
    // so start rows have to be stored before a Bus is built.
    explicit Bus(const QString &line)
    {
        aimPort(port, line, 9600, QStringLiteral("ps"));
        port.start();
        layer.setObjectName(QStringLiteral("cc"));
        wireLayer(&port, &layer);
        hopper.setObjectName(QStringLiteral("hopper"));
        // The key is the address as text and has to match the address Line attaches its peer to.
        layer.masters.insert("3", &hopper);
        QObject::connect(&hopper, &CCTalkDevice::sent, &layer, &CCTalk::write);
        hopper.setPollTime(5);
        layer.setPollTime(5);
        hopper.setBanknote(QStringLiteral("0.2 EUR"));
        hopper.setPin(QByteArrayLiteral("0A0B0C0D"));
        hopper.setHomeId(QStringLiteral("2"));
        hopper.coinStock()->setDbStock(QStringLiteral("5"));
        hopper.setCustomerStock(pathOf(customer.get()));
        hopper.setSupplierStock(pathOf(supplier.get()));
        hopper.setLostStock(pathOf(lost.get()));
    }
    // True once the hopper waits for a reservation. By then a payout left over from an earlier
    // process has been settled as well, so tests may check its booking straight after this call.
    // False when the port does not open in 15 seconds or the phase is not reached in 60.
    bool start()
    {
        if (!QTest::qWaitFor([this] { return port.state() == PortSerial::StateOpen; }, 15000))
            return false;
        layer.startPoll();
        hopper.startMachine();
        return QTest::qWaitFor([this] { return hopper.phaseLabel() == QLatin1String("Return->Test(WaitReserved)"); },
                               60000);
    }
    // Stops the polling while the layer, the port and the stocks still exist.
    ~Bus()
    {
        layer.stopPoll();
        hopper.stopPoll();
    }
    // Declared ahead of the hopper, which is given their paths, so they are destroyed after it.
    std::unique_ptr<BanknoteStock> customer = filedStock(QStringLiteral("Kupac"), 6);
    std::unique_ptr<BanknoteStock> supplier = filedStock(QStringLiteral("Dobavljac"), 7);
    std::unique_ptr<BanknoteStock> lost = filedStock(QStringLiteral("Izgubljeno"), 4);
    PortSerial port;
    CCTalk layer;
    Hopper hopper;
};

// The peer on a pseudo-terminal line.
struct Line
{
    // Echo is switched on and the peer attached before the line starts, so the first request
    // already meets a complete device.
    Line()
        : line(9600, [this](const QByteArray &bytes) { return responder.feed(bytes); })
    {
        peer.attach(responder, 3);
        line.setEcho(true);
        line.start();
    }
    CCTalkResponder responder;
    cctalkpeers::PayoutHopper peer;
    // Declared last and so destroyed first, because its handler uses the responder.
    FakeDeviceLine line;
};

// Item 20 is the 0.2 EUR coin that the hoppers of this file pay out.
bool storeCoins(int subject, int count)
{
    return TestDatabase::exec(
        QStringLiteral("INSERT INTO item_stock (subject_id, item_id, quantity) VALUES (%1, 20, %2)")
            .arg(subject)
            .arg(count));
}

// Each subject's coins from item_stock, and from the start rows plus every move of item_log.
QMap<int, int> coinsFromRows()
{
    // Rows read item:quantity; from 20:6 the part after the third character gives 6. Zero
    // quantities are left out, so an emptied stock equals one without a row.
    QMap<int, int> coins;
    for (int subject : { 4, 5, 6, 7 }) {
        const QStringList rows = cashfixture::rows(subject);
        for (const QString &row : rows) {
            if (row.startsWith(QLatin1String("20:")) && row.mid(3).toInt() != 0)
                coins.insert(subject, row.mid(3).toInt());
        }
    }
    return coins;
}

// The caller passes the coins it stored at the start. From 10 on subject 5, a move "20 5 6 4"
// gives 6 on subject 5 and 4 on subject 6. Equality with coinsFromRows() shows that no move
// changed the stock without its log row, or the other way round.
QMap<int, int> coinsFromLog(const QMap<int, int> &start)
{
    cashfixture::Figures figures;
    for (auto it = start.constBegin(); it != start.constEnd(); ++it)
        figures.insert(qMakePair(it.key(), 20), it.value());
    QMap<int, int> coins;
    const cashfixture::Figures replayed = cashfixture::replayLog(figures);
    for (auto it = replayed.constBegin(); it != replayed.constEnd(); ++it)
        coins[it.key().first] += it.value();
    // Drops subjects that ended at zero, as coinsFromRows() does. erase() returns the next
    // element, so the iterator is advanced only when the element stays.
    for (auto it = coins.begin(); it != coins.end();)
        it = it.value() == 0 ? coins.erase(it) : it + 1;
    return coins;
}

// The record of the payout being made by the hopper on subject 5, kept until the payout is booked.
QStringList payoutMarkers()
{
    // The value holds the coins asked for and the hopper's event counter before the dispense: "10
    // 6" is a payout of 10 coins recorded at counter 6. An empty list means that no payout is
    // open.
    return TestDatabase::column(
        QStringLiteral("SELECT value FROM subject_property WHERE subject_id = 5 AND name = 'hopperPayout20'"));
}

} // namespace

class TestHopper : public QObject
{
    Q_OBJECT

private slots:
    // Eight hex characters become four bytes and four characters are taken as they are. Other
    // lengths are stored too, but are not sent as a new PIN.
    void pinAndCypherKey_data()
    {
        QTest::addColumn<QByteArray>("pin");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("sent");
        QTest::newRow("eight hex characters") << QByteArray("0A0B0C0D") << hex("0a0b0c0d") << true;
        QTest::newRow("four characters") << QByteArray("1234") << QByteArray("1234") << true;
        QTest::newRow("five characters") << QByteArray("98765") << QByteArray("98765") << false;
        QTest::newRow("six characters") << QByteArray("123456") << QByteArray("123456") << false;
    }
    void pinAndCypherKey()
    {
        QFETCH(QByteArray, pin);
        QFETCH(QByteArray, stored);
        QFETCH(bool, sent);
        Alone alone;
        LogCapture log;
        // With an argument setPin() only stores the PIN; without one it sends the stored PIN to
        // the hopper as request db.
        alone.hopper.setPin(pin);
        QCOMPARE(alone.hopper.pin(), stored);
        alone.hopper.setPin();
        QCOMPARE(alone.requests, sent ? QList<QByteArray> { hex("db") + stored } : QList<QByteArray>());
        QCOMPARE(log.contains(QStringLiteral("hopper pin mora imati 4 karaktera"), QtCriticalMsg), !sent);
        QCOMPARE(alone.hopper.commandLabel(), sent ? QStringLiteral("Set pin") : QString());
        // The PIN goes to the hopper and nowhere else.
        QVERIFY(!log.text().contains(QString::fromLatin1(pin)));
        alone.requests.clear();
        // Stands in for the reply, so that the next request finds the device command free.
        alone.hopper.deviceCommand()->setState(Command::Finished);
        alone.hopper.enterPin();
        // enterPin() sends the stored PIN as it is, for the five and six character rows too; the
        // length check belongs to setPin().
        QCOMPARE(alone.requests, QList<QByteArray> { hex("da") + stored });
        QCOMPARE(alone.hopper.commandLabel(), QStringLiteral("Enter pin"));
    }

    // Sixteen hex characters become eight bytes, and eight raw bytes stay as they are. A key of
    // another size is logged but still stored.
    void cypherKeyAndDispense_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("sizeLogged");
        QTest::newRow("sixteen hex characters") << QByteArray("0102030405060708") << hex("0102030405060708") << false;
        QTest::newRow("eight bytes") << hex("1112131415161718") << hex("1112131415161718") << false;
        QTest::newRow("five bytes") << hex("0102030405") << hex("0102030405") << true;
    }
    void cypherKeyAndDispense()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, stored);
        QFETCH(bool, sizeLogged);
        Alone alone;
        LogCapture log;
        alone.hopper.setCypherKey(key);
        QCOMPARE(alone.hopper.cypherKey(), stored);
        QCOMPARE(log.contains(QStringLiteral("hopper cypher key size is:  5  it should be 8chars (or 16 chars if hex)"),
                              QtCriticalMsg),
                 sizeLogged);
        alone.hopper.dispense(7);
        // Request a7 is 167: the key in its stored length, then the number of coins in one byte.
        QCOMPARE(alone.requests, QList<QByteArray> { hex("a7") + stored + hex("07") });
        QCOMPARE(alone.hopper.commandLabel(), QStringLiteral("dispense 7"));
    }

    // Pins the exact bytes of the requests that need no input from the test. Enabling and
    // disabling the payout share header a4 and differ in the data byte, a5 or 5a; disablePin uses
    // the same header db as setPin, with four zero bytes.
    void requestsOfTheSlots()
    {
        Alone alone;
        const QList<QPair<void (Hopper::*)(), QByteArray>> builders = {
            { &Hopper::getCypherKey, hex("a0") },   { &Hopper::test, hex("a3") },
            { &Hopper::enablePayout, hex("a4a5") }, { &Hopper::disablePayout, hex("a45a") },
            { &Hopper::getStatus, hex("a6") },      { &Hopper::getDispenseCount, hex("a8") },
            { &Hopper::getCoinType, hex("ab") },    { &Hopper::emergencyStop, hex("ac") },
            { &Hopper::getHighLow, hex("d9") },     { &Hopper::disablePin, hex("db00000000") },
        };
        for (const auto &slot : builders) {
            alone.requests.clear();
            (alone.hopper.*slot.first)();
            QCOMPARE(alone.requests, QList<QByteArray> { slot.second });
            // Ends each command by hand, since nothing answers here and the next slot needs the
            // device command free.
            alone.hopper.deviceCommand()->setState(Command::Finished);
        }
    }

    // Each reply byte is one register of flags, and registers that are left out count as clear. 80
    // means a disabled payout in the first byte but the PIN mechanism in the second. Neither of
    // these calls for a reset; a detected power-up (40) does, and so does the row with a fault in
    // each of its three registers.
    void testRegisters_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("resetRequired");
        QTest::addColumn<bool>("payoutEnabled");
        QTest::addColumn<bool>("pinEnabled");
        QTest::newRow("all clear") << QByteArray() << "" << false << true << false;
        QTest::newRow("payout disabled") << hex("80") << "\r\nPayout disabled" << false << false << false;
        QTest::newRow("pin mechanism") << hex("0080") << "\r\nPIN number mechanism" << false << true << true;
        QTest::newRow("power-up") << hex("40") << "\r\nPower-up detected" << true << true << false;
        QTest::newRow("three registers") << hex("010104")
                                         << "\r\nMaximum current exceeded\r\nOpto fraud attempt (short "
                                            "circuit during payout)\r\nPIN number incorrect"
                                         << true << true << false;
    }
    // The first failing test asks for a reset and sets the marker; a second one with the marker
    // set raises the error instead and clears it. With reply 40, tryReset goes to 1 and the marker
    // to true, then error goes to 1 while tryReset stays at 1.
    void testRegisters()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, report);
        QFETCH(bool, resetRequired);
        QFETCH(bool, payoutEnabled);
        QFETCH(bool, pinEnabled);
        Alone alone;
        QSignalSpy ready(&alone.hopper, &Hopper::ready);
        QSignalSpy tryReset(&alone.hopper, &Hopper::tryReset);
        QSignalSpy error(&alone.hopper, &CashRecycler::error);
        LogCapture log;
        alone.answer(163, reply);
        QVERIFY2(
            log.contains(QStringLiteral("hopper Status: ") + QString::fromLatin1(reply.toHex()) + report, QtDebugMsg),
            qPrintable(log.text()));
        QCOMPARE(alone.hopper.resetRequired(), resetRequired);
        QCOMPARE(alone.hopper.payoutEnabled(), payoutEnabled);
        QCOMPARE(alone.hopper.pinEnabled(), pinEnabled);
        QCOMPARE(ready.count(), resetRequired ? 0 : 1);
        QCOMPARE(tryReset.count(), resetRequired ? 1 : 0);
        QCOMPARE(alone.hopper.resetMarker(), resetRequired);
        // A failing test after one reset blocks the hopper.
        alone.answer(163, reply);
        QCOMPARE(error.count(), resetRequired ? 1 : 0);
        QCOMPARE(tryReset.count(), resetRequired ? 1 : 0);
        QCOMPARE(alone.hopper.resetMarker(), false);
    }

    // A level counts only when the bit that says its sensor exists is set as well: 11 is low (01)
    // with its sensor (10), 22 is high (02) with its sensor (20). 01 alone therefore raises no
    // alert.
    void highLowLevels_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("low");
        QTest::addColumn<bool>("high");
        QTest::newRow("low") << hex("11") << true << false;
        QTest::newRow("sensor not supported") << hex("01") << false << false;
        QTest::newRow("high") << hex("22") << false << true;
        QTest::newRow("both") << hex("33") << true << true;
        QTest::newRow("empty") << QByteArray() << false << false;
    }
    void highLowLevels()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, low);
        QFETCH(bool, high);
        Alone alone;
        LogCapture log;
        alone.answer(217, reply);
        QCOMPARE(log.contains(QStringLiteral("hopper LOW LEVEL ALERT"), QtWarningMsg), low);
        QCOMPARE(log.contains(QStringLiteral("hopper HIGH LEVEL ALERT"), QtWarningMsg), high);
    }

    // The bytes 01 02 03 give 1 + 2*256 + 3*65536 = 197121.
    void dispenseCountWithoutPayout_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("log");
        QTest::addColumn<uint>("after");
        QTest::newRow("three bytes, least significant first")
            << hex("010203") << "hopper Dispense total: 197121" << 197121u;
        QTest::newRow("cut reply ignored") << hex("1000") << "hopper Nepotpun brojac isplate" << 12u;
    }
    void dispenseCountWithoutPayout()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, log);
        QFETCH(uint, after);
        Alone alone;
        // The count known before the reply; a cut reply must leave it at 12 and send no signal.
        alone.hopper.setDispenseCount(12);
        QSignalSpy received(&alone.hopper, &Hopper::dispenseCountReceived);
        LogCapture capture;
        alone.answer(168, reply);
        QCOMPARE(alone.hopper.dispenseCount(), after);
        QCOMPARE(received.count(), reply.size() < 3 ? 0 : 1);
        QVERIFY2(capture.contains(log), qPrintable(capture.text()));
    }

    // The four bytes are the event counter, the coins remaining, paid and unpaid: 09 02 02 00 has
    // two coins still to come. A reply shorter than four bytes is logged and changes nothing.
    void statusReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("finished");
        QTest::newRow("payout running") << hex("09020200") << 2 << 0;
        QTest::newRow("nothing of this hopper") << hex("09000000") << 0 << 1;
        QTest::newRow("cut reply") << hex("090004") << 0 << 0;
    }
    void statusReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, remaining);
        QFETCH(int, finished);
        Alone alone;
        QSignalSpy done(&alone.hopper, &Hopper::dispenseFinished);
        QSignalSpy success(&alone.hopper, &Hopper::dispenseSuccess);
        LogCapture log;
        alone.answer(166, reply);
        QCOMPARE(alone.hopper.remaining(), remaining);
        QCOMPARE(done.count(), finished);
        // The hopper has dispensed nothing in this test, so even a finished status must not be
        // reported as a successful payout.
        QVERIFY(success.isEmpty());
        QCOMPARE(log.contains(QStringLiteral("hopper Nepotpun status"), QtCriticalMsg), reply.size() < 4);
        // The command ends after a cut reply too; left open, it would block the requests that
        // follow.
        QCOMPARE(alone.hopper.deviceCommand()->state(), Command::Finished);
    }

    // The stock is a child of its hopper and takes over its name and its coin as default.
    void coinStockBelongsToTheHopper()
    {
        Hopper hopper;
        hopper.setObjectName(QStringLiteral("hopper 3"));
        hopper.setBanknote(QStringLiteral("0.5 EUR"));
        BanknoteStock *stock = hopper.coinStock();
        QCOMPARE(stock->parent(), &hopper);
        QCOMPARE(stock->objectName(), QStringLiteral("hopper 3"));
        QCOMPARE(stock->role, 4);
        // The capacity without any setting, which is why largePayoutGoesInPasses() has to raise it
        // for 300 coins.
        QCOMPARE(stock->capacity(), 100);
        QCOMPARE(stock->defaultBanknote(), Banknote("0.5 EUR"));
        QCOMPARE(hopper.as(QStringLiteral("BanknoteStock")), stock);
        QVERIFY(hopper.stocks().contains(stock));
        QVERIFY(qobject_cast<BanknoteStockInterface *>(&hopper));
        QVERIFY(hopper.subState(QStringLiteral("Return->Test")));
    }

    // Test, enable, PIN, key, dispense and status on the line; the paid coins booked to the customer.
    void payoutIsBookedCoinByCoin_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("perStatus");
        QTest::addColumn<int>("jamAfter");
        QTest::addColumn<uint>("countBefore");
        QTest::addColumn<QString>("countLog");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "all in one status")
                << driver.second << 4 << -1 << 12u << "hopper Dispense 4, count confirmed";
            QTest::newRow(driver.first + "counting down")
                << driver.second << 1 << -1 << 11u << "hopper Dispense count shows 5 dispensed, but lastPaid is 4";
            QTest::newRow(driver.first + "jammed after one")
                << driver.second << 4 << 1 << 12u << "hopper Dispense 1, count confirmed";
        }
    }
    void payoutIsBookedCoinByCoin()
    {
        QFETCH(int, perStatus);
        QFETCH(int, jamAfter);
        QFETCH(uint, countBefore);
        QFETCH(QString, countLog);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeCoins(5, 10));
        Line line;
        line.peer.perStatus = perStatus;
        line.peer.jamAfter = jamAfter;
        line.peer.total = 12;
        Bus bus(line.line.path());
        QVERIFY(bus.start());
        bus.hopper.setDispenseCount(countBefore);
        QCOMPARE(bus.hopper.state(), CashRecycler::Return);
        // The session makes the customer the receiver of the coins and supplies the document that
        // the log row must carry.
        bus.hopper.startSession(QStringLiteral("charge"));
        const int document = bus.hopper.currentDocument()->id();
        QVERIFY(document != 0);
        QSignalSpy failed(&bus.hopper, &Hopper::dispenseFailed);
        // Leaves out the requests of the start, so that the sequence checked below belongs to the
        // payout alone.
        const int before = line.line.with([&] { return line.responder.asked(3).size(); });

        // The reservation alone sets the payout off; no dispense is called from here.
        QVERIFY(bus.hopper.coinStock()->reserveItem(4));
        const bool jam = jamAfter >= 0;
        if (jam)
            QTRY_COMPARE_WITH_TIMEOUT(bus.hopper.state(), CashRecycler::Error, 60000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(bus.hopper.coinStock()->reservedItem() == 0
                                         && bus.hopper.phaseLabel() == QLatin1String("Return->Test(WaitReserved)"),
                                     60000);
        const QList<uchar> asked = line.line.with([&] { return line.responder.asked(3).mid(before); });
        // The order of a payout: test, enable, PIN, cypher key, dispense, status. The device has
        // to be enabled and unlocked before it is asked to pay.
        QCOMPARE(asked.mid(0, 6), (QList<uchar> { 163, 164, 218, 160, 167, 166 }));
        QCOMPARE(asked.count(167), 1);
        // The peer pays perStatus coins for each status request, so four coins take 4 / 4 = 1 or 4
        // / 1 = 4 of them. The jam shows in the first status.
        QCOMPARE(asked.count(166), jam ? 1 : 4 / perStatus);
        const QList<QByteArray> frames = line.line.with([&] { return line.responder.requests(); });
        QVERIFY(frames.contains(CCTalkResponder::frame(3, 1, 164, hex("a5"))));
        QVERIFY(frames.contains(CCTalkResponder::frame(3, 1, 218, hex("0a0b0c0d"))));
        // Address 3 is the hopper and 1 the host; the data are the peer's key and the count of 4.
        QVERIFY(frames.contains(CCTalkResponder::frame(3, 1, 167, line.peer.key + hex("04"))));

        const int paid = jam ? 1 : 4;
        // One row for the whole payout, also when the coins came out over four statuses.
        QCOMPARE(cashfixture::logRows(), QStringList { QStringLiteral("20 5 6 %1").arg(paid) });
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT document_id FROM item_log")).toInt(), document);
        QCOMPARE(coinsFromRows(), (QMap<int, int> { { 5, 10 - paid }, { 6, paid } }));
        QCOMPARE(bus.customer->count(Banknote("0.2 EUR")), paid);
        QCOMPARE(bus.hopper.returnMap().occupied(), paid);
        // Rounded to whole cents, because 0.2 has no exact binary form: four coins give 80.
        QCOMPARE(qRound(bus.hopper.returnMap().value() * 100), 20 * paid);
        // Coins that were not paid stay reserved: 3 after the jam, none otherwise.
        QCOMPARE(bus.hopper.coinStock()->reservedItem(), 4 - paid);
        QCOMPARE(failed.count(), jam ? 1 : 0);
        if (jam) {
            // The qualified call picks the lastError() of the base class.
            QCOMPARE(bus.hopper.CashRecycler::lastError(),
                     QStringLiteral("Failed to dispense 4 coins, paid 1, unpaid 3, remaining 0"));
            // A jammed hopper takes its stock out of use.
            QVERIFY(!bus.hopper.coinStock()->active());
            QTRY_COMPARE_WITH_TIMEOUT(bus.hopper.phaseLabel(), QStringLiteral("Error->Wait"), 60000);
        }
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
        // The hopper's own counter agrees with what was booked, or says so.
        LogCapture log;
        // The count is asked for only when no other request is under way.
        QTRY_VERIFY_WITH_TIMEOUT(!bus.hopper.isBusy(), 60000);
        bus.hopper.getDispenseCount();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(countLog), 60000);
        QCOMPARE(bus.hopper.dispenseCount(), 12u + paid);
    }

    // A payout is booked once whatever its replies go through: a NAK'd request is asked again, a damaged reply is
    // dropped and asked again, and a reservation that went before its dispense pays and books nothing.
    void payoutBookedOnceThroughFaults_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("nak");
        QTest::addColumn<int>("corrupt");
        QTest::addColumn<bool>("cancelled");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "clean") << driver.second << 0 << 0 << false;
            QTest::newRow(driver.first + "dispense NAK'd") << driver.second << 167 << 0 << false;
            QTest::newRow(driver.first + "status NAK'd") << driver.second << 166 << 0 << false;
            QTest::newRow(driver.first + "status damaged") << driver.second << 0 << 166 << false;
            QTest::newRow(driver.first + "reservation gone before the dispense") << driver.second << 0 << 0 << true;
        }
    }
    void payoutBookedOnceThroughFaults()
    {
        QFETCH(int, nak);
        QFETCH(int, corrupt);
        QFETCH(bool, cancelled);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeCoins(5, 10));
        Line line;
        line.peer.perStatus = 4;
        Bus bus(line.line.path());
        QVERIFY(bus.start());
        bus.hopper.startSession(QStringLiteral("charge"));
        LogCapture log;
        // From the payout on, not on the start's status.
        line.line.with([&] {
            if (nak != 0)
                line.peer.naks = { uchar(nak) };
            if (corrupt != 0)
                line.peer.corrupts = { uchar(corrupt) };
        });
        BanknoteStock *coins = bus.hopper.coinStock();
        if (cancelled) {
            // Between the test that found the coins reserved and the dispense.
            connect(&bus.hopper, &Hopper::cypherKeyReceived, coins, [coins] { coins->cancelReservedItem(4); });
        }
        const int before = line.line.with([&] { return line.responder.asked(3).size(); });
        QVERIFY(coins->reserveItem(4));
        // The cancellation brings the reservation to zero early, so the log line is awaited first;
        // it shows that the machine has really reached the dispense and turned back.
        if (cancelled)
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Rezervacija nestala prije isplate")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(coins->reservedItem() == 0
                                     && bus.hopper.phaseLabel() == QLatin1String("Return->Test(WaitReserved)"),
                                 60000);
        const int paid = cancelled ? 0 : 4;
        // Counts the payouts the device carried out, not the requests: a NAK'd dispense is sent
        // twice but must pay once.
        QCOMPARE(line.line.with([&] { return line.peer.dispenses; }), cancelled ? 0 : 1);
        const QList<uchar> asked = line.line.with([&] { return line.responder.asked(3).mid(before); });
        QCOMPARE(asked.count(167), cancelled ? 0 : nak == 167 ? 2 : 1);
        QCOMPARE(cashfixture::logRows(),
                 cancelled ? QStringList() : QStringList { QStringLiteral("20 5 6 %1").arg(paid) });
        QCOMPARE(coinsFromRows(), cancelled ? (QMap<int, int> { { 5, 10 } }) : (QMap<int, int> { { 5, 6 }, { 6, 4 } }));
        // Rows and log have to agree in the faulted rows too, and for the cancelled one both stay
        // at the ten coins of the start.
        QCOMPARE(coinsFromRows(), coinsFromLog({ { 5, 10 } }));
        QCOMPARE(bus.customer->count(Banknote("0.2 EUR")), paid);
        QCOMPARE(bus.hopper.returnMap().occupied(), paid);
        QCOMPARE(bus.hopper.state(), CashRecycler::Return);
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
        if (corrupt != 0)
            QVERIFY(log.contains(QStringLiteral("Odgovor sa pogresnom kontrolnom sumom odbacen")));
        if (nak != 0)
            QCOMPARE(asked.count(uchar(nak)), 2);
    }

    // A reservation above what one request can ask for is paid in passes of at most 255 coins.
    void largePayoutGoesInPasses_data() { TestDatabase::driverRows(); }
    void largePayoutGoesInPasses()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeCoins(5, 300));
        Line line;
        // High enough for the peer to finish a pass within one status.
        line.peer.perStatus = 300;
        Bus bus(line.line.path());
        // Raised from the default of 100 so that the stock has room for all 300 coins.
        bus.hopper.coinStock()->setCapacity(300);
        QVERIFY(bus.start());
        QCOMPARE(bus.hopper.coinStock()->count(Banknote("0.2 EUR")), 300);
        // 300 is paid as 255 (ff) and 45 (2d), each pass with a dispense and a log row of its own.
        // There is no session, so the coins go to supplier 7 and not to a customer.
        QVERIFY(bus.hopper.coinStock()->reserveItem(300));
        QTRY_VERIFY_WITH_TIMEOUT(bus.hopper.coinStock()->reservedItem() == 0
                                     && bus.hopper.phaseLabel() == QLatin1String("Return->Test(WaitReserved)"),
                                 60000);
        QCOMPARE(line.line.with([&] { return line.peer.dispenses; }), 2);
        const QList<QByteArray> frames = line.line.with([&] { return line.responder.requests(); });
        QVERIFY(frames.contains(CCTalkResponder::frame(3, 1, 167, line.peer.key + hex("ff"))));
        QVERIFY(frames.contains(CCTalkResponder::frame(3, 1, 167, line.peer.key + hex("2d"))));
        QCOMPARE(cashfixture::logRows(), (QStringList { "20 5 7 255", "20 5 7 45" }));
        QCOMPARE(coinsFromRows(), (QMap<int, int> { { 7, 300 } }));
    }

    void emptyHopperBooksItsCoinsAsLost_data() { TestDatabase::driverRows(); }
    // A test reply that reports the hopper empty, while the stock still counts coins, moves all of
    // them to the lost stock in one booking.
    void emptyHopperBooksItsCoinsAsLost()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(storeCoins(5, 7));
        auto lost = filedStock(QStringLiteral("Izgubljeno"), 4);
        Alone alone;
        // The seven stored coins are read here, so the rows have to be in the table already.
        alone.hopper.coinStock()->setDbStock(QStringLiteral("5"));
        alone.hopper.setLostStock(pathOf(lost.get()));
        LogCapture log;
        // The flag 02 of the first register reports the hopper empty.
        alone.answer(163, hex("02"));
        QVERIFY(log.contains(QStringLiteral("hopper  nestelo  7  novcanica  0.2 EUR"), QtCriticalMsg));
        QCOMPARE(cashfixture::logRows(), QStringList { QStringLiteral("20 5 4 7") });
        QCOMPARE(alone.hopper.coinStock()->count(Banknote("0.2 EUR")), 0);
        QCOMPARE(lost->count(Banknote("0.2 EUR")), 7);
        QCOMPARE(coinsFromRows(), (QMap<int, int> { { 4, 7 } }));
    }

    void manualCounts_data() { TestDatabase::driverRows(); }
    // Manual changes are booked as a difference against subject 0, which stands for no other
    // stock: setting 10 coins to 4 logs -6, then +3 and +1 follow, which leaves 8. Without an
    // argument manualAddCoin() adds one coin.
    void manualCounts()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(storeCoins(5, 10));
        Alone alone;
        alone.hopper.coinStock()->setDbStock(QStringLiteral("5"));
        alone.hopper.manualSetCoinCount(4);
        alone.hopper.manualAddCoin(3);
        alone.hopper.manualAddCoin();
        QCOMPARE(cashfixture::logRows(), (QStringList { "20 0 5 -6", "20 0 5 3", "20 0 5 1" }));
        QCOMPARE(alone.hopper.coinStock()->count(Banknote("0.2 EUR")), 8);
        QCOMPARE(coinsFromRows(), (QMap<int, int> { { 5, 8 } }));
    }

    // A hopper that stops answering mid-payout: nothing is booked until it answers again, then once.
    void silentHopperMidPayout_data() { TestDatabase::driverRows(); }
    void silentHopperMidPayout()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeCoins(5, 10));
        Line line;
        // The peer accepts the dispense but pays nothing for a status, which holds the payout open
        // for as long as the test needs.
        line.peer.perStatus = 0;
        Bus bus(line.line.path());
        QVERIFY(bus.start());
        LogCapture log;
        QVERIFY(bus.hopper.coinStock()->reserveItem(3));
        QTRY_COMPARE_WITH_TIMEOUT(bus.hopper.phaseLabel(), QStringLiteral("Return->Status(AfterDispense)"), 60000);
        // Silenced before the coins are released, so the program cannot learn of them until the
        // line speaks again.
        line.line.setSilent(true);
        line.line.with([&] { line.peer.perStatus = 3; });
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("cc Nema odgovora, pokusacu opet kasnije... "), QtWarningMsg), 60000);
        QCOMPARE(cashfixture::logRows(), QStringList());
        // Silence is no failure: the coins stay reserved and the hopper stays in Return, ready to
        // go on asking for the status.
        QCOMPARE(bus.hopper.coinStock()->reservedItem(), 3);
        QCOMPARE(bus.hopper.state(), CashRecycler::Return);
        line.line.setSilent(false);
        QTRY_COMPARE_WITH_TIMEOUT(bus.hopper.coinStock()->reservedItem(), 0, 60000);
        QCOMPARE(cashfixture::logRows(), QStringList { QStringLiteral("20 5 7 3") });
        QCOMPARE(coinsFromRows(), (QMap<int, int> { { 5, 7 }, { 7, 3 } }));
        // After the silence the program asked for the status again and did not repeat the
        // dispense, which would have paid the coins twice.
        QCOMPARE(line.line.with([&] { return line.peer.dispenses; }), 1);
    }

    // The connection cut at the commit of a payout's booking (MariaDB): the move stays and is written once.
    void cutCommitAtABooking_data() { CommitDropProxy::cutRows(); }
    // Only the database connection is disturbed here; the hopper itself pays without a fault.
    void cutCommitAtABooking()
    {
        QFETCH(int, cut);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeCoins(5, 10));
        Line line;
        line.peer.perStatus = 0;
        Bus bus(line.line.path());
        QVERIFY(bus.start());

        CommitDropProxy proxy(qEnvironmentVariable("MYSQL_UNIX_PORT"), CommitDropProxy::Cut(cut));
        QVERIFY(proxy.isListening());
        Baza *baza = Baza::instance();
        // Leads this thread's connection to the proxy. The reported loss then makes the program
        // reopen it, and from there on its commits pass through the proxy.
        QSqlDatabase db = routeThreadConnection(proxy);
        QVERIFY(baza->noteError(db, serverGone()));
        QVERIFY(baza->reopenIfLost(db));

        QVERIFY(bus.hopper.coinStock()->reserveItem(4));
        QTRY_COMPARE_WITH_TIMEOUT(bus.hopper.phaseLabel(), QStringLiteral("Return->Status(AfterDispense)"), 60000);
        // Armed while the peer holds its payout open. The record of the payout is written before
        // the dispense, so the next commit is the one that books the coins.
        proxy.cutNextCommit();
        line.line.with([&] { line.peer.perStatus = 4; });
        QTRY_COMPARE_WITH_TIMEOUT(bus.hopper.coinStock()->reservedItem(), 0, 60000);
        QCOMPARE(proxy.cuts(), 1);
        // Only when the answer got through does the program know that the commit succeeded. In the
        // other cases it has to keep the move as unsaved, whether or not the server carried it
        // out.
        const bool committed = cut == CommitDropProxy::AfterAnswer;
        QCOMPARE(CashRecycler::unsavedMoves(), committed ? 0 : 1);
        // A move that is still unsaved does not stop the hopper; it goes back to waiting for
        // reservations.
        QTRY_COMPARE_WITH_TIMEOUT(bus.hopper.phaseLabel(), QStringLiteral("Return->Test(WaitReserved)"), 60000);

        // The next booking also writes the move that was kept. It must come out once and ahead of
        // the new one, and the stock ends at 10 - 4 + 1 = 7.
        bus.hopper.manualAddCoin(1);
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
        QCOMPARE(cashfixture::logRows(), (QStringList { "20 5 7 4", "20 0 5 1" }));
        QCOMPARE(coinsFromRows(), (QMap<int, int> { { 5, 7 }, { 7, 4 } }));
        QCOMPARE(coinsFromRows(), coinsFromLog({ { 5, 10 } }));
        // The record goes with the booking; left behind, it could make the next start book the
        // payout again.
        QCOMPARE(payoutMarkers(), QStringList());
    }

    // Runs in a child process: starts a payout of 10 on the line named and waits to be killed while it runs
    // (mode "running") or once the hopper took the dispense request (mode "sent").
    void payOutThenWait()
    {
        if (!cashfixture::runsAsChild())
            QSKIP("runs only as the child of the tests that kill a payout");
        QVERIFY(cashfixture::connectAsChild());
        Bus bus(qEnvironmentVariable("KASA_HOPPER_LINE"));
        QVERIFY(bus.start());
        QVERIFY(bus.hopper.coinStock()->reserveItem(10));
        if (qEnvironmentVariable("KASA_HOPPER_CHILD") == QLatin1String("sent"))
            QTRY_COMPARE_WITH_TIMEOUT(bus.hopper.phaseLabel(), QStringLiteral("Return->Status(AfterDispense)"), 60000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(bus.hopper.remaining() > 0 && bus.hopper.remaining() < 10, 60000);
        cashfixture::waitToBeKilled("paying");
    }

    void killedMidPayoutBooksThePaidCoinsOnce_data() { TestDatabase::driverRows(); }
    void killedMidPayoutBooksThePaidCoinsOnce()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeCoins(5, 10));
        Line line;
        // Slows the status replies down, so that the parent has time to act before all ten coins
        // are out.
        line.peer.statusDelayMs = 100;
        cashfixture::ChildRun child(*database);
        child.environment.insert(QStringLiteral("KASA_HOPPER_LINE"), line.line.path());
        child.environment.insert(QStringLiteral("KASA_HOPPER_CHILD"), QStringLiteral("running"));
        if (!child.startUntil(QStringLiteral("payOutThenWait"), "paying"))
            return;
        // The hopper holds its payout while nobody asks.
        line.line.with([&] { line.peer.perStatus = 0; });
        if (!child.kill())
            return;
        // Makes sure that the child was stopped with coins still to come; otherwise the test would
        // prove nothing.
        QVERIFY(line.line.with([&] { return line.peer.remaining > 0; }));

        QVERIFY(Baza::instance()->dbConnect());
        // Coins already out are not in the log yet, as a payout is booked when it ends and not
        // coin by coin.
        QCOMPARE(cashfixture::logRows(), QStringList());
        QCOMPARE(coinsFromRows(), (QMap<int, int> { { 5, 10 } }));

        // The restart finds the payout running at its first status and books it when it ends.
        line.line.with([&] { line.peer.perStatus = 1; });
        Bus bus(line.line.path());
        QCOMPARE(bus.hopper.coinStock()->count(Banknote("0.2 EUR")), 10);
        QVERIFY(bus.start());
        // All ten coins in one row: those paid before the kill and those paid after it.
        QCOMPARE(cashfixture::logRows(), QStringList { QStringLiteral("20 5 7 10") });
        QCOMPARE(coinsFromRows(), (QMap<int, int> { { 7, 10 } }));
        QCOMPARE(coinsFromRows(), coinsFromLog({ { 5, 10 } }));
        // The restart followed the running payout to its end and did not start another.
        QCOMPARE(line.line.with([&] { return line.peer.dispenses; }), 1);
        QCOMPARE(payoutMarkers(), QStringList());
    }

    // Killed once the hopper took the request; the hopper ends the payout alone and the restart books it, once.
    void killedBeforeTheLastStatusBooksThePayoutOnce_data() { TestDatabase::driverRows(); }
    void killedBeforeTheLastStatusBooksThePayoutOnce()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeCoins(5, 10));
        Line line;
        line.peer.perStatus = 0;
        // The peer's event counter before the dispense; it comes back as the second number of the
        // record.
        line.peer.counter = 6;
        cashfixture::ChildRun child(*database);
        child.environment.insert(QStringLiteral("KASA_HOPPER_LINE"), line.line.path());
        child.environment.insert(QStringLiteral("KASA_HOPPER_CHILD"), QStringLiteral("sent"));
        if (!child.killAt(QStringLiteral("payOutThenWait"), "paying"))
            return;
        line.line.with([&] {
            // Ends the payout as the device would with nobody asking. paid and total take their
            // value from remaining, so remaining is cleared last.
            line.peer.paid = line.peer.remaining;
            line.peer.total += uint(line.peer.remaining);
            line.peer.remaining = 0;
        });

        QVERIFY(Baza::instance()->dbConnect());
        QCOMPARE(cashfixture::logRows(), QStringList());
        // The record outlives the process: ten coins, dispensed when the counter stood at 6. It is
        // all the restart has to recognise the payout by.
        QCOMPARE(payoutMarkers(), QStringList { QStringLiteral("10 6") });
        // The second start finds the same last payout in the hopper but no record any more, and
        // must book nothing further.
        for (int start = 0; start < 2; ++start) {
            Bus bus(line.line.path());
            QVERIFY(bus.start());
            QCOMPARE(cashfixture::logRows(), QStringList { QStringLiteral("20 5 7 10") });
            QCOMPARE(coinsFromRows(), (QMap<int, int> { { 7, 10 } }));
            QCOMPARE(coinsFromRows(), coinsFromLog({ { 5, 10 } }));
            QCOMPARE(bus.hopper.coinStock()->count(Banknote("0.2 EUR")), 0);
            QCOMPARE(payoutMarkers(), QStringList());
        }
        QCOMPARE(line.line.with([&] { return line.peer.dispenses; }), 1);
    }

    // At start the hopper's last payout (counter 5, 4 coins paid) is booked only for a record it answers.
    void startBooksOnlyARecordedPayout_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QStringList>("booked");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "no record") << driver.second << QString() << QStringList();
            QTest::newRow(driver.first + "request never reached the hopper") << driver.second << "4 5" << QStringList();
            QTest::newRow(driver.first + "payout ended unseen") << driver.second << "4 4" << QStringList { "20 5 7 4" };
            QTest::newRow(driver.first + "record of an unreadable kind") << driver.second << "4" << QStringList();
        }
    }
    void startBooksOnlyARecordedPayout()
    {
        QFETCH(QString, marker);
        QFETCH(QStringList, booked);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeCoins(5, 10));
        // The row without a marker stores none; the hopper's paid coins alone must not lead to a
        // booking.
        if (!marker.isEmpty()) {
            QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO subject_property (subject_id, name, value) "
                                                      "VALUES (5, 'hopperPayout20', '%1')")
                                           .arg(marker)));
        }
        Line line;
        line.peer.counter = 5;
        line.peer.paid = 4;
        const int paid = booked.isEmpty() ? 0 : 4;
        // The second start must leave log and stock as the first one did, whether or not the first
        // has booked.
        for (int start = 0; start < 2; ++start) {
            Bus bus(line.line.path());
            QVERIFY(bus.start());
            QCOMPARE(cashfixture::logRows(), booked);
            QCOMPARE(bus.hopper.coinStock()->count(Banknote("0.2 EUR")), 10 - paid);
            QCOMPARE(coinsFromRows(), coinsFromLog({ { 5, 10 } }));
            // A record that was understood is removed once it is settled, booked or not. The
            // unreadable one stays in the table.
            QCOMPARE(payoutMarkers().isEmpty(), marker != QLatin1String("4"));
        }
    }
};

// Q_OBJECT is used in this .cpp, so the moc output is included after the class.
QTEST_MAIN(TestHopper)
#include "tst_hopper.moc"
