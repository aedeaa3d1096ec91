/*
 * Runs an EscrowSorter with a coin acceptor and two hoppers against emulated ccTalk devices, and
 * checks the requests on the line, the sorter's phase and stocks, and the rows of item_stock and
 * item_log. Peers holds the device side and Bus the program side; the path of the Peers line joins
 * them, so Peers is built first. Start rows go into the database before the Bus, since its stocks
 * read them while it is built. After that a test calls start(), waits for the rest phase, gives
 * host commands and credits coins through line.with().
 */
#include "cash/banknotestock.h"
#include "cash/cctalk.h"
#include "cash/coinacceptor.h"
#include "cash/escrowsorter.h"
#include "cash/hopper.h"
#include "cashfixture.h"
#include "cashpoint.h"
#include "cctalkpeers.h"
#include "database/baza.h"
#include "devicebytes.h"
#include "fakedeviceline.h"
#include "io/ports/serial/portserial.h"
#include "lineport.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QTest>
#include <QThread>

#include <memory>

namespace {

// Compared whole with hostMessage() and searched for as a part of log lines, so a change of
// wording in the sorter has to be repeated here.
const QString restartQuestion = QStringLiteral(
    "Escrow sorter will try to restart, eject required, accept(eject to cashbox) or reject(eject out)");
const QString ejectQuestion = QStringLiteral(
    "Coins in EscrowSorter different than expected, eject required, accept(eject to cashbox) or reject(eject out)");

// Files the object in the registry and returns its path, the form in which the sorter's setters
// take stocks and devices. The counter keeps two Bus objects in one process apart: the first call
// for "cashbox" gives /sorter-line-1/cashbox, the next for "customer" /sorter-line-2/customer.
QString filed(QObject *object, const QString &name)
{
    static int counter = 0;
    const QString path = QStringLiteral("/sorter-line-%1/%2").arg(++counter).arg(name);
    ObjectModel::instance()->registerObject(path, object);
    return path;
}

// The subject is the subject_id of the stock's rows in item_stock, handed over as text.
std::unique_ptr<BanknoteStock> stock(const QString &name, int subject)
{
    auto made = std::make_unique<BanknoteStock>();
    made->setObjectName(name);
    made->setDbStock(QString::number(subject));
    return made;
}

// The peripherals of one bus: an acceptor at 2, hoppers of 1 EUR at 3 and 0.5 EUR at 4, a sorter at 160.
struct Peers
{
    // The line's handler captures this and feeds the responder, so a Peers object must stay where
    // it was built.
    Peers()
        : line(9600, [this](const QByteArray &bytes) { return responder.feed(bytes); })
    {
        acceptor.attach(responder, 2);
        // Gives all 16 coin positions an identity: position 7 becomes EU007A, position 12 EU012A.
        for (int p = 1; p <= 16; ++p)
            acceptor.ids.insert(p, QByteArray("EU") + QByteArray::number(p).rightJustified(3, '0') + 'A');
        one.attach(responder, 3);
        half.attach(responder, 4);
        sorter.attach(responder, 160);
        // ccTalk shares one data wire between both directions, so a master reads its own bytes
        // back ahead of the reply.
        line.setEcho(true);
        // Started last, when the four devices are attached, so that no request meets a responder
        // that is still being filled.
        line.start();
    }
    CCTalkResponder responder;
    cctalkpeers::Acceptor acceptor;
    cctalkpeers::PayoutHopper one;
    cctalkpeers::PayoutHopper half;
    cctalkpeers::Sorter sorter;
    // Declared last and so destroyed first: the handler cannot run into a responder or device that
    // is already gone.
    FakeDeviceLine line;
};

// The program's side: the bus on a serial port at 9600 baud, the sorter's escrow on subject 8, its chutes 1 and
// 2 the hoppers (subjects 10 and 11), cash box 4, customer 6, supplier 7, lost 12.
struct Bus
{
    // Builds and wires the program's side without waiting for anything; the port opens later,
    // while start() runs the event loop.
    explicit Bus(const QString &line)
    {
        aimPort(port, line, 9600, QStringLiteral("ps"));
        port.start();
        layer.setObjectName(QStringLiteral("cc"));
        layer.setPollTime(5);
        wireLayer(&port, &layer);
        const QList<QPair<const char *, CCTalkDevice *>> devices
            = { { "2", &acceptor }, { "3", &one }, { "4", &half }, { "160", &sorter } };
        // The keys are the ccTalk addresses as decimal text and have to match the ones Peers
        // attached its devices to.
        for (const auto &device : devices) {
            layer.masters.insert(device.first, device.second);
            QObject::connect(device.second, &CCTalkDevice::sent, &layer, &CCTalk::write);
            device.second->setPollTime(5);
        }
        acceptor.setObjectName(QStringLiteral("coins"));
        // Position 12 is the 1 EUR coin, item 100 in the database, and position 11 the 0.5 EUR
        // coin, item 50. The tests credit coins by these positions.
        acceptor.defineBanknote(12, QStringLiteral("1 EUR A"));
        acceptor.defineBanknote(11, QStringLiteral("0.5 EUR A"));
        one.setObjectName(QStringLiteral("hopper1"));
        one.setBanknote(QStringLiteral("1 EUR"));
        one.coinStock()->setDbStock(QStringLiteral("10"));
        half.setObjectName(QStringLiteral("hopper2"));
        half.setBanknote(QStringLiteral("0.5 EUR"));
        half.coinStock()->setDbStock(QStringLiteral("11"));
        for (Hopper *hopper : { &one, &half })
            hopper->setPin(QByteArrayLiteral("0A0B0C0D"));
        sorter.setObjectName(QStringLiteral("sorter"));
        sorter.setHomeId(QStringLiteral("2"));
        sorter.escrow()->setDbStock(QStringLiteral("8"));
        sorter.setCashBoxStock(filed(cashBox.get(), QStringLiteral("cashbox")));
        sorter.setCustomerStock(filed(customer.get(), QStringLiteral("customer")));
        sorter.setSupplierStock(filed(supplier.get(), QStringLiteral("supplier")));
        sorter.setLostStock(filed(lost.get(), QStringLiteral("lost")));
        // The chute decides where an accepted coin ends: a 1 EUR coin takes a place in the stock
        // of hopper1 and is flushed into it, a 0.5 EUR coin does the same with hopper2.
        sorter.setChute(1, filed(&one, QStringLiteral("hopper1")));
        sorter.setChute(2, filed(&half, QStringLiteral("hopper2")));
        sorter.setCoinAcceptor(filed(&acceptor, QStringLiteral("acceptor")));
    }
    // Stops the polling of the layer and the devices before the members they work on are
    // destroyed.
    ~Bus()
    {
        layer.stopPoll();
        // The casts give the list one element type; from four different pointer types none could
        // be deduced.
        for (CCTalkDevice *device : { static_cast<CCTalkDevice *>(&acceptor), static_cast<CCTalkDevice *>(&one),
                                      static_cast<CCTalkDevice *>(&half), static_cast<CCTalkDevice *>(&sorter) })
            device->stopPoll();
    }
    // Returns false, with nothing started, when the port is not open within 15 seconds. Otherwise
    // polling starts first, then the machines, with the sorter after the devices it works with.
    bool start()
    {
        if (!QTest::qWaitFor([this] { return port.state() == PortSerial::StateOpen; }, 15000))
            return false;
        layer.startPoll();
        acceptor.startMachine();
        one.startMachine();
        half.startMachine();
        sorter.startMachine();
        return true;
    }
    // The sorter rests in this phase after its start and again after an accept or reject has been
    // carried out. A label that already reads so ends the wait at once; a timeout gives false.
    bool waiting(int ms = 90000)
    {
        return QTest::qWaitFor([this] { return sorter.phaseLabel() == QLatin1String("Return->Wait"); }, ms);
    }
    // The four stocks are declared before the sorter, which is given their paths, so they exist
    // before it and are destroyed after it.
    std::unique_ptr<BanknoteStock> cashBox = stock(QStringLiteral("Kasa"), 4);
    std::unique_ptr<BanknoteStock> customer = stock(QStringLiteral("Kupac"), 6);
    std::unique_ptr<BanknoteStock> supplier = stock(QStringLiteral("Dobavljac"), 7);
    std::unique_ptr<BanknoteStock> lost = stock(QStringLiteral("Izgubljeno"), 12);
    PortSerial port;
    CCTalk layer;
    CoinAcceptor acceptor;
    Hopper one;
    Hopper half;
    EscrowSorter sorter;
};

// Items 100 and 50 are the coins of 1 EUR and 0.5 EUR. fromLog() starts its replay from the same
// four figures, so both have to change together. Call it before a Bus is built.
bool storeStart()
{
    return TestDatabase::exec(
        QStringLiteral("INSERT INTO item_stock (subject_id, item_id, quantity) VALUES (6, 100, 5), "
                       "(6, 50, 5), (10, 100, 10), (11, 50, 10)"));
}

// Every subject's coins from item_stock, and from the start rows plus every move of item_log.
QMap<QString, int> fromRows()
{
    // Each row reads item:quantity, so 100:4 on subject 6 becomes 6/100 with 4. Quantities of zero
    // are left out, which makes an emptied stock equal to one without a row.
    QMap<QString, int> coins;
    for (int subject : { 4, 6, 7, 8, 10, 11, 12 }) {
        for (const QString &row : cashfixture::rows(subject)) {
            const QStringList parts = row.split(QLatin1Char(':'));
            if (parts.at(1).toInt() != 0)
                coins.insert(QString::number(subject) + QLatin1Char('/') + parts.at(0), parts.at(1).toInt());
        }
    }
    return coins;
}

// Replays item_log on top of the rows of storeStart(): hopper 10 starts with 10 coins of item 100,
// a move "100 8 10 1" makes it 11. Equality with fromRows() shows that stock and log were written
// together.
QMap<QString, int> fromLog()
{
    const cashfixture::Figures replayed
        = cashfixture::replayLog({ { { 6, 100 }, 5 }, { { 6, 50 }, 5 }, { { 10, 100 }, 10 }, { { 11, 50 }, 10 } });
    QMap<QString, int> coins;
    for (auto it = replayed.constBegin(); it != replayed.constEnd(); ++it)
        coins.insert(QStringLiteral("%1/%2").arg(it.key().first).arg(it.key().second), it.value());
    return coins;
}

// Counts how often a question was put to the host, so the LogCapture has to exist before the
// sorter can ask it.
int questions(const LogCapture &log, const QString &question)
{
    int asked = 0;
    for (const auto &message : log.messages()) {
        if (message.second.contains(QStringLiteral("Question for host:")) && message.second.contains(question))
            ++asked;
    }
    return asked;
}

// A command of the host protocol; true when the sorter answers it as a success.
bool host(EscrowSorter &sorter, const char *command)
{
    // A plain text search, with one space after the colon: the layout of the JSON matters here,
    // not just its content.
    return sorter.jsonResponse(QByteArray(command)).contains("\"success\": true");
}

} // namespace

class TestEscrowSorterLine : public QObject
{
    Q_OBJECT

private slots:
    // A sorter that reports power-on at start: the host is asked once; reject restarts it, empties all its
    // pockets through the reject outlet and reads the coin list again.
    void powerOnAtStart_data() { TestDatabase::driverRows(); }
    void powerOnAtStart()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        Peers peers;
        // Set before the Bus exists, so that the sorter finds it at its very first look at the
        // device.
        peers.sorter.powerOn = true;
        Bus bus(peers.line.path());
        LogCapture log;
        QVERIFY(bus.start());
        QTRY_COMPARE_WITH_TIMEOUT(bus.sorter.hostMessage(), restartQuestion, 90000);
        // Pushes the machine on while the question is open; it must neither ask again nor go on
        // without an answer.
        for (int step = 0; step < 5; ++step)
            bus.sorter.nextCommand();
        QCOMPARE(questions(log, restartQuestion), 1);
        QCOMPARE(bus.sorter.hostQuestions().size(), 1);
        // Coin list requests made before the answer; a higher count afterwards proves a fresh
        // read.
        const int lists = peers.line.with([&] { return peers.responder.asked(160).count(44); });

        QVERIFY(host(bus.sorter, "{\"command\": \"reject\"}"));
        QVERIFY(bus.waiting());
        const QList<uchar> asked = peers.line.with([&] { return peers.responder.asked(160); });
        // Request 20 restarts the sorter, 24 ejects and 44 reads the coin list. Searching from the
        // previous find checks this order, and a missing request gives -1 and fails.
        const int restart = asked.indexOf(20);
        QVERIFY(restart >= 0);
        QVERIFY(asked.indexOf(24, restart) > restart);
        QVERIFY(asked.indexOf(44, asked.indexOf(24, restart)) > 0);
        QVERIFY(asked.count(44) > lists);
        // One eject in all. Its first byte is 09 for the reject outlet; the accept in
        // killedWithACoinInEscrow sends 00 there, for the cash box.
        QCOMPARE(peers.line.with([&] { return peers.sorter.ejects; }), QList<QByteArray> { hex("0901") });
        QCOMPARE(peers.line.with([&] { return peers.sorter.restarts; }), 1);
        QVERIFY(log.contains(QStringLiteral("sorter Reset was successful"), QtInfoMsg));
        // No coin was in escrow, so emptying the pockets must not book a move.
        QCOMPARE(cashfixture::logRows(), QStringList());
    }

    // A 1.50 charge paid with 1 EUR and 0.5 EUR, then accepted: each coin from the customer into escrow, each
    // flushed into its hopper.
    void chargePaidWithTwoCoins_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("firstInjectRefused");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "plain") << driver.second << false;
            QTest::newRow(driver.first + "first inject answered 60") << driver.second << true;
        }
    }
    void chargePaidWithTwoCoins()
    {
        QFETCH(bool, firstInjectRefused);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeStart());
        Peers peers;
        // Used up by the first inject; the repeated one gets the ordinary reply.
        if (firstInjectRefused)
            peers.sorter.injectReplies = { 60 };
        Bus bus(peers.line.path());
        QVERIFY(bus.start());
        QVERIFY(bus.waiting());
        QVERIFY(host(bus.sorter, "{\"command\": \"charge\", \"amount\": 1.5}"));
        LogCapture log;

        QTRY_COMPARE_WITH_TIMEOUT(bus.sorter.phaseLabel(), QStringLiteral("Escrow->WaitCoin"), 60000);
        QCOMPARE(peers.line.with([&] { return peers.sorter.antiPin; }), uchar(1));
        // The coin comes only after two event polls, so the program has seen the acceptor's events
        // without it and can tell the new one apart.
        QTRY_VERIFY_WITH_TIMEOUT(
            peers.line.with([&] { return peers.acceptor.enabled && peers.acceptor.eventPolls >= 2; }), 60000);
        peers.line.with([&] { peers.acceptor.credit(12); });
        QTRY_COMPARE_WITH_TIMEOUT(int(bus.sorter.coinCount()), 1, 60000);
        // One place for the coin, however often it was injected.
        QCOMPARE(bus.one.coinStock()->reservedSpace(), 1);
        QCOMPARE(log.contains(QStringLiteral("sorter ERROR DURING INSERTION 60"), QtCriticalMsg), firstInjectRefused);
        QTRY_VERIFY_WITH_TIMEOUT(peers.line.with([&] { return peers.acceptor.enabled; }), 60000);
        // The first coin has to be dealt with before the second falls. From 7 polls on, for
        // example, this waits for at least 9.
        const int polls = peers.line.with([&] { return peers.acceptor.eventPolls; });
        QTRY_VERIFY_WITH_TIMEOUT(peers.line.with([&] { return peers.acceptor.eventPolls > polls + 1; }), 60000);
        peers.line.with([&] { peers.acceptor.credit(11); });
        QTRY_COMPARE_WITH_TIMEOUT(int(bus.sorter.coinCount()), 2, 60000);
        QCOMPARE(bus.half.coinStock()->reservedSpace(), 1);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(peers.line.with([&] { return peers.sorter.magazine; }),
                 (QList<cctalkpeers::Sorter::Entry> { { 1, 2 }, { 2, 2 } }));
        QCOMPARE(bus.sorter.escrowValue(), 1.5);

        QVERIFY(host(bus.sorter, "{\"command\": \"accept\"}"));
        QVERIFY(bus.waiting());
        QCOMPARE(bus.sorter.escrowValue(), 0.0);
        QCOMPARE(peers.line.with([&] { return peers.sorter.flushed.size(); }), 2);
        QCOMPARE(peers.line.with([&] { return peers.sorter.antiPin; }), uchar(0));
        // A row reads item, from, to, quantity. Both coins go from customer 6 to escrow 8 when
        // paid, and on to their own hoppers 10 and 11 only with the accept.
        QCOMPARE(cashfixture::logRows(), (QStringList { "100 6 8 1", "50 6 8 1", "100 8 10 1", "50 8 11 1" }));
        QCOMPARE(fromRows(), fromLog());
        QCOMPARE(bus.one.coinStock()->count(Banknote("1 EUR")), 11);
        QCOMPARE(bus.half.coinStock()->count(Banknote("0.5 EUR")), 11);
        // The coins have arrived, so the places held for them are free again and are not counted
        // on top of the 11 coins.
        QCOMPARE(bus.one.coinStock()->reservedSpace(), 0);
        QCOMPARE(bus.half.coinStock()->reservedSpace(), 0);
        // Request 22 is the inject: one for each coin, and one more when the first was answered
        // with 60.
        QCOMPARE(peers.line.with([&] { return peers.responder.asked(160).count(22); }), firstInjectRefused ? 3 : 2);
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
    }

    // An inject the sorter refuses (count 0) blocks it, and the place the coin had in its hopper goes back.
    void refusedInjectGivesItsPlaceBack_data() { TestDatabase::driverRows(); }
    void refusedInjectGivesItsPlaceBack()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeStart());
        Peers peers;
        // Unlike the answer 60, which leads to another try, a count of 0 puts the sorter into
        // Error.
        peers.sorter.injectReplies = { 0 };
        Bus bus(peers.line.path());
        QVERIFY(bus.start());
        QVERIFY(bus.waiting());
        QVERIFY(host(bus.sorter, "{\"command\": \"charge\", \"amount\": 1.5}"));
        LogCapture log;
        QTRY_COMPARE_WITH_TIMEOUT(bus.sorter.phaseLabel(), QStringLiteral("Escrow->WaitCoin"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(
            peers.line.with([&] { return peers.acceptor.enabled && peers.acceptor.eventPolls >= 2; }), 60000);
        peers.line.with([&] { peers.acceptor.credit(12); });
        QTRY_COMPARE_WITH_TIMEOUT(bus.sorter.state(), CashRecycler::Error, 60000);
        QVERIFY(log.contains(QStringLiteral("inject coin failed, coin not injected or magazine full"), QtCriticalMsg));
        QCOMPARE(bus.one.coinStock()->reservedSpace(), 0);
        QCOMPARE(peers.line.with([&] { return peers.sorter.magazine; }), QList<cctalkpeers::Sorter::Entry>());
        // The coin is booked into escrow although the inject failed, because the customer has
        // already paid it in. value(0) gives an empty string when there is no row, so the
        // comparison fails without reading past the end.
        QCOMPARE(cashfixture::logRows().value(0), QStringLiteral("100 6 8 1"));
    }

    // Runs in a child process: takes one coin into escrow and waits to be killed.
    void escrowThenWait()
    {
        if (!cashfixture::runsAsChild())
            QSKIP("runs only as the child of killedWithACoinInEscrow");
        QVERIFY(cashfixture::connectAsChild());
        Bus bus(qEnvironmentVariable("KASA_SORTER_LINE"));
        QVERIFY(bus.start());
        QVERIFY(bus.waiting());
        // Opens the escrow without a charge, so there is no paying customer and the coin is booked
        // from supplier 7.
        bus.sorter.setTargetStateEscrow();
        QTRY_COMPARE_WITH_TIMEOUT(bus.sorter.phaseLabel(), QStringLiteral("Escrow->WaitCoin"), 60000);
        // The parent credits the coin only after this word; from then on the child just waits for
        // the count.
        cashfixture::tellParent("waiting");
        QTRY_COMPARE_WITH_TIMEOUT(int(bus.sorter.coinCount()), 1, 60000);
        cashfixture::waitToBeKilled("escrowed");
    }

    void killedWithACoinInEscrow_data() { TestDatabase::driverRows(); }
    void killedWithACoinInEscrow()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeStart());
        // The supplier's start coins, from which the coin of this test is taken.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (subject_id, item_id, quantity) VALUES "
                                                  "(7, 100, 3)")));
        Peers peers;
        cashfixture::ChildRun child(*database);
        child.environment.insert(QStringLiteral("KASA_SORTER_LINE"), peers.line.path());
        if (!child.startUntil(QStringLiteral("escrowThenWait"), "waiting"))
            return;
        QTRY_VERIFY_WITH_TIMEOUT(
            peers.line.with([&] { return peers.acceptor.enabled && peers.acceptor.eventPolls >= 2; }), 60000);
        // The magazine belongs to the parent's Peers, so the coin stays in it when the child dies.
        peers.line.with([&] { peers.acceptor.credit(12); });
        if (!child.readUntil("escrowed") || !child.kill())
            return;

        QVERIFY(Baza::instance()->dbConnect());
        QCOMPARE(cashfixture::logRows(), QStringList { "100 7 8 1" });
        QCOMPARE(cashfixture::rows(8), QStringList { "100:1" });

        // The restart reloads the coin, finds it in the magazine, asks the host once and empties it to the cash box.
        Bus bus(peers.line.path());
        // Checked before start(): the count comes from the database row, not from the sorter.
        QCOMPARE(bus.sorter.escrow()->count(Banknote("1 EUR")), 1);
        LogCapture log;
        QVERIFY(bus.start());
        QTRY_COMPARE_WITH_TIMEOUT(bus.sorter.hostMessage(), ejectQuestion, 90000);
        for (int step = 0; step < 5; ++step)
            bus.sorter.nextCommand();
        QCOMPARE(questions(log, ejectQuestion), 1);
        QVERIFY(host(bus.sorter, "{\"command\": \"accept\"}"));
        QVERIFY(bus.waiting());
        QCOMPARE(peers.line.with([&] { return peers.sorter.ejects; }), QList<QByteArray> { hex("0001") });
        // The coin's whole way: supplier 7 to escrow 8 in the killed process, escrow 8 to cash box
        // 4 after the restart.
        QCOMPARE(cashfixture::logRows(), (QStringList { "100 7 8 1", "100 8 4 1" }));
        QCOMPARE(cashfixture::rows(4), QStringList { "100:1" });
        QCOMPARE(cashfixture::rows(8), QStringList { "100:0" });
        // The program's message that its coin maps do not agree must not have been logged.
        QVERIFY(!log.contains(QStringLiteral("Mape novcanica se ne poklapaju")));
    }
};

// The class with Q_OBJECT stands in a .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestEscrowSorterLine)
#include "tst_escrowsorterline.moc"
