/*
 * Plays the host program of a cash point: JSON requests go in, and the answers, signals, log and
 * money figures that follow are checked. jsonResponse and CashHostProtocol::answer take one whole
 * request and return its answer, while hostRequest takes chunks as a transport delivers them and
 * emits hostResponse for each request cut out of them. The TCP tests run the same path through a
 * real socket, with the port found by its path in the object table. The start-up test is the one
 * that opens a database, as it needs a transaction that is stored and completed.
 */
#include "cash/banknotestock.h"
#include "cash/cashhostprotocol.h"
#include "cash/cashrecycler.h"
#include "cash/multirecycler.h"
#include "cashfixture.h"
#include "cashpoint.h"
#include "io/ports/tcp/tcpserver.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// An answer that is no JSON object comes back as an empty one, whose success also reads false. A
// refusal is therefore told from a broken answer by its message or command.
QJsonObject answer(CashRecycler &recycler, const QByteArray &request)
{
    return QJsonDocument::fromJson(recycler.jsonResponse(request)).object();
}

// The money figures of a status answer as the host reads them, by key; a figure written with more than two
// decimals (or in exponent form) is listed under "bad".
QMap<QString, QString> moneyTexts(const QByteArray &response)
{
    // The pattern below also matches other numbers of the report, such as state and the count of a
    // map entry; this list keeps the money alone.
    static const QStringList keys { "value",  "recycle",    "cashBox",  "charge", "escrow",
                                    "change", "returnable", "returned", "remain" };
    // Searches the raw text, since a parsed double no longer shows how many digits were written.
    // It expects exactly one blank after the colon, as the answers are laid out.
    static const QRegularExpression figure(QStringLiteral("\"(\\w+)\": ([-+0-9.eE]+)"));
    // Lets 10, 9.8 and 0.05 pass, but not 0.1999999999999993 or 1e+308.
    static const QRegularExpression cents(QStringLiteral("^-?[0-9]+(\\.[0-9]{1,2})?$"));
    QMap<QString, QString> texts;
    for (auto it = figure.globalMatch(QString::fromUtf8(response)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!keys.contains(match.captured(1)))
            continue;
        // A key found again replaces its earlier text, and "bad" likewise names the last offending
        // figure.
        texts.insert(match.captured(1), match.captured(2));
        if (!cents.match(match.captured(2)).hasMatch())
            texts.insert(QStringLiteral("bad"), match.captured(1) + QLatin1Char('=') + match.captured(2));
    }
    return texts;
}

} // namespace

// The JSON requests of a host program, their answers and the status report.
class TestCashHostProtocol : public QObject
{
    Q_OBJECT

private slots:
    void answersEachRequest_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("status") << QByteArray("{\"command\": \"status\"}") << "status" << true << "";
        QTest::newRow("negative return") << QByteArray("{\"command\": \"return\", \"amount\": -2}") << "return" << false
                                         << "Return value must be > 0";
        // A text is not converted: "5" is refused with the same message as a missing amount.
        QTest::newRow("amount as text") << QByteArray("{\"command\": \"charge\", \"amount\": \"5\"}") << "charge"
                                        << false << "Charge value must be > 0";
        // 0.004 is above zero as a double but comes to 0 whole cents, so it is refused like zero.
        QTest::newRow("amount below a cent") << QByteArray("{\"command\": \"charge\", \"amount\": 0.004}") << "charge"
                                             << false << "Charge value must be > 0";
        QTest::newRow("charge without amount")
            << QByteArray("{\"command\": \"charge\"}") << "charge" << false << "Charge value must be > 0";
        QTest::newRow("unknown") << QByteArray("{\"command\": \"Refill\"}") << "Refill" << false
                                 << "Unknown command Refill";
        // Command names are case sensitive, and the answer repeats the name as the host wrote it.
        QTest::newRow("capital S") << QByteArray("{\"command\": \"Status\"}") << "Status" << false
                                   << "Unknown command Status";
        // The message ends in a blank because the missing command is put in as an empty text.
        QTest::newRow("no command") << QByteArray("{\"amount\": 3}") << "" << false << "Unknown command ";
        QTest::newRow("array") << QByteArray("[true]") << "" << false << "Error parsing json, object expected";
        // Nothing of a request that can't be parsed is used, so the command stays empty although
        // its name was already readable.
        QTest::newRow("half a request") << QByteArray("{\"command\": \"sta") << "" << false
                                        << "Error parsing json: unterminated string";
        // Accepting when nothing was asked counts as success, with no question text to hand back.
        QTest::newRow("accept, no question") << QByteArray("{\"command\": \"accept\"}") << "accept" << true << "";
        QTest::newRow("cashout of empty boxes")
            << QByteArray("{\"command\": \"cashout\"}") << "cashout" << false << "Komanda odbijena";
    }
    void answersEachRequest()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, command);
        QFETCH(bool, success);
        QFETCH(QString, message);
        MultiRecycler recycler;
        recycler.setObjectName(QStringLiteral("Recycler"));
        const QJsonObject response = answer(recycler, request);
        QCOMPARE(response.value(QStringLiteral("command")).toString(), command);
        QCOMPARE(response.value(QStringLiteral("success")).toBool(), success);
        QCOMPARE(response.value(QStringLiteral("message")).toString(), message);
        // Refused and unreadable requests carry the full status too, so a host learns the state of
        // the machine from whatever answer it gets.
        QVERIFY(response.value(QStringLiteral("recycler")).isObject());
        QVERIFY(!recycler.currentDocument());
    }

    // A request the recycler refuses is logged masked by field when it is JSON, as its length when it is not.
    void refusedRequestHidesCredentials_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QStringList>("secrets");
        // Cut off inside the password, this text has no fields that could be masked, so the log
        // gets its length alone, 53 characters.
        QTest::newRow("not json") << QByteArray("{\"command\": \"charge\", \"pin\": \"4321\", \"password\": \"taj")
                                  << "<53 znakova>" << QStringList { "4321", "taj" };
        QTest::newRow("no json at all") << QByteArray("pin=4321&password=tajna") << "<23 znakova>"
                                        << QStringList { "4321", "tajna" };
        // Masks each member by its length as compact JSON: ["tajna"] has 9 characters and 4321 has
        // 4. Members come out sorted by key, so password stands before pin. The backslashes are
        // there because the log stream quotes the text and escapes the quotes in it.
        QTest::newRow("array of members") << QByteArray("[{\"pin\": 4321, \"password\": [\"tajna\"]}]")
                                          << "[{\\\"password\\\":\\\"<9 znakova>\\\",\\\"pin\\\":\\\"<4 znakova>\\\"}]"
                                          << QStringList { "4321", "tajna" };
        QTest::newRow("array of plain values") << QByteArray("[\"status\"]") << "[\\\"status\\\"]" << QStringList {};
    }
    void refusedRequestHidesCredentials()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, logged);
        QFETCH(QStringList, secrets);
        MultiRecycler recycler;
        recycler.setObjectName(QStringLiteral("Recycler"));
        LogCapture log;
        QCOMPARE(answer(recycler, request).value(QStringLiteral("success")).toBool(), false);
        QCOMPARE(log.count(QStringLiteral("\"Recycler\" \"Error parsing json"), QtCriticalMsg), 1);
        const QString text = log.text();
        QVERIFY2(text.contains(logged), qPrintable(text));
        // Searches everything captured, so a secret that slipped into some other message would
        // fail as well.
        for (const QString &secret : secrets)
            QVERIFY2(!text.contains(secret), qPrintable(text));
    }

    // The layout a host parses: keys sorted, four-space indentation, the document empty without a transaction.
    void statusOfAnIdleRecyclerReadsExactly()
    {
        MultiRecycler recycler;
        // Compared as bytes, since a parser would accept other layouts too. Empty lists and the
        // empty document still take two lines, whole amounts have no decimals, and a line feed
        // ends the answer.
        const QByteArray expected = "{\n"
                                    "    \"command\": \"status\",\n"
                                    "    \"message\": \"\",\n"
                                    "    \"recycler\": {\n"
                                    "        \"acceptMap\": [\n"
                                    "        ],\n"
                                    "        \"cashBox\": 0,\n"
                                    "        \"cashBoxMap\": [\n"
                                    "        ],\n"
                                    "        \"change\": 0,\n"
                                    "        \"charge\": 0,\n"
                                    "        \"document\": {\n"
                                    "        },\n"
                                    "        \"escrow\": 0,\n"
                                    "        \"escrowMap\": [\n"
                                    "        ],\n"
                                    "        \"recycle\": 0,\n"
                                    "        \"recycleMap\": [\n"
                                    "        ],\n"
                                    "        \"remain\": 0,\n"
                                    "        \"returnable\": 0,\n"
                                    "        \"returnableMap\": [\n"
                                    "        ],\n"
                                    "        \"returned\": 0,\n"
                                    "        \"returnedMap\": [\n"
                                    "        ],\n"
                                    "        \"state\": 1,\n"
                                    "        \"stateLabel\": \"\",\n"
                                    "        \"value\": 0\n"
                                    "    },\n"
                                    "    \"success\": true\n"
                                    "}\n";
        QCOMPARE(recycler.jsonResponse("{\"command\": \"status\"}"), expected);
    }

    void mapsListTheirEntries()
    {
        // Fills one part after another and follows it into the maps. The recyclers hold 3 x 2 EUR,
        // which is 6, and the cash box 2 x 5 EUR, which is 10, so the total value is 16.
        CashPoint point({ QStringLiteral("2 EUR"), QStringLiteral("0.5 EUR") }, false);
        point.recyclers.at(0)->setDefaultBanknoteCount(3);
        // A denomination without pieces is left out of recycleMap, so the 0.5 EUR recycler must
        // not appear there.
        point.recyclers.at(1)->setDefaultBanknoteCount(0);
        point.noteCashBox->addBanknote(Banknote("5 EUR"), 2);
        // Makes the escrow know a denomination while it holds no money: the total stays at 16, but
        // acceptMap can list 10 EUR.
        point.noteEscrow->addBanknote(Banknote("10 EUR"), 0);
        const QJsonObject status = point.top.jsonStatus();
        QCOMPARE(status.value(QStringLiteral("recycleMap")).toArray(),
                 (QJsonArray { QJsonObject { { "banknote", "2 EUR" }, { "count", 3 } } }));
        QCOMPARE(status.value(QStringLiteral("recycle")).toDouble(), 6.0);
        QCOMPARE(status.value(QStringLiteral("cashBoxMap")).toArray(),
                 (QJsonArray { QJsonObject { { "banknote", "5 EUR" }, { "count", 2 } } }));
        QCOMPARE(status.value(QStringLiteral("value")).toDouble(), 16.0);
        // Free places per denomination of each escrow: the active one's, 0 for a blocked one.
        point.noteEscrow->setCapacity(30);
        point.coinEscrow->addBanknote(Banknote("0.2 EUR"), 0);
        point.coinEscrow->setCapacity(50);
        // The coin escrow has 50 free places, yet reports 0 once it is inactive. Its denomination
        // stays in the list, so a host sees that the coin is known but not taken now.
        point.coinEscrow->setActive(false);
        QCOMPARE(point.top.jsonStatus().value(QStringLiteral("acceptMap")).toArray(),
                 (QJsonArray { QJsonObject { { "banknote", "0.2 EUR" }, { "count", 0 } },
                               QJsonObject { { "banknote", "10 EUR" }, { "count", 30 } } }));
    }

    void chargeDuringTheStartUpTransactionIsRefused_data() { TestDatabase::driverRows(); }
    // Sends the same charge twice, before and after the reboot transaction is done. While that one
    // is pending the charge is refused and the pending document remains the current one; once its
    // status is ok the charge is taken and opens its own document.
    void chargeDuringTheStartUpTransactionIsRefused()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        CashPoint point({ QStringLiteral("2 EUR") });
        point.top.startSession(QStringLiteral("reboot"));
        const QJsonObject refused = answer(point.top, "{\"command\": \"charge\", \"amount\": 12.5}");
        QCOMPARE(refused.value(QStringLiteral("success")).toBool(), false);
        QCOMPARE(refused.value(QStringLiteral("message")).toString(), QStringLiteral("Komanda odbijena"));
        const QJsonObject document
            = refused.value(QStringLiteral("recycler")).toObject().value(QStringLiteral("document")).toObject();
        QCOMPARE(document.value(QStringLiteral("type")).toString(), QStringLiteral("reboot"));
        QCOMPARE(document.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));

        // The devices are started after the refused charge on purpose, because the reboot
        // transaction could otherwise be finished before the request comes.
        point.start();
        // Completion needs the event loop, which this macro keeps running while it waits. The
        // finished document is still the current one, so its status can be read here.
        QTRY_COMPARE_WITH_TIMEOUT(point.top.currentDocument()->status(), QStringLiteral("ok"), 60000);
        const QJsonObject taken = answer(point.top, "{\"command\": \"charge\", \"amount\": 12.5}");
        QCOMPARE(taken.value(QStringLiteral("success")).toBool(), true);
        const QJsonObject status = taken.value(QStringLiteral("recycler")).toObject();
        QCOMPARE(status.value(QStringLiteral("charge")).toDouble(), 12.5);
        QCOMPARE(status.value(QStringLiteral("document")).toObject().value(QStringLiteral("type")).toString(),
                 QStringLiteral("charge"));
        QCOMPARE(point.top.targetState(), CashRecycler::Escrow);
        // With no question waiting, reject cancels the running charge: the charge falls to 0 and
        // the target state goes from Escrow back to Return.
        QCOMPARE(answer(point.top, "{\"command\": \"reject\"}").value(QStringLiteral("success")).toBool(), true);
        QCOMPARE(point.top.chargeValue(), 0.0);
        QCOMPARE(point.top.targetState(), CashRecycler::Return);
    }

    void rejectAnswersTheFirstQuestion()
    {
        CashPoint point({}, false);
        // The device asks, but the host talks to the top recycler, so the question has to travel
        // up and appear in that one's status message.
        point.coinDevice.askHost(QStringLiteral("Izbaciti kovanice?"), &point.coinDevice);
        QCOMPARE(answer(point.top, "{\"command\": \"status\"}").value(QStringLiteral("message")).toString(),
                 QStringLiteral("Izbaciti kovanice?"));
        // The answer has to come back to the device that asked, so the spy sits there and not on
        // the top recycler.
        QSignalSpy rejected(&point.coinDevice, &CashRecycler::rejected);
        // While a question waits, reject answers it and returns its text, then takes it off; the
        // next status has no message.
        const QJsonObject response = answer(point.top, "{\"command\": \"reject\"}");
        QCOMPARE(response.value(QStringLiteral("message")).toString(), QStringLiteral("Izbaciti kovanice?"));
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(point.coinDevice.hostMessage(), QString());
        QCOMPARE(answer(point.top, "{\"command\": \"status\"}").value(QStringLiteral("message")).toString(), QString());
    }

    // A device removed while its question waits: the host's answer takes the question off the queue all the same,
    // and the next question is the one asked next.
    void answerToAGoneAskerTakesItsQuestion_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("accept") << QByteArray("{\"command\": \"accept\"}");
        QTest::newRow("reject") << QByteArray("{\"command\": \"reject\"}");
    }
    void answerToAGoneAskerTakesItsQuestion()
    {
        QFETCH(QByteArray, request);
        MultiRecycler top;
        top.setObjectName(QStringLiteral("Recycler"));
        CashHostProtocol protocol(top);
        // Held by pointer so that it can be destroyed in the middle of the test, while its
        // question is still queued.
        auto gone = std::make_unique<MultiRecycler>();
        MultiRecycler staying;
        protocol.ask(gone.get(), QStringLiteral("Izbaciti kovanice?"));
        protocol.ask(&staying, QStringLiteral("Isprazniti kasetu?"));
        gone.reset();
        // Destroying the asker clears the pointer but leaves the entry in place, so the questions
        // keep their order and an answer is not credited to the next one.
        QCOMPARE(protocol.questions().first().first, nullptr);
        const QJsonObject response = QJsonDocument::fromJson(protocol.answer(request)).object();
        QCOMPARE(response.value(QStringLiteral("success")).toBool(), true);
        QCOMPARE(response.value(QStringLiteral("message")).toString(), QStringLiteral("Izbaciti kovanice?"));
        // One answer takes off one entry; the question of the device that still exists is now
        // first.
        QCOMPARE(protocol.questions().size(), 1);
        QCOMPARE(protocol.questions().first().first, &staying);
        const QJsonObject status = QJsonDocument::fromJson(protocol.answer("{\"command\": \"status\"}")).object();
        QCOMPARE(status.value(QStringLiteral("message")).toString(), QStringLiteral("Isprazniti kasetu?"));
    }

    // A host port nobody restricted serves the host on this machine alone; a configured list stays as it is.
    void hostPortAdmitsItsConfiguredPeers_data()
    {
        QTest::addColumn<QString>("acceptList");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<bool>("answered");
        // An empty list is replaced by the loopback address when the port is taken as host port,
        // and the other two rows show that a list already set is not changed.
        QTest::newRow("no list") << ""
                                 << "127.0.0.1" << true;
        QTest::newRow("this host listed") << "127.0.0.1,10.1.2.3"
                                          << "127.0.0.1,10.1.2.3" << true;
        // The test's client connects from this machine, which this list doesn't name, so it is
        // turned away.
        QTest::newRow("another address") << "10.1.2.3"
                                         << "10.1.2.3" << false;
    }
    void hostPortAdmitsItsConfiguredPeers()
    {
        QFETCH(QString, acceptList);
        QFETCH(QString, bound);
        QFETCH(bool, answered);
        // Gives every data row a path of its own, since the object table is shared by the whole
        // process and outlives the local server.
        static int counter = 0;
        TcpServer server;
        server.setObjectName(QStringLiteral("server"));
        server.setAcceptList(acceptList);
        // Port 0 lets the system choose a free port, so parallel runs don't collide; the client
        // asks serverPort for the number.
        server.setPort(0);
        QVERIFY(server.isListening());
        const QString path = QStringLiteral("/cash-host-%1/server").arg(++counter);
        // Has to come before setHostPort, which finds the server through this path.
        ObjectModel::instance()->registerObject(path, &server);
        MultiRecycler recycler;
        recycler.setObjectName(QStringLiteral("Recycler"));
        recycler.setHostPort(path);
        QCOMPARE(recycler.hostPort(), path);
        QCOMPARE(server.acceptList(), bound);

        LogCapture log;
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(server.serverPort()));
        // Succeeds for a refused peer too, because the system completes the connection before the
        // server looks at the address. The refusal shows afterwards in the log and as a
        // disconnect.
        QVERIFY(client.waitForConnected(30000));
        if (!answered) {
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Connection refused"), QtCriticalMsg), 60000);
            QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 60000);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        client.write("{\"command\": \"status\"}");
        QByteArray received;
        // The answer may arrive in pieces, so each try adds what has come since. The ending is
        // unambiguous: inner closing braces are followed by a comma, and just the outermost one by
        // a line feed.
        QTRY_VERIFY_WITH_TIMEOUT((received += client.readAll()).endsWith("}\n"), 60000);
        const QJsonObject response = QJsonDocument::fromJson(received).object();
        QCOMPARE(response.value(QStringLiteral("command")).toString(), QStringLiteral("status"));
        QCOMPARE(response.value(QStringLiteral("success")).toBool(), true);
    }

    // An amount that no document line stores and no printer prints, or none at all, is refused before a
    // transaction opens: no document, no target state, no charge.
    void refusedAmountMovesNothing_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("message");
        // The limit is tested on the size of the number before its sign: -1e308 gets this message,
        // while -3 gets the one about being above zero.
        const QString tooLarge = QStringLiteral("Iznos %1 je van dozvoljenih granica (najvise 9999999.99)");
        QTest::newRow("charge 1e308") << QByteArray("{\"command\": \"charge\", \"amount\": 1e308}")
                                      << tooLarge.arg(QStringLiteral("1e+308"));
        QTest::newRow("charge -1e308") << QByteArray("{\"command\": \"charge\", \"amount\": -1e308}")
                                       << tooLarge.arg(QStringLiteral("-1e+308"));
        // One cent above the highest accepted amount of 9999999.99.
        QTest::newRow("charge past the printer") << QByteArray("{\"command\": \"charge\", \"amount\": 10000000}")
                                                 << tooLarge.arg(QStringLiteral("10000000"));
        QTest::newRow("charge as text") << QByteArray("{\"command\": \"charge\", \"amount\": \"12.5\"}")
                                        << "Charge value must be > 0";
        QTest::newRow("negative charge") << QByteArray("{\"command\": \"charge\", \"amount\": -3}")
                                         << "Charge value must be > 0";
        QTest::newRow("charge 0.004") << QByteArray("{\"command\": \"charge\", \"amount\": 0.004}")
                                      << "Charge value must be > 0";
        QTest::newRow("return 1e308") << QByteArray("{\"command\": \"return\", \"amount\": 1e308}")
                                      << tooLarge.arg(QStringLiteral("1e+308"));
        QTest::newRow("return as text") << QByteArray("{\"command\": \"return\", \"amount\": \"5\"}")
                                        << "Return value must be > 0";
        QTest::newRow("return 0.004") << QByteArray("{\"command\": \"return\", \"amount\": 0.004}")
                                      << "Return value must be > 0";
    }
    void refusedAmountMovesNothing()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, message);
        CashPoint point({ QStringLiteral("2 EUR") }, false);
        // Four pieces of 2 EUR are there to pay out, so a refused return can't be put down to an
        // empty recycler.
        point.recyclers.at(0)->setDefaultBanknoteCount(4);
        QSignalSpy charged(&point.top, &CashRecycler::chargeSet);
        const QJsonObject response = answer(point.top, request);
        QCOMPARE(response.value(QStringLiteral("success")).toBool(), false);
        QCOMPARE(response.value(QStringLiteral("message")).toString(), message);
        QVERIFY(!point.top.currentDocument());
        // Return is the target state without a transaction; a charge that had started would have
        // moved it to Escrow.
        QCOMPARE(point.top.targetState(), CashRecycler::Return);
        QCOMPARE(charged.count(), 0);
        QVERIFY(point.top.chargeAmount().isZero());
        QVERIFY(point.top.changeAmount().isZero());
        QVERIFY(point.top.returnableAmount().isZero());
        // The slots the configuration reaches refuse it as well.
        QVERIFY(!point.top.startChargeSession(1e308));
        QVERIFY(!point.top.startReturnSession(1e308));
        QVERIFY(!point.top.currentDocument());
    }

    // Sums and differences of amounts as the host reads them: whole cents, never a double's binary rest.
    void amountsAreWholeCents_data()
    {
        QTest::addColumn<QStringList>("escrowed");
        QTest::addColumn<double>("charge");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QString>("expected");
        // As doubles, 10 - 9.8 gives 0.1999999999999993; the host has to read 0.2. Two coins of
        // 0.1 cover it, so all of it is returnable and nothing remains.
        QTest::newRow("ten paid for 9.80") << QStringList { "10 EUR" } << 9.8 << QStringList {}
                                           << "change=0.2 charge=9.8 escrow=10 remain=0 returnable=0.2";
        QTest::newRow("tenths add up") << QStringList { "0.1 EUR", "0.2 EUR" } << 0.1 << QStringList {}
                                       << "change=0.2 charge=0.1 escrow=0.3 remain=0 returnable=0.2";
        // Change is the full 0.4 - 0.1 = 0.3 and stays so after 0.1 was handed out; returnable is
        // the 0.2 still owed.
        QTest::newRow("part given back") << QStringList { "0.2 EUR", "0.2 EUR" } << 0.1 << QStringList { "0.1 EUR" }
                                         << "change=0.3 charge=0.1 escrow=0.4 remain=0 returnable=0.2";
        // 3.3 - 3.25 leaves 0.05, less than the 0.1 coin that is the smallest piece here. Nothing
        // can be returned, so the 0.05 is reported as remain.
        QTest::newRow("1.10 and 2.20") << QStringList { "1.1 EUR", "2.2 EUR" } << 3.25 << QStringList {}
                                       << "change=0.05 charge=3.25 escrow=3.3 remain=0.05 returnable=0";
    }
    void amountsAreWholeCents()
    {
        QFETCH(QStringList, escrowed);
        QFETCH(double, charge);
        QFETCH(QStringList, given);
        QFETCH(QString, expected);
        CashPoint point({ QStringLiteral("0.1 EUR") }, false);
        point.recyclers.at(0)->setDefaultBanknoteCount(2);
        for (const QString &piece : escrowed)
            point.coinEscrow->addBanknote(Banknote(piece), 1);
        point.top.setChargeValue(charge);
        // The change as a device figures it, in doubles.
        point.top.setChangeValue(point.top.escrowValue() - charge);
        // Pieces are given after the change is set and before calculateReturn, which then splits
        // what is still owed into returnable and remain.
        for (const QString &piece : given)
            point.coinDevice.gave(Banknote(piece), 1);
        point.top.calculateReturn();
        const QByteArray response = point.top.jsonResponse("{\"command\": \"status\"}");
        const QMap<QString, QString> texts = moneyTexts(response);
        QVERIFY2(!texts.contains(QStringLiteral("bad")), qPrintable(texts.value(QStringLiteral("bad"))));
        QStringList shown;
        // The keys are read in the order of the expected text, as the result is compared as one
        // string.
        for (const QString &key : { "change", "charge", "escrow", "remain", "returnable" })
            shown.append(key + QLatin1Char('=') + texts.value(key));
        QCOMPARE(shown.join(QLatin1Char(' ')), expected);
    }

    // Requests that arrive together are answered one by one, and one split over chunks once it is whole.
    void answersEveryRequestOfAStream_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        // Each expected answer is written as command and success, so "Status:0" is a refused
        // Status and ":0" an answer to something unreadable.
        QTest::addColumn<QStringList>("answers");
        const QByteArray status = "{\"command\": \"status\"}";
        QTest::newRow("three in one chunk") << QList<QByteArray> { status + status + "\n" + status }
                                            << QStringList { "status:1", "status:1", "status:1" };
        QTest::newRow("one over three chunks")
            << QList<QByteArray> { "{\"comm", "and\": \"sta", "tus\"}" } << QStringList { "status:1" };
        QTest::newRow("the end of one, the start of the next")
            << QList<QByteArray> { "{\"command\": \"status\"}{\"command\"", ": \"Status\"}" }
            << QStringList { "status:1", "Status:0" };
        // The command itself is the text }{"[ and its brackets must not count as structure: the
        // request is refused as unknown, and the one behind it is still found.
        QTest::newRow("braces inside a text")
            << QList<QByteArray> { "{\"command\": \"}{\\\"[\"}" + status } << QStringList { "}{\"[:0", "status:1" };
        // Text outside brackets is handed on as a request of its own, so the host gets a refusal
        // for it between the two good answers.
        QTest::newRow("no json between two")
            << QList<QByteArray> { status + " pin=1 " + status } << QStringList { "status:1", ":0", "status:1" };
        // The inner list closes before the outer one, so the whole array is one request with one
        // refusal, not two.
        QTest::newRow("array") << QList<QByteArray> { "[1, [2]]" + status } << QStringList { ":0", "status:1" };
    }
    void answersEveryRequestOfAStream()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, answers);
        MultiRecycler recycler;
        QSignalSpy responses(&recycler, &CashRecycler::hostResponse);
        for (const QByteArray &chunk : chunks)
            recycler.hostRequest(chunk);
        QStringList got;
        for (const QList<QVariant> &response : qAsConst(responses)) {
            const QJsonObject object = QJsonDocument::fromJson(response.at(0).toByteArray()).object();
            got.append(object.value(QStringLiteral("command")).toString() + QLatin1Char(':')
                       + QString::number(object.value(QStringLiteral("success")).toBool()));
        }
        QCOMPARE(got, answers);
    }

    // A request that never ends is cut at the bound and answered as unreadable; the next one is answered again.
    void endlessRequestIsCutAtItsBound()
    {
        MultiRecycler recycler;
        QSignalSpy responses(&recycler, &CashRecycler::hostResponse);
        LogCapture log;
        recycler.hostRequest("{\"command\": \"");
        const QByteArray filler(64 * 1024, 'a');
        // The bound is 1048576 bytes, or 16 fillers of 65536. With the 13 bytes sent before, the
        // cut falls in the sixteenth; the loop sends a seventeenth, which is passed over without a
        // second answer.
        for (int sent = 0; sent <= CashHostFramer::MaxRequestBytes; sent += filler.size())
            recycler.hostRequest(filler);
        QCOMPARE(responses.count(), 1);
        QVERIFY(log.contains(QStringLiteral("Zahtjev hosta duzi od 1048576 bajtova, odbacen"), QtWarningMsg));
        QCOMPARE(QJsonDocument::fromJson(responses.at(0).at(0).toByteArray())
                     .object()
                     .value(QStringLiteral("success"))
                     .toBool(),
                 false);
        // The quote and brace after the filler end the oversized request. Until they come,
        // everything belongs to it, so the status request has to stand behind them.
        recycler.hostRequest(filler + "\"}{\"command\": \"status\"}");
        QCOMPARE(responses.count(), 2);
        QCOMPARE(QJsonDocument::fromJson(responses.at(1).at(0).toByteArray())
                     .object()
                     .value(QStringLiteral("command"))
                     .toString(),
                 QStringLiteral("status"));
    }

    // A host that sends its requests without waiting for the answers gets every one of them answered.
    void pipelinedRequestsOnOneConnectionAreAllAnswered()
    {
        // Gives each run its own path, as the object table lives longer than the server made here.
        static int counter = 0;
        TcpServer server;
        server.setObjectName(QStringLiteral("server"));
        server.setPort(0);
        QVERIFY(server.isListening());
        const QString path = QStringLiteral("/cash-host-stream-%1/server").arg(++counter);
        ObjectModel::instance()->registerObject(path, &server);
        MultiRecycler recycler;
        recycler.setObjectName(QStringLiteral("Recycler"));
        recycler.setHostPort(path);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(server.serverPort()));
        QVERIFY(client.waitForConnected(30000));
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        // Sent in chunks of many requests each, without waiting for their answers; at most two chunks ahead (well
        // under a megabyte of answers), as a host that reads its answers while it sends.
        constexpr int requests = 30000;
        // 30000 is a multiple of 250, so the chunks add up to exactly the number of requests and
        // sent can be compared with it at the end.
        constexpr int perChunk = 250;
        QByteArray chunk;
        for (int i = 0; i < perChunk; ++i)
            chunk += "{\"command\":\"status\"}";
        int sent = 0;
        int answered = 0;
        QByteArray tail;
        // Each answer ends with its closing brace alone on a line.
        const auto count = [&] {
            // The rest of the last read goes in front, so an answer end split over two reads is
            // still found.
            const QByteArray got = tail + client.readAll();
            answered += got.count("\n}\n");
            const int last = got.lastIndexOf("\n}\n");
            // Starts right behind the last end found, so none is counted twice. Without one, two
            // bytes are enough, since the mark has three and can at most be short of its last.
            tail = last < 0 ? got.right(2) : got.mid(last + 3);
            // The first call writes two chunks, as 0 and 250 lie below 500, and then stops; later
            // calls write more as answers come in. This keeps the client from filling its buffers
            // with everything at once.
            while (sent < requests && sent - answered < 2 * perChunk) {
                client.write(chunk);
                sent += perChunk;
            }
            return answered;
        };
        // The macro calls count again and again while the event loop runs, and those calls do the
        // sending and reading. Extra calls do no harm: once sent reaches requests, nothing more is
        // written.
        QTRY_COMPARE_WITH_TIMEOUT(count(), requests, 600000);
        QCOMPARE(sent, requests);
        // The server must not have closed the connection under the load, which the number of
        // answers alone would not show.
        QCOMPARE(client.state(), QAbstractSocket::ConnectedState);
    }

    void unknownHostPortChangesNothing()
    {
        // The path is not in the object table, so setHostPort logs the failure and hostPort stays
        // empty instead of keeping a name that leads nowhere.
        MultiRecycler recycler;
        recycler.setObjectName(QStringLiteral("Recycler"));
        LogCapture log;
        recycler.setHostPort(QStringLiteral("/nema/porta"));
        QVERIFY(log.contains(QStringLiteral("\"Recycler\" Nije pronadjen port  \"/nema/porta\""), QtCriticalMsg));
        QCOMPARE(recycler.hostPort(), QString());
    }

    // The report names the transaction; without one, document 0 and no type.
    void blockedRecyclerReportsItsStatus()
    {
        CashPoint point({ QStringLiteral("2 EUR") }, false);
        point.coinDevice.startMachine();
        // Waits until the machine has reached its resting state, so that the change to Error below
        // comes from blocking it and not from the start.
        QTRY_COMPARE_WITH_TIMEOUT(point.coinDevice.state(), CashRecycler::Return, 60000);
        // The coin device is blocked but the spy sits on the top recycler, so the test also covers
        // the way the report takes upwards.
        QSignalSpy reports(&point.top, &CashRecycler::errorReport);
        point.coinDevice.setLastError(QStringLiteral("Zaglavljen novcic"));
        LogCapture log;
        point.coinDevice.blockRecycler();
        // No event loop runs between the call and this check, so the report is emitted before
        // blockRecycler returns.
        QCOMPARE(reports.count(), 1);
        // No mailer takes the report: the top recycler leaves it in the log.
        QVERIFY2(log.contains(QStringLiteral("Recycler coins Blokiran, dokument id: 0  \r\n Uređaj blokiran"),
                              QtCriticalMsg),
                 qPrintable(log.text()));
        QCOMPARE(reports.at(0).at(0).toString(), QStringLiteral("coins Blokiran, dokument id: 0 "));
        const QString body = reports.at(0).at(1).toString();
        // The body gives the last error set on the device, then the status report as JSON. Just
        // its opening brace is compared, as the layout is checked elsewhere.
        QVERIFY2(body.startsWith(
                     QStringLiteral("Uređaj blokiran zbog greške\r\nZaglavljen novcic\r\n\r\n Status uređaja:\r\n{")),
                 qPrintable(body));
        // The stocks are already inactive when the call returns, so no money can be taken
        // meanwhile; the state itself reaches Error later, through the event loop, hence the wait
        // below.
        QVERIFY(!point.recyclers.at(0)->active());
        QVERIFY(!point.coinEscrow->active());
        QTRY_COMPARE_WITH_TIMEOUT(point.coinDevice.state(), CashRecycler::Error, 60000);
    }
};

QTEST_MAIN(TestCashHostProtocol)
#include "tst_cashhostprotocol.moc"
