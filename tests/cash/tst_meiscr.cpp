#include "linedamage.h"
#include "cash/banknotestock.h"
#include "cash/ebds.h"
#include "cash/meiscr.h"
#include "cashfixture.h"
#include "cashpoint.h"
#include "core/clock.h"
#include "core/timer.h"
#include "database/baza.h"
#include "devicebytes.h"
#include "ebdsresponder.h"
#include "ebdsrig.h"
#include "fakedeviceline.h"
#include "io/ports/serial/portserial.h"
#include "layerline.h"
#include "lineport.h"
#include "logcapture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

using Rig = EBDSRig<MeiSCR>;

const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

// A recycler with 5, 10 and 20 EUR in its note table, 5 EUR in recycler 1 and 10 EUR in recycler 2.
void scriptRecycler(EBDSResponder &responder, int fives, int tens)
{
    responder.addNote(EBDSResponder::record(1, "EUR", "005", "00", "A001"));
    responder.addNote(EBDSResponder::record(2, "EUR", "010", "00", "A002"));
    responder.addNote(EBDSResponder::record(3, "EUR", "020", "00", "A003"));
    responder.addRecycler({ 1, fives, 52, EBDSResponder::record(1, "EUR", "005", "00", "A001") });
    responder.addRecycler({ 1, tens, 50, EBDSResponder::record(2, "EUR", "010", "00", "A002") });
}

// The scripted recycler behind a 7E1 line, a port and the layer, registered for the device's command device.
struct Line : LayerLine<EBDSResponder, EBDS>
{
    explicit Line(int fives = 10, int tens = 0)
        : LayerLine(
            9600, QStringLiteral("serial-ebds"), QStringLiteral("ebds"), QStringLiteral("/mei-line-%1/ebds"),
            [fives, tens](EBDSResponder &responder) { scriptRecycler(responder, fives, tens); },
            [](PortSerial &port) {
                port.setByteSize(7);
                port.setParity(2);
            })
    {
    }
};

// The scripted recycler behind a 7E1 line that damages a share of the chunks each way (a request on its way to
// the device, an answer on its way back), the port and the layer.
struct DamagedRecyclerLine
{
    DamagedRecyclerLine(int percent, quint32 seed, int fives)
        : toDevice(percent, seed, 7)
        , toHost(percent, seed + 1, 7)
        , line(9600, [this](const QByteArray &bytes) {
            QList<FakeDeviceLine::Output> out = responder.feed(toDevice.pass(bytes));
            for (FakeDeviceLine::Output &answer : out)
                answer.bytes = toHost.pass(answer.bytes);
            return out;
        })
    {
        static int counter = 0;
        scriptRecycler(responder, fives, 0);
        line.start();
        aimPort(port, line.path(), 9600, QStringLiteral("serial-ebds"));
        port.setByteSize(7);
        port.setParity(2);
        port.start();
        layer = new EBDS;
        layer->setObjectName(QStringLiteral("ebds"));
        path = QStringLiteral("/mei-damaged-%1/ebds").arg(++counter);
        ObjectModel::instance()->registerObject(path, layer);
        wireLayer(&port, layer);
    }
    ~DamagedRecyclerLine()
    {
        delete layer;
        port.close();
        line.stop();
    }
    DamagedRecyclerLine(const DamagedRecyclerLine &) = delete;
    DamagedRecyclerLine &operator=(const DamagedRecyclerLine &) = delete;

    template<typename F> auto with(F f) { return line.with(f); }

    EBDSResponder responder;
    LineDamage toDevice;
    LineDamage toHost;
    FakeDeviceLine line;
    PortSerial port;
    EBDS *layer = nullptr;
    QString path;
};

// Starts the device on the line and waits until its Init has read both tables and it rests in Return.
bool startOn(Rig &rig, Line &line)
{
    rig.connectTo(line.path);
    rig.device.timer()->setInterval(20);
    rig.device.startMachine();
    return QTest::qWaitFor([&] { return rig.device.state() == CashRecycler::Return; }, 60000);
}

// Takes the device through Init with a device that has no notes and no recyclers: each step answered here.
bool initWithoutLine(Rig &rig)
{
    rig.connectProcessor();
    rig.device.timer()->stop();
    rig.device.startMachine();
    const QByteArray none = EBDSResponder::record(0, "", "", "", "");
    const auto step = [&](QState *state, char subtype, const QByteArray &rest, bool plain) {
        if (!QTest::qWaitFor([state] { return state->active(); }, 10000))
            return false;
        rig.device.poll();
        if (rig.processor.commands.isEmpty())
            return false;
        rig.answer(subtype, Rig::idle(), rest, true, plain);
        return true;
    };
    return step(rig.device.queryNotes(), 0x02, none, false)
        && step(rig.device.queryStocks(), 0x13, QByteArray(4, 0) + none, false)
        && step(rig.device.queryStatus(), 0, QByteArray(), true)
        && QTest::qWaitFor([&] { return rig.device.state() == CashRecycler::Return; }, 60000);
}

} // namespace

// The MEI SCR recycler on a scripted device: its start-up tables, notes taken or returned, escrow stored,
// change dispensed, and a restart after being killed.
class TestMeiSCR : public QObject
{
    Q_OBJECT

private slots:
    void init() { Clock::setNow(start); }
    void cleanup() { Clock::reset(); }

    // What the device sends next, from its state, the session and the note the device reports.
    void nextCommandDecides_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("log");
        QTest::newRow("fill, no recycler for the note: returned")
            << "fill"
            << "20" << hex("7f5e1400") << "mei Command Return Banknote";
        QTest::newRow("fill, a recycler for the note: stacked") << "fill"
                                                                << "10" << hex("7f1e1402") << QString();
        QTest::newRow("charge: stacked") << "charge"
                                         << "20" << hex("7f1e1402") << QString();
        QTest::newRow("no session: returned") << QString() << "10" << hex("7f5e1400") << "mei Command Return Banknote";
    }
    void nextCommandDecides()
    {
        QFETCH(QString, session);
        QFETCH(QString, note);
        QFETCH(QByteArray, request);
        QFETCH(QString, log);
        Rig rig(false);
        QVERIFY(initWithoutLine(rig));
        Clock::setNow(start.addSecs(6));
        if (!session.isEmpty())
            rig.top.startSession(session);
        rig.top.setTargetStateEscrow();
        // Return allows the change on one tick and makes it on the next.
        QTRY_VERIFY_WITH_TIMEOUT((rig.device.poll(), rig.device.state() == CashRecycler::Escrow), 60000);
        const QByteArray empty = QByteArray(2, 0) + EBDSResponder::record(0, "", "", "", "");
        if (!rig.processor.commands.isEmpty())
            rig.answer(0x15, Rig::idle(), empty);
        LogCapture lines;
        const QByteArray record = EBDSResponder::record(1, "EUR", note.toLatin1().rightJustified(3, '0'), "00", "A");
        rig.device.poll();
        QCOMPARE(rig.request().mid(1, 1), hex("15"));
        rig.answer(0x15, hex("041000000000"), QByteArray(2, 0) + record);
        rig.device.poll();
        QCOMPARE(rig.request().mid(2).toHex(' '), request.toHex(' '));
        if (!log.isEmpty())
            QVERIFY2(lines.contains(log), qPrintable(lines.text()));
        // Acknowledged: the action is done, and the same note reported again asks for nothing more.
        rig.answer(0x15, hex("041000000000"), QByteArray(2, 0) + record);
        QCOMPARE(rig.device.hostAction(), EBDSDevice::NoAction);
        rig.device.poll();
        QCOMPARE(rig.request().mid(2).toHex(' '), hex("7f1e1400").toHex(' '));
        rig.answer(0x15, hex("041000000000"), QByteArray(2, 0) + record);
        rig.device.poll();
        QCOMPARE(rig.request().mid(2).toHex(' '), hex("7f1e1400").toHex(' '));
        QCOMPARE(lines.count(QStringLiteral("mei Host action StackToEscrow"))
                     + lines.count(QStringLiteral("mei Host action Return")),
                 1);
    }

    void returnStateDecides_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("escrowHeld");
        QTest::addColumn<int>("reserved");
        QTest::addColumn<bool>("indexed");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("log");
        QTest::newRow("escrow held, host rejected: returned")
            << false << true << 0 << false << hex("7315000e1408") << "mei Command ReturnEscrow";
        QTest::newRow("escrow held, host accepted: stored")
            << true << true << 0 << false << hex("7315000e1404") << "mei Command StoreEscrow";
        QTest::newRow("reserved notes: dispensed")
            << true << false << 3 << true << hex("7316000e140203") << "mei Command DispenseRecycler Banknote";
        QTest::newRow("reserved notes without an index")
            << true << false << 3 << false << QByteArray() << "mei cannot dispense  10 EUR index not set";
        QTest::newRow("nothing to do, another state wanted")
            << true << false << 0 << false << QByteArray() << QString();
    }
    void returnStateDecides()
    {
        QFETCH(bool, accepted);
        QFETCH(bool, escrowHeld);
        QFETCH(int, reserved);
        QFETCH(bool, indexed);
        QFETCH(QByteArray, request);
        QFETCH(QString, log);
        Rig rig(false);
        QVERIFY(initWithoutLine(rig));
        Clock::setNow(start.addSecs(6));
        if (!accepted)
            rig.top.reject();
        if (indexed)
            rig.device.recyclerIndexMap.insert(Banknote("10 EUR"), 2);
        rig.recycler10->setDefaultBanknoteCount(5);
        if (reserved)
            QVERIFY(rig.recycler10->reserveItem(reserved));
        // The device's status: idle, notes in escrow or none.
        rig.device.decodeRecyclerStatus(QByteArray(1, 0) + char(escrowHeld ? 0x20 : 0x00));
        rig.device.decodeOmnibusData(Rig::idle());
        // Nothing reserved and nothing held: the state change the target asks for is allowed, nothing is sent.
        if (request.isEmpty() && log.isEmpty())
            rig.top.setTargetStateEscrow();
        LogCapture lines;
        rig.device.nextCommand();
        if (!log.isEmpty())
            QVERIFY2(lines.contains(log), qPrintable(lines.text()));
        if (!request.isEmpty()) {
            QCOMPARE(rig.request().toHex(' '), request.toHex(' '));
            return;
        }
        if (log.isEmpty()) {
            QVERIFY(rig.processor.commands.isEmpty());
            QVERIFY(rig.device.canChangeState());
        } else {
            // Without an index the status is asked instead.
            QCOMPARE(rig.request().toHex(' '), hex("7315000e1400").toHex(' '));
        }
    }

    // A dispense may have reached the device whether or not its answer came: past its 5 s inhibit, notes it has
    // not reported paid are awaited, not asked for again; a note reserved beyond them is.
    void dispensedNotesAreAwaitedNotAskedAgain()
    {
        Rig rig(false);
        QVERIFY(initWithoutLine(rig));
        Clock::setNow(start.addSecs(6));
        rig.device.recyclerIndexMap.insert(Banknote("10 EUR"), 2);
        rig.recycler10->setDefaultBanknoteCount(5);
        QVERIFY(rig.recycler10->reserveItem(2));
        rig.device.decodeRecyclerStatus(QByteArray(2, 0));
        rig.device.decodeOmnibusData(Rig::idle());
        rig.device.nextCommand();
        QCOMPARE(rig.request().toHex(' '), hex("7316000e140202").toHex(' '));
        rig.answer(0x16, Rig::idle(), QByteArray());
        Clock::setNow(start.addSecs(12));
        rig.device.nextCommand();
        QCOMPARE(rig.request().mid(1, 1).toHex(), QByteArray("15"));
        rig.answer(0x15, Rig::idle(), QByteArray(2, 0) + EBDSResponder::record(0, "", "", "", ""));
        // One more note reserved: only that one is asked for.
        QVERIFY(rig.recycler10->reserveItem(1));
        Clock::setNow(start.addSecs(18));
        rig.device.nextCommand();
        QCOMPARE(rig.request().mid(1).toHex(' '), hex("16000e140201").toHex(' '));
        QCOMPARE(rig.device.unreportedDispense(Banknote("10 EUR")), 3);
    }

    void startReadsBothTables_data() { TestDatabase::driverRows(); }
    void startReadsBothTables()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(10, QStringLiteral("5 EUR"), 10));
        Line line(10, 3);
        QVERIFY(line.open());
        LogCapture log;
        Rig rig;
        QVERIFY(startOn(rig, line));
        const QList<QByteArray> requests = line.with([&line] { return line.responder.requests(); });
        QVERIFY(requests.size() >= 8);
        // Note table 1 to 4 (4 answers index 0), recycler table 1 to 3, then the status.
        QCOMPARE(requests.at(0).toHex(' '), hex("7202000e1401").toHex(' '));
        QCOMPARE(requests.at(3).toHex(' '), hex("7302000e1404").toHex(' '));
        QCOMPARE(requests.at(4).toHex(' '), hex("7213000e1401").toHex(' '));
        QVERIFY(line.line.heard().contains(hex("020a7313000e14020372")));
        QCOMPARE(requests.at(6).toHex(' '), hex("7213000e1403").toHex(' '));
        QCOMPARE(requests.at(7).mid(1).toHex(' '), hex("15000e1400").toHex(' '));
        QCOMPARE(rig.device.banknoteAtIndex(1).banknote(), QStringLiteral("5 EUR"));
        QCOMPARE(rig.device.banknoteAtIndex(3).banknote(), QStringLiteral("20 EUR"));
        QCOMPARE(rig.device.recyclerIndexMap.value(Banknote("10 EUR")), 2);
        QCOMPARE(rig.device.recyclerIndexMap.value(Banknote("5 EUR")), 1);
        QVERIFY(rig.recycler5->active());
        QCOMPARE(rig.recycler5->capacity(), 52);
        QCOMPARE(rig.recycler5->count(Banknote("5 EUR")), 10);
        // The 10 EUR recycler held none here: the device's three are booked from the lost stock.
        QVERIFY2(log.contains(QStringLiteral("Mei10 Content changed, expected  0  found in device  3")),
                 qPrintable(log.text()));
        QCOMPARE(rig.recycler10->count(Banknote("10 EUR")), 3);
        QCOMPARE(rig.lost->count(Banknote("10 EUR")), -3);
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { qMakePair(10, 500), 10 } }));

        // Deleting layer and device leaves no thread running.
        QPointer<QThread> thread = line.layer->workerThread();
        QVERIFY(thread && thread->isRunning());
        delete line.layer;
        line.layer = nullptr;
        QVERIFY(!thread || !thread->isRunning());
    }

    // A restart finds the note that was booked in escrow stored in the recycler (its report went unheard): it is
    // booked once, out of escrow, and nothing comes from the lost stock.
    void restartWithANoteStoredFromEscrowBooksItOnce_data() { TestDatabase::driverRows(); }
    void restartWithANoteStoredFromEscrowBooksItOnce()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(3, QStringLiteral("10 EUR"), 1));
        QVERIFY(cashfixture::storeRow(5, QStringLiteral("10 EUR"), 2));
        Line line(0, 3);
        QVERIFY(line.open());
        Rig rig;
        rig.top.startSession(QStringLiteral("reboot"));
        QVERIFY(startOn(rig, line));
        QCOMPARE(rig.recycler10->count(Banknote("10 EUR")), 3);
        QCOMPARE(rig.escrow->count(Banknote("10 EUR")), 0);
        QCOMPARE(rig.lost->count(Banknote("10 EUR")), 0);
        QCOMPARE(cashfixture::logRows(), (QStringList { "1000 3 5 1" }));
        QCOMPARE(cashfixture::stockRows(),
                 cashfixture::stockFromLog({ { qMakePair(3, 1000), 1 }, { qMakePair(5, 1000), 2 } }));
    }

    // In Escrow without a session the note goes back; in a charge it is stacked, and stored on the accept.
    void notesInEscrow_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("charge");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "no session") << driver.second << false;
            QTest::newRow(driver.first + "charge") << driver.second << true;
        }
    }
    void notesInEscrow()
    {
        QFETCH(bool, charge);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(6, QStringLiteral("10 EUR"), 2));
        Line line(0, 0);
        QVERIFY(line.open());
        Rig rig;
        QVERIFY(startOn(rig, line));
        Clock::setNow(start.addSecs(6));
        if (charge)
            rig.top.startSession(QStringLiteral("charge"));
        rig.top.setTargetStateEscrow();
        QTRY_COMPARE_WITH_TIMEOUT(rig.device.state(), CashRecycler::Escrow, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.device.accepting(), 60000);
        LogCapture log;
        line.with([&line] {
            line.responder.insert(2);
            return 0;
        });
        if (!charge) {
            QTRY_COMPARE_WITH_TIMEOUT(line.with([&line] { return line.responder.returned(); }), 1, 60000);
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("mei Returned banknote 10 EUR"), QtInfoMsg), 60000);
            QVERIFY(log.contains(QStringLiteral("mei Command Return Banknote")));
            QCOMPARE(rig.escrow->count(Banknote("10 EUR")), 0);
            QCOMPARE(rig.customerStock->count(Banknote("10 EUR")), 2);
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_log")).toInt(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig.escrow->count(Banknote("10 EUR")), 1, 60000);
        QCOMPARE(rig.customerStock->count(Banknote("10 EUR")), 1);
        QVERIFY(log.contains(QStringLiteral("mei Stacked banknote to escrow 10 EUR"), QtInfoMsg));
        QSignalSpy stored(&rig.device, &CashRecycler::escrowStored);
        rig.top.accept();
        rig.top.setTargetStateReturn();
        QTRY_COMPARE_WITH_TIMEOUT(rig.recycler10->count(Banknote("10 EUR")), 1, 60000);
        QCOMPARE(rig.escrow->count(Banknote("10 EUR")), 0);
        QVERIFY(stored.count() >= 1);
        QVERIFY(log.contains(QStringLiteral("mei Command StoreEscrow")));
        QCOMPARE(line.with([&line] { return line.responder.recyclerCount(2); }), 1);
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { qMakePair(6, 1000), 2 } }));
    }

    // Notes reserved for change are dispensed in one command once the 5 s inhibit has passed.
    void reservedNotesAreDispensed_data() { TestDatabase::driverRows(); }
    void reservedNotesAreDispensed()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(10, QStringLiteral("5 EUR"), 10));
        Line line(10, 0);
        QVERIFY(line.open());
        Rig rig;
        QVERIFY(startOn(rig, line));
        LogCapture log;
        QVERIFY(rig.recycler5->reserveItem(2));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("mei Dispense Recycler inhibit 5 sec")), 60000);
        Clock::setNow(start.addSecs(6));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Dispense Recycler: 1 count 2")), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.recycler5->count(Banknote("5 EUR")), 8, 60000);
        QCOMPARE(rig.recycler5->reservedItem(), 0);
        QCOMPARE(line.with([&line] { return line.responder.dispensed(); }), 2);
        QCOMPARE(log.count(QStringLiteral("Dispense Recycler: 1 count 2"), QtDebugMsg), 1);
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { qMakePair(10, 500), 10 } }));
        QCOMPARE(cashfixture::rows(10), (QStringList { "500:8" }));
    }

    // Payments paid with a note through a line that damages a share of the chunks each way: each ends with the
    // device's counts equal to the bookings, the change paid once, and no note booked twice.
    void paymentsThroughADamagedLine_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("percent");
        // The line is the trial: one database is enough.
        const auto driver = TestDatabase::drivers().first();
        for (int percent : { 5, 10, 20 })
            QTest::newRow(driver.first + QByteArray::number(percent) + " %") << driver.second << percent;
    }
    void paymentsThroughADamagedLine()
    {
        QFETCH(int, percent);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        constexpr int payments = 10;
        QVERIFY(cashfixture::storeRow(10, QStringLiteral("5 EUR"), 20));
        QVERIFY(cashfixture::storeRow(6, QStringLiteral("20 EUR"), payments));
        const cashfixture::Figures figures { { qMakePair(10, 500), 20 }, { qMakePair(6, 2000), payments } };
        // The start reads the tables on a clean line; the payments go through the damage.
        DamagedRecyclerLine line(0, 138, 20);
        QVERIFY(QTest::qWaitFor([&line] { return line.port.state() == PortSerial::StateOpen; }, 60000));
        // The time of day runs ten times as fast, so that the device's 5 s pauses between two actions pass in half
        // a second; the line's time-outs run on the steady clock.
        QDateTime now = start;
        QTimer fast;
        fast.setInterval(50);
        connect(&fast, &QTimer::timeout, this, [&now] {
            now = now.addMSecs(500);
            Clock::setNow(now);
        });
        fast.start();
        Rig rig;
        rig.connectTo(line.path);
        rig.device.timer()->setInterval(20);
        rig.top.startMachine();
        rig.device.startMachine();
        QTRY_COMPARE_WITH_TIMEOUT(rig.device.state(), CashRecycler::Return, 120000);
        line.with([&line, percent] {
            line.toDevice.setPercent(percent);
            line.toHost.setPercent(percent);
            return 0;
        });
        QElapsedTimer took;
        took.start();
        const auto ask = [&rig](const QByteArray &request) {
            return QJsonDocument::fromJson(rig.top.jsonResponse(request)).object().value(QStringLiteral("success"));
        };
        for (int paid = 1; paid <= payments; ++paid) {
            QCOMPARE(ask("{\"command\": \"charge\", \"amount\": 15}").toBool(), true);
            QTRY_VERIFY_WITH_TIMEOUT(rig.device.state() == CashRecycler::Escrow && rig.device.accepting(), 120000);
            line.with([&line] {
                line.responder.insert(3);
                return 0;
            });
            QTRY_VERIFY_WITH_TIMEOUT(rig.top.escrowAmount() >= Money::fromCents(1500), 120000);
            QCOMPARE(ask("{\"command\": \"accept\"}").toBool(), true);
            QTRY_COMPARE_WITH_TIMEOUT(rig.top.currentDocument()->status(), QStringLiteral("ok"), 180000);
            // What the device holds and gave out, as it counts it.
            const QList<int> device = line.with([&line] {
                return QList<int> { line.responder.recyclerCount(1), line.responder.escrowCount(),
                                    line.responder.dispensed() };
            });
            QCOMPARE(rig.recycler5->count(Banknote("5 EUR")), device.at(0));
            QCOMPARE(rig.escrow->occupied(), device.at(1));
            QCOMPARE(rig.customerStock->count(Banknote("5 EUR")), device.at(2));
            QCOMPARE(device.at(2), paid);
            QCOMPARE(rig.customerStock->count(Banknote("20 EUR")), payments - paid);
            QCOMPARE(rig.cashBox->count(Banknote("20 EUR")), paid);
            QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog(figures));
        }
        const QList<int> line_ = line.with([&line] {
            return QList<int> { line.toDevice.damaged(), line.toHost.damaged(), line.responder.damaged(),
                                line.responder.repeated(), line.responder.requests().size() };
        });
        qInfo("%d payments at %d %%: %d requests, %d of them and %d answers damaged, %d damaged frames ignored, %d "
              "answers repeated, %lld s",
              payments, percent, line_.at(4), line_.at(0), line_.at(1), line_.at(2), line_.at(3),
              took.elapsed() / 1000);
    }

    // Runs in a child process: starts, reserves two notes, and waits to be killed once they left the device.
    void dispenseThenWait()
    {
        if (!cashfixture::runsAsChild())
            QSKIP("runs only as the child of killedAfterDispenseBooksTheDifferenceOnce");
        QVERIFY(cashfixture::connectAsChild());
        Line line(10, 0);
        line.with([&line] {
            // Killed before the device tells which notes left.
            line.responder.setReportDispense(false);
            return 0;
        });
        QVERIFY(line.open());
        Rig rig;
        QVERIFY(startOn(rig, line));
        Clock::setNow(start.addSecs(6));
        QVERIFY(rig.recycler5->reserveItem(2));
        QTRY_COMPARE_WITH_TIMEOUT(line.with([&line] { return line.responder.dispensed(); }), 2, 60000);
        cashfixture::waitToBeKilled("ready");
    }

    void killedAfterDispenseBooksTheDifferenceOnce_data() { TestDatabase::driverRows(); }
    void killedAfterDispenseBooksTheDifferenceOnce()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(10, QStringLiteral("5 EUR"), 10));
        cashfixture::ChildRun child(*database);
        if (!child.killAt(QStringLiteral("dispenseThenWait"), "ready"))
            return;

        QVERIFY(Baza::instance()->dbConnect());
        QCOMPARE(cashfixture::rows(10), (QStringList { "500:10" }));
        // The restart: the device holds two notes fewer than the stock's rows say.
        for (int run = 0; run < 2; ++run) {
            Line line(8, 0);
            QVERIFY(line.open());
            LogCapture log;
            Rig rig;
            QVERIFY(startOn(rig, line));
            QCOMPARE(rig.recycler5->count(Banknote("5 EUR")), 8);
            QCOMPARE(log.count(QStringLiteral("Mei5 Content changed, expected  10  found in device  8")),
                     run == 0 ? 1 : 0);
            QCOMPARE(cashfixture::rows(10), (QStringList { "500:8" }));
            QCOMPARE(cashfixture::rows(11), (QStringList { "500:2" }));
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_log")).toInt(), 1);
            QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { qMakePair(10, 500), 10 } }));
        }
    }
};

QTEST_MAIN(TestMeiSCR)
#include "tst_meiscr.moc"
