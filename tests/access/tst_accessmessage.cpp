/*
 * Checks how access messages are packed into compressed bytes and read back, and how requests,
 * replies, notifications and display messages are built. Messages are written as JSON text and
 * parsed by a small helper, so a case reads like the message it stands for. QTest runs a slot
 * ending in _data first, then the slot it is named after once per row, with columns fetched by
 * name. The tests share no state and need no database, so their order is free.
 */
#include "access/accessmessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QtEndian>

namespace {

// Text that fails to parse gives an empty object, so a typing mistake in a literal looks the same
// as an expected empty result.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// The message form between the centre and its clients.
class TestAccessMessage : public QObject
{
    Q_OBJECT

private slots:
    void binaryForm()
    {
        // The name has letters outside ASCII on purpose: "Čačak" is 5 characters but 7 bytes in
        // UTF-8, so a length counted in characters would not match.
        const QJsonObject sent = object(R"({"command": "push", "index": 3, "subject": {"name": "Čačak", "id": 0}})");
        const QByteArray message = AccessMessage::encode(sent);
        const QByteArray text = QJsonDocument(sent).toJson(QJsonDocument::Indented);
        // Length of the indented text, most significant byte first, then its zlib stream.
        QCOMPARE(qFromBigEndian<quint32>(message.constData()), quint32(text.size()));
        // qUncompress expects the four length bytes in front of the stream, so the message goes in
        // whole.
        QCOMPARE(qUncompress(message), text);
        QCOMPARE(AccessMessage::decode(message), sent);
        QVERIFY(AccessMessage::toText(sent).contains("\n    \"command\": \"push\""));
    }

    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("empty") << QByteArray();
        // Read as a length, the first four characters would give about two thousand million, far
        // beyond the bound of 1000 used below.
        QTest::newRow("not compressed") << QByteArray("{\"command\": \"clone\"}");
        // Nine bytes are the four of the length and five of the stream, so the length is intact
        // but the data ends early.
        QTest::newRow("damaged stream") << AccessMessage::encode(object(R"({"command": "clone"})")).left(9);
        // The stream and the JSON are both valid here, but the top level is not an object.
        QTest::newRow("array") << qCompress(QByteArray("[1, 2]"));
        QTest::newRow("text") << qCompress(QByteArray("clone"));
        QTest::newRow("past the bound") << qCompress(QByteArray(2000, ' ') + "{}");
    }
    void unreadable()
    {
        QFETCH(QByteArray, message);
        // Failure has no separate signal in decode(): the caller gets an empty object.
        QCOMPARE(AccessMessage::decode(message, 1000), QJsonObject());
    }

    void parseError()
    {
        QString error;
        // The text ends where a value is due, so parsing fails and a reason must be filled in.
        QCOMPARE(AccessMessage::fromText("{\"command\": ", &error), QJsonObject());
        QVERIFY(!error.isEmpty());
        QCOMPARE(AccessMessage::fromText("{\"command\": \"clone\"}", &error), object(R"({"command": "clone"})"));
    }

    // The rows fix the rule for replies: the command is repeated, and a push also gets its index
    // and client back if it had them.
    void reply_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("push keeps its index")
            << object(R"({"command": "push", "index": 7, "version": 0, "user_id": 4, "subject": {}})")
            << object(R"({"command": "push", "index": 7})");
        QTest::newRow("push without index")
            << object(R"({"command": "push", "status": {}})") << object(R"({"command": "push"})");
        // 8589934592 is 2 to the power of 33, so an index passed through a 32-bit integer would be
        // lost.
        QTest::newRow("large index") << object(R"({"command": "push", "index": 8589934592})")
                                     << object(R"({"command": "push", "index": 8589934592})");
        QTest::newRow("clone has no index")
            << object(R"({"command": "clone", "index": 0, "user_id": 4})") << object(R"({"command": "clone"})");
        // Commands are matched by case: "Push" is repeated but gets no index, unlike "push".
        QTest::newRow("unknown command") << object(R"({"command": "Push", "index": 2})")
                                         << object(R"({"command": "Push"})");
        // With no command there is nothing to answer to, so even the index is dropped.
        QTest::newRow("no command") << object(R"({"index": 2, "user_id": 1})") << QJsonObject();
        QTest::newRow("push names its sender")
            << object(R"({"command": "push", "index": 1, "user_id": 3, "client": "a7"})")
            << object(R"({"command": "push", "index": 1, "client": "a7"})");
        QTest::newRow("clone names no sender")
            << object(R"({"command": "clone", "index": 0, "client": "a7"})") << object(R"({"command": "clone"})");
        QTest::newRow("other keys are not copied")
            << object(R"({"command": "push", "index": 1, "user_id": 3, "version": 0, "presence": {}})")
            << object(R"({"command": "push", "index": 1})");
    }
    void reply()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QJsonObject, reply);
        QCOMPARE(AccessMessage::reply(request), reply);
    }

    void envelopes()
    {
        QCOMPARE(AccessMessage::request(0, 12, QStringLiteral("clone")),
                 object(R"({"index": 0, "version": 0, "user_id": 12, "command": "clone"})"));
        // An empty command leaves the key out altogether instead of sending an empty string.
        QCOMPARE(AccessMessage::request(5, 0, QString()), object(R"({"index": 5, "version": 0, "user_id": 0})"));
        QCOMPARE(AccessMessage::notification(object(R"({"text": "x", "color": "red"})")),
                 object(R"({"command": "notify", "status": {"text": "x", "color": "red"}})"));
        QCOMPARE(AccessMessage::display(QStringLiteral("D2"), QStringLiteral("STOP"), false),
                 object(R"({"code": "D2", "text": "STOP", "connected": false})"));
    }

    void isReply_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<bool>("reply");
        QTest::newRow("push") << object(R"({"command": "push", "index": 1})") << true;
        // A message with no command counts as a reply, so isReply() is true even for an empty
        // object.
        QTest::newRow("without command") << QJsonObject() << true;
        QTest::newRow("clone") << object(R"({"command": "clone"})") << false;
        QTest::newRow("notify") << object(R"({"command": "notify"})") << false;
    }
    void isReply()
    {
        QFETCH(QJsonObject, message);
        QFETCH(bool, reply);
        QCOMPARE(AccessMessage::isReply(message), reply);
    }
};

// The test class is declared in a .cpp file, so its generated meta-object code has to be included
// after it.
QTEST_MAIN(TestAccessMessage)
#include "tst_accessmessage.moc"
