/*
 * Runs an AccessCenter inside the test process and talks to it over WebSocket connections on
 * loopback, checking replies, notifications, held models and database rows. A test opens a
 * database, resets the shared models, starts the centre and connects its clients; cleanup() takes
 * this down in the opposite order. The clock is fixed, so times, versions and durations can be
 * compared exactly. The clients live on the test's thread, so their messages arrive only while a
 * test waits in the event loop.
 */
#include "access/accesscenter.h"
#include "access/accesscontrol.h"
#include "access/accessmessage.h"
#include "access/presencemodel.h"
#include "access/subjectgraphmodel.h"
#include "accessfixture.h"
#include "catalogue/itemmodel.h"
#include "core/clock.h"
#include "core/serviceowner.h"
#include "io/peripherals/textdisplay.h"
#include "io/ports/websocket/websocket.h"
#include "io/ports/websocket/websocketserver.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// The moment at which a test starts. Tests that need time to pass set the clock forward from here:
// 90 seconds later is 09:17:00, and one day later is the next working day of the numbering.
const QDateTime morning(QDate(2026, 3, 16), QTime(9, 15, 30));

// Text that is no JSON object, such as an array, gives an empty object rather than a failure, so a
// typing mistake in a payload shows only in what the test compares afterwards.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A command in the payload is overwritten, while other keys such as index pass unchanged.
// push("{}") gives the bare request to which a test adds nested objects.
QJsonObject push(const char *payload)
{
    QJsonObject request = object(payload);
    request.insert(QStringLiteral("command"), QStringLiteral("push"));
    return request;
}

// A client of the centre on loopback: every message it gets, decoded.
class Client : public WebSocket
{
public:
    // Messages are appended in order of arrival, replies and notifications alike; the waiting
    // functions below rely on that order.
    Client()
    {
        connect(this, &WebSocket::received, this,
                [this](const QByteArray &text) { messages.append(AccessMessage::fromText(text)); });
    }
    bool connectTo(int port)
    {
        // The spy is made before open(), so the signal cannot be missed; after 10 seconds without
        // a connection the result is false. The centre may not have counted the socket by then,
        // which is why tests with two clients also wait for socketCount().
        QSignalSpy connected(this, &QWebSocket::connected);
        open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        return connected.wait(10000);
    }
    void send(const QJsonObject &request) { sendBinaryMessage(AccessMessage::toText(request)); }
    // Waits until a message that is no notification has come; the messages up to it stay in messages.
    QJsonObject reply()
    {
        // At most 200 waits of 50 ms, about 10 seconds, then an empty object. Each pass starts at
        // the first message, so the oldest one that is no notification is returned; a message
        // without a command counts as a reply. An empty reply and a timeout look the same to the
        // caller.
        for (int waited = 0; waited < 200; ++waited) {
            for (const QJsonObject &message : qAsConst(messages)) {
                if (message.value(QStringLiteral("command")) != QLatin1String("notify"))
                    return message;
            }
            QTest::qWait(50);
        }
        return QJsonObject();
    }
    QJsonObject exchange(const QJsonObject &request)
    {
        // Cleared before sending, so the reply to an earlier request is not taken for this one's.
        // A notification still under way from that request can land in the fresh list, so enter()
        // and move() wait for theirs before they return.
        messages.clear();
        send(request);
        return reply();
    }
    // Waits for the notification that follows the reply; false when none comes.
    bool notifiedAfterReply()
    {
        // Each pass scans the whole list afresh: a notification before the reply does not count,
        // one after it does. With display notice, reply and presence notice in the list the result
        // is true at the third; with the first two alone it goes on waiting, for about 10 seconds
        // at most.
        for (int waited = 0; waited < 200; ++waited) {
            bool replied = false;
            for (const QJsonObject &message : qAsConst(messages)) {
                const bool notification = message.value(QStringLiteral("command")) == QLatin1String("notify");
                if (replied && notification)
                    return true;
                replied = replied || !notification;
            }
            QTest::qWait(50);
        }
        return false;
    }
    // The notifications received so far, in order.
    QList<QJsonObject> notifications() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &message : messages) {
            if (message.value(QStringLiteral("command")) == QLatin1String("notify"))
                found.append(message);
        }
        return found;
    }
    QList<QJsonObject> messages;
};

void resetModels()
{
    resetSharedModels();
    ServiceOwner::resetTables();
}

int accessRows(int documentId)
{
    return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM access WHERE document_id = %1").arg(documentId))
        .toInt();
}

} // namespace

// The centre as its clients see it: clone, pushes, numbering, moves and notifications.
class TestAccessCenter : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_database;
    // Declared after the database, so that it is destroyed before it should the test object go
    // away with both still set.
    std::unique_ptr<AccessCenter> m_center;

    // A site database (with its subjects) and a centre listening on loopback as the configuration starts it;
    // false when the row is skipped or failed.
    bool startSite(bool subjects = true)
    {
        m_database = openAccessDatabase();
        if (!m_database)
            return false;
        // The process-wide models are forgotten once the new database is open, so that nothing
        // held from an earlier test stays in use. The subjects are stored before the centre
        // starts; with subjects false their table stays empty.
        resetModels();
        if (subjects && !storeSiteSubjects())
            return false;
        return restartCenter();
    }
    bool restartCenter()
    {
        // The old centre goes first, so that two never exist side by side; assigning alone would
        // build the new one before destroying the old.
        m_center.reset();
        m_center = std::make_unique<AccessCenter>();
        // Port 0 takes any free port, so a test does not collide with a program already listening;
        // port() tells which one it became. The accept list admits loopback, where the clients
        // come from.
        ObjectModel::instance()->init(m_center.get(),
                                      QStringLiteral("WebSocketServer::acceptList=127.0.0.1;WebSocketServer::port=0"));
        return m_center->server()->isListening();
    }
    int port() const { return m_center->server()->getPort(); }
    // A new entry of the vehicle at the location, through the client; its saved document.
    QJsonObject enter(Client &client, int location, int vehicle = 30)
    {
        QJsonObject presence { { QStringLiteral("customer_id"), 10 },
                               { QStringLiteral("driver_id"), 20 },
                               { QStringLiteral("vehicle_id"), vehicle },
                               { QStringLiteral("note"), QStringLiteral("ulaz") } };
        // Location 0 leaves the key out of the request altogether, which is a different request
        // from a location_id of 0 or null.
        if (location)
            presence.insert(QStringLiteral("location_id"), location);
        QJsonObject request = push("{}");
        request.insert(QStringLiteral("presence"), presence);
        const QJsonObject reply = client.exchange(request);
        // What a later exchange gets starts after this one's notification.
        if (reply.contains(QStringLiteral("presence")) && !client.notifiedAfterReply())
            qWarning() << "no notification after the entry";
        // A refused entry has no presence in its reply: the wait above is skipped and the caller
        // gets an empty object, whose fields read as 0 or as empty text.
        return reply.value(QStringLiteral("presence")).toObject();
    }
    QJsonObject move(Client &client, int id, const QJsonValue &location)
    {
        // Sends only the id and the new location; null as location takes the vehicle off the site.
        // Unlike enter() this returns the whole reply, because moves() looks it up among the
        // client's messages.
        QJsonObject request = push("{}");
        request.insert(QStringLiteral("presence"),
                       QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("location_id"), location } });
        const QJsonObject reply = client.exchange(request);
        if (reply.contains(QStringLiteral("presence")) && !client.notifiedAfterReply())
            qWarning() << "no notification after the move";
        return reply;
    }

private slots:
    // Set before a test builds its centre, whose first status text already carries the time, as
    // cloneOnEmptyDatabase() expects.
    void init() { Clock::setNow(morning); }
    void cleanup()
    {
        // The centre goes before the models, and both before the database they work on. This also
        // runs after a skipped or failed test, when the pointers may be null; resetting a null
        // unique_ptr does nothing.
        m_center.reset();
        resetModels();
        m_database.reset();
        TestDatabase::closeAll();
        Clock::reset();
    }

    void registered()
    {
        AccessControl::registerObjects();
        QCOMPARE(ObjectModel::instance()->classMap.value(QStringLiteral("AccessCenter")),
                 &AccessCenter::staticMetaObject);
    }

    // Gives rows with a column driver. accessDriverAvailable() and openAccessDatabase() both read
    // that column, so a test that calls them needs a _data function like this one.
    void cloneOnEmptyDatabase_data() { TestDatabase::driverRows(); }
    void cloneOnEmptyDatabase()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(startSite(false));
        Client first;
        Client second;
        QVERIFY(first.connectTo(port()));
        QVERIFY(second.connectTo(port()));
        // A client's connected signal says nothing of the server's side, so the test waits until
        // the centre counts both sockets; otherwise a reply meant for every client might miss the
        // second.
        QTRY_COMPARE_WITH_TIMEOUT(m_center->server()->socketCount(), 2, 60000);
        const QJsonObject reply = first.exchange(AccessMessage::request(0, 4, QStringLiteral("clone")));
        QStringList keys = reply.keys();
        // QJsonObject keeps its keys sorted, so the expected list is alphabetical whatever order
        // the centre inserts them in.
        QCOMPARE(keys,
                 QStringList({ "command", "display", "graph", "item", "presence", "route", "status", "subject" }));
        QCOMPARE(reply.value(QStringLiteral("command")).toString(), QStringLiteral("clone"));
        QCOMPARE(reply.value(QStringLiteral("status")).toObject(),
                 object(R"({"text": "Početak rada \n09:15:30", "color": "green"})"));
        QCOMPARE(reply.value(QStringLiteral("display")).toArray(), QJsonArray());
        QCOMPARE(reply.value(QStringLiteral("presence")).toArray(), QJsonArray());
        QCOMPARE(reply.value(QStringLiteral("route")).toArray(), QJsonArray());
        // The reply goes to every client.
        QCOMPARE(second.reply(), reply);
        QVERIFY(first.notifications().isEmpty());
    }

    void replies_data()
    {
        // Raw request bytes against the whole expected reply. A push echoes its index but not
        // user_id, an unknown command loses its index, commands are case-sensitive (Clone is not
        // clone), and input that is no JSON object yields an empty reply.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("push keeps its index") << QByteArray(R"({"command": "push", "index": 7, "user_id": 3})")
                                              << object(R"({"command": "push", "index": 7})");
        QTest::newRow("push without index") << QByteArray(R"({"command": "push"})") << object(R"({"command": "push"})");
        QTest::newRow("unknown command") << QByteArray(R"({"command": "Clone", "index": 1})")
                                         << object(R"({"command": "Clone"})");
        QTest::newRow("no JSON object") << QByteArray("[\"clone\"]") << QJsonObject();
        QTest::newRow("no JSON") << QByteArray("clone") << QJsonObject();
        QTest::newRow("unregistered display")
            << QByteArray(R"({"command": "push", "index": 2, "display": {"code": "G2", "number": 4, "text": "A1"}})")
            << object(R"({"command": "push", "index": 2, "error": "Displej nije pronadjen G2"})");
    }
    void replies()
    {
        QFETCH(QByteArray, request);
        QFETCH(QJsonObject, reply);
        m_database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(m_database->open());
        resetModels();
        QVERIFY(restartCenter());
        Client client;
        QVERIFY(client.connectTo(port()));
        // The bytes are sent as they stand, not through AccessMessage::toText, so the malformed
        // rows reach the centre unchanged.
        client.sendBinaryMessage(request);
        QCOMPARE(client.reply(), reply);
        // The same request once more, straight into process(): the answer must depend neither on
        // the socket nor on the first run. For the rows that expect an empty object this is the
        // deciding check, since reply() gives the same value on a timeout.
        QCOMPARE(AccessMessage::fromText(m_center->process(request)), reply);
    }

    void subjects_data() { TestDatabase::driverRows(); }
    void subjects()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(startSite());
        Client client;
        QVERIFY(client.connectTo(port()));
        SubjectModel *table = SubjectModel::instance();
        const int rows = table->rowCount();

        // A new one, and one under an id the table does not hold: both new rows, versioned now.
        for (const char *payload : { R"({"subject": {"type": "driver", "name": "Marko Marković", "code": "MM"}})",
                                     R"({"subject": {"id": 0, "type": "vehicle", "name": "Tam", "code": "BD1"}})" }) {
            const QJsonObject reply = client.exchange(push(payload));
            const QJsonObject saved = reply.value(QStringLiteral("subject")).toObject();
            // The largest id that siteSubjects() stores is 43, so a greater one shows that the row
            // got a new number, for a push without an id and for one with id 0 alike.
            QVERIFY2(saved.value(QStringLiteral("id")).toInt() > 43, payload);
            // The version is the time of saving in whole seconds since the epoch, here that of the
            // fixed clock.
            QCOMPARE(saved.value(QStringLiteral("version")).toVariant().toLongLong(), morning.toSecsSinceEpoch());
            QVERIFY(!reply.contains(QStringLiteral("error")));
            QTRY_COMPARE_WITH_TIMEOUT(client.notifications().size(), 1, 60000);
            QCOMPARE(client.notifications().at(0).value(QStringLiteral("subject")).toArray(), QJsonArray({ saved }));
        }
        QCOMPARE(table->rowCount(), rows + 2);

        // An edit changes the row it has.
        const QJsonObject edited
            = client.exchange(push(R"({"subject": {"id": 20, "name": "Petar Perić", "code": "PP"}})"))
                  .value(QStringLiteral("subject"))
                  .toObject();
        QCOMPARE(edited.value(QStringLiteral("name")).toString(), QStringLiteral("Petar Perić"));
        QCOMPARE(table->rowCount(), rows + 2);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM subject WHERE id = 20")).toString(),
                 QStringLiteral("Petar Perić"));

        // A subject without a name cannot be saved: nothing changes.
        const QJsonObject before = table->idMap.value(20)->toJsonObject();
        const QJsonObject failed = client.exchange(push(R"({"subject": {"id": 20, "name": null, "code": "NN"}})"));
        QCOMPARE(failed, object(R"({"command": "push", "error": "Greska cuvanja subjekta "})"));
        QCOMPARE(table->idMap.value(20)->toJsonObject(), before);
        QCOMPARE(client.exchange(push(R"({"subject": {"type": "vehicle", "name": null, "code": "DR"}})"))
                     .value(QStringLiteral("error"))
                     .toString(),
                 QStringLiteral("Greska cuvanja subjekta "));
        QCOMPARE(table->rowCount(), rows + 2);
    }

    // Pushed ids are kept, but none that is no row's id or that would leave the table no number for the subjects
    // made after it: those are refused, and new subjects are still numbered.
    void pushedIdsKeepTheNumbering_data() { TestDatabase::driverRows(); }
    void pushedIdsKeepTheNumbering()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(startSite());
        Client client;
        QVERIFY(client.connectTo(port()));
        SubjectModel *table = SubjectModel::instance();
        const int rows = table->rowCount();

        // A failing QCOMPARE or QVERIFY in here returns from the lambda alone: the failure is
        // recorded, but the test function goes on with the next push.
        const auto refused = [&](const char *payload, const QString &error) {
            const QJsonObject reply = client.exchange(push(payload));
            QCOMPARE(reply.value(QStringLiteral("error")).toString(), error);
            QVERIFY(!reply.contains(QStringLiteral("subject")));
        };
        // 2147483647 is the largest 32-bit int: kept as a row's id, it would leave no higher one
        // for the next subject.
        refused(R"({"subject": {"id": 2147483647, "type": "driver", "name": "Prvi", "code": "X1"}})",
                QStringLiteral("Neispravan id subjekta 2147483647"));
        refused(R"({"subject": {"id": -1, "type": "driver", "name": "Drugi", "code": "X2"}})",
                QStringLiteral("Neispravan id subjekta -1"));
        // 2 to the power of 32 cut to a 32-bit int is 0, the id that asks for a new row, so the
        // error has to quote the number as it was sent.
        refused(R"({"subject": {"id": 4294967296, "type": "driver", "name": "Treci", "code": "X3"}})",
                QStringLiteral("Neispravan id subjekta 4294967296"));
        // Asked of the table itself: the site's ids lie between 1 and 43, so a row outside that
        // range could only come from a push.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM subject WHERE id < 1 OR id > 43")).toInt(),
                 0);
        QCOMPARE(table->rowCount(), rows);

        // An id the table does not hold is kept as it came, and the numbering goes on after it.
        const QJsonObject kept
            = client.exchange(push(R"({"subject": {"id": 1000, "type": "vehicle", "name": "Tam", "code": "BD1"}})"));
        QCOMPARE(kept.value(QStringLiteral("subject")).toObject().value(QStringLiteral("id")).toInt(), 1000);
        for (const char *payload : { R"({"subject": {"type": "driver", "name": "Marko", "code": "MM"}})",
                                     R"({"subject": {"id": 0, "type": "driver", "name": "Janko", "code": "JJ"}})" }) {
            const QJsonObject reply = client.exchange(push(payload));
            QVERIFY2(!reply.contains(QStringLiteral("error")), payload);
            const int id = reply.value(QStringLiteral("subject")).toObject().value(QStringLiteral("id")).toInt();
            // Just above 1000, with room for a few numbers that a database may skip, rather than
            // exactly 1001 and 1002.
            QVERIFY2(id > 1000 && id < 1010, qPrintable(QString::number(id)));
        }
        QCOMPARE(table->rowCount(), rows + 3);

        // A visit's document as well.
        const QJsonObject visit = client.exchange(push(
            R"({"presence": {"id": -1, "customer_id": 10, "driver_id": 20, "vehicle_id": 30, "location_id": 40}})"));
        QCOMPARE(visit.value(QStringLiteral("error")).toString(), QStringLiteral("Neispravan id dokumenta -1"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document")).toInt(), 0);
    }

    // A reply or a notice goes to every client: it carries the table's columns only, whatever a push added.
    void pushedKeysThatAreNoColumnsAreDropped_data() { TestDatabase::driverRows(); }
    void pushedKeysThatAreNoColumnsAreDropped()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(startSite());
        Client client;
        QVERIFY(client.connectTo(port()));
        // A key that is no column name but would read as SQL if it were joined into a statement;
        // it goes into the subject, the visit and the visit's line alike.
        const QString injected = QStringLiteral("`name`=(select password_hash from user)");
        QJsonObject subject = object(R"({"type": "driver", "name": "Ivo", "code": "IV"})");
        subject.insert(injected, 1);
        QJsonObject line = object(R"({"item_id": 1, "quantity": 1, "price": 2.5})");
        line.insert(injected, 1);
        QJsonObject presence = object(R"({"customer_id": 10, "driver_id": 20, "vehicle_id": 30, "location_id": 40})");
        presence.insert(injected, 1);
        presence.insert(QStringLiteral("documentItem"), QJsonArray { line });
        QJsonObject request = push("{}");
        request.insert(QStringLiteral("subject"), subject);
        request.insert(QStringLiteral("presence"), presence);

        const QJsonObject reply = client.exchange(request);
        QVERIFY(!reply.contains(QStringLiteral("error")));
        QVERIFY(client.notifiedAfterReply());
        const QJsonObject savedSubject = reply.value(QStringLiteral("subject")).toObject();
        QCOMPARE(savedSubject.value(QStringLiteral("name")).toString(), QStringLiteral("Ivo"));
        const QJsonObject savedPresence = reply.value(QStringLiteral("presence")).toObject();
        QCOMPARE(savedPresence.value(QStringLiteral("vehicle_id")).toInt(), 30);
        QCOMPARE(savedPresence.value(QStringLiteral("documentItem")).toArray().size(), 1);
        const QJsonObject notice = client.notifications().value(0);
        QCOMPARE(notice.value(QStringLiteral("subject")).toArray(), QJsonArray { savedSubject });
        // Both messages are searched as whole text, so the key would be found at any depth, the
        // visit's line included.
        for (const QJsonObject &sent : { reply, notice }) {
            const QByteArray text = QJsonDocument(sent).toJson();
            QVERIFY2(!text.contains("select"), text.constData());
        }
    }

    void numbering_data() { TestDatabase::driverRows(); }
    void numbering()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(startSite());
        // Yesterday's vehicle still on site holds number 1; a closed document of today holds 5.
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO document (id, type, number, status, company_id, customer_id, issue_date, receipt_date) VALUES "
            "(900, 'ulaz', 1, 'open', 1, 10, '2026-03-15 18:00:00', '2026-03-15 18:00:00'), "
            "(901, 'ulaz', 5, 'ok', 1, 10, '2026-03-16 07:00:00', '2026-03-16 07:00:00')")));
        // startSite() started its centre before these rows were in the table; the new centre finds
        // them there when it starts.
        QVERIFY(restartCenter());
        Client client;
        QVERIFY(client.connectTo(port()));
        LogCapture log;
        // Number 1 is still held by yesterday's open document, so the first entry gets 2 and the
        // warning is logged once. The closed document's 5 does not push the numbering on to 6.
        QCOMPARE(enter(client, 40).value(QStringLiteral("number")).toInt(), 2);
        QCOMPARE(log.count(QStringLiteral("se ne moze iskoristiti jer postoji stariji nedovrsen zapis sa istim brojem"),
                           QtWarningMsg),
                 1);
        QCOMPARE(enter(client, 41).value(QStringLiteral("number")).toInt(), 3);

        // A failed entry (the closed document's id is taken) still uses up its number.
        const QJsonObject failed
            = client.exchange(push(R"({"presence": {"id": 901, "customer_id": 10, "location_id": 40}})"));
        QCOMPARE(failed.value(QStringLiteral("error")).toString(), QStringLiteral("Greska cuvanja dokumenta "));
        QVERIFY(!failed.contains(QStringLiteral("presence")));
        // Three documents are held: yesterday's open one and the entries numbered 2 and 3. The
        // failed entry, which used up 4, is not among them.
        QCOMPARE(m_center->presences()->rowCount(), 3);
        // After the lost 4 comes 5, although today's closed document has that number too: only
        // open documents block one.
        QCOMPARE(enter(client, 40).value(QStringLiteral("number")).toInt(), 5);

        // After a restart the day goes on from its largest open number.
        QVERIFY(restartCenter());
        // The open documents hold 1, 2, 3 and 5, so the numbering goes on after the largest, at 6,
        // and does not return to the unused 4.
        QCOMPARE(m_center->nextSequence(), 6);
        // The next day starts again at 1, past the numbers open documents still hold (1, 2, 3 and 5).
        Clock::setNow(morning.addDays(1));
        // Counted from 1 again, the numbers 1, 2 and 3 are taken, so 4 is the first free one; it
        // is the number the failed entry left unused.
        QCOMPARE(m_center->nextSequence(), 4);
    }

    void entry_data() { TestDatabase::driverRows(); }
    void entry()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(startSite());
        Client client;
        QVERIFY(client.connectTo(port()));
        const QJsonObject saved = enter(client, 40);
        const int id = saved.value(QStringLiteral("id")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(saved.value(QStringLiteral("status")).toString(), QStringLiteral("open"));
        QCOMPARE(saved.value(QStringLiteral("company_id")).toInt(), 1);
        // The description is put together from the subjects: the vehicle's code, the customer's
        // name and, after a line break, the driver's name.
        QCOMPARE(saved.value(QStringLiteral("description")).toString(),
                 QStringLiteral("PG123AB Transport AD \nPetar Petrović"));
        QCOMPARE(QDateTime::fromString(saved.value(QStringLiteral("receipt_date")).toString(), Qt::ISODate), morning);
        const QJsonArray access = saved.value(QStringLiteral("access")).toArray();
        // An entry books one access row, into area 40 and under customer 10. The visit without a
        // customer further down books its row under vehicle 30 instead.
        QCOMPARE(access.size(), 1);
        QCOMPARE(access.at(0).toObject().value(QStringLiteral("enter_area_id")).toInt(), 40);
        QCOMPARE(access.at(0).toObject().value(QStringLiteral("subject_id")).toInt(), 10);
        QCOMPARE(accessRows(id), 1);
        QTRY_COMPARE_WITH_TIMEOUT(client.notifications().size(), 1, 60000);
        QCOMPARE(client.notifications().at(0).value(QStringLiteral("presence")).toArray().at(0).toObject(), saved);
        QCOMPARE(client.notifications().at(0).value(QStringLiteral("status")).toObject(), m_center->status());

        // Neither company nor location: the vehicle books the row into no area.
        QJsonObject request = push("{}");
        request.insert(QStringLiteral("presence"), object(R"({"vehicle_id": 30, "driver_id": 20})"));
        const QJsonObject bare = client.exchange(request);
        QVERIFY2(!bare.contains(QStringLiteral("error")), AccessMessage::toText(bare).constData());
        const int bareId = bare.value(QStringLiteral("presence")).toObject().value(QStringLiteral("id")).toInt();
        QVERIFY(bareId > id);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT subject_id FROM access WHERE document_id = %1").arg(bareId))
                     .toInt(),
                 30);
        // Tested with isNull, since toInt would turn a null area into 0 and hide the difference
        // between the two.
        QVERIFY(
            TestDatabase::value(QStringLiteral("SELECT enter_area_id FROM access WHERE document_id = %1").arg(bareId))
                .isNull());
    }

    void moves_data() { TestDatabase::driverRows(); }
    void moves()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(startSite());
        TextDisplay gate;
        ObjectModel::instance()->registerObject(QStringLiteral("/test/displej-b3"), &gate);
        m_center->setDisplay(QStringLiteral("B3"), QStringLiteral("/test/displej-b3"));
        Client client;
        QVERIFY(client.connectTo(port()));
        const QJsonObject saved = enter(client, 40);
        const int id = saved.value(QStringLiteral("id")).toInt();
        const int number = saved.value(QStringLiteral("number")).toInt();

        // The display calls the vehicle: its change reaches the clients in a notification.
        QJsonObject call = push("{}");
        call.insert(QStringLiteral("display"),
                    QJsonObject { { QStringLiteral("code"), QStringLiteral("B3") },
                                  { QStringLiteral("number"), number },
                                  { QStringLiteral("text"), QStringLiteral("B3") },
                                  { QStringLiteral("fontColor"), QStringLiteral("#0F0") },
                                  { QStringLiteral("backColor"), QStringLiteral("#000") } });
        QVERIFY(!client.exchange(call).contains(QStringLiteral("error")));
        QCOMPARE(gate.intValue(), number);
        // Read without any further wait, so the display's notification must have come before the
        // reply or together with it.
        const QList<QJsonObject> called = client.notifications();
        QCOMPARE(called.size(), 1);
        QCOMPARE(called.at(0).value(QStringLiteral("display")).toArray(),
                 QJsonArray({ AccessMessage::display(QStringLiteral("B3"), gate.text(), true) }));
        QVERIFY(called.at(0).contains(QStringLiteral("status")));
        // The same text again changes nothing on the display.
        client.exchange(call);
        // An absent message cannot be waited for, so 200 ms give a stray notification the time to
        // arrive.
        QTest::qWait(200);
        QVERIFY(client.notifications().isEmpty());

        // A note books no move.
        QJsonObject note = push("{}");
        note[QStringLiteral("presence")]
            = QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("note"), "vaga" } };
        const QJsonObject noted = client.exchange(note).value(QStringLiteral("presence")).toObject();
        QCOMPARE(noted.value(QStringLiteral("note")).toString(), QStringLiteral("vaga"));
        // Still the one row of the entry: a push without location_id is not taken as a move to no
        // location.
        QCOMPARE(noted.value(QStringLiteral("access")).toArray().size(), 1);
        QCOMPARE(accessRows(id), 1);

        // 90 seconds later it moves on: the display that shows it stops, before the reply.
        Clock::setNow(morning.addSecs(90));
        const QJsonObject moved = move(client, id, 41);
        const QJsonObject document = moved.value(QStringLiteral("presence")).toObject();
        QCOMPARE(document.value(QStringLiteral("location_id")).toInt(), 41);
        QCOMPARE(document.value(QStringLiteral("status")).toString(), QStringLiteral("open"));
        QCOMPARE(QDateTime::fromString(document.value(QStringLiteral("location_date")).toString(), Qt::ISODate),
                 morning.addSecs(90));
        const QJsonArray rows = document.value(QStringLiteral("access")).toArray();
        QCOMPARE(rows.size(), 2);
        // The move completes the entry's row with the time spent there, 90 seconds, and adds a
        // second row that leaves 40 and enters 41.
        QCOMPARE(rows.at(0).toObject().value(QStringLiteral("duration")).toInt(), 90);
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("leave_area_id")).toInt(), 40);
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("enter_area_id")).toInt(), 41);
        // Only the entry's row has no leave_area_id at this point, so the condition picks it out
        // in the table.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT duration FROM access WHERE document_id = %1 AND "
                                                    "leave_area_id IS NULL")
                                         .arg(id))
                     .toInt(),
                 90);
        QVERIFY(gate.text().contains(QLatin1String("STOP")));
        // The whole reply is sought in the list, which move() no longer clears after sending. A
        // position above 0 means that something came before it, and the next check finds the
        // display's new text in message 0.
        const int replyAt = client.messages.indexOf(moved);
        QVERIFY(replyAt > 0);
        QCOMPARE(client.messages.at(0).value(QStringLiteral("display")).toArray().at(0).toObject().value("text"),
                 QJsonValue(gate.text()));

        // Leaving the site closes it; it leaves the table with the notification that carries it.
        const QJsonObject left = move(client, id, QJsonValue::Null).value(QStringLiteral("presence")).toObject();
        QCOMPARE(left.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QVERIFY(left.value(QStringLiteral("location_id")).isNull());
        QTRY_COMPARE_WITH_TIMEOUT(client.notifications().size(), 1, 60000);
        QCOMPARE(client.notifications().at(0).value(QStringLiteral("presence")).toArray().at(0).toObject(), left);
        // The model drops the closed document while the table keeps it with status ok, so the
        // clone that follows no longer lists it.
        QCOMPARE(m_center->presences()->rowCount(), 0);
        QCOMPARE(client.exchange(AccessMessage::request(9, 0, QStringLiteral("clone")))
                     .value(QStringLiteral("presence"))
                     .toArray(),
                 QJsonArray());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT status FROM document WHERE id = %1").arg(id)).toString(),
                 QStringLiteral("ok"));
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT enter_area_id FROM access WHERE document_id = %1 AND "
                                                   "leave_area_id = 41")
                                        .arg(id))
                    .isNull());
        // Three rows for the whole visit: into 40, from 40 to 41, and out of 41.
        QCOMPARE(accessRows(id), 3);
    }

    void failedMove_data() { TestDatabase::driverRows(); }
    void failedMove()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(startSite());
        Client client;
        QVERIFY(client.connectTo(port()));
        const int id = enter(client, 40).value(QStringLiteral("id")).toInt();
        Document *held = static_cast<Document *>(m_center->presences()->idMap.value(id));
        QVERIFY(held);
        const QJsonObject before = held->toJsonObject();

        // Without its table of access rows the document cannot be saved.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE access RENAME TO access_gone")));
        QJsonObject request = push("{}");
        // A changed location and a changed note in one push: both have to be taken back when the
        // save fails.
        request.insert(QStringLiteral("presence"),
                       QJsonObject { { QStringLiteral("id"), id },
                                     { QStringLiteral("location_id"), 0 },
                                     { QStringLiteral("note"), QStringLiteral("izlaz") } });
        // The clock moves on, so that a duration or a location date left behind by the failed push
        // would show in the comparison.
        Clock::setNow(morning.addSecs(60));
        const QJsonObject reply = client.exchange(request);
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE access_gone RENAME TO access")));
        QCOMPARE(reply.value(QStringLiteral("error")).toString(), QStringLiteral("Greska cuvanja dokumenta "));
        QVERIFY(!reply.contains(QStringLiteral("presence")));
        QCOMPARE(held->toJsonObject(), before);
        QCOMPARE(held->status(), QStringLiteral("open"));
        QCOMPARE(held->locationId(), 40);
        QCOMPARE(m_center->presences()->rowCount(), 1);

        // The next move saves what a single move books.
        const QJsonObject moved = move(client, id, 41).value(QStringLiteral("presence")).toObject();
        // Two rows, for the entry and for this move: one left over from the failed push would make
        // three.
        QCOMPARE(moved.value(QStringLiteral("access")).toArray().size(), 2);
        QCOMPARE(accessRows(id), 2);
    }

    void status_data() { TestDatabase::driverRows(); }
    void status()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(startSite());
        Client first;
        Client second;
        QVERIFY(first.connectTo(port()));
        QVERIFY(second.connectTo(port()));
        QTRY_COMPARE_WITH_TIMEOUT(m_center->server()->socketCount(), 2, 60000);
        const QJsonObject status = object(R"({"text": "Kraj rada", "color": "red", "icon": "clock"})");
        QJsonObject request = push("{\"index\": 4}");
        request.insert(QStringLiteral("status"), status);
        // exchange() clears the messages of the client that sends; the second one only listens, so
        // its list is cleared by hand.
        second.messages.clear();
        QCOMPARE(first.exchange(request), object(R"({"command": "push", "index": 4})"));
        for (Client *client : { &first, &second }) {
            QTRY_COMPARE_WITH_TIMEOUT(client->notifications().size(), 1, 60000);
            QCOMPARE(client->notifications().at(0), AccessMessage::notification(status));
        }

        first.messages.clear();
        // Changes the icon alone: the clone that follows still carries the text pushed before,
        // Kraj rada.
        m_center->setActiveIcon(QStringLiteral("success"));
        QTRY_COMPARE_WITH_TIMEOUT(first.notifications().size(), 1, 60000);
        QCOMPARE(first.notifications().at(0).value(QStringLiteral("status")).toObject().value(QStringLiteral("icon")),
                 QJsonValue(QStringLiteral("success")));
        QCOMPARE(first.exchange(AccessMessage::request(5, 0, QStringLiteral("clone")))
                     .value(QStringLiteral("status"))
                     .toObject()
                     .value(QStringLiteral("text")),
                 QJsonValue(QStringLiteral("Kraj rada")));
    }

    void acceptList()
    {
        m_database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(m_database->open());
        resetModels();
        m_center = std::make_unique<AccessCenter>();
        {
            LogCapture log;
            ObjectModel::instance()->init(m_center.get(), QStringLiteral("WebSocketServer::port=0"));
            QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("Lista dozvoljenih adresa je prazna"), QtWarningMsg), 1,
                                      60000);
        }
        // Only the listed peer gets in.
        m_center->server()->setAcceptList(QStringLiteral("10.1.2.3"));
        Client refused;
        // The list names another address than loopback, where this client comes from, so the
        // centre ends the connection. The spy exists before open(), so the signal is not missed.
        QSignalSpy gone(&refused, &QWebSocket::disconnected);
        refused.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port())));
        QVERIFY(gone.wait(60000));
        QCOMPARE(m_center->server()->socketCount(), 0);
        // A listed one does, and no warning is given.
        LogCapture log;
        ObjectModel::instance()->init(m_center.get(),
                                      QStringLiteral("WebSocketServer::acceptList=127.0.0.1;WebSocketServer::port=0"));
        Client admitted;
        QVERIFY(admitted.connectTo(port()));
        QCOMPARE(admitted.exchange(AccessMessage::request(0, 0, QStringLiteral("clone"))).value("command"),
                 QJsonValue(QStringLiteral("clone")));
        QCOMPARE(log.count(QStringLiteral("Lista dozvoljenih adresa je prazna")), 0);
    }

    void displays()
    {
        m_database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(m_database->open());
        resetModels();
        QVERIFY(restartCenter());
        TextDisplay ramp;
        TextDisplay scale;
        TextDisplay spare;
        ObjectModel::instance()->registerObject(QStringLiteral("/test/rampa"), &ramp);
        ObjectModel::instance()->registerObject(QStringLiteral("/test/vaga"), &scale);
        ObjectModel::instance()->registerObject(QStringLiteral("/test/rezerva"), &spare);
        m_center->setDisplay(QStringLiteral("D2"), QStringLiteral("/test/rampa"));
        m_center->setDisplay(QStringLiteral("A1"), QStringLiteral("/test/vaga"));
        // No object is registered under this name, so the code C7 gets no display and does not
        // appear in the clone's list.
        m_center->setDisplay(QStringLiteral("C7"), QStringLiteral("/test/nema"));
        ramp.setText(3, QStringLiteral("D2"));
        scale.setConnected(false);
        Client client;
        QVERIFY(client.connectTo(port()));
        const QJsonArray listed = client.exchange(AccessMessage::request(0, 0, QStringLiteral("clone")))
                                      .value(QStringLiteral("display"))
                                      .toArray();
        // Listed by code, A1 before D2, although D2 was set first. The last argument is the
        // connected state, false for the scale as set above.
        QCOMPARE(listed,
                 QJsonArray({ AccessMessage::display(QStringLiteral("A1"), scale.text(), false),
                              AccessMessage::display(QStringLiteral("D2"), ramp.text(), true) }));

        // Another display under a code takes its place; the one it replaced is known under no code.
        m_center->setDisplay(QStringLiteral("D2"), QStringLiteral("/test/rezerva"));
        client.messages.clear();
        LogCapture log;
        // The replaced display is still alive and registered under its name, so its change reaches
        // the centre, which no longer finds a code for it.
        ramp.setText(4, QStringLiteral("B3"));
        QCOMPARE(log.count(QStringLiteral("Nije pronadjena sifra za ") + QStringLiteral("/test/rampa"), QtCriticalMsg),
                 1);
        spare.setText(5, QStringLiteral("A1"));
        // Exactly one notification, from the spare display: the change of the replaced one has
        // reached no client.
        QTRY_COMPARE_WITH_TIMEOUT(client.notifications().size(), 1, 60000);
        QCOMPARE(client.notifications().at(0).value(QStringLiteral("display")).toArray(),
                 QJsonArray({ AccessMessage::display(QStringLiteral("D2"), spare.text(), true) }));
    }

    void subjectWithEntry_data() { TestDatabase::driverRows(); }
    void subjectWithEntry()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(startSite());
        Client client;
        QVERIFY(client.connectTo(port()));
        const QJsonObject request = push(R"({"index": 11,
            "subject": {"type": "trailer", "name": "Schmitz", "code": "PG-T-1"},
            "presence": {"customer_id": 10, "vehicle_id": 30, "location_id": 43}})");
        // One push may carry a subject and a visit together: the reply holds both under the
        // request's index, and a single notification after it announces both, not one for each.
        const QJsonObject reply = client.exchange(request);
        QCOMPARE(reply.value(QStringLiteral("index")).toInt(), 11);
        const QJsonObject subject = reply.value(QStringLiteral("subject")).toObject();
        const QJsonObject presence = reply.value(QStringLiteral("presence")).toObject();
        QCOMPARE(subject.value(QStringLiteral("code")).toString(), QStringLiteral("PG-T-1"));
        QCOMPARE(presence.value(QStringLiteral("location_id")).toInt(), 43);
        QVERIFY(client.notifiedAfterReply());
        const QList<QJsonObject> notifications = client.notifications();
        QCOMPARE(notifications.size(), 1);
        QCOMPARE(notifications.at(0).value(QStringLiteral("subject")).toArray(), QJsonArray({ subject }));
        QCOMPARE(notifications.at(0).value(QStringLiteral("presence")).toArray(), QJsonArray({ presence }));
    }
};

// TestAccessCenter carries Q_OBJECT in a source file, so the moc file included after this line has
// to follow the class definition; the test would not link without it.
QTEST_MAIN(TestAccessCenter)
#include "tst_accesscenter.moc"
