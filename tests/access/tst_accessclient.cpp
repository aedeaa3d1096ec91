/*
 * Tests the access client in two ways. Some tests hand JSON text straight to read(), which needs
 * no connection, while others run clients against a real AccessCenter listening on loopback over
 * an SQLite test database. For the live tests startSite() fills the database and starts the
 * centre, newClient() makes clients for its port, and cloned() waits until one is connected and
 * filled. The client's models are shared by the whole process, so tests that build their own state
 * reset them first. The clock is set by hand, which lets the reply time-out be crossed without
 * waiting for it.
 */
#include "access/accesscenter.h"
#include "access/accessclient.h"
#include "access/accessclientmenu.h"
#include "access/accesscontrol.h"
#include "access/accessmessage.h"
#include "access/presence.h"
#include "access/presencemodel.h"
#include "access/subjectgraphmodel.h"
#include "access/ustrel.h"
#include "accessfixture.h"
#include "catalogue/itemmodel.h"
#include "core/clock.h"
#include "core/serviceowner.h"
#include "fiscal/ticketprinter.h"
#include "io/command.h"
#include "io/ports/websocket/websocket.h"
#include "io/ports/websocket/websocketserver.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The time each test starts at. presence() issues its documents at the same second, and the ticket
// test prints that second.
const QDateTime morning(QDate(2026, 3, 16), QTime(9, 15, 30));

// Text that does not parse gives an empty object, not an error, so a typing mistake in a literal
// shows up later as missing fields.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Goes through the same AccessMessage encoding that the tests decode replies with, so messages fed
// to read() and request bodies share one format.
QByteArray text(const QJsonObject &message)
{
    return AccessMessage::toText(message);
}

// Clears the shared models and the ServiceOwner tables together. A test that makes a client
// without this could start with models or registrations left by an earlier one.
void resetClientModels()
{
    resetSharedModels();
    ServiceOwner::resetTables();
}

// A form's request: the client's envelope with the payload, keyed by its index.
Command *formRequest(AccessClient *client, const QJsonObject &payload, QObject *parent)
{
    // The envelope comes first and the payload is laid over it, so a payload key with the name of
    // an envelope key would replace it. The index must stay as the client issued it, because it is
    // what ties the reply to this command.
    QJsonObject request = client->jsonObjectInit();
    request.insert(QStringLiteral("command"), QStringLiteral("push"));
    for (auto it = payload.constBegin(); it != payload.constEnd(); ++it)
        request.insert(it.key(), it.value());
    // The command belongs to the parent. The tests pass the client, so a command that is still
    // waiting is deleted with it.
    auto *command = new Command(parent);
    // The header is the index as decimal text. The client compares it with the index of a reply:
    // in replies() a header "5" is matched by "index": 5 and not by "index": 4.
    command->requestHeader = QByteArray::number(request.value(QStringLiteral("index")).toVariant().toLongLong());
    command->requestBody = text(request);
    return command;
}

// A presence document as the centre sends it.
QJsonObject presence(int id, const QString &status, const QJsonValue &location, int number = 4)
{
    // The status and location decide what the client does with it: "open" keeps the document in
    // the model, while "ok", sent here with a null location, takes it out. The subject ids 10, 20,
    // 30 and 31 are resolved to names when a ticket is printed.
    return QJsonObject { { QStringLiteral("id"), id },
                         { QStringLiteral("number"), number },
                         { QStringLiteral("status"), status },
                         { QStringLiteral("type"), QStringLiteral("ulaz") },
                         { QStringLiteral("customer_id"), 10 },
                         { QStringLiteral("driver_id"), 20 },
                         { QStringLiteral("vehicle_id"), 30 },
                         { QStringLiteral("trailer_id"), 31 },
                         { QStringLiteral("location_id"), location },
                         { QStringLiteral("issue_date"), QStringLiteral("2026-03-16T09:15:30") } };
}

// The key names the kind of element in the array, "subject" or "presence" in these tests.
QJsonObject notification(const QString &key, const QJsonArray &elements)
{
    return QJsonObject { { QStringLiteral("command"), QStringLiteral("notify") },
                         { QStringLiteral("status"), QJsonObject() },
                         { key, elements } };
}

} // namespace

// The client against the real centre on loopback, and the messages it gets as they come.
class TestAccessClient : public QObject
{
    Q_OBJECT

private:
    // Declared before the centre and the clients, so it is destroyed after them even when
    // cleanup() has not run.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<AccessCenter> m_center;
    // Holding pointers keeps the addresses returned by newClient() valid when the vector grows.
    std::vector<std::unique_ptr<AccessClient>> m_clients;
    // Zero until a centre has started, which lets the system choose a free port. After that it
    // holds the port in use.
    int m_port = 0;

    // A site database with its subjects and route, and a centre on loopback; false when it failed.
    bool startSite()
    {
        // The steps depend on each other: the database must be open before subjects and route are
        // written, and both must be stored before the centre starts and serves them to clients.
        m_database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        if (!m_database->open())
            return false;
        resetClientModels();
        if (!storeSiteSubjects())
            return false;
        // Two route edges, 40 to 41 and 41 to 43, and one edge of the 'location' layer. The odd
        // one shows the layers apart: the graph model gets 3 rows, the route 2, and subject 42
        // stays out of the locations.
        if (!TestDatabase::exec(
                QStringLiteral("INSERT INTO subject_graph (id, layer, parent_id, child_id, name, weight) "
                               "VALUES (1, 'route', 40, 41, 'A-B', 1), (2, 'route', 41, 43, 'B-D', 1), "
                               "(3, 'location', 1, 42, 'C', 1)")))
            return false;
        return startCenter();
    }
    // Used for the first start and for a restart within one test. A restart listens on the port of
    // the first start, so clients that lost the centre can find it again.
    bool startCenter()
    {
        // Assigning over the old pointer would build the new centre while the old one still
        // exists, so the old one is destroyed first.
        m_center.reset();
        m_center = std::make_unique<AccessCenter>();
        // The text sets properties on the centre's WebSocketServer part, addressed by its class
        // name. It accepts loopback connections and listens on m_port, where 0 means a free port.
        ObjectModel::instance()->init(
            m_center.get(),
            QStringLiteral("WebSocketServer::acceptList=127.0.0.1;WebSocketServer::port=%1").arg(m_port));
        if (!m_center->server()->isListening())
            return false;
        // Reads back the port chosen for 0. newClient() needs the actual number, and so does a
        // later startCenter().
        m_port = m_center->server()->getPort();
        return true;
    }
    // An interval of 0 leaves the client unstarted, so a test can fill its queue before any
    // connection exists. It must then call start() itself. The client stays owned by m_clients.
    AccessClient *newClient(int interval = 300)
    {
        m_clients.push_back(std::make_unique<AccessClient>());
        AccessClient *client = m_clients.back().get();
        // The size is read after the client was added, so the first one is named "acc1".
        client->setObjectName(QStringLiteral("acc%1").arg(m_clients.size()));
        client->setPort(m_port);
        if (interval)
            client->start(interval);
        return client;
    }
    // Polls for up to 200 times 50 ms, about 10 seconds. Both flags are needed because isCloned()
    // stays true after the connection is lost.
    static bool cloned(AccessClient *client)
    {
        for (int waited = 0; waited < 200 && !(client->isConnected() && client->isCloned()); ++waited)
            QTest::qWait(50);
        // Reads the flags once more, so a clone that completes during the last wait still counts.
        return client->isConnected() && client->isCloned();
    }

private slots:
    void init()
    {
        Clock::setNow(morning);
        // The base for the time-out test: a request sent now is due at 1000 plus the time-out.
        Clock::setElapsed(1000);
    }
    void cleanup()
    {
        // Users go before what they use: clients, then the centre, then the shared models, and the
        // database last. closeAll() follows once the test database object is gone.
        m_clients.clear();
        m_center.reset();
        resetClientModels();
        m_database.reset();
        TestDatabase::closeAll();
        // Back to 0, so the next test gets a free port and does not depend on this one having been
        // released.
        m_port = 0;
        Clock::reset();
    }

    // The class map must hold each class's own static meta-object under its name. The comparison
    // is by pointer, so a base class registered under the name would fail.
    void registered()
    {
        AccessControl::registerObjects();
        Ustrel::registerObjects();
        const auto &classes = ObjectModel::instance()->classMap;
        QCOMPARE(classes.value(QStringLiteral("AccessClient")), &AccessClient::staticMetaObject);
        QCOMPARE(classes.value(QStringLiteral("AccessClientMenu")), &AccessClientMenu::staticMetaObject);
    }

    void construction()
    {
        // The models must be gone before the first client is made, or the checks below would find
        // instances it did not create.
        resetClientModels();
        AccessClient first;
        QCOMPARE(SubjectModel::one, first.subjects());
        QCOMPARE(ItemModel::one, first.items());
        QCOMPARE(SubjectGraphModel::one, first.graph());
        QCOMPARE(DocumentModel::registeredModel(QStringLiteral("presence")), first.presences());
        // as() finds a part of the client by its class name, and must return the very socket the
        // client uses.
        QCOMPARE(first.as(QStringLiteral("WebSocket")), first.socket());
        // A key with a class name in front reaches that part of the client, and a plain key sets
        // the client's own property. Semicolons separate the settings, so the comma in "D2,I1"
        // stays in the value.
        ObjectModel::instance()->init(&first, QStringLiteral("PresenceModel::editLocations=D2,I1;host=10.0.0.5"));
        QCOMPARE(first.presences()->editLocations(), QStringLiteral("D2,I1"));
        QCOMPARE(first.host(), QStringLiteral("10.0.0.5"));

        // A second client keeps the process-wide models of the first and takes over the name "presence".
        AccessClient second;
        QCOMPARE(SubjectModel::one, first.subjects());
        QCOMPARE(SubjectGraphModel::one, first.graph());
        QCOMPARE(DocumentModel::registeredModel(QStringLiteral("presence")), second.presences());
        // The ids must differ because a client uses the id in a reply to tell its own replies from
        // those of others.
        QVERIFY(first.clientId() != second.clientId());

        // Setters announce changes only.
        QSignalSpy port(&first, &AccessClient::portChanged);
        // The total of 1 also fixes the starting port: setting 2663 is silent because a new client
        // already has it, 2700 signals, and 2700 again is silent. Any other starting port would
        // give 2.
        first.setPort(2663);
        first.setPort(2700);
        first.setPort(2700);
        QCOMPARE(port.count(), 1);
    }

    // Follows a first connection from both ends: what the centre receives, and what the client's
    // models hold once the answer is in.
    void cloneOnConnect()
    {
        QVERIFY(startSite());
        // Attached before the client exists, so its very first request is recorded.
        QSignalSpy requests(m_center->server(), &WebSocketServer::received);
        LogCapture log;
        AccessClient *client = newClient();
        QVERIFY(cloned(client));
        QVERIFY(log.contains(QStringLiteral("Connected"), QtInfoMsg));
        QVERIFY(requests.count() >= 1);
        const QJsonObject first = AccessMessage::fromText(requests.at(0).at(0).toByteArray());
        // The default of -1 tells a missing index from the expected 0.
        QCOMPARE(first.value(QStringLiteral("index")).toInt(-1), 0);
        QCOMPARE(first.value(QStringLiteral("command")).toString(), QStringLiteral("clone"));
        QCOMPARE(first.value(QStringLiteral("client")).toString(), client->clientId());

        QCOMPARE(client->subjects()->rowCount(), siteSubjects().size());
        QCOMPARE(client->route()->rowCount(), 2);
        QCOMPARE(client->graph()->rowCount(), 3);
        // The table is built from the ends of the route edges, each id once: 40 and 41 from the
        // first edge, 41 and 43 from the second.
        QCOMPARE(client->locations().keys(), (QList<int> { 40, 41, 43 }));
        QCOMPARE(client->locations().value(43)->code(), QStringLiteral("D2"));
        QCOMPARE(client->status().value(QStringLiteral("color")).toString(), QStringLiteral("green"));
    }

    // A route may name a subject the clone did not bring. Its id must still be a key in the table,
    // with a null subject, so code that walks the locations has to check the pointer.
    void locationsOfUnknownSubjects()
    {
        resetClientModels();
        AccessClient client;
        QJsonObject clone = object(R"({"command": "clone", "subject": [{"id": 40, "code": "A1"}],
            "route": [{"id": 1, "layer": "route", "parent_id": 40, "child_id": 99},
                      {"id": 2, "layer": "route", "parent_id": 99, "child_id": 40}]})");
        // The whole clone must be announced once, not once for each model it fills.
        QSignalSpy clonedSpy(&client, &AccessClient::isClonedChanged);
        client.read(text(clone));
        QCOMPARE(clonedSpy.count(), 1);
        QCOMPARE(client.locations().keys(), (QList<int> { 40, 99 }));
        QCOMPARE(client.locations().value(40), client.subjects()->idMap.value(40));
        // Checked apart from the value, since a lookup of a missing key would give null as well.
        QVERIFY(client.locations().contains(99));
        QCOMPARE(client.locations().value(99), nullptr);
    }

    // A command queued without a connection must wait, go out after the clone request, and still
    // be matched with its reply. The second half puts a reply that belongs to nobody in front of a
    // waiting command.
    void queuedBeforeConnecting()
    {
        QVERIFY(startSite());
        QSignalSpy requests(m_center->server(), &WebSocketServer::received);
        // Not started yet, so the command is certain to be queued before there is a connection.
        AccessClient *client = newClient(0);
        Command *entry = formRequest(
            client,
            object(R"({"presence": {"customer_id": 10, "driver_id": 20, "vehicle_id": 30, "location_id": 40}})"),
            client);
        QSignalSpy finished(entry, &Command::finished);
        client->queue(entry);
        client->start(300);
        QVERIFY(finished.wait(60000));
        // The clone request and the queued command, with nothing sent twice.
        QCOMPARE(requests.count(), 2);
        QCOMPARE(AccessMessage::fromText(requests.at(0).at(0).toByteArray()).value(QStringLiteral("command")),
                 QStringLiteral("clone"));
        // The body goes out byte for byte as it was queued. The index inside it was fixed when the
        // form built it and must still agree with the header.
        QCOMPARE(requests.at(1).at(0).toByteArray(), entry->requestBody);
        const QJsonObject reply = AccessMessage::fromText(entry->responseBody);
        QCOMPARE(reply.value(QStringLiteral("index")).toInt(), 0);
        // The id is given by the centre. A reply without one yields 0, which the next check
        // rejects.
        const int id = reply.value(QStringLiteral("presence")).toObject().value(QStringLiteral("id")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(entry->state(), Command::Finished);
        // The notification brings the new document.
        QTRY_VERIFY_WITH_TIMEOUT(client->presences()->idMap.contains(id), 60000);

        // A location change written at once while a form's command waits: its reply is not the form's.
        Command *note
            = formRequest(client,
                          QJsonObject { { QStringLiteral("presence"),
                                          QJsonObject { { QStringLiteral("id"), id },
                                                        { QStringLiteral("note"), QStringLiteral("vaga") } } } },
                          client);
        LogCapture log;
        bool warnedFirst = false;
        // Records what had been logged at the moment the note finished. Looking at the log
        // afterwards could not show that the foreign reply came first and was turned away without
        // ending the note.
        connect(note, &Command::finished, this, [&] {
            warnedFirst = log.contains(QStringLiteral("Stigao Odgovor na pogresnu komandu"), QtWarningMsg);
        });
        QSignalSpy noteFinished(note, &Command::finished);
        // This request is written immediately and does not go through the queue, so its reply
        // carries an index that no current command has.
        client->setLocation(41, static_cast<Document *>(client->presences()->idMap.value(id)));
        client->queue(note);
        // Sends the queued note now and does not wait for the client's own timer, so that it is in
        // flight before any reply is processed.
        client->checkSend();
        QCOMPARE(client->current.data(), note);
        QVERIFY(noteFinished.wait(60000));
        QVERIFY(warnedFirst);
        QCOMPARE(AccessMessage::fromText(note->responseBody)
                     .value(QStringLiteral("presence"))
                     .toObject()
                     .value(QStringLiteral("note"))
                     .toString(),
                 QStringLiteral("vaga"));
        // The new location reaches the model through the centre's notification, which may come
        // later than the note's reply, so it is polled.
        QTRY_COMPARE_WITH_TIMEOUT(static_cast<Document *>(client->presences()->idMap.value(id))->locationId(), 41,
                                  60000);
    }

    void replies_data()
    {
        // Each row is one incoming message. inFlight says whether a command with index 5 is
        // waiting, finished whether the message must complete it, and type is the log level, or -1
        // where no log line is expected.
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("inFlight");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("type");
        // A message without a usable index cannot be matched to anything. It is logged as critical
        // and the waiting command stays.
        QTest::newRow("no index") << QByteArray(R"({"command": "push"})") << true << false << "neobradjena situacija"
                                  << int(QtCriticalMsg);
        QTest::newRow("no JSON") << QByteArray("push") << true << false << "neobradjena situacija"
                                 << int(QtCriticalMsg);
        QTest::newRow("nothing in flight") << QByteArray(R"({"command": "push", "index": 5})") << false << false
                                           << "stigao odgovor bez komande" << int(QtWarningMsg);
        QTest::newRow("another index") << QByteArray(R"({"command": "push", "index": 4})") << true << false
                                       << "Stigao Odgovor na pogresnu komandu" << int(QtWarningMsg);
        // A reply that names no client is accepted on its index alone.
        QTest::newRow("own index without client")
            << QByteArray(R"({"command": "push", "index": 5})") << true << true << QString() << -1;
        // replies() puts the client's own id in place of "@self", because the id is not known
        // before the client exists.
        QTest::newRow("own index and client")
            << QByteArray(R"({"command": "push", "index": 5, "client": "@self"})") << true << true << QString() << -1;
        // The index matches by chance but the client id does not. The message is passed over
        // without a warning and the command keeps waiting.
        QTest::newRow("another client's reply")
            << QByteArray(R"({"command": "push", "index": 5, "client": "other"})") << true << false << QString() << -1;
    }
    void replies()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, inFlight);
        QFETCH(bool, finished);
        QFETCH(QString, logged);
        QFETCH(int, type);
        resetClientModels();
        AccessClient client;
        message.replace("@self", client.clientId().toUtf8());
        // Declared after the client, so it is destroyed first and the client outlives the command
        // it points to.
        Command command;
        command.requestHeader = "5";
        command.requestBody = "{}";
        if (inFlight)
            client.current = &command;
        QSignalSpy done(&command, &Command::finished);
        LogCapture log;
        client.read(message);
        QCOMPARE(done.count(), finished ? 1 : 0);
        // Nothing is current if nothing was set or if the command finished. A rejected reply must
        // leave it in place: for "another index" this expects a current command.
        QCOMPARE(client.current.isNull(), !inFlight || finished);
        if (finished)
            QCOMPARE(command.responseBody, message);
        if (logged.isEmpty()) {
            // Both spellings are searched because the two warnings in the table differ in their
            // capital letter.
            QCOMPARE(log.count(QStringLiteral("odgovor"), QtWarningMsg), 0);
            QCOMPARE(log.count(QStringLiteral("Odgovor"), QtWarningMsg), 0);
        } else {
            QCOMPARE(log.count(logged, type), 1);
        }
    }

    // Losing the centre empties the client's subject data and ends the waiting command. When a
    // centre returns on the same port, the client must connect and fill itself again without help.
    void lostAndRegained()
    {
        QVERIFY(startSite());
        AccessClient *client = newClient();
        QVERIFY(cloned(client));
        // A request the centre answers without an index stays in flight.
        auto *stuck = new Command(client);
        stuck->requestHeader = "999";
        stuck->requestBody = R"({"index": 999})";
        QSignalSpy retired(stuck, &Command::finished);
        client->queue(stuck);
        // The command must be in flight before the centre goes, or the test would show how a
        // queued command is treated, not a sent one.
        QTRY_COMPARE_WITH_TIMEOUT(client->current.data(), stuck, 60000);
        QSignalSpy resets(client->presences(), &QAbstractItemModel::modelReset);

        LogCapture log;
        // Destroying the centre closes its side of the connection, which is what the client has to
        // notice.
        m_center.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!client->isConnected(), 60000);
        QCOMPARE(log.count(QStringLiteral("Disconnected from  \"127.0.0.1\" %1").arg(m_port), QtWarningMsg), 1);
        QCOMPARE(client->subjects()->rowCount(), 0);
        QCOMPARE(client->route()->rowCount(), 0);
        QCOMPARE(client->presences()->rowCount(), 0);
        QCOMPARE(client->items()->rowCount(), 0);
        QVERIFY(resets.count() >= 1);
        // The graph and the cloned flag survive the loss, unlike the models above. Code that needs
        // current data must therefore look at isConnected() too.
        QCOMPARE(client->graph()->rowCount(), 3);
        QVERIFY(client->isCloned());
        // Finished with an empty body is how the owner of a command learns that no answer came.
        QCOMPARE(retired.count(), 1);
        QVERIFY(stuck->responseBody.isEmpty());
        QVERIFY(client->current.isNull());
        // The table keeps its ids, never subjects that are gone.
        QCOMPARE(client->locations().keys(), (QList<int> { 40, 41, 43 }));
        QCOMPARE(client->locations().value(40), nullptr);

        QVERIFY(startCenter());
        QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 60000);
        // Nothing here asks for a clone; the rows return because the client requests one on each
        // new connection.
        QTRY_COMPARE_WITH_TIMEOUT(client->subjects()->rowCount(), siteSubjects().size(), 60000);
        // The entry that was null while disconnected points to a subject again.
        QVERIFY(client->locations().value(40));
    }

    // A request without an answer must not block the queue for ever. At the time-out it is
    // finished with an empty response and the next one is sent.
    void unansweredRequestRetired()
    {
        QVERIFY(startSite());
        AccessClient *client = newClient();
        QVERIFY(cloned(client));
        auto *stuck = new Command(client);
        stuck->requestHeader = "999";
        stuck->requestBody = R"({"index": 999})";
        Command *next = formRequest(client, object(R"({"status": {"text": "x"}})"), client);
        QSignalSpy stuckDone(stuck, &Command::finished);
        QSignalSpy nextDone(next, &Command::finished);
        client->queue(stuck);
        client->queue(next);
        QTRY_COMPARE_WITH_TIMEOUT(client->current.data(), stuck, 60000);
        // A little short of the time-out nothing moves.
        Clock::setElapsed(1000 + AccessClient::replyTimeoutMs - 1);
        client->checkSend();
        QCOMPARE(client->current.data(), stuck);
        // Exactly at the limit. checkSend() is not called here: the client's own timer has to
        // notice while the wait runs the event loop.
        Clock::setElapsed(1000 + AccessClient::replyTimeoutMs);
        QVERIFY(nextDone.wait(60000));
        QCOMPARE(stuckDone.count(), 1);
        QVERIFY(stuck->responseBody.isEmpty());
        QCOMPARE(AccessMessage::fromText(next->responseBody).value(QStringLiteral("command")).toString(),
                 QStringLiteral("push"));
    }

    void notifiedSubjects()
    {
        resetClientModels();
        AccessClient client;
        // Asking for the shared instance must give the client's model and not create a second one.
        QCOMPARE(SubjectModel::instance(), client.subjects());
        LogCapture log;
        client.read(text(notification(QStringLiteral("subject"),
                                      QJsonArray { object(R"({"id": 50, "type": "driver", "name": "Ana"})") })));
        QCOMPARE(client.subjects()->rowCount(), 1);
        QCOMPARE(log.count(QStringLiteral("Kreiran subjekat "), QtInfoMsg), 1);
        // Kept to show that the update below writes into this record and does not replace it, so
        // pointers held elsewhere stay valid.
        Record *held = client.subjects()->idMap.value(50);
        client.read(text(notification(QStringLiteral("subject"),
                                      QJsonArray { object(R"({"id": 50, "type": "driver", "name": "Ana B"})") })));
        QCOMPARE(log.count(QStringLiteral("Azuriran subjekat "), QtInfoMsg), 1);
        QCOMPARE(client.subjects()->rowCount(), 1);
        QCOMPARE(client.subjects()->idMap.value(50), held);
        QCOMPARE(held->name(), QStringLiteral("Ana B"));
    }

    // One document goes through its life, with two others that arrive already closed. The log
    // counts add up over the whole test, so removals are expected as 1, 2 and 3.
    void notifiedPresences()
    {
        resetClientModels();
        AccessClient client;
        client.read(text(QJsonObject { { QStringLiteral("command"), QStringLiteral("clone") },
                                       { QStringLiteral("subject"), siteSubjects() },
                                       { QStringLiteral("presence"), QJsonArray { presence(7, "open", 40) } } }));
        QCOMPARE(client.presences()->rowCount(), 1);
        LogCapture log;
        // One it lacks, already closed: added and removed at once.
        client.read(text(notification(QStringLiteral("presence"), QJsonArray { presence(8, "ok", QJsonValue()) })));
        QCOMPARE(log.count(QStringLiteral("Kreiran dokument "), QtInfoMsg), 1);
        QCOMPARE(log.count(QStringLiteral("Uklonjen dokument "), QtDebugMsg), 1);
        QCOMPARE(client.presences()->rowCount(), 1);
        // One without an id, already closed: it cannot be found by id, and goes all the same.
        client.read(
            text(notification(QStringLiteral("presence"),
                              QJsonArray { QJsonObject { { QStringLiteral("status"), QStringLiteral("ok") } } })));
        QCOMPARE(log.count(QStringLiteral("Uklonjen dokument "), QtDebugMsg), 2);
        QCOMPARE(client.presences()->rowCount(), 1);
        QCOMPARE(client.presences()->at(0)->id(), 7);
        // A held one moves, then closes.
        client.read(text(notification(QStringLiteral("presence"), QJsonArray { presence(7, "open", 41) })));
        QCOMPARE(log.count(QStringLiteral("Azuriran dokument "), QtInfoMsg), 1);
        QCOMPARE(client.presences()->rowCount(), 1);
        QCOMPARE(static_cast<Document *>(client.presences()->idMap.value(7))->locationId(), 41);
        // Status "ok" removes the document even though the same message also updates it.
        client.read(text(notification(QStringLiteral("presence"), QJsonArray { presence(7, "ok", QJsonValue()) })));
        QCOMPARE(client.presences()->rowCount(), 0);
        QCOMPARE(log.count(QStringLiteral("Uklonjen dokument "), QtDebugMsg), 3);
    }

    void arrivals_data()
    {
        QTest::addColumn<QJsonValue>("from");
        QTest::addColumn<QJsonValue>("to");
        QTest::addColumn<bool>("arrived");
        // The client's own locations are D2 and I1. Going from 40, code A1, to 44, code I1, enters
        // them from outside and is an arrival. From 43, code D2, the vehicle was inside already.
        QTest::newRow("into the care") << QJsonValue(40) << QJsonValue(44) << true;
        QTest::newRow("between own locations") << QJsonValue(43) << QJsonValue(44) << false;
        QTest::newRow("code held in the joined text") << QJsonValue(40) << QJsonValue(45) << true;
        // A document that had no location before the move does not count as an arrival.
        QTest::newRow("from no location") << QJsonValue() << QJsonValue(44) << false;
        QTest::newRow("out of the care") << QJsonValue(44) << QJsonValue(40) << false;
    }
    void arrivals()
    {
        QFETCH(QJsonValue, from);
        QFETCH(QJsonValue, to);
        QFETCH(bool, arrived);
        resetClientModels();
        AccessClient client;
        // Set before any message is read, since the client compares locations with this list when
        // a document moves.
        client.presences()->setEditLocations(QStringLiteral("D2,I1"));
        QJsonArray subjects = siteSubjects();
        subjects.append(object(R"({"id": 44, "type": "location", "name": "Izlaz", "code": "I1"})"));
        subjects.append(object(R"({"id": 45, "type": "location", "name": "Jedan", "code": "1"})"));
        client.read(text(QJsonObject { { QStringLiteral("command"), QStringLiteral("clone") },
                                       { QStringLiteral("subject"), subjects },
                                       { QStringLiteral("presence"), QJsonArray { presence(7, "open", from) } } }));
        // Attached after the clone, so the signal is counted for the move alone.
        QSignalSpy spy(&client, &AccessClient::subjectArrived);
        client.read(text(notification(QStringLiteral("presence"), QJsonArray { presence(7, "open", to) })));
        QCOMPARE(spy.count(), arrived ? 1 : 0);
    }

    // One notification may carry a status and several displays, and displayUpdated must come once
    // for each element of the array.
    void displaysAndStatus()
    {
        resetClientModels();
        AccessClient client;
        QSignalSpy displays(&client, &AccessClient::displayUpdated);
        QSignalSpy connected(&client, &AccessClient::isConnectedChanged);
        client.read(text(object(R"({"command": "notify", "status": {"icon": "clock"},
            "display": [{"code": "D1", "text": "4", "connected": true}, {"code": "D2", "text": "", "connected": false}]})")));
        QCOMPARE(displays.count(), 2);
        QCOMPARE(displays.at(1).at(0).toJsonObject().value(QStringLiteral("code")).toString(), QStringLiteral("D2"));
        // The signal carries true although this client was never started and its isConnected()
        // stays false. Listeners that need the actual state must read the property.
        QCOMPARE(connected.count(), 1);
        QCOMPARE(connected.at(0).at(0).toBool(), true);
        QVERIFY(!client.isConnected());
        QCOMPARE(client.status(), object(R"({"icon": "clock"})"));
    }

    // A document chosen for printing before it exists is printed when its notification arrives,
    // and once only.
    void ticket()
    {
        resetClientModels();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("printer"));
        // Made before the client, so it outlives the client that points to it.
        TicketPrinter printer;
        // Each name in brackets is replaced by a value of the document, and %0A comes out as the
        // line break at the end of the ticket.
        printer.setTicketData("[number]|[id]|[issue_date]|[customer]|[driver]|[vehicle]|[trailer]%0A");
        printer.setLocalPrinter(file);
        // The client finds its printer by this path, so it must be registered before setPrinter().
        ObjectModel::instance()->registerObject(QStringLiteral("/test-ticket-printer"), &printer);
        AccessClient client;
        client.setPrinter(QStringLiteral("/test-ticket-printer"));
        QCOMPARE(client.ticketPrinter(), &printer);
        client.read(text(QJsonObject { { QStringLiteral("command"), QStringLiteral("clone") },
                                       { QStringLiteral("subject"), siteSubjects() } }));
        QSignalSpy printed(&printer, &TicketPrinter::ticketCompleted);
        // The client does not hold document 12 yet. It remembers the id and waits for the
        // document.
        client.setDocumentToPrint(12);
        client.read(text(notification(QStringLiteral("presence"), QJsonArray { presence(12, "open", 40, 3) })));
        QCOMPARE(printed.count(), 1);
        QFile out(file);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QString issued = QDateTime(QDate(2026, 3, 16), QTime(9, 15, 30)).toString(Qt::TextDate);
        // Number 3 and id 12 come first, as in the template. The last letter of the driver's name,
        // "ć", is printed as "}".
        QCOMPARE(QString::fromUtf8(out.readAll()),
                 QStringLiteral("3|12|%1|Transport AD|Petar Petrovi}|PG123AB|PG-T-9\n").arg(issued));
        // The remembered id is cleared after printing, which keeps the update below from printing
        // a second ticket.
        QCOMPARE(client.documentToPrint(), 0);
        // Its later updates print nothing.
        client.read(text(notification(QStringLiteral("presence"), QJsonArray { presence(12, "open", 41, 3) })));
        QCOMPARE(printed.count(), 1);

        LogCapture log;
        // A printer is set at this point, so the error is about the unknown id and nothing else.
        client.printDocument(77);
        QCOMPARE(log.count(QStringLiteral("Nije pronadjen dokument  77"), QtCriticalMsg), 1);
        // A path without a ticket printer leaves the client without one, its text unchanged.
        QObject other;
        ObjectModel::instance()->registerObject(QStringLiteral("/test-not-a-printer"), &other);
        QSignalSpy changed(&client, &AccessClient::printerChanged);
        client.setPrinter(QStringLiteral("/test-not-a-printer"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(client.printer(), QStringLiteral("/test-ticket-printer"));
        // Document 12 is known, so what stops it is the printer dropped by the failed
        // setPrinter(), even though printer() still returns the old path.
        client.printDocument(12);
        QCOMPARE(log.count(QStringLiteral("Stampac nije postavljen"), QtCriticalMsg), 1);
        QCOMPARE(printed.count(), 1);
    }

    // The menu is bound to one client, but the day's state belongs to the centre: it must reach
    // the other connected client and also one that joins later.
    void dayMenu()
    {
        QVERIFY(startSite());
        AccessClient *first = newClient();
        AccessClient *second = newClient();
        QVERIFY(cloned(first));
        QVERIFY(cloned(second));
        ObjectModel::instance()->registerObject(QStringLiteral("/test-acc"), first);

        AccessClientMenu menu;
        QCOMPARE(menu.objectName(), QStringLiteral("accessClientMenu"));
        QSignalSpy bound(&menu, &AccessClientMenu::clientChanged);
        menu.setClient(QStringLiteral("/test-acc"));
        // Binding the same path again must neither signal nor add the two entries a second time.
        menu.setClient(QStringLiteral("/test-acc"));
        QCOMPARE(bound.count(), 1);
        QCOMPARE(menu.client(), QStringLiteral("/test-acc"));
        const QList<QAction *> entries = menu.actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0)->objectName(), QStringLiteral("remoteTableMenuSyncNew"));
        QCOMPARE(entries.at(0)->text(), QStringLiteral("Početak Dana"));
        QCOMPARE(entries.at(1)->objectName(), QStringLiteral("remoteTableMenuSyncAll"));
        QCOMPARE(entries.at(1)->text(), QStringLiteral("Kraj Dana"));

        entries.at(1)->trigger();
        for (AccessClient *client : { first, second })
            QTRY_COMPARE_WITH_TIMEOUT(client->status().value(QStringLiteral("icon")).toString(),
                                      QStringLiteral("clock"), 60000);
        // Connects after the change was announced, so it can know the state only from its own
        // clone.
        AccessClient *later = newClient();
        QVERIFY(cloned(later));
        QCOMPARE(later->status().value(QStringLiteral("icon")).toString(), QStringLiteral("clock"));
        entries.at(0)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(later->status().value(QStringLiteral("icon")).toString(), QStringLiteral("success"),
                                  60000);
    }

    // A path with nothing behind it and a path to an object of another class are treated alike:
    // the menu stays empty and keeps no path.
    void menuWithoutClient()
    {
        AccessClientMenu menu;
        QObject other;
        ObjectModel::instance()->registerObject(QStringLiteral("/test-menu-other"), &other);
        for (const QString &path : { QStringLiteral("/test-no-client"), QStringLiteral("/test-menu-other") }) {
            menu.setClient(path);
            QVERIFY(menu.actions().isEmpty());
            QVERIFY(menu.client().isEmpty());
        }
        // Called directly, as there are no entries to trigger. The test passes if both return
        // without a client to send through.
        menu.clock();
        menu.success();
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestAccessClient)
#include "tst_accessclient.moc"
