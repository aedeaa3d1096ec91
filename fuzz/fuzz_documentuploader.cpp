// Document uploader, the service's replies: the input's first byte picks the status (a success, a refusal, an
// error or a redirect to the address on the first line of the rest), the rest is the reply's body. A loopback peer,
// also the process's HTTP proxy, answers every request with it, so that no request leaves the machine whatever a
// reply redirects to. Whatever the reply, each upload is one post of the form body to the configured endpoint,
// it returns once the reply is in, and a redirect is followed without the document.
#include "harness.h"
#include "loopbackproxy.h"
#include "sale/documentuploader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QUrl>

namespace {

LoopbackProxy *peer()
{
    static LoopbackProxy *made = [] {
        static int argc = 1;
        static char name[] = "fuzz_documentuploader";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        auto *server = new LoopbackProxy();
        useConfig("[DocumentUploader]\nhost=" + server->hostAndPort() + "\n");
        return server;
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    if (input.isEmpty())
        return 0;
    LoopbackProxy *server = peer();
    static const char *const statuses[] = {
        "200 OK",    "201 Created",           "400 Bad Request", "500 Internal Server Error", "301 Moved Permanently",
        "302 Found", "307 Temporary Redirect"
    };
    const int pick = uchar(input.at(0)) % 7;
    const QByteArray body = input.mid(1);
    QByteArray head = QByteArray("HTTP/1.1 ") + statuses[pick] + "\r\nContent-Type: application/json\r\n";
    if (pick >= 4)
        head += "Location: " + body.left(body.indexOf('\n')).replace('\r', "") + "\r\n";
    const QByteArray reply = head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    server->answer = [reply](int) { return reply; };
    server->clear();

    DocumentUploader uploader;
    uploader.uploadDocument(7100);
    require(!server->asked.isEmpty(), "an upload sent no request");
    require(server->asked.first().path() == QLatin1String(DocumentUploader::path),
            "an upload went to another path than the endpoint");
    require(server->asked.first().host() == QLatin1String("127.0.0.1") && server->asked.first().port() == server->port()
                && server->posted.first(),
            "the document was not posted to the configured host");
    // A redirect is followed by a plain request: the document itself goes nowhere else.
    for (int i = 1; i < server->posted.size(); ++i)
        require(!server->posted.at(i), "a reply's redirect posted the document again");
    if (pick < 4)
        require(server->asked.size() == 1, "an upload without a redirect was sent more than once");
    return 0;
}
