/*
 * Drives an EBDSDevice through a rig that shows its latest request and hands back crafted replies,
 * then checks flags, signals, log lines and stocks. A test calls a request method, passes the
 * reply to rig.answer() and looks at the outcome, so a reply belongs to the request made just
 * before it. The ACK toggle ties the two together: an acknowledged reply flips it, while a NAK'd
 * one leaves flags and stocks alone. The booking tests store opening rows before they build the
 * rig and at the end compare the stock rows with what the item log adds up to.
 */
#include "cash/ebdsdevice.h"
#include "cashfixture.h"
#include "cashpoint.h"
#include "core/clock.h"
#include "database/baza.h"
#include "devicebytes.h"
#include "documents/document.h"
#include "ebdsrig.h"
#include "logcapture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

using Rig = EBDSRig<EBDSDevice>;

// The clock stands still at this moment until a test moves it, so limits in milliseconds can be
// checked exactly.
const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

// The recycler status and note of a status reply.
QByteArray statusRest(uchar recycler0, uchar recycler1, const QByteArray &record)
{
    // Bits of the second byte that the tests rely on are 01 for a dispensed note, 10 for an escrow
    // report that is ready and 20 for notes in escrow. The first byte tells that a note is moving.
    return QByteArray(1, char(recycler0)) + char(recycler1) + record;
}
QByteArray ten(int index = 2)
{
    // The value is the three digits times ten to the power of the exponent, here 10 * 10^0 = 10
    // EUR. The default index 2 is the one the booking tests bind with setBanknoteIndex(); the
    // recycler table tests pass their index themselves.
    return EBDSResponder::record(index, "EUR", "010", "00", "B002");
}
QByteArray stockRest(uchar type, int count, int capacity, const QByteArray &record)
{
    // Four single bytes come before the note record: type, a byte left at zero, count and
    // capacity. Type 1 stands for a recycled note and type 0 for one that is only accepted.
    QByteArray rest(4, 0);
    rest[0] = char(type);
    rest[2] = char(count);
    rest[3] = char(capacity);
    return rest + record;
}
// An escrow report entry: index, at escrow, to the cash box, to a recycler, missing, returned.
QByteArray entry(int index, int atEscrow, int cassette, int recycler, int missing, int returned)
{
    // Each number takes one byte, so two notes of index 2 that went to a recycler are 02 00 00 02
    // 00 00.
    QByteArray e;
    for (int v : { index, atEscrow, cassette, recycler, missing, returned })
        e.append(char(v));
    return e;
}

} // namespace

// The EBDS note device: its requests, the ACK toggle, the status flags and the notes its reports book.
class TestEBDSDevice : public QObject
{
    Q_OBJECT

public slots:
    // Adds a flag change to the list as name and value, for example isIdling:1 for
    // isIdlingChanged(true). It is a public slot because Qt Test runs private slots as tests.
    void noteFlag(bool value)
    {
        if (!m_order)
            return;
        // The name comes from the signal that is calling, so one slot serves all flags. sender()
        // and senderSignalIndex() are valid only while a connection is calling the slot, so it
        // must not be called directly.
        const QMetaMethod signal = sender()->metaObject()->method(senderSignalIndex());
        m_order->append(QString::fromLatin1(signal.name()).remove(QStringLiteral("Changed")) + QLatin1Char(':')
                        + QString::number(int(value)));
    }

private slots:
    // Qt Test runs init() before and cleanup() after each data row too, so a row that moved the
    // clock does not affect the next one.
    void init() { Clock::setNow(start); }
    void cleanup() { Clock::reset(); }

    // The three bytes start from 00 0e 14. Accepting puts the mask into the first. In the second,
    // escrow adds 10, Stack 20 and Return 40, so escrow with Return is 0e | 10 | 40 = 5e. Policy
    // 'S' sets the 04 of the third byte: with 'X' the 14 becomes 10.
    void omnibusBytes_data()
    {
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("escrow");
        QTest::addColumn<int>("action");
        QTest::addColumn<char>("policy");
        QTest::addColumn<QByteArray>("bytes");
        // The mask is 127 here too, but it must not be sent while accepting is off.
        QTest::newRow("defaults") << false << 127 << false << 0 << 'S' << hex("000e14");
        QTest::newRow("accepting with the default mask") << true << 127 << false << 0 << 'S' << hex("7f0e14");
        QTest::newRow("escrow and stack") << false << 127 << true << int(EBDSDevice::Stack) << 'S' << hex("003e14");
        QTest::newRow("mask, escrow, return, other policy")
            << true << 0x15 << true << int(EBDSDevice::Return) << 'X' << hex("155e10");
        // One byte is sent for the mask, so 0x1ff loses its ninth bit and goes out as ff.
        QTest::newRow("mask past 8 bits") << true << 0x1ff << false << 0 << 'S' << hex("ff0e14");
        QTest::newRow("stack to recycler adds nothing")
            << false << 127 << false << int(EBDSDevice::StackToRecycler) << 'S' << hex("000e14");
    }
    void omnibusBytes()
    {
        QFETCH(bool, accepting);
        QFETCH(int, mask);
        QFETCH(bool, escrow);
        QFETCH(int, action);
        QFETCH(char, policy);
        QFETCH(QByteArray, bytes);
        Rig rig(false);
        rig.connectProcessor();
        rig.device.setAccepting(accepting);
        rig.device.setAcceptingMask(mask);
        rig.device.setEscrowEnabled(escrow);
        rig.device.setHostAction(EBDSDevice::HostAction(action));
        rig.device.setPowerUpPolicy(policy);
        rig.device.getStatus();
        // The leading 72 is the control byte while the toggle is false. With the toggle true it is
        // 73, as the tests below show.
        QCOMPARE(rig.request().toHex(' '), (hex("7215") + bytes + hex("00")).toHex(' '));
        QCOMPARE(rig.device.commandLabel(), QStringLiteral("Get status"));
        QCOMPARE(rig.processor.commands.last()->timeout, 2000);
        QCOMPARE(rig.processor.commands.last()->maxRetries, 5);
        QVERIFY(!rig.device.canChangeState());
    }

    // A timed action is refused for 5 s after the last one; once taken it travels until a reply acknowledges it.
    void timedActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("inhibit");
        QTest::addColumn<QByteArray>("taken");
        // The taken requests begin with 73 because one acknowledged reply came before them.
        // Storing and returning the escrow appear in the last byte as 04 and 08, returning a
        // banknote as 0e | 40 = 4e in the second omnibus byte. A dispense is a request of subtype
        // 16 that ends in the recycler index and the count.
        QTest::newRow("store escrow") << "storeEscrow"
                                      << "StoreEscrow inhibit 5 sec" << hex("7315000e1404");
        QTest::newRow("return escrow") << "returnEscrow"
                                       << "ReturnEscrow inhibit 5 sec" << hex("7315000e1408");
        QTest::newRow("return banknote") << "returnBanknote"
                                         << "Return banknote inhibit 5 sec" << hex("7315004e1400");
        QTest::newRow("dispense") << "dispense"
                                  << "Dispense Recycler inhibit 5 sec" << hex("7316000e140102");
    }
    void timedActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, inhibit);
        QFETCH(QByteArray, taken);
        Rig rig(false);
        rig.connectProcessor();
        // Storing and returning only set something that the next status request carries, so that
        // request is made here. A dispense goes out as a request of its own and needs none.
        const auto act = [&] {
            if (action == QLatin1String("dispense"))
                rig.device.dispenseRecycler(1, 2);
            else
                QMetaObject::invokeMethod(&rig.device, action.toLatin1().constData());
            if (action != QLatin1String("dispense"))
                rig.device.getExtendedStatus();
        };
        {
            LogCapture log;
            // The rig was built at the start moment. 5000 ms later the action is still refused,
            // and 5001 ms, used further down, is the first moment it is taken.
            Clock::setNow(start.addMSecs(5000));
            act();
            QVERIFY2(log.contains(QStringLiteral("mei ") + inhibit, QtDebugMsg), qPrintable(log.text()));
        }
        // A refused action must leave no bit behind in the request.
        QCOMPARE(rig.request().toHex(' '), hex("7215000e1400").toHex(' '));
        // This reply acknowledges the plain request and flips the toggle, so the next control byte
        // is 73.
        rig.answer(0x15, Rig::idle(), statusRest(0, 0, QByteArray(16, 0)));
        Clock::setNow(start.addMSecs(5001));
        {
            LogCapture log;
            act();
            QVERIFY(!log.contains(inhibit));
        }
        QCOMPARE(rig.request().toHex(' '), taken.toHex(' '));
        if (action == QLatin1String("dispense")) {
            QCOMPARE(rig.device.commandLabel(), QStringLiteral("Dispense Recycler: 1 count 2"));
            return;
        }
        // A NAK keeps the action for the next request; the ACK clears it.
        rig.answer(0x15, Rig::idle(), statusRest(0, 0, QByteArray(16, 0)), false);
        rig.device.getExtendedStatus();
        // The NAK moved neither the toggle nor the action, so the request is repeated byte for
        // byte.
        QCOMPARE(rig.request().toHex(' '), taken.toHex(' '));
        rig.answer(0x15, Rig::idle(), statusRest(0, 0, QByteArray(16, 0)));
        QCOMPARE(rig.device.hostAction(), EBDSDevice::NoAction);
        rig.device.getExtendedStatus();
        // The ACK did both at once: the control byte is back at 72 and the action is gone from the
        // last byte.
        QCOMPARE(rig.request().toHex(' '), hex("7215000e1400").toHex(' '));
        // Taken again within 5 s of the last time: refused.
        LogCapture log;
        // The action was last taken at 5001 ms, so this is exactly 5000 ms later and still too
        // early.
        Clock::setNow(start.addMSecs(10001));
        rig.answer(0x15, Rig::idle(), statusRest(0, 0, QByteArray(16, 0)));
        act();
        QVERIFY(log.contains(inhibit));
    }

    void stackToEscrowTravelsUntilAcknowledged()
    {
        Rig rig(false);
        rig.connectProcessor();
        // This action has no waiting time: it is taken although the clock has not moved since the
        // rig was built.
        rig.device.stackToEscrow();
        rig.device.getExtendedStatus();
        // The request to stack travels as 02 in the last byte, beside the 04 and 08 of the timed
        // actions.
        QCOMPARE(rig.request().toHex(' '), hex("7215000e1402").toHex(' '));
        QCOMPARE(rig.device.commandLabel(), QStringLiteral("Get extended status Stack To Escrow"));
        rig.answer(0x15, Rig::idle(), statusRest(0, 0, QByteArray(16, 0)));
        QCOMPARE(rig.device.hostAction(), EBDSDevice::NoAction);
        QVERIFY(rig.device.ackToggle);
        QCOMPARE(rig.device.command()->state(), Command::Init);
        rig.device.getExtendedStatus();
        // After the ACK the control byte goes from 72 to 73 and the last byte returns to 00, so
        // the note is not asked for twice.
        QCOMPARE(rig.request().toHex(' '), hex("7315000e1400").toHex(' '));
        QCOMPARE(rig.device.commandLabel(), QStringLiteral("Get extended status NoCommand"));
    }

    void nakRepliesAreCountedThenTheToggleFlips()
    {
        Rig rig(false);
        rig.connectProcessor();
        LogCapture log;
        QList<bool> toggles;
        // The first five NAKs are only counted and logged. From the sixth on, each one flips the
        // toggle, so that host and device can fall into step again.
        for (int i = 0; i < 7; ++i) {
            rig.device.getStatus();
            rig.answer(0x15, Rig::idle(), statusRest(0, 0, QByteArray(16, 0)), false);
            toggles.append(rig.device.ackToggle);
        }
        for (int n = 1; n <= 5; ++n)
            QVERIFY2(
                log.contains(QStringLiteral("Stigao NAK odgovor  %1  za komandu  Get status").arg(n), QtCriticalMsg),
                qPrintable(log.text()));
        QVERIFY(!log.contains(QStringLiteral("Stigao NAK odgovor  6")));
        QCOMPARE(log.count(QStringLiteral("Stigalo previse NAK odgovora zaredom, mijenjam toggle flag"), QtCriticalMsg),
                 2);
        // The sixth NAK turns the toggle to true and the seventh back to false. The counter runs
        // on to 7, as only an acknowledged reply resets it.
        QCOMPARE(toggles, (QList<bool> { false, false, false, false, false, true, false }));
        QCOMPARE(rig.device.nakCount, 7);
        // A NAK'd reply is the device's last one again: its flags are not taken.
        QVERIFY(!rig.device.isIdling());
        // A matching toggle is an ACK again.
        rig.device.getStatus();
        // The acknowledged reply clears the count and flips the toggle, which was false after the
        // seventh NAK, to true.
        rig.answer(0x15, Rig::idle(), statusRest(0, 0, QByteArray(16, 0)));
        QCOMPARE(rig.device.nakCount, 0);
        QVERIFY(rig.device.ackToggle);
    }

    // A layer in another thread takes the command later: the device counts it as outstanding at once.
    void commandOutstandingUntilTheLayerTakesIt()
    {
        Rig rig(false);
        // The thread is not started yet, so nothing can take the command from the layer's event
        // queue. This holds the moment between queueing and taking still for the checks below.
        QThread elsewhere;
        CommandProcessor layer;
        layer.moveToThread(&elsewhere);
        ObjectModel::instance()->registerObject(rig.processorPath + QStringLiteral("-elsewhere"), &layer);
        rig.connectTo(rig.processorPath + QStringLiteral("-elsewhere"));
        rig.device.getStatus();
        // The device has to count the command itself. If it asked the layer, it would seem free
        // here and could send a second request.
        QVERIFY(rig.device.isBusy());
        QCOMPARE(rig.device.command()->state(), Command::Queued);
        elsewhere.start();
        QTRY_COMPARE_WITH_TIMEOUT(layer.queueSize(), 1, 60000);
        // Qt lets an object be moved only from the thread it lives in, so the layer moves itself
        // back, and the blocking call waits for that. It can then be destroyed in the main thread,
        // after the other thread has ended.
        QMetaObject::invokeMethod(
            &layer, [&layer] { layer.moveToThread(QCoreApplication::instance()->thread()); },
            Qt::BlockingQueuedConnection);
        elsewhere.quit();
        elsewhere.wait();
    }

    void fallingFlagsBeforeRisingOnes()
    {
        Rig rig(false);
        QStringList order;
        for (const char *name : { "isIdling", "isAccepting", "isStacking", "isCashBoxPresent", "isDisabled" }) {
            // The leading 2 is what the SIGNAL() macro puts before a signature. It is written out
            // here because the names are put together at run time.
            const QByteArray signal = QByteArray("2") + name + "Changed(bool)";
            connect(&rig.device, signal.constData(), this, SLOT(noteFlag(bool)));
        }
        m_order = &order;
        // This report only sets the starting point, with accepting on and the cash box present.
        // The signals it causes are cleared from the list.
        rig.device.decodeOmnibusData(hex("021000000000"));
        order.clear();
        LogCapture log;
        // Accepting falls, stacking rises; idling rises, the cash box stays.
        rig.device.decodeOmnibusData(hex("091000400000"));
        // The falling flag comes first although idling stands before it in the connect list, so a
        // listener told of stacking already knows that accepting has ended. The cash box flag did
        // not change and sends nothing.
        QCOMPARE(order, (QStringList { "isAccepting:0", "isIdling:1", "isStacking:1", "isDisabled:1" }));
        QVERIFY(log.contains(QStringLiteral("mei isAccepting stopped"), QtDebugMsg));
        QVERIFY(log.contains(QStringLiteral("mei isStacking"), QtDebugMsg));
        order.clear();
        // Five bytes are one too few. The data is rejected as a whole, no flag changes, and
        // stacking stays on from the report before.
        rig.device.decodeOmnibusData(hex("0000000000"));
        QVERIFY(log.contains(QStringLiteral("mei invalid omnibus data size"), QtCriticalMsg));
        QVERIFY(order.isEmpty());
        QVERIFY(rig.device.isStacking());
        // The list is destroyed before the rig, which was declared first, so the slot must let go
        // of it here.
        m_order = nullptr;
    }

    // The first byte gives the moving code and the second the dispensed and escrow bits. In 0c 01
    // the code is 08, so the 04 of the first byte is not part of it, and 01 in the second marks a
    // dispensed note.
    void recyclerStatus_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("escrowEmpty");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("dispensed");
        QTest::newRow("nothing set") << hex("0000") << true << false << 0 << false;
        QTest::newRow("escrow holds notes") << hex("0020") << false << false << 0 << false;
        QTest::newRow("moving to the recycler, dispensed") << hex("0c01") << true << true << 0x08 << true;
        // With the second byte absent, the escrow state is not touched and keeps its initial value
        // of not empty, while the moving code is still taken.
        QTest::newRow("only the moving byte") << hex("40") << false << true << 0x40 << false;
    }
    void recyclerStatus()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, escrowEmpty);
        QFETCH(bool, moving);
        QFETCH(int, code);
        QFETCH(bool, dispensed);
        Rig rig(false);
        // Before the first status nothing is known about the escrow, and the device must not call
        // it empty.
        QVERIFY(!rig.device.isEscrowEmpty());
        rig.device.decodeRecyclerStatus(data);
        QCOMPARE(rig.device.isEscrowEmpty(), escrowEmpty);
        QCOMPARE(rig.device.isBanknoteMoving(), moving);
        QCOMPARE(int(rig.device.banknoteMovingCode()), code);
        QCOMPARE(rig.device.isBanknoteDispensed(), dispensed);
    }

    void plainReplyClearsTheRecyclerAndSignalsReady()
    {
        Rig rig(false);
        rig.connectProcessor();
        // 08 21 sets all three states at once: a moving note, a dispensed note (01) and notes in
        // escrow (20). The plain reply below has to clear them.
        rig.device.decodeRecyclerStatus(hex("0821"));
        rig.device.currentBanknote = Banknote("10 EUR");
        QSignalSpy ready(&rig.device, &CashRecycler::ready);
        rig.device.getStatus();
        // This reply brings omnibus bytes but no recycler bytes. The recycler flags and the
        // current note must be reset then, or a dispensed note from an older reply would still
        // seem to be there.
        rig.answer(0, hex("011000000000"), QByteArray(), true, true);
        QCOMPARE(ready.count(), 1);
        QVERIFY(rig.device.isIdling());
        QVERIFY(rig.device.isEscrowEmpty());
        QVERIFY(!rig.device.isBanknoteDispensed());
        QVERIFY(!rig.device.isBanknoteMoving());
        QCOMPARE(rig.device.currentBanknote.value, QStringLiteral("0"));
        QCOMPARE(rig.device.command()->state(), Command::Init);
    }

    void jamBlocksAndReportsRaiseErrors()
    {
        Rig rig(false);
        QSignalSpy error(&rig.device, &CashRecycler::error);
        LogCapture log;
        // The 04 in the second omnibus byte reports a jam, which sets the last error and raises
        // the error signal once.
        rig.device.decodeOmnibusData(hex("000400000000"));
        QCOMPARE(rig.device.lastError(), QStringLiteral("Jammed!"));
        QVERIFY(log.contains(QStringLiteral("Blokiran"), QtCriticalMsg));
        QCOMPARE(error.count(), 1);
        QSignalSpy reportReady(&rig.device, &EBDSDevice::escrowReportReady);
        // 1c holds three bits: 10 for the report that is ready, and 08 and 04 for a missing report
        // and an unknown banknote. The last two raise an error each, so the error count goes from
        // 1 to 3.
        rig.device.decodeRecyclerStatus(hex("001c"));
        QVERIFY(log.contains(QStringLiteral("mei isMissingReportReady"), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("mei isUnknownBanknoteDetecet"), QtCriticalMsg));
        QCOMPARE(error.count(), 3);
        // Ready once on the call and once more on the change; every further call with the bit set once.
        QCOMPARE(reportReady.count(), 2);
        // The ready bit was set before, so there is no change to signal and this call adds one
        // signal, not two.
        rig.device.decodeRecyclerStatus(hex("0010"));
        QCOMPARE(reportReady.count(), 3);
    }

    // A note's value is its digits times ten to the power of the exponent: 020 with 01 is 200, 005
    // with 02 is 500. Shorter codes are filled up with spaces to four characters, so C is bound
    // with three spaces behind it.
    void noteTable_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<QString>("critical");
        QTest::newRow("value with exponent")
            << EBDSResponder::record(1, "EUR", "020", "01", "A001") << 1 << "200 EUR A001" << QString();
        QTest::newRow("no exponent") << EBDSResponder::record(3, "EUR", "010", "00", "ABCD") << 3 << "10 EUR ABCD"
                                     << QString();
        QTest::newRow("exponent 02") << EBDSResponder::record(2, "EUR", "005", "02", "C") << 2 << "500 EUR C   "
                                     << QString();
        QTest::newRow("not genuine, still bound")
            << EBDSResponder::record(1, "EUR", "050", "00", "X", 0x05) << 1 << "50 EUR X   "
            << "banknote not genuine";
        QTest::newRow("answer to another index") << EBDSResponder::record(4, "EUR", "050", "00", "X") << 2 << QString()
                                                 << "Debilni protokol 2, udredjaj odgovara na drugo pitanje";
        // Index 0 in the answer means that the table has no such row. It is the only case in which
        // banknoteIndexNotFound is sent.
        QTest::newRow("end of the table")
            << EBDSResponder::record(0, "", "", "", "") << 5 << QString() << "Banknote index not found";
        // The cut record still begins with index 1, so it must be reported as too short and not as
        // the end of the table.
        QTest::newRow("too short") << EBDSResponder::record(1, "EUR", "050", "00", "X").left(15) << 1 << QString()
                                   << "prekratak odgovor";
    }
    void noteTable()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, asked);
        QFETCH(QString, bound);
        QFETCH(QString, critical);
        Rig rig(false);
        rig.connectProcessor();
        QSignalSpy notFound(&rig.device, &EBDSDevice::banknoteIndexNotFound);
        LogCapture log;
        rig.device.getBanknoteExtended(uchar(asked));
        QCOMPARE(rig.device.commandLabel(), QStringLiteral("Read extended banknote%1").arg(asked));
        // The index asked for goes into the last byte, and the answer has to repeat it to be
        // accepted.
        QCOMPARE(rig.request().toHex(' '), (hex("7202000e14") + char(asked)).toHex(' '));
        rig.answer(0x02, Rig::idle(), record);
        if (critical.isEmpty())
            QCOMPARE(log.count(QString(), QtCriticalMsg), 0);
        else
            QVERIFY2(log.contains(QStringLiteral("mei ") + critical, QtCriticalMsg), qPrintable(log.text()));
        QCOMPARE(notFound.count(), record.size() > 0 && record.at(0) == 0 ? 1 : 0);
        // Where nothing may be bound, the index that was asked for must still give the empty note
        // with value 0.
        if (bound.isEmpty()) {
            QCOMPARE(rig.device.banknoteAtIndex(uchar(asked)).value, QStringLiteral("0"));
            return;
        }
        QCOMPARE(rig.device.banknoteAtIndex(uchar(asked)).banknote(), BanknoteExtended(bound).banknote());
        // Binding a note also makes it known to the escrow stock, with a count of zero, and makes
        // that stock active.
        QCOMPARE(rig.escrow->count(Banknote(BanknoteExtended(bound))), 0);
        QVERIFY(rig.escrow->banknoteMap().contains(Banknote(BanknoteExtended(bound))));
        QVERIFY(rig.escrow->active());
    }

    // The recycler table checks the stocks: the device's count wins, the difference goes through the lost stock.
    void recyclerTable_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("deviceCount");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("lostAfter");
        QTest::addColumn<QString>("log");
        // The cases are repeated for each database driver, and its prefix keeps the row names
        // apart.
        for (const auto &driver : TestDatabase::drivers()) {
            // The lost stock takes what the recycler loses: 10 booked and 7 found puts 3 into it.
            // With 12 found, the two extra notes come out of it and leave -2.
            QTest::newRow(driver.first + "fewer in the device")
                << driver.second << 7 << 50 << 3 << "Mei10 Content changed, expected  10  found in device  7";
            QTest::newRow(driver.first + "more in the device")
                << driver.second << 12 << 50 << -2 << "Mei10 Content changed, expected  10  found in device  12";
            QTest::newRow(driver.first + "capacity changed")
                << driver.second << 10 << 52 << 0 << "Mei10 Capacity changed  52";
        }
    }
    void recyclerTable()
    {
        QFETCH(int, deviceCount);
        QFETCH(int, capacity);
        QFETCH(int, lostAfter);
        QFETCH(QString, log);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        // The row is stored before the rig is built, and the count of 10 checked after that shows
        // that the stock took it from the database.
        QVERIFY(cashfixture::storeRow(5, QStringLiteral("10 EUR"), 10));
        Rig rig;
        rig.connectProcessor();
        QCOMPARE(rig.recycler10->count(Banknote("10 EUR")), 10);
        LogCapture lines;
        rig.device.getBanknoteStock(1);
        // Type 1 marks the note as recycled. Only then are count and capacity compared with the
        // stock.
        rig.answer(0x13, Rig::idle(), stockRest(0x01, deviceCount, capacity, ten(1)));
        QVERIFY2(lines.contains(log), qPrintable(lines.text()));
        QCOMPARE(rig.recycler10->count(Banknote("10 EUR")), deviceCount);
        QCOMPARE(rig.recycler10->capacity(), capacity);
        QVERIFY(rig.recycler10->active());
        QCOMPARE(rig.lost->count(Banknote("10 EUR")), lostAfter);
        QCOMPARE(rig.device.recyclerIndexMap.value(Banknote("10 EUR")), 1);
        // Rows read as the value in cents and the count, so 7 notes of 10 EUR are 1000:7.
        QCOMPARE(cashfixture::rows(5), (QStringList { QStringLiteral("1000:%1").arg(deviceCount) }));
        // The opening 10 and the logged moves together must give the stored rows. A correction
        // that changed the stock but not the log would fail here.
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { qMakePair(5, 1000), 10 } }));
    }

    // After a restart the device may hold a note that was stored while its report went unheard, still booked in
    // escrow: the recycler table takes it from escrow, the lost stock gives only what escrow lacks, and the escrow
    // report of the same start books it no second time.
    void recyclerTableSettlesANoteStoredUnheard_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("escrowed");
        QTest::addColumn<int>("deviceCount");
        QTest::addColumn<int>("reported");
        QTest::addColumn<QString>("stocks");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "one stored, no report")
                << driver.second << 1 << 11 << 0 << "escrow 0, recycler 11, lost 0";
            QTest::newRow(driver.first + "one stored, its report read at the start")
                << driver.second << 1 << 11 << 1 << "escrow 0, recycler 11, lost 0";
            // The recycler holds two more than the 10 booked. One comes from escrow, which has no
            // more, and the other from the lost stock, which ends at -1. The report of one note
            // must then change nothing.
            QTest::newRow(driver.first + "two more than escrow held")
                << driver.second << 1 << 12 << 1 << "escrow 0, recycler 12, lost -1";
            // One note is missing from the recycler's books and escrow holds two, so one is taken
            // and the other stays in escrow.
            QTest::newRow(driver.first + "one stored of two escrowed")
                << driver.second << 2 << 11 << 0 << "escrow 1, recycler 11, lost 0";
        }
    }
    void recyclerTableSettlesANoteStoredUnheard()
    {
        QFETCH(int, escrowed);
        QFETCH(int, deviceCount);
        QFETCH(int, reported);
        QFETCH(QString, stocks);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(5, QStringLiteral("10 EUR"), 10));
        // Stock 3 is the escrow. These notes were booked in before the restart and never booked
        // out.
        QVERIFY(cashfixture::storeRow(3, QStringLiteral("10 EUR"), escrowed));
        Rig rig;
        rig.connectProcessor();
        QCOMPARE(rig.escrow->count(Banknote("10 EUR")), escrowed);
        rig.top.startSession(QStringLiteral("reboot"));
        rig.device.getBanknoteStock(1);
        rig.answer(0x13, Rig::idle(), stockRest(0x01, deviceCount, 50, ten(1)));
        if (reported > 0) {
            // Report entries name notes by index, so index 2 has to be bound before the report is
            // read. The stock answer above carries its own note record.
            rig.device.setBanknoteIndex(BanknoteExtended(QStringLiteral("10 EUR B002")), 2);
            rig.device.getEscrowReport(1);
            // By now the stock answer has moved the note to the recycler. Booking this entry again
            // would put the recycler one above the device's count.
            rig.answer(0x20, Rig::idle(), hex("010100") + entry(2, 0, 0, reported, 0, 0));
        }
        const QString counts = QStringLiteral("escrow %1, recycler %2, lost %3")
                                   .arg(rig.escrow->count(Banknote("10 EUR")))
                                   .arg(rig.recycler10->count(Banknote("10 EUR")))
                                   .arg(rig.lost->count(Banknote("10 EUR")));
        QCOMPARE(counts, stocks);
        QCOMPARE(cashfixture::stockRows(),
                 cashfixture::stockFromLog({ { qMakePair(5, 1000), 10 }, { qMakePair(3, 1000), escrowed } }));
    }

    // The lost stock may be filed after the device took its path: the difference lands on the stock the path names
    // when it is booked, and its role and active flag stay its own.
    void recyclerTableBooksOnALostStockFiledLater_data() { TestDatabase::driverRows(); }
    void recyclerTableBooksOnALostStockFiledLater()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(5, QStringLiteral("10 EUR"), 10));
        Rig rig;
        rig.connectProcessor();
        BanknoteStock late;
        late.setObjectName(QStringLiteral("MeiLostLate"));
        late.setDbStock(QStringLiteral("12"));
        const QString path = QStringLiteral("/ebds-late-lost-%1/MeiLostLate").arg(database->driver());
        // No object is registered under the path yet when the device gets it. The stock follows
        // only afterwards, so the device has to look the path up when it books.
        rig.device.setLostStock(path);
        ObjectModel::instance()->registerObject(path, &late);
        rig.device.getBanknoteStock(1);
        // The stock had 10 and the device reports 7, so 3 notes have to reach the stock filed late
        // and none the rig's own lost stock.
        rig.answer(0x13, Rig::idle(), stockRest(0x01, 7, 50, ten(1)));
        QCOMPARE(rig.recycler10->count(Banknote("10 EUR")), 7);
        QCOMPARE(late.count(Banknote("10 EUR")), 3);
        QCOMPARE(rig.lost->count(Banknote("10 EUR")), 0);
        QCOMPARE(cashfixture::rows(12), (QStringList { "1000:3" }));
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { qMakePair(5, 1000), 10 } }));
        // Being found through the path must not make this stock one of the device's own: role,
        // active flag and stock list stay as they were.
        QCOMPARE(late.role, 0);
        QVERIFY(!late.active());
        QVERIFY(!rig.device.stocks().contains(&late));
    }

    void recyclerTableAnswersThatCheckNothing_data()
    {
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("mapped");
        // Index 0 ends the table. The device answers this with the signal banknoteStockNotFound
        // and logs nothing, while the other rows log a line and send no signal.
        QTest::newRow("end of the table")
            << stockRest(1, 0, 0, EBDSResponder::record(0, "", "", "", "")) << 3 << QString() << false;
        QTest::newRow("another index") << stockRest(1, 3, 50, ten(2)) << 1
                                       << "Debilni protokol, udredjaj odgovara na drugo pitanje" << false;
        // The answer is valid, so the note gets its index, but the count of 3 is not compared
        // because the type says that the note is not recycled.
        QTest::newRow("accepted, not recycled") << stockRest(0, 3, 50, ten(1)) << 1 << "BanknoteStock (accept)" << true;
        QTest::newRow("no stock for the note") << stockRest(1, 3, 50, EBDSResponder::record(1, "EUR", "020", "00", ""))
                                               << 1 << "BanknoteStock (recycler) NOT DEFINED" << true;
        // Four bytes are only type, zero byte, count and capacity. Without a note record there is
        // no index to check.
        QTest::newRow("too short") << stockRest(1, 3, 50, ten(1)).left(4) << 1 << "prekratak odgovor" << false;
    }
    void recyclerTableAnswersThatCheckNothing()
    {
        QFETCH(QByteArray, rest);
        QFETCH(int, asked);
        QFETCH(QString, log);
        QFETCH(bool, mapped);
        Rig rig(false);
        rig.connectProcessor();
        // The stock holds 5 and the answers report 0 or 3, so any comparison would change the
        // count and log the difference.
        rig.recycler10->setDefaultBanknoteCount(5);
        QSignalSpy notFound(&rig.device, &EBDSDevice::banknoteStockNotFound);
        LogCapture lines;
        rig.device.getBanknoteStock(uchar(asked));
        rig.answer(0x13, Rig::idle(), rest);
        if (!log.isEmpty())
            QVERIFY2(lines.contains(QStringLiteral("mei ") + log), qPrintable(lines.text()));
        QCOMPARE(notFound.count(), log.isEmpty() ? 1 : 0);
        QCOMPARE(rig.device.recyclerIndexMap.size(), mapped ? 1 : 0);
        QCOMPARE(rig.recycler10->count(Banknote("10 EUR")), 5);
        QVERIFY(!lines.contains(QStringLiteral("Content changed")));
    }

    // A charge: the stacked note from the customer into escrow, then the escrow report books where it went.
    void notesBookedFromStatusAndEscrowReport_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QString>("stocks");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("errors");
        for (const auto &driver : TestDatabase::drivers()) {
            // All counts of a row add up to 5, the notes the customer began with, since a booking
            // only moves notes between stocks. The lost stock goes below zero where the device
            // reports more than escrow held.
            QTest::newRow(driver.first + "two to a recycler")
                << driver.second << entry(2, 0, 0, 2, 0, 0) << "escrow 0, recycler 2, cash box 0, lost 0, customer 3"
                << QString() << 0;
            QTest::newRow(driver.first + "one missing")
                << driver.second << entry(2, 0, 1, 0, 1, 0) << "escrow 0, recycler 0, cash box 1, lost 1, customer 3"
                << "mei Lost  1  banknotes  10 EUR" << 1;
            // Escrow holds two notes but the device counted three into the cash box. The device's
            // count is kept, the third note is taken from the lost stock, and that leaves -1.
            QTest::newRow(driver.first + "three to the cash box, one short")
                << driver.second << entry(2, 0, 3, 0, 0, 0) << "escrow 0, recycler 0, cash box 3, lost -1, customer 3"
                << "mei  Error moving 3 banknotes 10 EUR to CashBox, available 2" << 0;
            QTest::newRow(driver.first + "returned to the customer")
                << driver.second << entry(2, 0, 0, 0, 0, 2) << "escrow 0, recycler 0, cash box 0, lost 0, customer 5"
                << QString() << 0;
            // While notes are still at escrow, the whole report is skipped. It counts as received,
            // but escrowStored is not sent.
            QTest::newRow(driver.first + "still in escrow")
                << driver.second << entry(2, 2, 0, 0, 0, 0) << "escrow 2, recycler 0, cash box 0, lost 0, customer 3"
                << "mei Banknotes still in escrow, skiping report" << 0;
        }
    }
    void notesBookedFromStatusAndEscrowReport()
    {
        QFETCH(QByteArray, report);
        QFETCH(QString, stocks);
        QFETCH(QString, log);
        QFETCH(int, errors);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        // Stock 6 is the customer. Its five notes are what the charge draws from.
        QVERIFY(cashfixture::storeRow(6, QStringLiteral("10 EUR"), 5));
        Rig rig;
        rig.connectProcessor();
        rig.top.startSession(QStringLiteral("charge"));
        rig.device.setBanknoteIndex(BanknoteExtended(QStringLiteral("10 EUR B002")), 2);
        QSignalSpy stored(&rig.device, &CashRecycler::escrowStored);
        QSignalSpy received(&rig.device, &EBDSDevice::escrowReportReceived);
        QSignalSpy error(&rig.device, &CashRecycler::error);
        LogCapture lines;
        // Two stackings of the same note, an idle status between them, book two notes.
        for (int i = 0; i < 2; ++i) {
            rig.device.getExtendedStatus();
            // The 10 in the first omnibus byte says that a note was stacked, and the record names
            // it. The device books it from the customer to escrow on this reply, before any escrow
            // report.
            rig.answer(0x15, hex("111000000000"), statusRest(0, 0x20, ten()));
            rig.device.getExtendedStatus();
            // The idle reply ends the first stacking. Without it the next stacked reply would
            // count as a repeat and book nothing.
            rig.answer(0x15, Rig::idle(), statusRest(0, 0x20, ten()));
        }
        QVERIFY(lines.contains(QStringLiteral("mei Stacked banknote to escrow 10 EUR"), QtInfoMsg));
        QCOMPARE(rig.escrow->count(Banknote("10 EUR")), 2);
        QCOMPARE(rig.customerStock->count(Banknote("10 EUR")), 3);
        rig.device.getEscrowReport(1);
        QCOMPARE(rig.device.commandLabel(), QStringLiteral("Read escrow report: 1"));
        // The report starts with three bytes of its own, and the six-byte note entries follow.
        rig.answer(0x20, Rig::idle(), hex("010100") + report);
        if (!log.isEmpty())
            QVERIFY2(lines.contains(log), qPrintable(lines.text()));
        const QString counts = QStringLiteral("escrow %1, recycler %2, cash box %3, lost %4, customer %5")
                                   .arg(rig.escrow->count(Banknote("10 EUR")))
                                   .arg(rig.recycler10->count(Banknote("10 EUR")))
                                   .arg(rig.cashBox->count(Banknote("10 EUR")))
                                   .arg(rig.lost->count(Banknote("10 EUR")))
                                   .arg(rig.customerStock->count(Banknote("10 EUR")));
        QCOMPARE(counts, stocks);
        // The second byte of the entry is the count still at escrow. The escrow is stored only
        // when it is zero.
        QCOMPARE(stored.count(), report.at(1) == 0 ? 1 : 0);
        QCOMPARE(received.count(), 1);
        QCOMPARE(error.count(), errors);
        QVERIFY(!rig.device.isEscrowReportReady());
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { qMakePair(6, 1000), 5 } }));
        const int document = rig.top.currentDocument()->id();
        // NULL needs its own test, because in SQL a comparison with NULL is never true and a row
        // without a document would slip through.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_log WHERE document_id <> %1 OR "
                                                    "document_id IS NULL")
                                         .arg(document))
                     .toInt(),
                 0);
    }

    // Each stacking books one note: a reply the device repeats, one that fails the ACK check and one cut short
    // book nothing more, and a NAK'd reply is asked again.
    void stackedNoteBookedOnce_data()
    {
        // The omnibus list and the letters run side by side, one of each per reply. A stacked flag
        // books a note only when it rises, as judged by the replies that were acknowledged and
        // complete.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArrayList>("omnibus");
        // One letter per reply: a acknowledged, n NAK'd, c cut after the omnibus bytes.
        QTest::addColumn<QString>("replies");
        QTest::addColumn<int>("booked");
        const QByteArray stacked = hex("111000000000");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "reported twice")
                << driver.second << QByteArrayList { stacked, stacked } << "aa" << 1;
            QTest::newRow(driver.first + "then its NAK'd repeat")
                << driver.second << QByteArrayList { stacked, stacked } << "an" << 1;
            // The first reply fails the ACK check and is not taken at all, so the second one is
            // the first report of the note and books it.
            QTest::newRow(driver.first + "NAK'd, then acknowledged")
                << driver.second << QByteArrayList { stacked, stacked } << "na" << 1;
            // The cut reply carries the stacked flag but no note. The device must not take the
            // flag as dealt with, or the whole reply after it would look like a repeat and the
            // note would be lost.
            QTest::newRow(driver.first + "cut, then whole")
                << driver.second << QByteArrayList { stacked, stacked } << "ca" << 1;
            QTest::newRow(driver.first + "two stackings")
                << driver.second << QByteArrayList { stacked, Rig::idle(), stacked } << "aaa" << 2;
            // The idle reply in the middle is NAK'd and so never seen. To the device the stacked
            // flag has been on the whole time, and the third reply books nothing.
            QTest::newRow(driver.first + "NAK'd idle between two reports")
                << driver.second << QByteArrayList { stacked, Rig::idle(), stacked } << "ana" << 1;
        }
    }
    void stackedNoteBookedOnce()
    {
        QFETCH(QByteArrayList, omnibus);
        QFETCH(QString, replies);
        QFETCH(int, booked);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(6, QStringLiteral("10 EUR"), 5));
        Rig rig;
        rig.connectProcessor();
        rig.top.startSession(QStringLiteral("charge"));
        rig.device.setBanknoteIndex(BanknoteExtended(QStringLiteral("10 EUR B002")), 2);
        for (int i = 0; i < omnibus.size(); ++i) {
            rig.device.getExtendedStatus();
            const QChar kind = replies.at(i);
            // One byte of rest is too short for both recycler bytes and the note. The reply is
            // acknowledged all the same, so the toggle flips for it: the two replies of the cut
            // row leave it at false.
            const QByteArray rest = kind == QLatin1Char('c') ? hex("00") : statusRest(0, 0x20, ten());
            rig.answer(0x15, omnibus.at(i), rest, kind != QLatin1Char('n'));
            // The command has to be free again after each kind of reply, a NAK'd or cut one
            // included, or the next status could not be asked.
            QCOMPARE(rig.device.command()->state(), Command::Init);
        }
        QCOMPARE(rig.escrow->count(Banknote("10 EUR")), booked);
        QCOMPARE(rig.customerStock->count(Banknote("10 EUR")), 5 - booked);
        // One move writes one log row, so a double booking would show here even if the counts came
        // out right.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_log")).toInt(), booked);
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { qMakePair(6, 1000), 5 } }));
        // The toggle moved once per acknowledged reply only.
        QCOMPARE(rig.device.ackToggle, bool((replies.size() - replies.count(QLatin1Char('n'))) % 2));
    }

    void emptyEscrowReport()
    {
        Rig rig(false);
        rig.connectProcessor();
        // The 10 raises the flag for a report that is ready, which the empty report has to clear
        // again.
        rig.device.decodeRecyclerStatus(hex("0010"));
        QSignalSpy stored(&rig.device, &CashRecycler::escrowStored);
        QSignalSpy received(&rig.device, &EBDSDevice::escrowReportReceived);
        rig.device.getEscrowReport(1);
        // The report has its three leading bytes and no entries. It counts as received, but no
        // note was stored.
        rig.answer(0x20, Rig::idle(), hex("010100"));
        QCOMPARE(stored.count(), 0);
        QCOMPARE(received.count(), 1);
        QVERIFY(!rig.device.isEscrowReportReady());
    }

    // A dispensed note leaves the recycler that reserved it for the customer; one nobody reserved books nothing.
    void dispensedNotes_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("reserved");
        // The reservation decides which recycler a note is taken from. With 0 reserved the device
        // cannot tell where the note came from and must leave the stocks as they are.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "reserved") << driver.second << 2;
            QTest::newRow(driver.first + "nothing reserved") << driver.second << 0;
        }
    }
    void dispensedNotes()
    {
        QFETCH(int, reserved);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(5, QStringLiteral("10 EUR"), 10));
        Rig rig;
        rig.connectProcessor();
        rig.top.startSession(QStringLiteral("charge"));
        if (reserved)
            QVERIFY(rig.recycler10->reserveItem(reserved));
        LogCapture lines;
        // Both replies are the same, and each books a note. The dispensed bit counts once per
        // acknowledged reply and need not fall in between, unlike the stacked flag.
        for (int i = 0; i < 2; ++i) {
            rig.device.getExtendedStatus();
            rig.answer(0x15, Rig::idle(), statusRest(0, 0x01, ten()));
        }
        if (reserved) {
            QCOMPARE(rig.recycler10->count(Banknote("10 EUR")), 8);
            QCOMPARE(rig.customerStock->count(Banknote("10 EUR")), 2);
            // Each dispensed note uses up one reservation, so the two that were reserved are gone.
            QCOMPARE(rig.recycler10->reservedItem(), 0);
            // The device adds up what it paid out: 2 * 10 EUR = 20.
            QCOMPARE(rig.device.returnMap().value(), 20.0);
            QCOMPARE(lines.count(QStringLiteral("mei Dispensed banknote 10 EUR"), QtInfoMsg), 2);
        } else {
            // No count moves, and each of the two replies logs its own critical line.
            QCOMPARE(rig.recycler10->count(Banknote("10 EUR")), 10);
            QCOMPARE(lines.count(QStringLiteral("mei 10 EUR Dispensed from unknown recycler"), QtCriticalMsg), 2);
        }
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { qMakePair(5, 1000), 10 } }));
    }

    // Reports booked while the database is gone stay in the stocks and are written once when it is back.
    void reportsWithoutDatabaseAreWrittenOnceLater_data() { TestDatabase::driverRows(); }
    void reportsWithoutDatabaseAreWrittenOnceLater()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(6, QStringLiteral("10 EUR"), 5));
        Rig rig;
        rig.connectProcessor();
        rig.top.startSession(QStringLiteral("charge"));
        rig.device.setBanknoteIndex(BanknoteExtended(QStringLiteral("10 EUR B002")), 2);
        // The two databases need different ways to fail: the server's connection is killed, while
        // SQLite has no server to lose.
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (server) {
            QVERIFY(Baza::instance()->beginTransaction());
            const QString connection = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connection)));
        } else {
            // With query_only on, SQLite refuses writes but still answers reads.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        {
            LogCapture lines;
            rig.device.getExtendedStatus();
            rig.answer(0x15, hex("111000000000"), statusRest(0, 0x20, ten()));
            rig.device.getEscrowReport(1);
            // The note stacked just before goes on from escrow to the recycler. Its two moves,
            // customer to escrow and escrow to recycler, can both not be written.
            rig.answer(0x20, Rig::idle(), hex("010100") + entry(2, 0, 0, 1, 0, 0));
            QVERIFY(lines.contains(QStringLiteral("Log pomjeranja novcanice nije sacuvan"), QtCriticalMsg));
        }
        QCOMPARE(CashRecycler::unsavedMoves(), 2);
        // The stock in memory is ahead of the database here: the note is in the recycler although
        // no row says so.
        QCOMPARE(rig.recycler10->count(Banknote("10 EUR")), 1);
        if (server)
            Baza::instance()->rollbackTransaction();
        else
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
        // The next report writes what was held, once.
        rig.device.getExtendedStatus();
        // The reply to the escrow report had idle flags, so this stacked flag is a new one and
        // books a second note from the customer to escrow.
        rig.answer(0x15, hex("111000000000"), statusRest(0, 0x20, ten()));
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
        // Two held moves and the new one make three rows. A higher number would mean that a held
        // move was written again.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_log")).toInt(), 3);
        QCOMPARE(cashfixture::rows(5), (QStringList { "1000:1" }));
        // The customer began with 5 notes and gave two, one while the database was gone and one
        // after it came back.
        QCOMPARE(cashfixture::rows(6), (QStringList { "1000:3" }));
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { qMakePair(6, 1000), 5 } }));
    }

    void recyclableNeedsPlace()
    {
        Rig rig(false);
        // With 49 notes there is room for one more, as the space left of 0 logged below shows once
        // a note is counted in.
        rig.recycler10->setDefaultBanknoteCount(49);
        LogCapture lines;
        // The device has no recycler in its map yet, so the answer is no, whatever room the stock
        // has.
        QVERIFY(!rig.device.banknoteIsRecycable(Banknote("10 EUR")));
        QVERIFY(lines.contains(QStringLiteral("mei 10 EUR is not recycable"), QtCriticalMsg));
        rig.device.recyclerStockMap.insert(1, rig.recycler10);
        // A yes already takes the place for the note. The same question right after it must get a
        // no, or two notes could be sent to the last free place.
        QVERIFY(rig.device.banknoteIsRecycable(Banknote("10 EUR")));
        QVERIFY(!rig.device.banknoteIsRecycable(Banknote("10 EUR")));
        QVERIFY(lines.contains(QStringLiteral("mei 10 EUR is recycable, space left 0"), QtInfoMsg));
    }

private:
    // Points to a list that belongs to the running test and is null at other times, which makes
    // noteFlag() do nothing.
    QStringList *m_order = nullptr;
};

QTEST_MAIN(TestEBDSDevice)
#include "tst_ebdsdevice.moc"
