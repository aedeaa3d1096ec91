// Message page requests: any request bytes get exactly one answer, the icon answer for "GET /favicon" and the
// message page for everything else, with a length that is the page's own; a request kept as a message shows in
// the page as text in one cell, never as markup, and the page keeps no more rows than its buffer.
#include "harness.h"
#include "network/httpmessageserver.h"

#include <QCoreApplication>
#include <QTcpSocket>

namespace {

// A client connection that holds the request and takes the answer, without a network.
class Client : public QTcpSocket
{
public:
    explicit Client(const QByteArray &request)
        : m_request(request)
    {
        setOpenMode(QIODevice::ReadWrite);
    }
    QByteArray answer;
    int writes = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_request.size()));
        memcpy(data, m_request.constData(), size_t(n));
        m_request.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        answer.append(data, int(size));
        ++writes;
        return size;
    }

private:
    QByteArray m_request;
};

void setUp()
{
    static const bool done = [] {
        static int argc = 1;
        static char name[] = "fuzz_httpmessageserver";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    setUp();
    HttpMessageServer server;
    server.setBufferSize(3);
    const QString message = QString::fromUtf8(input);
    for (int i = 0; i < 4; ++i)
        server.addMessage(message);

    Client client(input);
    // By name, as the server connects its clients.
    QObject::connect(&client, SIGNAL(readyRead()), &server, SLOT(socketReadyRead()));
    emit client.readyRead();
    require(client.writes >= 1, "a request without an answer");
    const QByteArray answer = client.answer;
    if (input.startsWith("GET /favicon")) {
        require(answer == server.replyFavicon(), "an icon request did not get the icon answer");
    } else {
        const int head = answer.indexOf("\r\n\r\n");
        require(answer.startsWith("HTTP/1.1 200 OK\r\nContent-Length: ") && head > 0, "no message page");
        const QByteArray page = answer.mid(head + 4);
        const QByteArray length = answer.mid(33, head - 33).split('\r').first();
        require(length == QByteArray::number(page.size()), "a length that is not the page's");
        require(page.count("<tr>") == 3 && page.count("</td><td>") == 3, "not one row per kept message");
        for (int at = page.indexOf("<tr>"); at >= 0; at = page.indexOf("<tr>", at + 4)) {
            const QByteArray row = page.mid(at);
            const int cell = row.indexOf("</td><td>") + 9;
            const QByteArray text = row.mid(cell, row.indexOf("</td></tr>", cell) - cell);
            require(!text.contains('<') && !text.contains('>'), "a message reached the page as markup");
            QByteArray shown = text;
            shown.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
            require(shown == message.toUtf8(), "a message does not read back from its cell");
        }
    }
    // One request, one answer: more bytes on the connection are not read.
    const int writes = client.writes;
    emit client.readyRead();
    require(client.writes == writes, "a second answer on the same connection");
    return 0;
}
