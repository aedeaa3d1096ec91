#include "cash/c2spider.h"
#include "cash/mdb.h"
#include "cashfixture.h"
#include "cashpoint.h"
#include "core/money.h"
#include "database/baza.h"
#include "devicebytes.h"
#include "fakedeviceline.h"
#include "io/ports/serial/portserial.h"
#include "layerline.h"
#include "linedamage.h"
#include "logcapture.h"
#include "mdbrig.h"
#include "nriresponder.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QState>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

using Rig = MDBRig<C2Spider>;

// Coin types 0.05, 0.1, 0.2, 0.5, 2 and 1 EUR: the 1 EUR coins are type 5.
const QByteArray credits = hex("050a1432c864");

// The box and changer behind a 38400 baud line, a port and the layer.
struct Line : LayerLine<NRIResponder, MDB>
{
    explicit Line(const QList<int> &tubes)
        : LayerLine(
            38400, QStringLiteral("serial-mdb"), QStringLiteral("mdb"), QStringLiteral("/c2-line-%1/mdb"),
            [&tubes](NRIResponder &box) {
                box.setCoins(credits);
                box.setTubes(tubes);
            },
            [](PortSerial &port) { port.setBaudRate(38400); })
    {
    }
    QList<QByteArray> frames()
    {
        return line.with([this] { return responder.frames(); });
    }
};

// The box and changer behind a line that damages the bytes both ways.
struct NoisyLine : LayerLine<DamagedLine<NRIResponder>, MDB>
{
    NoisyLine(const QList<int> &tubes, int percent, quint32 seed)
        : LayerLine(
            38400, QStringLiteral("serial-mdb"), QStringLiteral("mdb"), QStringLiteral("/c2-noisy-%1/mdb"),
            [&tubes, percent, seed](DamagedLine<NRIResponder> &line) {
                line.device.setCoins(credits);
                line.device.setTubes(tubes);
                line.setDamage(percent, seed);
            },
            [](PortSerial &port) { port.setBaudRate(38400); })
    {
    }
    // Runs f on the changer behind the line, under the line's lock.
    template<typename F> auto box(F f)
    {
        return line.with([this, &f] { return f(responder.device); });
    }
};

// The active sub-state, read in the changer's thread where its machine runs.
QString activeState(C2Spider &changer)
{
    QString label;
    QMetaObject::invokeMethod(
        &changer, [&] { label = changer.activeSubState(); }, Qt::BlockingQueuedConnection);
    return label;
}

bool started(Rig &rig)
{
    return QTest::qWaitFor([&] { return rig.device.isRunning(); }, 60000)
        && QTest::qWaitFor([&] { return activeState(rig.device) == QLatin1String("Waiting for item to dispense"); },
                           60000);
}

// The changer is created with its processor set, as the object table does before the start.
struct Changer
{
    template<typename L>
    explicit Changer(L &line, bool withDatabase = true)
        : rig(withDatabase)
    {
        rig.connectTo(line.path);
    }
    // The changer's thread ends before the stocks it books on go.
    ~Changer() { WorkerThread::stopFor(&rig.device); }
    Rig rig;
};

} // namespace

// The coin changer flow over the NRI box: start-up, coins in escrow, escrow given back, payouts in passes, and a
// restart after being killed mid-payout.
class TestC2Spider : public QObject
{
    Q_OBJECT

private slots:
    void startRunsTheInitialisation()
    {
        Line line({ 0, 0, 0, 0, 0, 0 });
        QVERIFY(line.open());
        Changer changer(line, false);
        Rig &rig = changer.rig;
        QVERIFY(started(rig));
        QCOMPARE(rig.device.workerThread()->objectName(), QStringLiteral("MDB_thread"));
        QCOMPARE(rig.device.state(), CashRecycler::Return);
        const auto phase = [&rig] {
            QString label;
            QMetaObject::invokeMethod(
                &rig.device, [&] { label = rig.device.phaseLabel(); }, Qt::BlockingQueuedConnection);
            return label;
        };
        QTRY_COMPARE_WITH_TIMEOUT(phase(), QStringLiteral("Return->WaitItem"), 60000);
        // Reset, the polls until the changer reports its reset, setup, tubes, coins off.
        const QList<uchar> asked = line.with([&line] { return line.responder.asked(); });
        QCOMPARE(asked.mid(0, 2), (QList<uchar> { 0x08, 0x0b }));
        QCOMPARE(asked.mid(2, 3), (QList<uchar> { 0x09, 0x0a, 0x0c }));
        QCOMPARE(line.frames().value(0).toHex(), QByteArray("02850a"));
        QCOMPARE(rig.device.banknoteAtIndex(5).banknote(), QStringLiteral("1 EUR"));
        QVERIFY(rig.tube("0.05 EUR")->active());

        // Deleting layer and changer leaves no thread running.
        QPointer<QThread> changerThread = rig.device.workerThread();
        QPointer<QThread> layerThread = line.layer->workerThread();
        delete line.layer;
        line.layer = nullptr;
        QVERIFY(!layerThread || !layerThread->isRunning());
        QVERIFY(changerThread && changerThread->isRunning());
        QVERIFY(rig.device.isRunning());
        // The changer's own stop, as its deletion runs it: its thread ends and the changer is back here.
        QVERIFY(WorkerThread::stopFor(&rig.device));
        QVERIFY(!changerThread || !changerThread->isRunning());
        QCOMPARE(rig.device.thread(), QThread::currentThread());
    }

    // With the loop's tick an hour away the start-up still runs through: each reply that moves the flow has the
    // next sub-state's command sent at once.
    void startUpStepsOnTheReplies()
    {
        Line line({ 0, 0, 0, 0, 0, 0 });
        QVERIFY(line.open());
        Changer changer(line, false);
        Rig &rig = changer.rig;
        // Before the changer's thread starts the loop, as a configuration item sets it.
        rig.device.timer()->setInterval(3600 * 1000);
        QVERIFY(started(rig));
        QCOMPARE(line.with([&line] { return line.responder.asked(); }),
                 (QList<uchar> { 0x08, 0x0b, 0x09, 0x0a, 0x0c }));
    }

    // The box never answers, so the changer's reset stays in flight: deleting the layer and stopping the changer,
    // as their owner does, each returns within its bound, and neither thread runs any more.
    void stopsWithTheBoxWedged()
    {
        Line line({ 0, 0, 0, 0, 0, 0 });
        QVERIFY(line.open());
        line.line.setSilent(true);
        Changer changer(line, false);
        Rig &rig = changer.rig;
        QTRY_VERIFY_WITH_TIMEOUT(rig.device.isRunning(), 60000);
        const auto waiting = [&rig] {
            bool inFlight = false;
            QMetaObject::invokeMethod(
                &rig.device, [&] { inFlight = rig.device.command()->state() != Command::Init; },
                Qt::BlockingQueuedConnection);
            return inFlight;
        };
        QTRY_VERIFY_WITH_TIMEOUT(waiting(), 60000);
        QPointer<QThread> changerThread = rig.device.workerThread();
        QPointer<QThread> layerThread = line.layer->workerThread();
        LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();
        delete line.layer;
        line.layer = nullptr;
        QVERIFY(WorkerThread::stopFor(&rig.device));
        // Far below the box's own answer time times any retries.
        QVERIFY2(elapsed.elapsed() < 30000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(!layerThread || !layerThread->isRunning());
        QVERIFY(!changerThread || !changerThread->isRunning());
        QCOMPARE(rig.device.thread(), QThread::currentThread());
        QVERIFY2(!log.contains(QStringLiteral("nije zaustavila")), qPrintable(log.text()));
    }

    // Coins in Escrow: the tubes take them and the escrow counts them; rejected, they become the master's change.
    void escrowCountsAndIsSettled_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("accepted");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "accepted") << driver.second << true;
            QTest::newRow(driver.first + "rejected") << driver.second << false;
        }
    }
    void escrowCountsAndIsSettled()
    {
        QFETCH(bool, accepted);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(6, QStringLiteral("1 EUR"), 3)
                && cashfixture::storeRow(6, QStringLiteral("0.1 EUR"), 3));
        Line line({ 0, 0, 0, 0, 0, 0 });
        QVERIFY(line.open());
        Changer changer(line);
        Rig &rig = changer.rig;
        QVERIFY(started(rig));
        LogCapture log;
        rig.top.startSession(QStringLiteral("charge"));
        rig.top.setTargetStateEscrow();
        QTRY_COMPARE_WITH_TIMEOUT(activeState(rig.device), QStringLiteral("Accepting coins"), 60000);
        line.with([&line] {
            line.responder.insert(5);
            line.responder.insert(1);
            return 0;
        });
        QTRY_COMPARE_WITH_TIMEOUT(rig.escrow->value(), 1.1, 60000);
        QVERIFY(log.contains(QStringLiteral("coins Deposited 1 EUR to route TUBES, total coins 1")));
        // The escrow counts a coin before the changer's thread has taken it from the customer.
        QTRY_COMPARE_WITH_TIMEOUT(rig.tube("1 EUR")->count(Banknote("1 EUR")), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.customer->count(Banknote("0.1 EUR")), 2, 60000);
        if (accepted)
            rig.top.accept();
        else
            rig.top.reject();
        rig.top.setTargetStateReturn();
        QTRY_COMPARE_WITH_TIMEOUT(rig.escrow->value(), 0.0, 60000);
        if (accepted) {
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("coins Host Accepted, clear virtual escrow")), 60000);
            QCOMPARE(rig.top.changeValue(), 0.0);
        } else {
            QVERIFY(log.contains(QStringLiteral("coins Escrow Rejected, returning  1.1"), QtCriticalMsg));
            QTRY_COMPARE_WITH_TIMEOUT(rig.top.changeValue(), 1.1, 60000);
        }
        // The coins stay in the tubes either way; giving change is the payout's work.
        QCOMPARE(rig.tube("1 EUR")->count(Banknote("1 EUR")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(cashfixture::stockRows(cashfixture::escrowSubject),
                                  cashfixture::stockFromLog({ { qMakePair(6, 100), 3 }, { qMakePair(6, 10), 3 } }),
                                  60000);
    }

    // A coin is booked once however its poll reply fares: a reply with a checksum error is not acknowledged, so
    // the changer gives the same event again, and a negative acknowledge is polled again.
    void coinBookedOnceThroughFaults_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("corrupt");
        QTest::addColumn<int>("naks");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "clean reply") << driver.second << 0 << 0;
            QTest::newRow(driver.first + "checksum error") << driver.second << 1 << 0;
            QTest::newRow(driver.first + "two checksum errors") << driver.second << 2 << 0;
            QTest::newRow(driver.first + "negative acknowledge") << driver.second << 0 << 1;
        }
    }
    void coinBookedOnceThroughFaults()
    {
        QFETCH(int, corrupt);
        QFETCH(int, naks);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(6, QStringLiteral("1 EUR"), 3));
        Line line({ 0, 0, 0, 0, 0, 0 });
        QVERIFY(line.open());
        Changer changer(line);
        Rig &rig = changer.rig;
        QVERIFY(started(rig));
        rig.top.startSession(QStringLiteral("charge"));
        rig.top.setTargetStateEscrow();
        QTRY_COMPARE_WITH_TIMEOUT(activeState(rig.device), QStringLiteral("Accepting coins"), 60000);
        LogCapture log;
        line.with([&line, corrupt, naks] {
            line.responder.corruptNext(corrupt);
            line.responder.nakNext(naks);
            line.responder.insert(5);
            return 0;
        });
        QTRY_COMPARE_WITH_TIMEOUT(rig.tube("1 EUR")->count(Banknote("1 EUR")), 1, 60000);
        // Some polls more, long after the event was given up.
        const auto polls = [&line] { return line.with([&line] { return line.responder.asked().count(0x0b); }); };
        const int seen = polls();
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= seen + 3, 60000);
        QCOMPARE(rig.tube("1 EUR")->count(Banknote("1 EUR")), 1);
        QCOMPARE(rig.escrow->value(), 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.customer->count(Banknote("1 EUR")), 2, 60000);
        QCOMPARE(log.count(QStringLiteral("coins Deposited 1 EUR to route TUBES")), 1);
        QCOMPARE(log.count(QStringLiteral("mdb CHECKSUM GRESKA")), corrupt);
        QTRY_COMPARE_WITH_TIMEOUT(cashfixture::logRows(), QStringList { QStringLiteral("100 6 11 1") }, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(cashfixture::stockRows(cashfixture::escrowSubject),
                                  cashfixture::stockFromLog({ { qMakePair(6, 100), 3 } }), 60000);
    }

    // A reservation of 256 coins asks for 15, not for the none its low byte says.
    void reservationPastAByteIsCappedFirst()
    {
        Line line({ 0, 0, 0, 0, 0, 255 });
        line.with([&line] {
            // Still paying out when the test ends: nothing is booked meanwhile.
            line.responder.setPayoutPolls(100000);
            return 0;
        });
        QVERIFY(line.open());
        Changer changer(line, false);
        Rig &rig = changer.rig;
        QVERIFY(started(rig));
        BanknoteStock *euro = rig.tube("1 EUR");
        // The tube's 255 as the start-up read them, and one more.
        QTRY_COMPARE_WITH_TIMEOUT(euro->count(Banknote("1 EUR")), 255, 60000);
        euro->addBanknote(Banknote("1 EUR"), 1);
        QVERIFY(euro->reserveItem(256));
        const auto dispenses = [&line] {
            QList<QByteArray> sent;
            for (const QByteArray &frame : line.frames()) {
                if (frame.size() == 4 && frame.at(1) == char(0x88) && frame.at(2) == char(0x0d))
                    sent.append(frame.mid(2).toHex());
            }
            return sent;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!dispenses().isEmpty(), 60000);
        QCOMPARE(dispenses(), (QList<QByteArray> { "0df5" }));
        QCOMPARE(euro->reservedItem(), 256);
    }

    // 18 coins reserved: a NAK'd dispense is sent again, then 15 are paid and booked, then the other 3.
    void payoutInPasses_data() { TestDatabase::driverRows(); }
    void payoutInPasses()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(11, QStringLiteral("1 EUR"), 20));
        Line line({ 0, 0, 0, 0, 0, 20 });
        QVERIFY(line.open());
        Changer changer(line);
        Rig &rig = changer.rig;
        QVERIFY(started(rig));
        LogCapture log;
        BanknoteStock *euro = rig.tube("1 EUR");
        line.with([&line] {
            line.responder.nakNext(1);
            return 0;
        });
        QVERIFY(euro->reserveItem(18));
        QTRY_COMPARE_WITH_TIMEOUT(euro->reservedItem(), 0, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(euro->count(Banknote("1 EUR")), 2, 60000);
        QList<QByteArray> dispenses;
        for (const QByteArray &frame : line.frames()) {
            if (frame.size() == 4 && frame.at(1) == char(0x88) && frame.at(2) == char(0x0d))
                dispenses.append(frame.mid(2).toHex());
        }
        QCOMPARE(dispenses, (QList<QByteArray> { "0df5", "0df5", "0d35" }));
        QVERIFY(log.contains(QStringLiteral("coins Protokol ogranicava dispense na  15"), QtWarningMsg));
        QCOMPARE(line.with([&line] { return line.responder.dispensed(); }), 18);
        // The tube's count changes before the changer's thread has booked the payout and written its rows.
        QTRY_COMPARE_WITH_TIMEOUT(rig.supplier->count(Banknote("1 EUR")), 18, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.device.returnMap().value(), 18.0, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(cashfixture::rows(11), (QStringList { "100:2" }), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(cashfixture::stockRows(cashfixture::escrowSubject),
                                  cashfixture::stockFromLog({ { qMakePair(11, 100), 20 } }), 60000);
    }

    // Payments in coins with change through a line that damages 5, 10 and 20 % of the frames both ways: after each,
    // the tubes hold what the books say, no dispense is written twice, and no coin is booked twice.
    void lineDamageTrial_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        // The trial's figures do not depend on the database: one is enough. At 20 % the ten payments take two
        // rows, each within a test function's time on a loaded machine.
        QTest::newRow("sqlite: 5 %") << QStringLiteral("QSQLITE") << 5 << 0 << 10;
        QTest::newRow("sqlite: 10 %") << QStringLiteral("QSQLITE") << 10 << 0 << 10;
        QTest::newRow("sqlite: 20 %, payments 1-5") << QStringLiteral("QSQLITE") << 20 << 0 << 5;
        QTest::newRow("sqlite: 20 %, payments 6-10") << QStringLiteral("QSQLITE") << 20 << 5 << 5;
    }
    void lineDamageTrial()
    {
        QFETCH(int, percent);
        QFETCH(int, first);
        QFETCH(int, count);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        // Coin types 0.05, 0.1, 0.2, 0.5, 2 and 1 EUR and their stocks' subjects.
        const int subjects[] = { 8, 5, 13, 12, 10, 11 };
        const char *const coins[] = { "0.05 EUR", "0.1 EUR", "0.2 EUR", "0.5 EUR", "2 EUR", "1 EUR" };
        const QList<int> start = { 20, 20, 20, 20, 0, 0 };
        for (int type = 0; type < 6; ++type) {
            if (start.at(type) > 0)
                QVERIFY(cashfixture::storeRow(subjects[type], QString::fromLatin1(coins[type]), start.at(type)));
        }
        QVERIFY(cashfixture::storeRow(6, QStringLiteral("2 EUR"), 20)
                && cashfixture::storeRow(6, QStringLiteral("1 EUR"), 20));
        NoisyLine line(start, percent, quint32(percent) * 7919u + quint32(first));
        QVERIFY(line.open());
        Changer changer(line);
        Rig &rig = changer.rig;
        QTRY_VERIFY_WITH_TIMEOUT(rig.device.isRunning(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(activeState(rig.device), QStringLiteral("Waiting for item to dispense"), 300000);
        rig.top.startMachine();
        QTRY_COMPARE_WITH_TIMEOUT(rig.top.state(), CashRecycler::Return, 60000);
        LogCapture log;
        // Charge, the coin put in (type) and the change in coins.
        struct Payment
        {
            double charge;
            int coin;
            int change;
        };
        const Payment payments[]
            = { { 1.30, 4, 70 }, { 0.60, 5, 40 }, { 1.85, 4, 15 }, { 0.75, 5, 25 }, { 1.50, 4, 50 },
                { 0.90, 5, 10 }, { 1.20, 4, 80 }, { 0.35, 5, 65 }, { 1.95, 4, 5 },  { 0.80, 5, 20 } };
        const auto stockCounts = [&] {
            QList<int> counts;
            for (int type = 0; type < 6; ++type)
                counts.append(rig.tube(coins[type])->count(Banknote(coins[type])));
            return counts;
        };
        const auto tubes = [&line] {
            return line.box([](NRIResponder &box) {
                QList<int> counts;
                for (int type = 0; type < 6; ++type)
                    counts.append(box.tube(type));
                return counts;
            });
        };
        const auto dispenseWrites = [&line] {
            // Before the damage: what the layer wrote.
            const QByteArray heard = line.line.heard();
            int writes = 0;
            for (int at = heard.indexOf(QByteArray::fromHex("03880d")); at >= 0;
                 at = heard.indexOf(QByteArray::fromHex("03880d"), at + 1))
                ++writes;
            return writes;
        };
        int changeCents = 0;
        int paymentsDone = 0;
        int returned = 0;
        qint64 returnedCents = 0;
        for (int p = first; p < first + count; ++p) {
            const Payment &payment = payments[p];
            QVERIFY(rig.top.startChargeSession(payment.charge));
            rig.top.setTargetStateEscrow();
            const int documentId = rig.top.currentDocument()->id();
            QTRY_COMPARE_WITH_TIMEOUT(activeState(rig.device), QStringLiteral("Accepting coins"), 300000);
            line.box([&payment](NRIResponder &box) {
                box.insert(payment.coin);
                return 0;
            });
            QTRY_COMPARE_WITH_TIMEOUT(Money::fromCash(rig.top.changeValue()).cents(), qint64(payment.change), 300000);
            rig.top.accept();
            rig.top.setTargetStateReturn();
            QTRY_COMPARE_WITH_TIMEOUT(
                TestDatabase::value(QStringLiteral("SELECT status FROM document WHERE id = %1").arg(documentId))
                    .toString(),
                QStringLiteral("ok"), 300000);
            // The books follow the tubes once the changer has checked them after the transaction.
            QTRY_VERIFY_WITH_TIMEOUT(tubes() == stockCounts() && rig.device.state() == CashRecycler::Return, 300000);
            changeCents += payment.change;
            ++paymentsDone;
            // Each transaction starts its map of money given back anew.
            const BanknoteMap map = rig.device.returnMap();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                returned += it.value();
            returnedCents += Money::fromCash(map.value()).cents();
        }
        const int inserted = line.box([](NRIResponder &box) { return box.inserted(); });
        const int paid = line.box([](NRIResponder &box) { return box.dispensed(); });
        const int dispenses = line.box([](NRIResponder &box) { return box.dispenses(); });
        const int repeats = line.box([](NRIResponder &box) { return box.repeatedEvents(); });
        const int damaged = line.with([&line] { return line.responder.damagedFrames(); });
        const int damagedBytes = line.with([&line] { return line.responder.damagedBytes(); });
        const int bytes = line.with([&line] { return line.responder.bytes(); });
        const int lostFromTubes = log.count(QStringLiteral("Content changed, expected"));
        qInfo().noquote() << QStringLiteral("trial %1 %: %2 payments, %3 frames damaged (%14 of %4 bytes), %5 events "
                                            "given again "
                                            "(%6 booked once), %7 retries of a command, %8 dispenses written and "
                                            "%9 carried out, %10 coins paid and %11 booked as change, %12 "
                                            "differences booked to the lost stock, %13 replies with a bad mode byte")
                                 .arg(percent)
                                 .arg(paymentsDone)
                                 .arg(damaged)
                                 .arg(bytes)
                                 .arg(repeats)
                                 .arg(log.count(QStringLiteral("Ponovljen dogadjaj")))
                                 .arg(log.count(QStringLiteral("Nema odgovora na komandu"))
                                      + log.count(QStringLiteral("CHECKSUM GRESKA")))
                                 .arg(dispenseWrites())
                                 .arg(dispenses)
                                 .arg(paid)
                                 .arg(returned)
                                 .arg(lostFromTubes)
                                 .arg(log.count(QStringLiteral("pogresan mode bit")))
                                 .arg(damagedBytes);
        QVERIFY(damaged > 0);
        // Every coin put in booked once, into the tubes.
        QCOMPARE(inserted, count);
        QCOMPARE(log.count(QStringLiteral("coins Deposited")), inserted);
        QCOMPARE(rig.customer->count(Banknote("2 EUR")) + rig.customer->count(Banknote("1 EUR")), 40 - inserted);
        // The layer never wrote a dispense again: each was one decision of the flow.
        QCOMPARE(dispenseWrites(), log.count(QStringLiteral("Postavljam dispensing stock i saljem dispense")));
        // What left the tubes is the change booked, and the change booked is the change asked for, unless a
        // damaged dispense paid other coins: those are the lost stock's.
        if (lostFromTubes == 0) {
            QCOMPARE(returned, paid);
            QCOMPARE(returnedCents, qint64(changeCents));
        }
        QCOMPARE(tubes(), stockCounts());
        QTRY_COMPARE_WITH_TIMEOUT(
            cashfixture::logRows().filter(QRegularExpression(QStringLiteral("^\\d+ 0 |^\\d+ \\d+ 0 "))), QStringList(),
            60000);
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
    }

    // Runs in a child process: reserves coins and waits to be killed while the changer pays them out.
    void payoutThenWait()
    {
        if (!cashfixture::runsAsChild())
            QSKIP("runs only as the child of killedMidPayoutBooksTheDifferenceOnce");
        QVERIFY(cashfixture::connectAsChild());
        Line line({ 0, 0, 0, 0, 0, 20 });
        line.with([&line] {
            // Still paying out when it dies.
            line.responder.setPayoutPolls(100000);
            return 0;
        });
        QVERIFY(line.open());
        Changer changer(line);
        Rig &rig = changer.rig;
        QVERIFY(started(rig));
        QVERIFY(rig.tube("1 EUR")->reserveItem(18));
        QTRY_COMPARE_WITH_TIMEOUT(line.with([&line] { return line.responder.dispensed(); }), 15, 60000);
        cashfixture::waitToBeKilled("ready");
    }

    void killedMidPayoutBooksTheDifferenceOnce_data() { TestDatabase::driverRows(); }
    void killedMidPayoutBooksTheDifferenceOnce()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(11, QStringLiteral("1 EUR"), 20));
        cashfixture::ChildRun child(*database);
        if (!child.killAt(QStringLiteral("payoutThenWait"), "ready"))
            return;

        QVERIFY(Baza::instance()->dbConnect());
        QCOMPARE(cashfixture::rows(11), (QStringList { "100:20" }));
        // Restarted twice: the changer's tube holds 5, the difference booked once.
        for (int run = 0; run < 2; ++run) {
            Line line({ 0, 0, 0, 0, 0, 5 });
            QVERIFY(line.open());
            LogCapture log;
            Changer changer(line);
            Rig &rig = changer.rig;
            QVERIFY(started(rig));
            QCOMPARE(rig.tube("1 EUR")->count(Banknote("1 EUR")), 5);
            QCOMPARE(log.count(QStringLiteral("Coin 1 EUR Content changed, expected 20 found in device 5")),
                     run == 0 ? 1 : 0);
            QCOMPARE(cashfixture::rows(11), (QStringList { "100:5" }));
            // The 15 paid before the kill go from the tube to the lost stock, never to no stock.
            QCOMPARE(cashfixture::logRows(), QStringList { QStringLiteral("100 11 14 15") });
            QCOMPARE(cashfixture::stockRows(cashfixture::escrowSubject),
                     cashfixture::stockFromLog({ { qMakePair(11, 100), 20 } }));
        }
    }
};

QTEST_MAIN(TestC2Spider)
#include "tst_c2spider.moc"
