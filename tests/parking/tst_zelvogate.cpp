/*
 * Runs a ZelvoGate against a local fake HTTP server, and in one test against a PostgreSQL cluster,
 * and judges it by its signals, its log texts and the requests that reach the service. A typical
 * test configures the gate, attaches an Outcome and a LogCapture and calls checkCard, which comes
 * back once the card is decided, so the counts can be read right after it. The checkout behind a
 * check can outlast that decision, so tests poll isVoiding before they end. Where an expected log
 * text starts with the gate's object name, the name has to be set first.
 */
#include "fakehttpserver.h"
#include "logcapture.h"

#include "core/timer.h"
#include "parking/singlegpio.h"
#include "parking/tarvodatabase.h"
#include "parking/zelvogate.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

// The value of a form field, as a standard form decoder gives it back.
QString formValue(const QByteArray &body, const QString &field)
{
    // The plus signs go first, while a real plus is still written as %2B: QUrlQuery leaves '+'
    // alone, but form encoding uses it for a space. The value "a+b%2Bc" thus comes back as "a
    // b+c"; swapped after the decoding, the real plus would be lost as well.
    QByteArray text = body;
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text)).queryItemValue(field, QUrl::FullyDecoded);
}

// Shared by three places in ticketDatabase: the role is created with it, the gate's settings carry
// it, and at the end the log is searched for it. It has to stay a text that no ordinary log
// message would contain.
const char *const password = "tajna-lozinka-7";

// A card reader as the scenario wires it: its codes go to the gate, the gate's decision comes back.
class ReaderStandIn : public QObject
{
    Q_OBJECT

public:
    int accepted = 0;
    int refused = 0;

signals:
    void codeDetected(QString code);

public slots:
    void accept() { ++accepted; }
    void refuse() { ++refused; }
};

// Records both decisions of one gate. The spies count from their construction on, so an Outcome
// has to exist before the check it is to judge. Reading both counts shows a double or
// contradictory decision as well as a missing one.
struct Outcome
{
    explicit Outcome(ZelvoGate &gate)
        : allowed(&gate, &ZelvoGate::allowed)
        , denied(&gate, &ZelvoGate::denied)
    {
    }
    QSignalSpy allowed;
    QSignalSpy denied;
};

} // namespace

class TestZelvoGate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so messages of this category at debug level
    // can reach every LogCapture below.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.parking.debug=true")); }

    // Pins the state before any setter is called. Later tests build on it: a new gate is not
    // unsafe, so a wait that runs out denies, and its location is 0, which then appears as id=0 in
    // the address.
    void newGate()
    {
        ZelvoGate gate;
        QCOMPARE(gate.waitTime(), 2000);
        QCOMPARE(gate.pulseTime(), 500);
        QCOMPARE(gate.location(), 0);
        QVERIFY(gate.currentCard().isEmpty());
        QVERIFY(!gate.unsafe());
        QVERIFY(gate.output());
        QVERIFY(!gate.connector());
    }

    // The rows vary the joint and the card. A url that already has a query gets "&id=" appended, a
    // plain one "?id=", and characters of the card that mean something in a query have to be
    // percent-encoded.
    void checkoutRequest_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("location");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("address");
        QTest::newRow("url with a query") << "http://127.0.0.1/t.php?x=1" << 4 << "AB12"
                                          << "http://127.0.0.1/t.php?x=1&id=4&code=AB12";
        QTest::newRow("plain url, default location") << "http://127.0.0.1/t.php" << 0 << "77"
                                                     << "http://127.0.0.1/t.php?id=0&code=77";
        // Left as it is, this card would end the code at "a" and add a second id of 9. Encoded,
        // '&' becomes %26 and '=' becomes %3D, and the code stays one value.
        QTest::newRow("a code with delimiters") << "http://127.0.0.1/t.php" << 2 << "a&id=9"
                                                << "http://127.0.0.1/t.php?id=2&code=a%26id%3D9";
        // A bare '#' would start the url's fragment and cut the code to "1+2", and a form decoder
        // would read a bare '+' as a space.
        QTest::newRow("a code with a plus and a hash") << "http://127.0.0.1/t.php" << 2 << "1+2#3"
                                                       << "http://127.0.0.1/t.php?id=2&code=1%2B2%233";
    }

    // Checks the two static builders on their own, without a gate, a server or a wait.
    void checkoutRequest()
    {
        QFETCH(QString, url);
        QFETCH(int, location);
        QFETCH(QString, card);
        QFETCH(QString, address);
        const QString built = ZelvoGate::checkoutUrl(url, location, card);
        QCOMPARE(built, address);
        // The way back: whatever the encoding looks like, a decoder has to get the very same card,
        // for example "a&id=9" from "a%26id%3D9".
        QCOMPARE(QUrlQuery(QUrl(built)).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded), card);
        const QByteArray body = ZelvoGate::checkoutBody(location, card);
        QVERIFY(body.startsWith("json="));
        // The body is compared as a parsed object, so the order of keys and the spacing in the
        // JSON text do not matter.
        const QJsonObject json = QJsonDocument::fromJson(formValue(body, QStringLiteral("json")).toUtf8()).object();
        QCOMPARE(json,
                 (QJsonObject {
                     { "command", "checkout" }, { "id", location }, { "ticket", QJsonObject { { "code", card } } } }));
    }

    // The service's reply decides: only a JSON true for success lets the passenger through.
    void replies_data()
    {
        // Each row pairs a raw reply body with the decision and the log text it must lead to. The
        // texts start with "vrata1", the object name that replies() gives the gate.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("message");
        QTest::newRow("ticket voided") << QByteArray(R"({"ticket":{"success":true,"message":"OK"}})") << true
                                       << "vrata1true Odgovor Servera: OK";
        QTest::newRow("top-level success")
            << QByteArray(R"({"success":true})") << true << "vrata1true (Server nije poslao poruku)";
        QTest::newRow("success as text") << QByteArray(R"({"success":"true"})") << false << "vrata1false";
        QTest::newRow("success as a number") << QByteArray(R"({"success":1})") << false << "vrata1false";
        QTest::newRow("refused") << QByteArray(R"({"success":false,"message":"Iskoristena"})") << false
                                 << "vrata1false Odgovor Servera: Iskoristena";
        // Once a ticket object is present, it alone counts: the true beside it does not let the
        // passenger through, because the ticket itself has no success.
        QTest::newRow("ticket without success")
            << QByteArray(R"({"success":true,"ticket":{"code":"AB12"}})") << false
            << "vrata1Nije stigao ispravan odgovor odgovor servera za ponistenje karte";
        // For a body that does not parse, the log repeats the body after the line break: "x" here,
        // and nothing for the empty reply in the next row.
        QTest::newRow("not JSON") << QByteArray("x") << false << "vrata1Odgovor nije ispravan json dokument\r\nx";
        QTest::newRow("empty") << QByteArray() << false << "vrata1Odgovor nije ispravan json dokument\r\n";
    }

    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, allowed);
        QFETCH(QString, message);
        FakeHttpServer server;
        server.route("/t.php", 200, reply, { { "Content-Type", "application/json" } });
        ZelvoGate gate;
        gate.setObjectName(QStringLiteral("vrata1"));
        gate.setUrl(server.url(QStringLiteral("/t.php?x=1")));
        gate.setLocation(4);
        // The wait is longer than the 15000 ms allowed below. A check that overlooked the answer
        // and ran to its time-out would take 20 s and fail there, even in the rows where a refusal
        // is expected.
        gate.setWaitTime(20000);
        Outcome outcome(gate);
        LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();
        gate.checkCard(QStringLiteral("AB12"));
        // Decided by the answer, far sooner than the wait.
        QVERIFY2(elapsed.elapsed() < 15000, qPrintable(QString::number(elapsed.elapsed())));
        // Exactly one of the two signals, exactly once: a true row needs 1 and 0, a false row 0
        // and 1.
        QCOMPARE(outcome.allowed.count(), allowed ? 1 : 0);
        QCOMPARE(outcome.denied.count(), allowed ? 0 : 1);
        QVERIFY2(log.contains(message), qPrintable(log.text()));
        QVERIFY(gate.currentCard().isEmpty());
        QCOMPARE(server.requests.size(), 1);
        // Taking the first element is allowed because a failed QCOMPARE on the size has already
        // left the function.
        const FakeHttpServer::Request request = server.requests.at(0);
        QCOMPARE(request.method, QByteArray("POST"));
        // The url's own x=1 has to survive in front of the added id and code.
        QCOMPARE(request.target, QByteArray("/t.php?x=1&id=4&code=AB12"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const QJsonObject json = QJsonDocument::fromJson(formValue(request.body, "json").toUtf8()).object();
        QCOMPARE(json.value(QStringLiteral("ticket")).toObject().value(QStringLiteral("code")).toString(),
                 QStringLiteral("AB12"));
        // The answer has ended the check, but the checkout may still be finishing. The gate is
        // declared after the server and so is destroyed before it; by then nothing should be under
        // way.
        QTRY_VERIFY_WITH_TIMEOUT(!gate.isVoiding(), 60000);
    }

    // Crosses the unsafe flag with a service that can or cannot be reached. A missing url must not
    // shorten or change the outcome: in all four rows the end of the wait decides, by the flag
    // alone.
    void timeOut_data()
    {
        QTest::addColumn<bool>("unsafe");
        QTest::addColumn<bool>("url");
        QTest::newRow("no answer, safe") << false << true;
        QTest::newRow("no answer, unsafe") << true << true;
        QTest::newRow("no way to the service, safe") << false << false;
        QTest::newRow("no way to the service, unsafe") << true << false;
    }

    void timeOut()
    {
        QFETCH(bool, unsafe);
        QFETCH(bool, url);
        FakeHttpServer server;
        // A held reply lets the request arrive but keeps the answer back until release, so the
        // check is sure to run out of time while its checkout is still open.
        FakeHttpServer::Reply held;
        held.held = true;
        server.route("/t.php", held);
        ZelvoGate gate;
        gate.setObjectName(QStringLiteral("vrata"));
        if (url)
            gate.setUrl(server.url(QStringLiteral("/t.php")));
        gate.setUnsafe(unsafe);
        gate.setWaitTime(300);
        // With an output pin set, a passage leaves a line in the log that can be counted below.
        gate.setGpio(7);
        Outcome outcome(gate);
        LogCapture log;
        gate.checkCard(QStringLiteral("K1"));
        QCOMPARE(outcome.allowed.count(), unsafe ? 1 : 0);
        QCOMPARE(outcome.denied.count(), unsafe ? 0 : 1);
        QCOMPARE(log.count(unsafe ? QStringLiteral("vrataIsteklo vrijeme za provjeru karte K1, dozvoljen prolaz")
                                  : QStringLiteral("vrataIsteklo vrijeme za provjeru karte K1, ZABRANJEN prolaz"),
                           QtWarningMsg),
                 1);
        // The output is pulsed only with a passage: one line when unsafe lets K1 through, none
        // when the card is denied.
        QCOMPARE(log.count(QStringLiteral("vrata simulacija pulse gpio 7")), unsafe ? 1 : 0);
        // Without a url the checkout fails by itself. Its message is polled for, as it may be
        // logged after the check has ended.
        if (!url) {
            QTRY_VERIFY_WITH_TIMEOUT(
                log.contains(QStringLiteral("vrataNije odabran nacin povezivanja sa "), QtCriticalMsg), 60000);
        }
        // A late answer changes nothing: allow says so, deny says nothing.
        log.clear();
        // The check is over and no card is current any more, so the text logged by allow ends in
        // "a ceka se karta " with no code behind it.
        gate.allow(QStringLiteral("K1"));
        gate.deny(QStringLiteral("K1"));
        QCOMPARE(log.count(QStringLiteral("vrataponistena karta K1 , a ceka se karta "), QtWarningMsg), 1);
        QCOMPARE(outcome.allowed.count() + outcome.denied.count(), 1);
        if (url) {
            // The request has to be held before it is released, or there would be nothing to
            // answer and the checkout would stay open.
            QTRY_COMPARE_WITH_TIMEOUT(server.heldCount("/t.php"), 1, 60000);
            server.release("/t.php");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!gate.isVoiding(), 60000);
        // Counted once more after the service's real answer: it comes too late for K1 and must not
        // add a second decision.
        QCOMPARE(outcome.allowed.count() + outcome.denied.count(), 1);
    }

    // While a check waits, another code is refused and an answer for another card is only logged.
    void busy()
    {
        FakeHttpServer server;
        FakeHttpServer::Reply held;
        held.held = true;
        server.route("/t.php", held);
        ZelvoGate gate;
        gate.setObjectName(QStringLiteral("vrata"));
        gate.setUrl(server.url(QStringLiteral("/t.php")));
        // Long enough that the time-out plays no part: the deny in the handler below has to end
        // the check.
        gate.setWaitTime(60000);
        Outcome outcome(gate);
        LogCapture log;
        // Runs while checkCard("PRVA") further down is still waiting, since the request arrives
        // through the event loop that the wait keeps going. The second checkCard has to return at
        // once and the allow for TRECA has to leave PRVA current. The deny comes last because it
        // ends the check, after which there is no waiting card to compare with.
        connect(&server, &FakeHttpServer::requestReceived, &gate, [&] {
            gate.checkCard(QStringLiteral("DRUGA"));
            gate.allow(QStringLiteral("TRECA"));
            QCOMPARE(gate.currentCard(), QStringLiteral("PRVA"));
            gate.deny(QStringLiteral("PRVA"));
        });
        gate.checkCard(QStringLiteral("PRVA"));
        QCOMPARE(log.count(QStringLiteral("vrata provjera otkazana, u toku obrada karte PRVA"), QtWarningMsg), 1);
        QCOMPARE(log.count(QStringLiteral("vrataponistena karta TRECA , a ceka se karta PRVA"), QtWarningMsg), 1);
        QCOMPARE(log.count(QStringLiteral("vrataZabranjen prolaz za kartu PRVA"), QtCriticalMsg), 1);
        QCOMPARE(outcome.denied.count(), 1);
        QCOMPARE(outcome.allowed.count(), 0);
        // The refused DRUGA must not have reached the service, so PRVA's request stays the only
        // one.
        QCOMPARE(server.requests.size(), 1);
        // The decision came from deny, but PRVA's checkout still waits for its held reply and has
        // to be let go before the test can end.
        server.release("/t.php");
        QTRY_VERIFY_WITH_TIMEOUT(!gate.isVoiding(), 60000);
    }

    // An answer that comes before the wait has begun ends the check at once.
    void answerBeforeTheWait()
    {
        ZelvoGate gate;
        gate.setWaitTime(60000);
        // Answers from inside checkCard, as soon as the card becomes current. The signal also
        // comes with an empty text when the card is cleared, and the test for that keeps allow
        // from being called again without a card.
        connect(&gate, &ZelvoGate::currentCardChanged, &gate, [&gate](const QString &card) {
            if (!card.isEmpty())
                gate.allow(card);
        });
        Outcome outcome(gate);
        QElapsedTimer elapsed;
        elapsed.start();
        gate.checkCard(QStringLiteral("R1"));
        // If the early answer were forgotten, the check would sit out its 60000 ms, twice this
        // bound.
        QVERIFY2(elapsed.elapsed() < 30000, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(outcome.allowed.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!gate.isVoiding(), 60000);
    }

    // Cards that arrive during a checkout pile up, and the latest is taken first: with A under
    // way, B and then C are added, and the service sees A, C, B.
    void queuedCardsNewestFirst()
    {
        FakeHttpServer server;
        FakeHttpServer::Reply held;
        held.held = true;
        server.route("/t.php", held);
        ZelvoGate gate;
        gate.setUrl(server.url(QStringLiteral("/t.php")));
        LogCapture log;
        gate.voidCard(QStringLiteral("A"));
        // A has to be under way before the others are added. Otherwise it could still be waiting
        // with them, and the order would depend on timing.
        QTRY_COMPARE_WITH_TIMEOUT(server.heldCount("/t.php"), 1, 60000);
        gate.voidCard(QStringLiteral("B"));
        gate.voidCard(QStringLiteral("C"));
        QVERIFY(gate.isVoiding());
        // Lets one checkout go at a time. Round 1 releases A and waits for the second request,
        // round 2 releases C and waits for the third, round 3 releases B; qMin then keeps the
        // expected number at 3, as no fourth request follows.
        for (int i = 1; i <= 3; ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(server.heldCount("/t.php"), 1, 60000);
            server.release("/t.php");
            QTRY_COMPARE_WITH_TIMEOUT(int(server.requests.size()), qMin(i + 1, 3), 60000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!gate.isVoiding(), 60000);
        // The server keeps its requests in order of arrival, so the codes cut from the part after
        // '?' show the order of voiding: "/t.php?id=0&code=A" gives "A".
        QStringList codes;
        for (const FakeHttpServer::Request &request : qAsConst(server.requests))
            codes.append(QUrlQuery(QString::fromLatin1(request.target.mid(request.target.indexOf('?') + 1)))
                             .queryItemValue(QStringLiteral("code")));
        QCOMPARE(codes, (QStringList { "A", "C", "B" }));
    }

    void fedByACardReader()
    {
        FakeHttpServer server;
        // The route decides by the request: only the code 0A1B2C3D gets a true, so the two cards
        // below must end differently.
        server.route("/mifare.php", [](const FakeHttpServer::Request &request) {
            FakeHttpServer::Reply reply;
            reply.body = request.target.contains("code=0A1B2C3D") ? R"({"success":true})" : R"({"success":false})";
            return reply;
        });
        ZelvoGate gate;
        gate.setUrl(server.url(QStringLiteral("/mifare.php")));
        gate.setLocation(2);
        gate.setWaitTime(20000);
        ReaderStandIn reader;
        connect(&reader, &ReaderStandIn::codeDetected, &gate, &ZelvoGate::checkCard);
        connect(&gate, &ZelvoGate::allowed, &reader, &ReaderStandIn::accept);
        connect(&gate, &ZelvoGate::denied, &reader, &ReaderStandIn::refuse);
        // All objects live in one thread, so the connections are direct: emit returns only after
        // checkCard has decided and accept or refuse has run. The second code therefore finds the
        // gate free, and the counters can be read without polling.
        emit reader.codeDetected(QStringLiteral("0A1B2C3D"));
        emit reader.codeDetected(QStringLiteral("FFFF0000"));
        QCOMPARE(reader.accepted, 1);
        QCOMPARE(reader.refused, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!gate.isVoiding(), 60000);
    }

    // A service that never answers: the check ends by its wait, and the request is aborted after ten waits.
    void hungCheckoutIsAborted()
    {
        FakeHttpServer server;
        // Unlike a held reply, a silent one is not released later in the test; only the gate
        // itself can end this request.
        FakeHttpServer::Reply silent;
        silent.silent = true;
        server.route("/t.php", silent);
        ZelvoGate gate;
        gate.setObjectName(QStringLiteral("vrata"));
        gate.setUrl(server.url(QStringLiteral("/t.php")));
        // With 100 ms the denial comes after about 0.1 s and the abort after ten times that, about
        // 1 s, so the test stays short.
        gate.setWaitTime(100);
        Outcome outcome(gate);
        LogCapture log;
        gate.checkCard(QStringLiteral("H1"));
        QCOMPARE(outcome.denied.count(), 1);
        // At this point H1 is already denied and only its checkout is left; isVoiding turns false
        // once the request has been aborted.
        QTRY_VERIFY_WITH_TIMEOUT(!gate.isVoiding(), 60000);
        QCOMPARE(log.count(QStringLiteral("vrata provjera karte prekinuta, nema odgovora H1"), QtWarningMsg), 1);
        // The abort closes the checkout only and must not count as another decision on the card.
        QCOMPARE(outcome.denied.count() + outcome.allowed.count(), 1);
    }

    // Destroyed while its checkout hangs, the gate ends the request and returns within its stop bound, far
    // sooner than the checkout's own limit of ten waits.
    void destroyedWithAHungCheckout()
    {
        FakeHttpServer server;
        FakeHttpServer::Reply silent;
        silent.silent = true;
        server.route("/t.php", silent);
        // Held by a pointer so that the destruction happens at a chosen line and can be timed.
        auto gate = std::make_unique<ZelvoGate>();
        gate->setObjectName(QStringLiteral("vrata"));
        gate->setUrl(server.url(QStringLiteral("/t.php")));
        // Left alone, the checkout would hang for 600 s, ten times this wait. A reset that returns
        // within the 60 s checked below cannot have waited for that.
        gate->setWaitTime(60000);
        // voidCard starts a checkout without a check, so nobody waits for a decision and only the
        // request is left to be ended.
        gate->voidCard(QStringLiteral("H2"));
        // The gate may be destroyed only after the request has reached the server, or there would
        // be no hanging checkout to end.
        QTRY_COMPARE_WITH_TIMEOUT(int(server.requests.size()), 1, 60000);
        QVERIFY(gate->isVoiding());
        LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();
        gate.reset();
        QVERIFY2(elapsed.elapsed() < 60000, qPrintable(QString::number(elapsed.elapsed())));
        // The text that must be missing says that something goes on without the gate.
        QVERIFY2(!log.contains(QStringLiteral("nastavlja bez kapije")), qPrintable(log.text()));
        // The aborted request answers no one.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("vrata provjera karte prekinuta, nema odgovora H2"), QtWarningMsg), 60000);
    }

    // In its own thread the gate checks as before; destroyed while a check waits there, the check ends and the
    // thread is stopped and deleted with the gate.
    void ownThreadStopsWithTheGate()
    {
        auto gate = std::make_unique<ZelvoGate>();
        // No url is set, so only the wait can end the first check: N1 is denied after 50 ms.
        gate->setWaitTime(50);
        gate->start();
        // A QPointer turns null when the thread object is deleted, so the last line can test for
        // the deletion without touching a dangling pointer.
        QPointer<QThread> thread = gate->thread();
        QVERIFY(thread != QThread::currentThread());
        QSignalSpy denied(gate.get(), &ZelvoGate::denied);
        QSignalSpy card(gate.get(), &ZelvoGate::currentCardChanged);
        // The gate now lives in another thread, so its methods are posted to it by name rather
        // than called. checkCard blocks over there while the test goes on here and polls the
        // spies.
        QMetaObject::invokeMethod(gate.get(), "checkCard", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("N1")));
        QTRY_COMPARE_WITH_TIMEOUT(denied.count(), 1, 60000);

        // Calls queued from one thread to one object run in the order they were posted, so N2 is
        // checked with the new wait of 600 s.
        QMetaObject::invokeMethod(gate.get(), "setWaitTime", Qt::QueuedConnection, Q_ARG(int, 600000));
        QMetaObject::invokeMethod(gate.get(), "checkCard", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("N2")));
        // The third change shows that N2 is being checked: the first set N1, the second cleared
        // it, the third set N2. Only then is the gate destroyed.
        QTRY_COMPARE_WITH_TIMEOUT(card.count(), 3, 60000);
        QElapsedTimer elapsed;
        elapsed.start();
        gate.reset();
        // Ten times shorter than the wait, so the check must have been broken off, not sat out.
        QVERIFY2(elapsed.elapsed() < 60000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(thread.isNull());
    }

    // In its own thread, with a check waiting on a checkout the service never answers, the gate destroyed
    // returns within its stop bounds, its thread gone, and the aborted checkout answers no one.
    void ownThreadStopsWithAHungCheckout()
    {
        FakeHttpServer server;
        FakeHttpServer::Reply silent;
        silent.silent = true;
        server.route("/t.php", silent);
        auto gate = std::make_unique<ZelvoGate>();
        gate->setObjectName(QStringLiteral("vrata"));
        gate->setUrl(server.url(QStringLiteral("/t.php")));
        // Called directly, as the gate still belongs to this thread; after start() such calls have
        // to be queued.
        gate->setWaitTime(600000);
        gate->start();
        QPointer<QThread> thread = gate->thread();
        QVERIFY(thread != QThread::currentThread());
        QMetaObject::invokeMethod(gate.get(), "checkCard", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("H3")));
        // By now both are open in the gate's thread: the check that waits for an answer and the
        // request that will not get one.
        QTRY_COMPARE_WITH_TIMEOUT(int(server.requests.size()), 1, 60000);
        LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();
        gate.reset();
        // Far below the ten wait times the checkout would hang on its own.
        QVERIFY2(elapsed.elapsed() < 60000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(thread.isNull());
        // Neither text may appear: the first speaks of something not stopped, the second of
        // something that goes on without the gate.
        QVERIFY2(!log.contains(QStringLiteral("nije zaustavljena")), qPrintable(log.text()));
        QVERIFY2(!log.contains(QStringLiteral("nastavlja bez kapije")), qPrintable(log.text()));
        // Polled, because the aborted checkout may log only after the destructor has returned.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("vrata provjera karte prekinuta, nema odgovora H3"), QtWarningMsg), 60000);
    }

    // Without a pin open() has nothing to pulse and stays silent. Setting pin 3 is logged once
    // although it is set twice, since the second call changes nothing; after that open() logs a
    // pulse on pin 3.
    void simulatedOutput()
    {
        ZelvoGate gate;
        gate.setObjectName(QStringLiteral("vrata"));
        LogCapture log;
        gate.open();
        QVERIFY(log.text().isEmpty());
        gate.setGpio(3);
        gate.setGpio(3);
        QCOMPARE(log.count(QStringLiteral("vrata simulacija izlazni gpio 3"), QtWarningMsg), 1);
        gate.open();
        QCOMPARE(log.count(QStringLiteral("vrata simulacija pulse gpio 3"), QtWarningMsg), 1);
    }

    // The ticket database: a stub of the stored function in the PostgreSQL cluster that ./test.sh starts.
    void ticketDatabase()
    {
        // The test needs a running cluster, so without this variable it is skipped instead of
        // failed.
        const QString host = qEnvironmentVariable("KASA_TEST_PGHOST");
        if (host.isEmpty())
            QSKIP("KASA_TEST_PGHOST is not set: no PostgreSQL test cluster");
        {
            // The block ends the life of the connection and of its query before removeDatabase is
            // called below, which Qt requires to be free of users.
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("tarvo-admin"));
            admin.setHostName(host);
            admin.setUserName(qEnvironmentVariable("KASA_TEST_PGUSER", QStringLiteral("postgres")));
            admin.setDatabaseName(QStringLiteral("postgres"));
            QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
            QSqlQuery q(admin);
            // The order matters: PostgreSQL will not drop a role that still owns a database, and
            // the new database names the role as its owner. The statements go one by one because
            // CREATE DATABASE cannot run inside a transaction block.
            for (const QString &statement :
                 { QStringLiteral("DROP DATABASE IF EXISTS bus"), QStringLiteral("DROP ROLE IF EXISTS peron"),
                   QStringLiteral("CREATE ROLE peron LOGIN PASSWORD '%1'").arg(QLatin1String(password)),
                   QStringLiteral("CREATE DATABASE bus OWNER peron") })
                QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tarvo-admin"));
        // The test's own view of the database, apart from the connection the gate opens. It logs
        // in as peron, so the tables and the function belong to the role the gate uses.
        QSqlDatabase bus = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("tarvo-bus"));
        bus.setHostName(host);
        bus.setUserName(QStringLiteral("peron"));
        bus.setDatabaseName(QStringLiteral("bus"));
        QVERIFY2(bus.open(), qPrintable(bus.lastError().text()));
        QSqlQuery q(bus);
        // The function notes each call in calls and returns the ticket's result: 1 for T1, 3 for
        // T3, and 0 through COALESCE for a code that is not in the table. SLOW sleeps 2 s first,
        // which leaves time to add cards behind it.
        for (const QString &statement :
             { QStringLiteral("CREATE TABLE tickets (code text PRIMARY KEY, result integer)"),
               QStringLiteral("CREATE TABLE calls (id serial PRIMARY KEY, code text, location integer)"),
               QStringLiteral("INSERT INTO tickets VALUES ('T1', 1), ('T3', 3), ('SLOW', 1), ('X1', 1), ('X2', 1)"),
               QStringLiteral("CREATE FUNCTION public.peron_prolaz(ticket text, place integer) RETURNS integer AS $$ "
                              "BEGIN INSERT INTO calls (code, location) VALUES (ticket, place); "
                              "IF ticket = 'SLOW' THEN PERFORM pg_sleep(2); END IF; "
                              "RETURN COALESCE((SELECT result FROM tickets WHERE code = ticket), 0); END $$ "
                              "LANGUAGE plpgsql") })
            QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));

        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("kasa.conf"));
        {
            // QSettings writes its file at the latest when it is destroyed, so the block has to
            // close before the gate reads the settings.
            QSettings settings(config, QSettings::IniFormat);
            settings.setValue(QStringLiteral("TarvoDatabase/host"), host);
            settings.setValue(QStringLiteral("TarvoDatabase/password"), QLatin1String(password));
        }
        // Set before the gate is made, so that it finds the host and password in this file. The
        // user and database names are not in it, yet are expected as "peron" and "bus" below.
        qputenv("KASA_CONFIG", config.toLocal8Bit());
        // Outlives the gate's block, so messages from the gate's destruction are captured too and
        // are covered by the password search at the end.
        LogCapture log;
        {
            ZelvoGate gate;
            gate.setObjectName(QStringLiteral("peron"));
            gate.setLocation(5);
            gate.setWaitTime(20000);
            gate.dbConnect();
            QVERIFY(gate.connector());
            QCOMPARE(gate.connector()->objectName(), QStringLiteral("TarvoDB (zelvo)"));
            QCOMPARE(gate.connector()->username(), QStringLiteral("peron"));
            QCOMPARE(gate.connector()->database(), QStringLiteral("bus"));
            QVERIFY(log.contains(QStringLiteral("TarvoDB (zelvo): veza uspostavljena...")));
            Outcome outcome(gate);
            // No url is set here, so the check goes through the database; the function returns 1
            // for T1, and the gate allows.
            gate.checkCard(QStringLiteral("T1"));
            QCOMPARE(outcome.allowed.count(), 1);
            // The voiding task logs from its own thread, after the answer.
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("TarvoDB (zelvo)Ponistena karta T1")), 60000);
            // T3 is found, but its result is 3. Only a result of 1 lets a card through here, and
            // the log names the number.
            gate.checkCard(QStringLiteral("T3"));
            QCOMPARE(outcome.denied.count(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(
                log.contains(QStringLiteral("nije pronadjena ili je vec ponistena, affected = 3"), QtWarningMsg),
                60000);

            // Cards queued while the task works are voided newest first.
            gate.voidCard(QStringLiteral("SLOW"));
            // Its call's row shows only once the call has returned: the call is watched asleep instead.
            QTRY_VERIFY_WITH_TIMEOUT(q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                                           "'bus' AND wait_event = 'PgSleep'"))
                                         && q.next() && q.value(0).toInt() == 1,
                                     60000);
            // SLOW is already in its call, so X1 and X2 both wait; X2 came last and goes first,
            // giving SLOW, X2, X1.
            gate.voidCard(QStringLiteral("X1"));
            gate.voidCard(QStringLiteral("X2"));
            QTRY_VERIFY_WITH_TIMEOUT(!gate.isVoiding(), 60000);
            // The serial id numbers the calls as they were made, and the location shows that the
            // gate's 5 was passed along.
            QVERIFY(q.exec(QStringLiteral("SELECT code, location FROM calls ORDER BY id")));
            QStringList calls;
            while (q.next())
                calls.append(q.value(0).toString() + QLatin1Char('@') + q.value(1).toString());
            QCOMPARE(calls, (QStringList { "T1@5", "T3@5", "SLOW@5", "X2@5", "X1@5" }));
        }
        qunsetenv("KASA_CONFIG");
        QVERIFY(!log.contains(QLatin1String(password)));
        bus.close();
    }
};

// Runs under a QCoreApplication, whose event loop is enough for sockets, timers and queued calls,
// so no display is needed.
QTEST_GUILESS_MAIN(TestZelvoGate)
#include "tst_zelvogate.moc"
