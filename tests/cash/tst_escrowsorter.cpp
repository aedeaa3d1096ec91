/*
 * Drives a coin sorter without hardware: each test puts a request header and a made-up reply into
 * the sorter's current command, calls read(), and checks what the sorter emits, logs, sends or
 * books. Stocks and hoppers reach the sorter through registry paths, so they are registered first
 * and bound by path afterwards. The early tests cover single replies and commands in memory. The
 * later ones open a database and check where coins are written when the magazine's coin list
 * empties, including lists that are repeated, refused or cut short and a connection lost at
 * commit.
 */
#include "cash/banknotestock.h"
#include "cash/cctalk.h"
#include "cash/coinacceptor.h"
#include "cash/escrowsorter.h"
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
#include "lineproxy.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "testprogram.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// Registers the object under a path no earlier call has used and returns that path, because
// setters such as setChute() take a registry path and not a pointer.
QString filed(QObject *object, const QString &name)
{
    // Counts across all tests of the process. Data rows reuse names such as "c2", and the number
    // keeps the paths apart: "/sorter-test-1/c2" and later "/sorter-test-7/c2".
    static int counter = 0;
    const QString path = QStringLiteral("/sorter-test-%1/%2").arg(++counter).arg(name);
    ObjectModel::instance()->registerObject(path, object);
    return path;
}

// A stock of one denomination filed in the registry; subject 0 keeps it in memory.
std::unique_ptr<BanknoteStock> coinStock(const QString &name, const QString &coin, int capacity, int subject = 0)
{
    // The pointer is registered while the caller keeps ownership, so the returned stock has to be
    // held for as long as the sorter under test uses its path.
    auto stock = std::make_unique<BanknoteStock>();
    stock->setObjectName(name);
    // Supplier, cash box and lost stock pass an empty coin, since they take several denominations.
    // Chutes pass one.
    if (!coin.isEmpty())
        stock->setBanknote(coin);
    stock->setCapacity(capacity);
    filed(stock.get(), name);
    // The subject number is what later shows up as source_id or destination_id in item_log, so a
    // test can tell from a row which stock a coin left or entered.
    if (subject != 0)
        stock->setDbStock(QString::number(subject));
    return stock;
}

// A sorter alone: its requests recorded, replies handed in by the test.
struct Alone
{
    // The lambda keeps the address of this object, so an Alone is used where it was built and
    // never copied or moved. The object name matters too: the expected log lines begin with
    // "sorter".
    Alone()
    {
        sorter.setObjectName(QStringLiteral("sorter"));
        QObject::connect(&sorter, &CCTalkDevice::sent, [this](const QByteArray &r) { requests.append(r); });
    }
    // Puts the sorter's command into the state it has after a request went out, then hands in the
    // reply. The header selects how the reply is decoded, so a test can start at any reply without
    // sending the request first.
    void answer(uchar header, const QByteArray &sent, const QByteArray &data)
    {
        Command *command = sorter.deviceCommand();
        command->clear();
        command->requestHeader = QByteArray(1, char(header));
        // Some replies mean nothing without their request. An inject reply carries a position
        // alone, so the coin's two numbers have to come from this body: 06 02 becomes Entry(6, 2).
        command->requestBody = sent;
        command->setState(Command::Ready);
        // The leading zero byte is the reply's own header, an acknowledgement in ccTalk; the data
        // follows it. A test that needs another first byte, such as a NAK, has to call read()
        // itself.
        sorter.read(QByteArray(1, '\0') + data);
    }
    EscrowSorter sorter;
    QList<QByteArray> requests;
};

// The names of the sorter's status and coin-list signals, in the order they come.
struct SignalLog
{
    // Connects each listed signal to a lambda that appends its name. Sender and receiver are the
    // same object in one thread, so the calls are direct and the names stand in the order of
    // emission, whatever the order of the table.
    explicit SignalLog(EscrowSorter *sorter)
    {
        const QList<QPair<const char *, void (EscrowSorter::*)()>> signalList = {
            { "PowerOn", &EscrowSorter::statusPowerOn },
            { "Restart", &EscrowSorter::statusRestart },
            { "Ready", &EscrowSorter::statusReady },
            { "Populated", &EscrowSorter::statusPopulated },
            { "Empty", &EscrowSorter::statusEmpty },
            { "EmptyLost", &EscrowSorter::statusEmptyLost },
            { "Full", &EscrowSorter::statusFull },
            { "Inject", &EscrowSorter::statusInject },
            { "Stop", &EscrowSorter::statusStop },
            { "Error", &EscrowSorter::statusError },
            { "Busy", &EscrowSorter::statusBusy },
            { "Received", &EscrowSorter::statusReceived },
            { "listEmpty", &EscrowSorter::coinListEmpty },
            { "listPopulated", &EscrowSorter::coinListPopulated },
            { "full", &EscrowSorter::full },
            { "listReceived", &EscrowSorter::coinListReceived },
        };
        for (const auto &entry : signalList) {
            const QString name = QString::fromLatin1(entry.first);
            // The name is captured by value because the loop variable is gone by the time a signal
            // comes.
            QObject::connect(sorter, entry.second, sorter, [this, name] { names.append(name); });
        }
    }
    QStringList names;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the slot of the same name. Each test builds its own sorter, but the object registry and the
// database outlive a single row, which is why paths are numbered and old log rows are deleted.
class TestEscrowSorter : public QObject
{
    Q_OBJECT

private slots:
    // With the sorter's own tick far off, a reply alone moves it on to its next request.
    void replyLeadsToTheNextRequest()
    {
        Alone alone;
        // Ten times the 60000 of the waits below, so a second request that arrives within a wait
        // cannot be owed to the tick.
        alone.sorter.setPollTime(600000);
        alone.sorter.startMachine();
        // The machine reaches its first state through the event loop, so the label is awaited.
        // Polling before that would not be sure to send the comm stats request.
        QTRY_COMPARE_WITH_TIMEOUT(alone.sorter.commandLabel(), QStringLiteral("Reading comm stats"), 60000);
        // Sends the first request by hand, since the tick is too far away to do it.
        alone.sorter.poll();
        QCOMPARE(alone.requests, QList<QByteArray> { hex("02") });
        alone.answer(2, QByteArray(), hex("000000"));
        // No second poll() is made here: the reply handed in above has to bring the next request,
        // a single byte f5 (header 245) without data.
        QTRY_COMPARE_WITH_TIMEOUT(alone.requests.size(), 2, 60000);
        QCOMPARE(alone.requests.at(1).toHex(), QByteArray("f5"));
        alone.sorter.stopPoll();
    }

    // The rows sit around the boundary at 100: status 9 logs its text as one critical line, while
    // 100, 104 and 107 log it twice. A status without a name, such as 9 or 104, gives the number
    // alone, and status 2 leaves the error text empty.
    void statusTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<int>("criticalLines");
        QTest::newRow("timeout during eject") << 107 << "Status: SYSTEM ERROR: 107 TIMEOUT DURING EJECT" << 2;
        QTest::newRow("unnamed below 100") << 9 << "Status: SYSTEM ERROR: 9" << 1;
        QTest::newRow("unnamed from 100") << 104 << "Status: SYSTEM ERROR: 104" << 2;
        QTest::newRow("not specified") << 100 << "Status: SYSTEM ERROR: 100 NOT SPECIFIED" << 2;
        QTest::newRow("ready") << 2 << "" << 0;
    }
    void statusTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, lastError);
        QFETCH(int, criticalLines);
        Alone alone;
        QSignalSpy changed(&alone.sorter, &EscrowSorter::statusChanged);
        LogCapture log;
        // The four zero bytes are the status flags and the error flags. With them clear, no flag
        // messages are mixed in with the lines for the status.
        alone.answer(21, QByteArray(), QByteArray(1, char(status)) + hex("00000000"));
        // The qualified call reads the text kept by the CashRecycler base, whatever a derived
        // class offers under the same name.
        QCOMPARE(alone.sorter.CashRecycler::lastError(), lastError);
        QCOMPARE(int(alone.sorter.status()), status);
        QCOMPARE(changed.count(), 1);
        // An error status is judged by how often its text was logged as critical. Ready has no
        // error text to count, so its debug line is looked for.
        if (!lastError.isEmpty())
            QCOMPARE(log.count(lastError, QtCriticalMsg), criticalLines);
        else
            QVERIFY(log.contains(QStringLiteral("sorter Status: Ready"), QtDebugMsg));
        // The same status again: nothing logged or announced as changed.
        log.clear();
        alone.answer(21, QByteArray(), QByteArray(1, char(status)) + hex("00000000"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!log.contains(QStringLiteral("Status: ")));
    }

    // The names are compared as a list, so order counts: Received closes each row, and Populated
    // or Empty comes before Ready. Statuses 2 and 3 leave the sorter ready. A full magazine does
    // not, and an error comes without Busy.
    void statusSignals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("signalNames");
        QTest::addColumn<bool>("ready");
        QTest::newRow("power on") << 0 << QStringList { "PowerOn", "Busy", "Received" } << false;
        QTest::newRow("restart") << 1 << QStringList { "Restart", "Busy", "Received" } << false;
        QTest::newRow("ready") << 2 << QStringList { "Populated", "Ready", "Received" } << true;
        QTest::newRow("ready, empty") << 3 << QStringList { "Empty", "Ready", "Received" } << true;
        QTest::newRow("full") << 4 << QStringList { "Populated", "Full", "Received" } << false;
        QTest::newRow("inject") << 5 << QStringList { "Inject", "Busy", "Received" } << false;
        QTest::newRow("eject stopped") << 10 << QStringList { "Stop", "Busy", "Received" } << false;
        QTest::newRow("error") << 9 << QStringList { "Error", "Received" } << false;
    }
    void statusSignals()
    {
        QFETCH(int, status);
        QFETCH(QStringList, signalNames);
        QFETCH(bool, ready);
        Alone alone;
        SignalLog emitted(&alone.sorter);
        // The second round sends the same status again and expects the same signals. They repeat
        // with each status, unlike statusChanged, which statusTexts() shows to come once for an
        // unchanged value.
        for (int round = 0; round < 2; ++round) {
            emitted.names.clear();
            // Calls the decoder directly, so nothing that read() does around a status can add
            // signals to the list.
            alone.sorter.decodeStatus(uchar(status));
            QCOMPARE(emitted.names, signalNames);
            QCOMPARE(alone.sorter.ready(), ready);
        }
    }

    // Row 3 is a ready status and row 107 an error status, the two outcomes that a pending reset
    // can meet.
    void resetMarkerDecidesAtTheNextStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("ready after restart") << 3 << false;
        QTest::newRow("error after restart") << 107 << true;
    }
    void resetMarkerDecidesAtTheNextStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, blocked);
        Alone alone;
        QSignalSpy error(&alone.sorter, &CashRecycler::error);
        LogCapture log;
        // The reply to header 20 sets the marker and reports nothing yet. Whether the reset worked
        // is left to the first status after it.
        alone.answer(20, QByteArray(), QByteArray());
        QVERIFY(alone.sorter.resetMarker());
        // A status without flag bytes is enough here, as missing flags are read as zero.
        alone.answer(21, QByteArray(), QByteArray(1, char(status)));
        // The marker falls in both cases, so one reset is judged by one status and a later error
        // is not blamed on it.
        QVERIFY(!alone.sorter.resetMarker());
        QCOMPARE(error.count(), blocked ? 1 : 0);
        QCOMPARE(log.contains(QStringLiteral("sorter Reset was successful"), QtInfoMsg), !blocked);
        if (blocked)
            QVERIFY(alone.sorter.CashRecycler::lastError().endsWith(QStringLiteral("\r\nReset was NOT successful!")));
    }

    // A reply is one status byte, two bytes of status flags and two of error flags. In 02 1234
    // 0028 the last byte, 28, has bits 08 and 20 set, which gives the motor and coin jam names. In
    // 81ff the first byte names nothing, and ff without 01 and 80 leaves six bits, 02 to 40, hence
    // six names from the lowest bit up.
    void flagsOfAStatus_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("statusFlags");
        QTest::addColumn<QString>("errorFlags");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("motor blocked and coin jam")
            << hex("0212340028") << "1234"
            << "0028" << QStringList { "ERR_SYSTEM_MOTOR_BLOCKED", "ERR_SYSTEM_COIN_JAM" };
        QTest::newRow("first byte and bits 01, 80 not read")
            << hex("02000081ff") << "0000"
            << "81ff" << QStringList { "ERR_SYSTEM_INIT",       "ERR_SYSTEM_SENSOR",   "ERR_SYSTEM_MOTOR_BLOCKED",
                                       "ERR_SYSTEM_COIN_EJECT", "ERR_SYSTEM_COIN_JAM", "ERR_SYSTEM_EJECT_REPEAT" };
        QTest::newRow("missing flag bytes read 0") << hex("0201") << "0100"
                                                   << "0000" << QStringList();
    }
    void flagsOfAStatus()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, statusFlags);
        QFETCH(QString, errorFlags);
        QFETCH(QStringList, named);
        Alone alone;
        // Starts from a value that no row expects, so a row ending in "0000" proves that the reply
        // overwrote the old flags and did not just leave them untouched.
        alone.sorter.setErrorFlags(QStringLiteral("ffff"));
        LogCapture log;
        alone.answer(21, QByteArray(), reply);
        QCOMPARE(alone.sorter.statusFlags(), statusFlags);
        QCOMPARE(alone.sorter.errorFlags(), errorFlags);
        QStringList found;
        for (const auto &message : log.messages()) {
            // The flag's name is the last word of its critical message. Other critical lines are
            // passed over, and the order of logging is kept for the comparison.
            if (message.first == QtCriticalMsg && message.second.contains(QStringLiteral("ERR_SYSTEM_")))
                found.append(message.second.section(QLatin1Char(' '), -1));
        }
        QCOMPARE(found, named);
    }

    // The request is 18, the destination, then the all-pockets flag. Any nonzero flag goes out as
    // 01, as the row with 7 shows. In the tag, C or R follows the destination 0 or 9, and # or ?
    // follows the flag. Other destinations send nothing and leave the tag "RBT".
    void ejectAndFlushCommands_data()
    {
        QTest::addColumn<int>("destination");
        QTest::addColumn<int>("all");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("tag");
        QTest::newRow("cash box") << 0 << 0 << hex("180000") << "EC#";
        QTest::newRow("cash box, all pockets") << 0 << 1 << hex("180001") << "EC?";
        QTest::newRow("reject") << 9 << 0 << hex("180900") << "ER#";
        QTest::newRow("reject, flag 7") << 9 << 7 << hex("180901") << "ER?";
        QTest::newRow("destination 3 refused") << 3 << 0 << QByteArray() << "RBT";
        QTest::newRow("destination 5 refused") << 5 << 1 << QByteArray() << "RBT";
    }
    void ejectAndFlushCommands()
    {
        QFETCH(int, destination);
        QFETCH(int, all);
        QFETCH(QByteArray, sent);
        QFETCH(QString, tag);
        Alone alone;
        LogCapture log;
        alone.sorter.ejectCoins(uchar(destination), uchar(all));
        // A refused destination must not reach the line at all, so the expected list of requests
        // is empty and does not hold an empty request.
        QCOMPARE(alone.requests, sent.isEmpty() ? QList<QByteArray>() : QList<QByteArray> { sent });
        QCOMPARE(alone.sorter.ejectType(), tag);
        QCOMPARE(log.contains(QStringLiteral("eject coins parametri treba da budu destination 0:cashbox ili 9:reject"),
                              QtCriticalMsg),
                 sent.isEmpty());
    }

    // The four eject wrappers have to give the same bytes and tags as ejectCoins() with the
    // matching arguments. The flush is a bare 17 with the tag "FLS", which later decides that the
    // coins are booked into their chutes.
    void wrappersAndFlush()
    {
        Alone alone;
        const QList<QPair<void (EscrowSorter::*)(), QPair<QByteArray, QString>>> wrappers = {
            { &EscrowSorter::ejectCashBox, { hex("180000"), "EC#" } },
            { &EscrowSorter::ejectCashBoxAllPockets, { hex("180001"), "EC?" } },
            { &EscrowSorter::ejectReject, { hex("180900"), "ER#" } },
            { &EscrowSorter::ejectRejectAllPockets, { hex("180901"), "ER?" } },
            { &EscrowSorter::flushCoins, { hex("17"), "FLS" } },
        };
        for (const auto &wrapper : wrappers) {
            // The recorder keeps adding to one list, so it is emptied before each wrapper to
            // compare that wrapper's request alone.
            alone.requests.clear();
            (alone.sorter.*wrapper.first)();
            QCOMPARE(alone.requests, QList<QByteArray> { wrapper.second.first });
            QCOMPARE(alone.sorter.ejectType(), wrapper.second.second);
        }
        alone.requests.clear();
        alone.sorter.injectCoin(6, 2);
        // 16 is header 22, followed by the two arguments in the order given. The same two bytes
        // are the request body that the inject reply tests hand to answer().
        QCOMPARE(alone.requests, QList<QByteArray> { hex("160602") });
        QCOMPARE(alone.sorter.commandLabel(), QStringLiteral("Inject coin6 into pocket 2"));
    }

    // Follows a coin list and then one more injected coin through the same sorter. The second
    // number of an entry is the mode: with mode 2 the first number is a chute and the coin is that
    // chute's; with mode 3 it is the coin's number at the acceptor.
    void coinListAndInjectReplies()
    {
        Alone alone;
        CoinAcceptor acceptor;
        acceptor.setObjectName(QStringLiteral("coins"));
        // Entry (7, 3) is resolved through this definition. The acceptor's "1 EUR A" counts as the
        // plain 1 EUR entered in the escrow below.
        acceptor.defineBanknote(7, QStringLiteral("1 EUR A"));
        alone.sorter.setCoinAcceptor(filed(&acceptor, QStringLiteral("acceptor")));
        auto chute1 = coinStock(QStringLiteral("chute1"), QStringLiteral("0.5 EUR"), 100);
        auto chute6 = coinStock(QStringLiteral("chute6"), QStringLiteral("0.2 EUR"), 100);
        alone.sorter.setChute(1, filed(chute1.get(), QStringLiteral("c1")));
        alone.sorter.setChute(6, filed(chute6.get(), QStringLiteral("c6")));
        // The books already hold what the device reports.
        alone.sorter.escrow()->addBanknote(Banknote("1 EUR"), 1);
        alone.sorter.escrow()->addBanknote(Banknote("0.5 EUR"), 1);
        SignalLog emitted(&alone.sorter);
        LogCapture log;
        // Two leading bytes of 2, then one pair for each position from the top down: 07 03 is
        // position 2, a 1 EUR by the acceptor's number, and 01 02 is position 1, a 0.5 EUR by
        // chute 1. That equals the two coins in the escrow, so no mismatch may be logged.
        alone.answer(44, QByteArray(), hex("020207030102"));
        QCOMPARE(alone.sorter.pocketMap(),
                 (EscrowSorter::PocketMap { { 2, EscrowSorter::Entry(7, 3) }, { 1, EscrowSorter::Entry(1, 2) } }));
        QCOMPARE(alone.sorter.position(), 2);
        QCOMPARE(int(alone.sorter.coinCount()), 2);
        QVERIFY2(!log.contains(QStringLiteral("Mape novcanica se ne poklapaju")), qPrintable(log.text()));
        QVERIFY(!log.contains(QStringLiteral("Debilni protokol")));
        // listReceived comes after both listPopulated signals, so it marks the end of the list.
        QCOMPARE(emitted.names, (QStringList { "listPopulated", "listPopulated", "listReceived" }));

        // Position 3 is the count the reply gives.
        alone.sorter.setCurrentCoin(Banknote());
        // The coin comes from the request body 06 02 and the position from the reply byte 03. The
        // count rises from 2 to 3 with it.
        alone.answer(22, hex("0602"), hex("03"));
        QCOMPARE(alone.sorter.pocketMap().value(3), EscrowSorter::Entry(6, 2));
        QCOMPARE(int(alone.sorter.coinCount()), 3);
    }

    // The reply byte is the position of the new coin, and 50 (hex 32) is the highest one taken.
    // Hex 33 is 51: it is logged as an error and counts nothing, but raises no error signal. A
    // zero does raise it, and a reply without a byte leads to a repeat.
    void injectReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("critical");
        QTest::newRow("no byte: asked again")
            << QByteArray() << false << 0 << "sorter Inject coin bez odgovora, ponavljam";
        QTest::newRow("0: refused") << hex("00") << true << 0
                                    << "inject coin failed, coin not injected or magazine full";
        QTest::newRow("above 50") << hex("33") << false << 0 << "sorter ERROR DURING INSERTION 51";
        QTest::newRow("50") << hex("32") << false << 50 << "";
    }
    void injectReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, blocked);
        QFETCH(int, count);
        QFETCH(QString, critical);
        Alone alone;
        QSignalSpy error(&alone.sorter, &CashRecycler::error);
        QSignalSpy injected(&alone.sorter, &EscrowSorter::coinInjected);
        LogCapture log;
        alone.answer(22, hex("0402"), reply);
        QCOMPARE(error.count(), blocked ? 1 : 0);
        QCOMPARE(int(alone.sorter.coinCount()), count);
        QCOMPARE(injected.count(), count > 0 ? 1 : 0);
        // value() gets (0, 0) as its default, so a failed injection passes when position 0 has no
        // entry. Row "50" looks up position 50 and expects the coin from the request, (4, 2).
        QCOMPARE(alone.sorter.pocketMap().value(uchar(count), EscrowSorter::Entry(0, 0)),
                 count > 0 ? EscrowSorter::Entry(4, 2) : EscrowSorter::Entry(0, 0));
        if (!critical.isEmpty())
            QVERIFY2(log.contains(critical, QtCriticalMsg), qPrintable(log.text()));
    }

    // A coin's value and its stock are looked up separately, and one can be known without the
    // other. Chute 9 has neither, which gives "0 EUR". Number 12 is known to the acceptor as 1
    // EUR, yet mode 3 has no cash box to go to and mode 7 is not supported.
    void entriesWithoutAStock_data()
    {
        QTest::addColumn<int>("pocket");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("coin");
        QTest::addColumn<QString>("critical");
        QTest::newRow("chute without a stock") << 9 << 2 << "0 EUR"
                                               << "sorter Pocket stock not found pocket 9, mode 2";
        QTest::newRow("cash box not set") << 12 << 3 << "1 EUR"
                                          << "sorter Pocket stock not found pocket 12, mode 3";
        QTest::newRow("unknown mode") << 12 << 7 << "1 EUR"
                                      << "sorter Mode not supported 7";
    }
    void entriesWithoutAStock()
    {
        QFETCH(int, pocket);
        QFETCH(int, mode);
        QFETCH(QString, coin);
        QFETCH(QString, critical);
        Alone alone;
        CoinAcceptor acceptor;
        acceptor.defineBanknote(12, QStringLiteral("1 EUR A"));
        alone.sorter.setCoinAcceptor(filed(&acceptor, QStringLiteral("acceptor")));
        LogCapture log;
        QCOMPARE(alone.sorter.pocketCoin(uchar(pocket), uchar(mode)), Banknote(coin));
        // Without a matching stock the result is null, so a caller has to check it before using
        // it. The critical line names the pocket and mode, or the unsupported mode.
        QVERIFY(!alone.sorter.pocketStock(uchar(pocket), uchar(mode)));
        QVERIFY2(log.contains(critical, QtCriticalMsg), qPrintable(log.text()));
    }

    // In 0303 0402 0000 0102 the pair for position 2 is 00 00. It is skipped, so the list is
    // applied with 2 coins although it announces 3. In 0202 0703 the second pair is missing, and
    // in 02 even the second leading byte is; such a list is dropped whole.
    void coinListsOddAndCut_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("critical");
        QTest::addColumn<int>("count");
        QTest::newRow("count and entries differ")
            << hex("0303040200000102") << true << "sorter Debilni protokol, kaze da ima 3 kovanica, a salje listu sa  2"
            << 2;
        QTest::newRow("cut list") << hex("02020703") << false << "sorter Nepotpuna lista kovanica" << 0;
        QTest::newRow("one byte") << hex("02") << false << "sorter Nepotpuna lista kovanica" << 0;
    }
    void coinListsOddAndCut()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, applied);
        QFETCH(QString, critical);
        QFETCH(int, count);
        Alone alone;
        // Coins of no known chute count as the default banknote; the books hold them.
        alone.sorter.escrow()->addBanknote(Banknote(), 2);
        QSignalSpy received(&alone.sorter, &EscrowSorter::coinListReceived);
        LogCapture log;
        alone.answer(44, QByteArray(), list);
        QVERIFY2(log.contains(critical, QtCriticalMsg), qPrintable(log.text()));
        QCOMPARE(received.count(), applied ? 1 : 0);
        QCOMPARE(int(alone.sorter.coinCount()), count);
        // Skipping the zero pair does not shift the others: the coins stay at positions 3 and 1. A
        // dropped list leaves the map empty and not half filled.
        if (applied)
            QCOMPARE(alone.sorter.pocketMap(),
                     (EscrowSorter::PocketMap { { 3, EscrowSorter::Entry(4, 2) }, { 1, EscrowSorter::Entry(1, 2) } }));
        else
            QVERIFY(alone.sorter.pocketMap().isEmpty());
    }

    void emptyCoinList()
    {
        Alone alone;
        QSignalSpy empty(&alone.sorter, &EscrowSorter::coinListEmpty);
        alone.sorter.emptyCoinList();
        QVERIFY(alone.sorter.pocketMap().isEmpty());
        QCOMPARE(alone.sorter.position(), 0);
        // The signal may come more than once while the list is emptied, so the test asks for at
        // least one.
        QVERIFY(empty.count() >= 1);
    }

    // At 50, the same limit the inject replies have, full comes in place of listPopulated and not
    // in addition to it.
    void coinCountSignals_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("signalNames");
        QTest::newRow("empty") << 0 << QStringList { "listEmpty" };
        QTest::newRow("some") << 7 << QStringList { "listPopulated" };
        QTest::newRow("capacity") << 50 << QStringList { "full" };
    }
    void coinCountSignals()
    {
        QFETCH(int, count);
        QFETCH(QStringList, signalNames);
        Alone alone;
        SignalLog emitted(&alone.sorter);
        alone.sorter.setCoinCount(uchar(count));
        QCOMPARE(emitted.names, signalNames);
    }

    // Byte one is the status and byte two the error. 0b has bits 01, 02 and 08 set, and three
    // lines are expected: enabled, automatic mode and coin accepted. With 01 alone the mode reads
    // as manual and no further coin is announced, so the spy's count stays at 1.
    void antiPin()
    {
        Alone alone;
        QSignalSpy accepted(&alone.sorter, &EscrowSorter::antiPinCoinAccepted);
        LogCapture log;
        alone.answer(34, QByteArray(), hex("0b03"));
        QCOMPARE(int(alone.sorter.antiPinStatus()), 0x0b);
        QCOMPARE(int(alone.sorter.antiPinError()), 3);
        QCOMPARE(accepted.count(), 1);
        QVERIFY(log.contains(QStringLiteral("sorter Antipin status: enabled")));
        QVERIFY(log.contains(QStringLiteral("sorter Antipin status: automatic mode")));
        QVERIFY(log.contains(QStringLiteral("sorter Antipin status: coin accepted"), QtInfoMsg));
        QVERIFY(log.contains(QStringLiteral("sorter Antipin error  3"), QtCriticalMsg));
        alone.answer(34, QByteArray(), hex("0100"));
        QVERIFY(log.contains(QStringLiteral("sorter Antipin no error "), QtDebugMsg));
        QVERIFY(log.contains(QStringLiteral("sorter Antipin status: manual mode")));
        QCOMPARE(accepted.count(), 1);

        // The control value counts as outdated from the start, until the device has acknowledged
        // one.
        QVERIFY(alone.sorter.antiPinControlOutdated());
        alone.sorter.setAntiPinControl(1);
        alone.sorter.setAntiPinControl();
        // The two calls together send a single request: 21 (header 33) followed by the value 1.
        QCOMPARE(alone.requests, QList<QByteArray> { hex("2101") });
        // Answers the request that was really sent. answer() would clear the command and put
        // another header in its place, so the acknowledgement is passed to read() directly.
        alone.sorter.read(QByteArray(1, '\0'));
        QVERIFY(!alone.sorter.antiPinControlOutdated());
    }

    // Space decides between chutes 2 and 4, which both take 1 EUR. The coin's text has to be
    // identical, so "1.00 EUR" finds nothing. "2 EUR" matches chute 5 alone, whose capacity of 0
    // means unlimited, and the result is again 0, the value for no chute.
    void bestChute_data()
    {
        QTest::addColumn<int>("spaceA");
        QTest::addColumn<int>("spaceB");
        QTest::addColumn<QString>("coin");
        QTest::addColumn<int>("chute");
        QTest::newRow("more space wins") << 5 << 8 << "1 EUR" << 4;
        QTest::newRow("tie goes to the lower chute") << 6 << 6 << "1 EUR" << 2;
        QTest::newRow("full chutes") << 0 << 0 << "1 EUR" << 0;
        QTest::newRow("text must match") << 5 << 8 << "1.00 EUR" << 0;
        QTest::newRow("another coin") << 5 << 8 << "2 EUR" << 0;
    }
    void bestChute()
    {
        QFETCH(int, spaceA);
        QFETCH(int, spaceB);
        QFETCH(QString, coin);
        QFETCH(int, chute);
        Alone alone;
        auto a = coinStock(QStringLiteral("a"), QStringLiteral("1 EUR"), 10);
        auto b = coinStock(QStringLiteral("b"), QStringLiteral("1 EUR"), 10);
        auto other = coinStock(QStringLiteral("other"), QStringLiteral("2 EUR"), 0);
        // Free space is set by reserving the rest: for a space of 8 out of 10, 2 slots are
        // reserved. Reserved slots therefore count as taken when the chutes are compared.
        a->reserveSpace(10 - spaceA);
        b->reserveSpace(10 - spaceB);
        alone.sorter.setChute(2, filed(a.get(), QStringLiteral("a")));
        alone.sorter.setChute(4, filed(b.get(), QStringLiteral("b")));
        // Unlimited: never chosen.
        alone.sorter.setChute(5, filed(other.get(), QStringLiteral("other")));
        LogCapture log;
        QCOMPARE(int(alone.sorter.findBestChute(Banknote(coin))), chute);
        // Returning 0 has to leave a warning, and finding a chute must not.
        QCOMPARE(log.contains(QStringLiteral("sorter Best chute not found, using default 0"), QtWarningMsg),
                 chute == 0);
    }

    // A path may lead to a recycler or to a bare stock. For the hopper, its inner coin stock
    // becomes the chute and the hopper itself is listed as a child recycler under its object name.
    // A bare stock is bound as it is. An unknown path logs a critical line and leaves no entry, so
    // chutes() holds no null for it.
    void chuteBinding()
    {
        Alone alone;
        Hopper hopper;
        hopper.setObjectName(QStringLiteral("hopper"));
        hopper.setBanknote(QStringLiteral("0.5 EUR"));
        auto plain = coinStock(QStringLiteral("plain"), QStringLiteral("1 EUR"), 10);
        LogCapture log;
        alone.sorter.setChute(1, filed(&hopper, QStringLiteral("hopper")));
        alone.sorter.setChute(2, filed(plain.get(), QStringLiteral("plain")));
        alone.sorter.setChute(3, QStringLiteral("/nowhere"));
        QCOMPARE(alone.sorter.chutes().value(1), hopper.coinStock());
        QCOMPARE(alone.sorter.chutes().value(2), plain.get());
        QVERIFY(!alone.sorter.chutes().contains(3));
        QVERIFY(alone.sorter.childRecyclers().contains(QStringLiteral("hopper")));
        QVERIFY(log.contains(QStringLiteral("nije CashRecycler"), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral("sorter /nowhere nije BanknoteStock"), QtCriticalMsg));
    }

    // The coins of a pocket map that leave the magazine, booked by what was sent before the coin list.
    void coinsLeavingTheMagazine_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("reserved2");
        QTest::addColumn<QString>("rows");
        // Each expected row reads item, source, destination, count. Item 50 is the 0.5 EUR coin
        // and 100 the 1 EUR coin; source 8 is the escrow. The tag picks the destination: chutes 10
        // and 11 for a flush, supplier 7 for a reject, cash box 4 for the cash box, and the lost
        // stock 12 when no eject was sent.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "flush") << driver.second << "FLS" << 2 << "50 8 10 2|100 8 11 1";
            QTest::newRow(driver.first + "flush, too few reserved")
                << driver.second << "FLS" << 1 << "50 8 10 2|100 8 11 1";
            QTest::newRow(driver.first + "rejected, all pockets")
                << driver.second << "ER?" << 2 << "50 8 7 2|100 8 7 1";
            QTest::newRow(driver.first + "to the cash box") << driver.second << "EC#" << 2 << "50 8 4 2|100 8 4 1";
            QTest::newRow(driver.first + "nothing sent") << driver.second << "RBT" << 2 << "50 8 12 2|100 8 12 1";
        }
    }
    void coinsLeavingTheMagazine()
    {
        QFETCH(QString, tag);
        QFETCH(int, reserved2);
        QFETCH(QString, rows);
        // Declared before the sorter and the stocks, so it is destroyed after them. Without a
        // database the row ends here.
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        Alone alone;
        auto supplier = coinStock(QStringLiteral("Dobavljac"), QString(), 0, 7);
        auto cashBox = coinStock(QStringLiteral("Kasa"), QString(), 0, 4);
        auto lost = coinStock(QStringLiteral("Izgubljeno"), QString(), 0, 12);
        auto chute2 = coinStock(QStringLiteral("chute2"), QStringLiteral("0.5 EUR"), 100, 10);
        auto chute5 = coinStock(QStringLiteral("chute5"), QStringLiteral("1 EUR"), 100, 11);
        alone.sorter.escrow()->setDbStock(QStringLiteral("8"));
        alone.sorter.setSupplierStock(filed(supplier.get(), QStringLiteral("s")));
        alone.sorter.setCashBoxStock(filed(cashBox.get(), QStringLiteral("k")));
        alone.sorter.setLostStock(filed(lost.get(), QStringLiteral("l")));
        alone.sorter.setChute(2, filed(chute2.get(), QStringLiteral("c2")));
        alone.sorter.setChute(5, filed(chute5.get(), QStringLiteral("c5")));
        // Fills the escrow with two 0.5 EUR and one 1 EUR, the same coins the device reports
        // below. Otherwise the first list would count as a mismatch and be booked as such.
        alone.sorter.moveBanknote(supplier.get(), alone.sorter.escrow(), Banknote("0.5 EUR"), 2);
        alone.sorter.moveBanknote(supplier.get(), alone.sorter.escrow(), Banknote("1 EUR"), 1);
        // Removes the rows written by the two moves above, so the log holds just what the emptied
        // magazine adds.
        TestDatabase::exec(QStringLiteral("DELETE FROM item_log"));
        // The first list is taken as it is: positions 3, 2, 1.
        LogCapture log;
        // Position 3 is a coin of chute 5 (05 02), positions 2 and 1 are coins of chute 2 (02 02
        // twice). That makes one 1 EUR and two 0.5 EUR, equal to the books.
        alone.answer(44, QByteArray(), hex("0303050202020202"));
        QVERIFY(!log.contains(QStringLiteral("Mape novcanica se ne poklapaju")));
        chute2->reserveSpace(reserved2);
        chute5->reserveSpace(1);

        // Sets the tag as a sent command would have done. emptyCoinList() goes by this tag and the
        // pocket map, so no eject request is needed.
        alone.sorter.setEjectType(tag);
        alone.sorter.emptyCoinList();
        // MySQL joins text with CONCAT, as || is a logical OR there by default; the other driver
        // uses ||. IFNULL keeps a missing source or destination from turning the whole line into
        // NULL. Ordering by id gives the order of booking.
        const QStringList logged = TestDatabase::column(
            Baza::dbType == QLatin1String("QMYSQL")
                ? QStringLiteral("SELECT CONCAT(item_id, ' ', IFNULL(source_id, 0), ' ', IFNULL(destination_id, 0), "
                                 "' ', count) FROM item_log ORDER BY id")
                : QStringLiteral("SELECT item_id || ' ' || IFNULL(source_id, 0) || ' ' || IFNULL(destination_id, 0) "
                                 "|| ' ' || count FROM item_log ORDER BY id"));
        // The two 0.5 EUR coins are booked as one row with count 2, ahead of the 1 EUR coin,
        // although that one lies at the highest position.
        QCOMPARE(logged, rows.split(QLatin1Char('|')));
        QCOMPARE(alone.sorter.escrow()->value(), 0.0);
        // The tag is used up by the booking, so a later list cannot be booked by an old command.
        QCOMPARE(alone.sorter.ejectType(), QString());
        // A flush turns reservations into coins in the chute. With one slot reserved for two
        // coins, both are still booked, the reservation ends at 0 and the shortage is logged. The
        // other tags do not touch the reservations.
        if (tag == QLatin1String("FLS")) {
            QCOMPARE(chute2->reservedSpace(), 0);
            QCOMPARE(chute5->reservedSpace(), 0);
            QCOMPARE(chute2->count(Banknote("0.5 EUR")), 2);
            QCOMPARE(log.contains(QStringLiteral("broj rezervacija nije dovoljan "), QtCriticalMsg), reserved2 < 2);
        } else {
            QCOMPARE(chute2->reservedSpace(), reserved2);
        }
        // Coins that leave without an eject command are booked as lost and also logged as
        // critical.
        QCOMPARE(log.contains(QStringLiteral("Nije zadata eject komanda, izgubljena novcanica "), QtCriticalMsg),
                 tag == QLatin1String("RBT"));

        // A coin the books do not know turns up: booked from the lost stock.
        TestDatabase::exec(QStringLiteral("DELETE FROM item_log"));
        log.clear();
        // One coin at position 1 of chute 5, while the escrow is empty by now. The difference of
        // one 1 EUR is booked from subject 12 to subject 8, so the books match the device again.
        alone.answer(44, QByteArray(), hex("01010502"));
        QVERIFY(log.contains(QStringLiteral(" Zateknute nove kovanice u uredjaju, kod stanja "), QtCriticalMsg));
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT count FROM item_log WHERE source_id = 12 AND "
                                                     "destination_id = 8 AND item_id = 100")),
                 QStringList { "1" });
        QCOMPARE(alone.sorter.escrow()->count(Banknote("1 EUR")), 1);
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
    }

    // The coin list after a flush books each coin once: a list repeated, NAK'd or cut short books nothing more.
    void coinListRepliesBookOnce_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArrayList>("replies");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<double>("escrow");
        // The first byte of these replies is the reply header and the other two are a coin list
        // without coins. Hex 05 as the first byte is a NAK. In 00 03 01 05 the list breaks off
        // after the first byte of a pair.
        const QByteArray empty = hex("000000");
        for (const auto &driver : TestDatabase::drivers()) {
            const QString flushed = QStringLiteral("50 8 10 2|100 8 11 1");
            QTest::newRow(driver.first + "list repeated")
                << driver.second << QByteArrayList { empty, empty } << flushed << 0.0;
            QTest::newRow(driver.first + "NAK'd, then the list")
                << driver.second << QByteArrayList { hex("05"), empty } << flushed << 0.0;
            // With a NAK alone nothing is booked, and the escrow keeps its full value: two times
            // 0.5 and one time 1 make 2.0.
            QTest::newRow(driver.first + "NAK'd only")
                << driver.second << QByteArrayList { hex("05") } << QString() << 2.0;
            QTest::newRow(driver.first + "cut, then the list")
                << driver.second << QByteArrayList { hex("00030105"), empty } << flushed << 0.0;
        }
    }
    void coinListRepliesBookOnce()
    {
        QFETCH(QByteArrayList, replies);
        QFETCH(QString, rows);
        QFETCH(double, escrow);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        Alone alone;
        auto supplier = coinStock(QStringLiteral("Dobavljac"), QString(), 0, 7);
        auto lost = coinStock(QStringLiteral("Izgubljeno"), QString(), 0, 12);
        auto chute2 = coinStock(QStringLiteral("chute2"), QStringLiteral("0.5 EUR"), 100, 10);
        auto chute5 = coinStock(QStringLiteral("chute5"), QStringLiteral("1 EUR"), 100, 11);
        alone.sorter.escrow()->setDbStock(QStringLiteral("8"));
        alone.sorter.setSupplierStock(filed(supplier.get(), QStringLiteral("s")));
        alone.sorter.setLostStock(filed(lost.get(), QStringLiteral("l")));
        alone.sorter.setChute(2, filed(chute2.get(), QStringLiteral("c2")));
        alone.sorter.setChute(5, filed(chute5.get(), QStringLiteral("c5")));
        alone.sorter.moveBanknote(supplier.get(), alone.sorter.escrow(), Banknote("0.5 EUR"), 2);
        alone.sorter.moveBanknote(supplier.get(), alone.sorter.escrow(), Banknote("1 EUR"), 1);
        TestDatabase::exec(QStringLiteral("DELETE FROM item_log"));
        // Gives the sorter a pocket map with three coins. The flush replies below are judged
        // against it.
        alone.answer(44, QByteArray(), hex("0303050202020202"));
        chute2->reserveSpace(2);
        chute5->reserveSpace(1);
        for (const QByteArray &reply : replies) {
            // Each list answers the flush before it.
            alone.sorter.setEjectType(QStringLiteral("FLS"));
            // Does the work of answer() by hand, since that helper puts a zero in front of the
            // data and these rows need to choose the first byte.
            Command *command = alone.sorter.deviceCommand();
            command->clear();
            command->requestHeader = QByteArray(1, char(44));
            command->setState(Command::Ready);
            alone.sorter.read(QByteArray(1, reply.at(0)) + reply.mid(1));
            // The command has to end even on a NAK or a cut list, so that it does not stay
            // pending.
            QCOMPARE(command->state(), Command::Finished);
        }
        // split() on an empty string gives a list with one empty entry, not an empty list, so the
        // row without bookings needs its own case.
        QCOMPARE(cashfixture::logRows(), rows.isEmpty() ? QStringList() : rows.split(QLatin1Char('|')));
        QCOMPARE(alone.sorter.escrow()->value(), escrow);
        // An escrow of 0 means the flush was booked: the coins are in their chutes and the slots
        // released. Otherwise the chutes stay empty and the 2 reserved slots stay held for a later
        // list.
        QCOMPARE(chute2->count(Banknote("0.5 EUR")), escrow == 0 ? 2 : 0);
        QCOMPARE(chute5->count(Banknote("1 EUR")), escrow == 0 ? 1 : 0);
        QCOMPARE(chute2->reservedSpace(), escrow == 0 ? 0 : 2);
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
    }

    // The connection cut at the commit of a flush's booking (MariaDB): every coin is written once, into its chute.
    void flushBookingSurvivesACutCommit_data() { CommitDropProxy::cutRows(); }
    void flushBookingSurvivesACutCommit()
    {
        // Tells the proxy at which point of the commit to break the connection. The rows come from
        // the proxy's own list.
        QFETCH(int, cut);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        // Gives the supplier 10 coins of each kind in the database, so the quantities at the end
        // can be checked against a known start.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO item_stock (subject_id, item_id, quantity) VALUES (7, 50, 10), (7, 100, 10)")));
        Alone alone;
        auto supplier = coinStock(QStringLiteral("Dobavljac"), QString(), 0, 7);
        auto chute2 = coinStock(QStringLiteral("chute2"), QStringLiteral("0.5 EUR"), 100, 10);
        auto chute5 = coinStock(QStringLiteral("chute5"), QStringLiteral("1 EUR"), 100, 11);
        alone.sorter.escrow()->setDbStock(QStringLiteral("8"));
        alone.sorter.setSupplierStock(filed(supplier.get(), QStringLiteral("s")));
        alone.sorter.setChute(2, filed(chute2.get(), QStringLiteral("c2")));
        alone.sorter.setChute(5, filed(chute5.get(), QStringLiteral("c5")));
        alone.sorter.moveBanknote(supplier.get(), alone.sorter.escrow(), Banknote("0.5 EUR"), 2);
        alone.sorter.moveBanknote(supplier.get(), alone.sorter.escrow(), Banknote("1 EUR"), 1);
        alone.answer(44, QByteArray(), hex("0303050202020202"));
        chute2->reserveSpace(2);
        chute5->reserveSpace(1);

        // Created after the setup, so the moves that fill the escrow still run over the direct
        // connection and cannot be hit by the cut.
        CommitDropProxy proxy(qEnvironmentVariable("MYSQL_UNIX_PORT"), CommitDropProxy::Cut(cut));
        QVERIFY(proxy.isListening());
        Baza *baza = Baza::instance();
        QSqlDatabase db = routeThreadConnection(proxy);
        // Reporting a lost server makes the reopen below take effect. The connection then comes
        // back along its new route, through the proxy.
        QVERIFY(baza->noteError(db, serverGone()));
        QVERIFY(baza->reopenIfLost(db));
        // Armed last, just before the flush, so the next commit to pass is the one that books the
        // flushed coins.
        proxy.cutNextCommit();
        // Runs the real sequence here: the flush sets the tag, the zero byte acknowledges it, and
        // the empty coin list that follows sets off the booking.
        alone.sorter.flushCoins();
        alone.sorter.read(QByteArray(1, '\0'));
        alone.answer(44, QByteArray(), hex("0000"));
        // Proves that the connection really was cut. Without this, the checks below would also
        // pass on an undisturbed run.
        QCOMPARE(proxy.cuts(), 1);
        // The second move's commit carries the first when that one never arrived.
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
        // One row for each denomination. If a commit had reached the server before the cut and
        // were simply repeated, there would be more than two.
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT COUNT(*) FROM item_log WHERE source_id = 8")),
                 QStringList { "2" });
        QCOMPARE(cashfixture::rows(10), QStringList { "50:2" });
        QCOMPARE(cashfixture::rows(11), QStringList { "100:1" });
        // From 10 each, two 0.5 EUR and one 1 EUR went through the escrow, which leaves 8 and 9. A
        // coin lost or written twice on the way would show in these three stocks.
        QCOMPARE(cashfixture::rows(7), (QStringList { "50:8", "100:9" }));
        QCOMPARE(alone.sorter.escrow()->value(), 0.0);
    }

    void reservationSlots_data() { TestDatabase::driverRows(); }
    void reservationSlots()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        // Confirming and cancelling each get a new sorter and new stocks, but both rounds share
        // one database.
        for (const bool confirm : { true, false }) {
            Alone alone;
            auto supplier = coinStock(QStringLiteral("Dobavljac"), QString(), 0, 7);
            auto chute = coinStock(QStringLiteral("chute"), QStringLiteral("0.5 EUR"), 100, 10);
            alone.sorter.setSupplierStock(filed(supplier.get(), QStringLiteral("s")));
            alone.sorter.setChute(1, filed(chute.get(), QStringLiteral("c")));
            alone.sorter.moveBanknote(supplier.get(), alone.sorter.escrow(), Banknote("0.5 EUR"), 2);
            // Taken before the slots are reserved, so the check below measures the change and does
            // not rely on what the chute held at the start.
            const int before = chute->occupied();
            chute->reserveSpace(2);
            if (confirm)
                alone.sorter.confirmEscrowReservations();
            else
                alone.sorter.cancelEscrowReservations();
            // Both calls release the 2 slots and empty the escrow. The difference is in the chute:
            // confirming adds the 2 coins to it, cancelling leaves it as it was.
            QCOMPARE(chute->reservedSpace(), 0);
            QCOMPARE(chute->occupied(), before + (confirm ? 2 : 0));
            QCOMPARE(alone.sorter.escrow()->value(), 0.0);
            QCOMPARE(alone.sorter.escrow()->occupied(), 0);
        }
    }
};

// The test class is declared in a source file and uses Q_OBJECT, so its generated moc code has to
// be included here, after the class, or the program would not link.
QTEST_MAIN(TestEscrowSorter)
#include "tst_escrowsorter.moc"
