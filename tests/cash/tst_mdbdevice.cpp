/*
 * Drives the coin changer device through a rig that takes the place of the command layer: a test
 * calls a slot, looks at the command it queued, hands back a reply, then checks signals, log lines
 * and coin counts. Most tests work purely in memory, while those that book coins also run once per
 * database driver and compare the stocks with what was stored. The order matters throughout: the
 * processor is connected first, then a setup reply binds coin types to coins, and then a tube
 * status or a poll can be turned into moves. Coins that come in during a charge go from the
 * customer stock to a tube or the cash box, and are counted in the escrow stock as well.
 */
#include "cash/mdbdevice.h"
#include "cashfixture.h"
#include "cashpoint.h"
#include "database/baza.h"
#include "devicebytes.h"
#include "logcapture.h"
#include "mdbrig.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

using Rig = MDBRig<MDBDevice>;

// The coin types of the setup below: 0.05, 0.1, 0.2, 0.5, 2 and 1 EUR.
const QByteArray setup = hex("0319780102003f") + hex("050a1432c864");

// The changer has read its setup and a charge is under way.
void startCharging(Rig &rig)
{
    // The setup has to be answered before the first poll, because an event carries just a coin
    // type number. Type 2, for example, means 0.2 EUR only once the third value byte, 0x14 = 20
    // cents, has been bound to it.
    rig.connectProcessor();
    rig.device.getSetup();
    rig.answer(setup);
    rig.top.startSession(QStringLiteral("charge"));
}

} // namespace

// The MDB coin changer: its commands, the setup, the tube status against the stocks and the poll events.
class TestMDBDevice : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a slot, its arguments and the exact bytes expected from it. The type and
    // count columns are read for the dispense rows alone and stay 0 elsewhere.
    void commands_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("body");
        // A dispense is never written twice by the layer.
        QTest::addColumn<int>("retries");
        QTest::newRow("reset") << "setReset" << 0 << 0 << "Reset" << hex("08") << 5;
        QTest::newRow("setup") << "getSetup" << 0 << 0 << "Get Device Setup" << hex("09") << 5;
        QTest::newRow("tubes") << "getTubeStatus" << 0 << 0 << "Get Tube Status" << hex("0a") << 5;
        QTest::newRow("poll") << "getEvents" << 0 << 0 << "Poll (GetEvents)" << hex("0b") << 5;
        QTest::newRow("all coins") << "setCoinTypeAll" << 0 << 0 << "Set Coin Type *" << hex("0cffffffff") << 5;
        QTest::newRow("no coins") << "setCoinTypeNone" << 0 << 0 << "Set Coin Type 0" << hex("0c00000000") << 5;
        // The second byte packs the count into the high four bits and the coin type into the low
        // four: 2 coins of type 6 give 0x26.
        QTest::newRow("dispense") << "dispense" << 6 << 2 << "Dispense coin" << hex("0d26") << 0;
        // Four bits hold at most 15, so 18 coins of type 5 go out as 0xf5. Without the cut, 18
        // would overflow the nibble and a wrong number of coins would be asked for.
        QTest::newRow("dispense cut to 15") << "dispense" << 5 << 18 << "Dispense coin" << hex("0df5") << 0;
        QTest::newRow("dispense of 20") << "dispense" << 2 << 20 << "Dispense coin" << hex("0df2") << 0;
    }
    // Checks the bytes, the label, the retry limit and the timeout of a command as it is queued,
    // without answering it. The retry limit is the safety rule here: 5 for commands that may be
    // repeated, 0 for a dispense, where a repeat could pay twice.
    void commands()
    {
        QFETCH(QString, slot);
        QFETCH(int, type);
        QFETCH(int, count);
        QFETCH(QString, name);
        QFETCH(QByteArray, body);
        QFETCH(int, retries);
        Rig rig(false);
        rig.connectProcessor();
        LogCapture log;
        // A dispense takes arguments, so it is called directly; the other slots have none and are
        // invoked by name through the meta object, which works only while they stay invokable
        // under the names in the rows.
        if (slot == QLatin1String("dispense"))
            rig.device.setDispense(uchar(type), uchar(count));
        else
            QMetaObject::invokeMethod(&rig.device, slot.toLatin1().constData());
        QCOMPARE(rig.request().toHex(' '), body.toHex(' '));
        QCOMPARE(rig.device.commandLabel(), name);
        QCOMPARE(rig.processor.commands.last()->maxRetries, retries);
        QCOMPARE(rig.processor.commands.last()->timeout, 2000);
        // The warning must appear exactly when the count is above 15, so the plain dispense of 2
        // and the commands without a count also prove that it stays silent.
        QCOMPARE(log.contains(QStringLiteral("coins Protokol ogranicava dispense na  15"), QtWarningMsg), count > 15);
    }

    // Acknowledges emit their signals; a negative acknowledge does nothing, an empty answer is logged.
    void acknowledges_data()
    {
        // The signal is kept as the text made by the SIGNAL macro, since a data column cannot hold
        // member pointers of differing types conveniently and QSignalSpy accepts that text.
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("reset") << "setReset" << QByteArray(SIGNAL(resetExecuted()));
        QTest::newRow("coin type") << "setCoinTypeAll" << QByteArray(SIGNAL(coinTypeExecuted()));
    }
    // Sends the same command three times on one device: refused, acknowledged, and finished with
    // no header at all. The spy counts across all three, so the expected total goes 0, 1 and stays
    // at 1.
    void acknowledges()
    {
        QFETCH(QString, slot);
        QFETCH(QByteArray, signal);
        Rig rig(false);
        rig.connectProcessor();
        QSignalSpy spy(&rig.device, signal.constData());
        const auto send = [&] {
            if (slot == QLatin1String("setDispense"))
                rig.device.setDispense(1);
            else
                QMetaObject::invokeMethod(&rig.device, slot.toLatin1().constData());
        };
        send();
        // The header 0xFF is the negative acknowledge. The command still has to return to Init,
        // otherwise the next send would find it outstanding.
        rig.answer(QByteArray(), char(0xFF));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(rig.device.command()->state(), Command::Init);
        send();
        rig.answer(QByteArray());
        QCOMPARE(spy.count(), 1);
        LogCapture log;
        send();
        // The command is finished by hand here because neither a header nor a body is to be filled
        // in, which is what a reply that never came looks like to the device.
        Command *command = rig.processor.commands.takeFirst();
        command->setState(Command::Finished);
        QVERIFY(log.contains(QStringLiteral("Response is empty"), QtCriticalMsg));
        QCOMPARE(spy.count(), 1);
        // Even after the logged failure the command is back at Init and can be used again.
        QCOMPARE(rig.device.command()->state(), Command::Init);
    }

    // Covers a currency that has tubes, one that has none, and a reply that stops before the coin
    // values. The value bytes are in cents, so 0x19 = 25 becomes 0.25 in whatever currency was
    // set.
    void setupBindsCoinTypes_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("coins");
        QTest::addColumn<QString>("log");
        QTest::newRow("six euro coins") << "EUR" << setup
                                        << QStringList { "0.05 EUR", "0.1 EUR", "0.2 EUR", "0.5 EUR", "2 EUR", "1 EUR" }
                                        << "coins 0.1 EUR //TODO pronadjen stock Coin 0.1 EUR";
        // Coins are bound even when no stock takes them: the missing stock is logged, yet all
        // three dollar coins are known to the device afterwards.
        QTest::newRow("dollars without stocks")
            << "USD" << hex("0319780102003f050a19") << QStringList { "0.05 USD", "0.1 USD", "0.25 USD" }
            << "coins 0.25 USD Nema stock";
        // Seven bytes hold no coin value, so nothing is bound and setupReceived is not emitted.
        QTest::newRow("too short") << "EUR" << hex("0319780102003f") << QStringList()
                                   << "coins Insufficient data (7) in response SETUP ";
    }
    // Answers one setup request and reads back which coin each type number now stands for.
    void setupBindsCoinTypes()
    {
        QFETCH(QString, currency);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, coins);
        QFETCH(QString, log);
        Rig rig(false);
        rig.connectProcessor();
        // The currency goes in before the reply is handled, since the names of the bound coins,
        // such as 0.05 USD, are built from it.
        rig.device.setCurrency(currency);
        QSignalSpy received(&rig.device, &MDBDevice::setupReceived);
        LogCapture lines;
        rig.device.getSetup();
        rig.answer(reply);
        QVERIFY2(lines.contains(log), qPrintable(lines.text()));
        QCOMPARE(received.count(), coins.isEmpty() ? 0 : 1);
        QStringList bound;
        // The loop goes one type past the expected list, so a coin bound beyond the end makes the
        // comparison fail. With six coins, types 0 to 6 are read; with none, type 0 is still
        // checked.
        for (int i = 0; i < coins.size() + 1; ++i) {
            const Banknote coin = rig.device.banknoteAtIndex(uchar(i));
            // A type without a coin gives a banknote of value 0, which is left out of the list.
            if (coin.intValue() > 0)
                bound.append(coin.banknote());
        }
        QCOMPARE(bound, coins);
        if (currency == QLatin1String("EUR") && !coins.isEmpty())
            QVERIFY(rig.tube("1 EUR")->active());
    }

    // The tube counts win over the stocks: the difference is booked from or to no stock, once.
    void tubeStatus_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("inTube");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("past");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "fewer in the tube")
                << driver.second << 5 << "Coin 2 EUR Content changed, expected 9 found in device 5" << -1;
            QTest::newRow(driver.first + "more in the tube")
                << driver.second << 12 << "Coin 2 EUR Content changed, expected 9 found in device 12" << -1;
            // Equal counts are the case where nothing may be booked: the log confirms the stock
            // and item_log stays empty.
            QTest::newRow(driver.first + "as booked")
                << driver.second << 9 << "coins Coin type: 4 Banknote stock verified Coin 2 EUR coin count = 9" << -1;
            // A count above the capacity of 61 is logged but still taken over, so the stock ends
            // at 70: what the changer reports is believed over the configured limit.
            QTest::newRow(driver.first + "beyond the capacity")
                << driver.second << 70 << "coins Coin 2 EUR Treba povecati kapacitet da moze da prihvati 70, umjesto 61"
                << -1;
            // Byte 2 + 260 would be tube 4 again if the tube number were cut to a byte.
            QTest::newRow(driver.first + "bytes past the sixteen tubes")
                << driver.second << 5 << "Coin 2 EUR Content changed, expected 9 found in device 5" << 33;
        }
    }
    // Starts with 9 booked coins of 2 EUR, lets the changer report another number, and checks that
    // the stock, its database row and the log of moves agree with the report.
    void tubeStatus()
    {
        QFETCH(int, inTube);
        QFETCH(QString, log);
        QFETCH(int, past);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        // Stored before the rig is built, so that the stock starts from these 9 coins; they are
        // the "expected 9" in the log lines.
        QVERIFY(cashfixture::storeRow(10, QStringLiteral("2 EUR"), 9));
        Rig rig;
        rig.connectProcessor();
        rig.device.getSetup();
        rig.answer(setup);
        QSignalSpy received(&rig.device, &MDBDevice::tubeStatusReceived);
        LogCapture lines;
        rig.device.getTubeStatus();
        // Tubes 0 to 5; the 2 EUR coins are type 4; type 6 has no coin.
        QByteArray reply = hex("0000") + hex("000000000000") + hex("00");
        // Two bytes come before the tube counts, so the count of type 4 sits at index 6.
        reply[2 + 4] = char(inTube);
        if (past >= 0) {
            // The reply is filled with zeros up to 263 bytes, which makes index 262, the place of
            // a tube 260, the last one. As 260 - 256 = 4, a tube number held in one byte would put
            // 33 coins into the 2 EUR tube instead of 5.
            reply.append(QByteArray(2 + 261 - reply.size(), '\0'));
            reply[2 + 260] = char(past);
        }
        rig.answer(reply);
        QVERIFY2(lines.contains(log), qPrintable(lines.text()));
        // The seventh tube byte belongs to type 6, which the setup did not bind. It is logged and
        // passed over, and the status is still reported as received.
        QVERIFY(lines.contains(QStringLiteral("coins Recycler stock not found, coint count = 0")));
        QCOMPARE(received.count(), 1);
        QCOMPARE(rig.tube("2 EUR")->count(Banknote("2 EUR")), inTube);
        QCOMPARE(cashfixture::rows(10), (QStringList { QStringLiteral("200:%1").arg(inTube) }));
        // One correction is one row in item_log, whatever the size of the difference; with 9 found
        // there is nothing to correct.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_log")).toInt(), inTube == 9 ? 0 : 1);
        // The expected escrow figures are worked out from the 9 stored coins together with the
        // logged moves, so a correction that changed a stock without its log row would show up
        // here.
        QCOMPARE(cashfixture::stockRows(cashfixture::escrowSubject),
                 cashfixture::stockFromLog({ { qMakePair(10, 200), 9 } }));
        lines.clear();
        // A reply of one byte ends before the first tube count. It must be logged as critical and
        // must not emit the signal again, so the count of received statuses stays at 1.
        rig.device.getTubeStatus();
        rig.answer(hex("00"));
        QVERIFY(lines.contains(QStringLiteral("coins Insufficient data (1) in response TUBE STATUS "), QtCriticalMsg));
        QCOMPARE(received.count(), 1);
    }

    // Poll events: coins booked by their route, manual payouts and faults logged, the recycler blocked where it
    // cannot go on.
    void events_data()
    {
        // In a coin event the first byte holds the route and the coin type, the second the number
        // of coins now in the tube. 0x52 is 01 01 0010 in bits: a deposit, route tubes, type 2,
        // and 0x0d says 13 coins. With 00 as the route, 0x40 means the cash box, and with 11, 0x72
        // means rejected.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<int>("escrow");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("lastError");
        for (const auto &driver : TestDatabase::drivers()) {
            const QByteArray d = driver.first;
            QTest::newRow(d + "coin to the tubes")
                << driver.second << hex("520d") << "coins Deposited 0.2 EUR to route TUBES, total coins 13"
                << "customer -1, tube +1, cash box 0" << 1 << false << QString();
            QTest::newRow(d + "coin to the cash box")
                << driver.second << hex("4005") << "coins Deposited 0.05 EUR to route CASH BOX, total coins 5"
                << "customer -1, tube 0, cash box +1" << 1 << false << QString();
            QTest::newRow(d + "rejected coin")
                << driver.second << hex("7204") << "coins Deposited 0.2 EUR to route REJECTED, total coins 4"
                << "customer 0, tube 0, cash box 0" << 0 << false << QString();
            // A payout by hand sets the top bit: 0xb4 is 1 011 0100, so 3 coins of type 4, and the
            // next byte says 6 remain. It is logged without moving anything in the stocks.
            QTest::newRow(d + "paid out by hand")
                << driver.second << hex("b406") << "coins Dispensed manually 3 coins of type 4, remaining 6"
                << "customer 0, tube 0, cash box 0" << 0 << false << QString();
            QTest::newRow(d + "jammed tube") << driver.second << hex("07") << "coins Blokiran"
                                             << "customer 0, tube 0, cash box 0" << 0 << true << "Tube is jammed";
            // An unknown event such as 0x2a = 42 sets the last error but does not block the
            // recycler, unlike a jam or a cut-off event.
            QTest::newRow(d + "slug") << driver.second << hex("2a") << "//TODO SLUGS Nepoznat dogadjaj 42"
                                      << "customer 0, tube 0, cash box 0" << 0 << false
                                      << "//TODO SLUGS Nepoznat dogadjaj 42";
            // 0x43 opens a deposit event but the count byte is missing, so nothing is booked and
            // the recycler is blocked.
            QTest::newRow(d + "coin without its second byte")
                << driver.second << hex("43") << "coins Blokiran"
                << "customer 0, tube 0, cash box 0" << 0 << true << "Insufficient data in response deposited";
            // Two events in one reply with different lengths: the one-byte busy status must be
            // stepped over by one byte, or the coin after it would be read from the wrong place.
            QTest::newRow(d + "busy, then a coin") << driver.second
                                                   << hex("02"
                                                          "520e")
                                                   << "coins Changer payout busy"
                                                   << "customer -1, tube +1, cash box 0" << 1 << false << QString();
        }
    }
    // Feeds one poll reply into a running charge and compares the customer, tube, cash box and
    // escrow stocks with the row. "Blocked" is measured by the error signal, the reason by
    // lastError.
    void events()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, log);
        QFETCH(QString, moved);
        QFETCH(int, escrow);
        QFETCH(bool, blocked);
        QFETCH(QString, lastError);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        // The customer stock gets 5 coins of both kinds, so a deposit can be taken from it and is
        // seen as a change of -1; the tube and the cash box start at 0.
        QVERIFY(cashfixture::storeRow(6, QStringLiteral("0.2 EUR"), 5)
                && cashfixture::storeRow(6, QStringLiteral("0.05 EUR"), 5));
        Rig rig;
        startCharging(rig);
        // The first byte picks the coin to watch: type 0 in the cash box row, 0.2 EUR in the
        // others. In rows that move nothing the counts simply have to stay as they were.
        const Banknote coin(reply.at(0) == char(0x40) ? "0.05 EUR" : "0.2 EUR");
        QSignalSpy error(&rig.device, &CashRecycler::error);
        LogCapture lines;
        rig.device.getEvents();
        rig.answer(reply);
        QVERIFY2(lines.contains(log), qPrintable(lines.text()));
        const auto delta = [](int n) { return n > 0 ? QStringLiteral("+%1").arg(n) : QString::number(n); };
        const QString counts = QStringLiteral("customer %1, tube %2, cash box %3")
                                   .arg(delta(rig.customer->count(coin) - 5))
                                   .arg(delta(rig.tube(coin.banknote().toLatin1().constData())->count(coin)))
                                   .arg(delta(rig.cashBox->count(coin)));
        QCOMPARE(counts, moved);
        QCOMPARE(rig.escrow->count(coin), escrow);
        QCOMPARE(error.count() > 0, blocked);
        QCOMPARE(rig.device.lastError(), lastError);
        QCOMPARE(cashfixture::stockRows(cashfixture::escrowSubject),
                 cashfixture::stockFromLog({ { qMakePair(6, 20), 5 }, { qMakePair(6, 5), 5 } }));
    }

    // The changer gives its events again when our acknowledge did not reach it: the same bytes right after
    // them are that copy and are booked once; a poll with nothing in between ends the copy.
    void repeatedEventsAreBookedOnce_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<int>("booked");
        for (const auto &driver : TestDatabase::drivers()) {
            const QByteArray d = driver.first;
            // The second byte is the tube count and grows with each coin, so 520d followed by 520e
            // is two coins, while 520d twice in a row is one coin told twice.
            QTest::newRow(d + "once") << driver.second << QList<QByteArray> { hex("520d") } << 1;
            QTest::newRow(d + "acknowledge lost once")
                << driver.second << QList<QByteArray> { hex("520d"), hex("520d") } << 1;
            QTest::newRow(d + "acknowledge lost twice")
                << driver.second << QList<QByteArray> { hex("520d"), hex("520d"), hex("520d") } << 1;
            QTest::newRow(d + "next coin") << driver.second << QList<QByteArray> { hex("520d"), hex("520e") } << 2;
            QTest::newRow(d + "copy, then the next coin")
                << driver.second << QList<QByteArray> { hex("520d"), hex("520d"), hex("520e") } << 2;
            // The empty poll shows that the acknowledge arrived, so the same bytes afterwards are
            // a new event and are booked again.
            QTest::newRow(d + "empty poll between")
                << driver.second << QList<QByteArray> { hex("520d"), QByteArray(), hex("520d") } << 2;
        }
    }
    // Plays the replies one poll at a time into a single device, since the memory of the last
    // reply has to last from poll to poll. Stocks and log lines must then all show the same number
    // of booked coins.
    void repeatedEventsAreBookedOnce()
    {
        QFETCH(QList<QByteArray>, replies);
        QFETCH(int, booked);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(6, QStringLiteral("0.2 EUR"), 5));
        Rig rig;
        startCharging(rig);
        LogCapture lines;
        for (const QByteArray &reply : replies) {
            rig.device.getEvents();
            rig.answer(reply);
        }
        const Banknote coin("0.2 EUR");
        QCOMPARE(rig.tube("0.2 EUR")->count(coin), booked);
        QCOMPARE(rig.escrow->count(coin), booked);
        // The customer starts with 5 coins, so two bookings leave 3; a copy booked by mistake
        // would take one more.
        QCOMPARE(rig.customer->count(coin), 5 - booked);
        QCOMPARE(lines.count(QStringLiteral("coins Deposited 0.2 EUR to route TUBES")), booked);
        QCOMPARE(cashfixture::stockRows(cashfixture::escrowSubject),
                 cashfixture::stockFromLog({ { qMakePair(6, 20), 5 } }));
    }

    // A dispense is done with whatever came back, since a refused, damaged or lost answer may still have paid:
    // the flow learns the payout from the tubes and the dispense is never sent again as it stands.
    void dispenseEndsOnEveryAnswer_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("log");
        QTest::newRow("acknowledge") << hex("00") << "coins Dispensing started";
        QTest::newRow("negative acknowledge") << hex("ff") << "coins Dispense bez potvrde ff";
        QTest::newRow("damaged acknowledge") << hex("04") << "coins Dispense bez potvrde 04";
        QTest::newRow("no answer") << QByteArray() << "coins Dispense bez potvrde";
    }
    // Finishes one dispense with the header of the row and expects the same outcome for all of
    // them: one dispenseExecuted, the command back at Init and nothing new in the queue.
    void dispenseEndsOnEveryAnswer()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, log);
        Rig rig(false);
        rig.connectProcessor();
        QSignalSpy spy(&rig.device, SIGNAL(dispenseExecuted()));
        LogCapture lines;
        rig.device.setDispense(1, 2);
        Command *command = rig.processor.commands.takeFirst();
        // The header is set before the state, because the change to Finished is what makes the
        // device read the answer.
        command->responseHeader = header;
        command->setState(Command::Finished);
        QCOMPARE(spy.count(), 1);
        QVERIFY2(lines.contains(log), qPrintable(lines.text()));
        // The general complaint about an empty answer must not appear: for a dispense a missing
        // answer has its own log line and still counts as done.
        QVERIFY(!lines.contains(QStringLiteral("Response is empty")));
        QCOMPARE(rig.device.command()->state(), Command::Init);
        // An empty queue proves that the device did not send the dispense again by itself, which
        // could pay the coins a second time.
        QVERIFY(rig.processor.commands.isEmpty());
    }

    // A layer in another thread takes the command later: the changer counts it as outstanding at once.
    void commandOutstandingUntilTheLayerTakesIt()
    {
        Rig rig(false);
        QThread elsewhere;
        CommandProcessor layer;
        // The thread is not running yet, so a call queued to the layer waits. That holds the test
        // in the gap between sending a command and the layer taking it.
        layer.moveToThread(&elsewhere);
        ObjectModel::instance()->registerObject(rig.base + QStringLiteral("elsewhere"), &layer);
        rig.connectTo(rig.base + QStringLiteral("elsewhere"));
        rig.device.getEvents();
        // The state must be Queued already, although the layer has seen nothing; otherwise a
        // second command could be started in this gap.
        QCOMPARE(rig.device.command()->state(), Command::Queued);
        QVERIFY(layer.commands.isEmpty());
        elsewhere.start();
        // Once the thread runs its event loop the waiting call is delivered. The check repeats for
        // up to 60 seconds, so a slow machine does not fail it.
        QTRY_COMPARE_WITH_TIMEOUT(layer.queueSize(), 1, 60000);
        // Back here before the thread ends, so that it is deleted where it lives.
        QMetaObject::invokeMethod(
            &layer, [&layer] { layer.moveToThread(QCoreApplication::instance()->thread()); },
            Qt::BlockingQueuedConnection);
        elsewhere.quit();
        // The thread must have finished before its QThread object is destroyed at the end of the
        // scope.
        elsewhere.wait();
    }

    // An empty poll means the changer has nothing to tell and emits ready; the event 0x0b is a
    // reset of the changer and emits resetReceived without a second ready.
    void emptyPollAndReset()
    {
        Rig rig(false);
        rig.connectProcessor();
        QSignalSpy ready(&rig.device, &CashRecycler::ready);
        QSignalSpy reset(&rig.device, &MDBDevice::resetReceived);
        rig.device.getEvents();
        rig.answer(QByteArray());
        QCOMPARE(ready.count(), 1);
        LogCapture lines;
        rig.device.getEvents();
        rig.answer(hex("0b"));
        QCOMPARE(reset.count(), 1);
        QVERIFY(lines.contains(QStringLiteral("coins Changer was Reset"), QtWarningMsg));
        QCOMPARE(ready.count(), 1);
    }

    // A coin for the tubes without a stock of its kind, or without an escrow stock: logged, still moved.
    void coinWithoutItsStocks_data() { TestDatabase::driverRows(); }
    // Builds the recycler by hand with a customer stock alone, because the rig would bring its own
    // tubes and escrow. The deposit 0x52 then names type 2, a coin that is known but has no tube
    // stock.
    void coinWithoutItsStocks()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(6, QStringLiteral("0.5 EUR"), 1));
        MultiRecycler top;
        top.setObjectName(QStringLiteral("Recycler"));
        BanknoteStock customer;
        customer.setObjectName(QStringLiteral("Kupac"));
        customer.setDbStock(QStringLiteral("6"));
        // The stock is registered under its path before the recycler is given that path.
        ObjectModel::instance()->registerObject(QStringLiteral("/mdb-bare/Kupac"), &customer);
        top.setCustomerStock(QStringLiteral("/mdb-bare/Kupac"));
        top.setHomeId(QStringLiteral("2"));
        MDBDevice device;
        device.setObjectName(QStringLiteral("coins"));
        CommandProcessor processor;
        ObjectModel::instance()->registerObject(QStringLiteral("/mdb-bare/mdb"), &processor);
        device.as(QStringLiteral("CommandDevice"))->setProperty("processor", QStringLiteral("/mdb-bare/mdb"));
        top.setChildRecycler(&device);
        top.startSession(QStringLiteral("charge"));
        // Binds type 2 directly, so no setup exchange is needed before the event.
        device.defineBanknote(2, QStringLiteral("0.5 EUR AAA"));
        LogCapture lines;
        device.getEvents();
        Command *command = processor.commands.takeFirst();
        command->responseHeader = QByteArray(1, 0);
        command->responseBody = hex("5203");
        command->setState(Command::Finished);
        QCOMPARE(device.lastError(), QStringLiteral("Recycler stock not found for 0.5 EUR"));
        QVERIFY(lines.contains(QStringLiteral("coins Nije podesen escrowStock, novcic nije brojan"), QtCriticalMsg));
        // The coin has left the customer stock, 1 down to 0, and one move is logged, even though
        // no tube could take it and the escrow could not count it.
        QCOMPARE(customer.count(Banknote("0.5 EUR")), 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_log")).toInt(), 1);
    }

    // Coins booked while the database is gone stay in the stocks and are written once when it is back.
    void coinsWithoutDatabaseAreWrittenOnceLater_data() { TestDatabase::driverRows(); }
    // Takes the database away between the start of the charge and the coins, then brings it back
    // and lets the next coin trigger the writing of what was held.
    void coinsWithoutDatabaseAreWrittenOnceLater()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(cashfixture::storeRow(6, QStringLiteral("0.2 EUR"), 5));
        Rig rig;
        startCharging(rig);
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (server) {
            // On the server the test looks up its own connection number and has it killed through
            // the root connection, inside a transaction. SQLite has no connection to kill, so
            // writes are refused there with query_only instead.
            QVERIFY(Baza::instance()->beginTransaction());
            const QString connection = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connection)));
        } else {
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        rig.device.getEvents();
        // Two deposits in one reply, two bytes each. Both count in the tube at once, and both are
        // held as unsaved moves.
        rig.answer(hex("52015202"));
        QCOMPARE(CashRecycler::unsavedMoves(), 2);
        QCOMPARE(rig.tube("0.2 EUR")->count(Banknote("0.2 EUR")), 2);
        // The transaction died with the connection, so it is rolled back here to end it on this
        // side before any further work on the database.
        if (server)
            Baza::instance()->rollbackTransaction();
        else
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
        rig.device.getEvents();
        // These bytes differ from the last reply, so this is taken as a new coin and not as a copy
        // of it. Booking it also writes the two held moves.
        rig.answer(hex("5203"));
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
        // Two held coins and the new one make three rows: fewer would mean a lost move, more would
        // mean one written twice.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_log")).toInt(), 3);
        QCOMPARE(cashfixture::rows(13), (QStringList { "20:3" }));
        QCOMPARE(cashfixture::stockRows(cashfixture::escrowSubject),
                 cashfixture::stockFromLog({ { qMakePair(6, 20), 5 } }));
    }
};

// Supplies main() with an application object, which the event delivery between threads and the
// timed waits above rely on.
QTEST_MAIN(TestMDBDevice)
#include "tst_mdbdevice.moc"
