// Reply headers, cookies and redirects: whatever headers a reply carries, a redirect is followed only to http
// or https, and the cookie the reader sends back never holds a line break or a zero byte. Every request goes
// to a proxy on 127.0.0.1 that nothing listens on, so nothing leaves the machine.
#include "harness.h"
#include "network/webreader.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

#include <memory>

namespace {

// A finished reply with the headers of the input.
class Reply : public QNetworkReply
{
public:
    Reply(const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &headers, QObject *parent)
        : QNetworkReply(parent)
    {
        setUrl(url);
        setOperation(QNetworkAccessManager::GetOperation);
        for (const auto &header : headers)
            setRawHeader(header.first, header.second);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 302);
        open(QIODevice::ReadOnly);
        setFinished(true);
    }
    void abort() override { }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

// "Name: value" lines; a line that starts with a blank continues the value before it on a new line, the way
// the network layer joins repeated Set-Cookie headers.
QList<QPair<QByteArray, QByteArray>> headersOf(const QByteArray &input)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QByteArray &line : input.split('\n')) {
        if ((line.startsWith(' ') || line.startsWith('\t')) && !headers.isEmpty()) {
            headers.last().second += '\n' + line.mid(1);
            continue;
        }
        const int colon = line.indexOf(':');
        if (colon > 0)
            headers.append({ line.left(colon), line.mid(colon + 1).trimmed() });
    }
    return headers;
}

void checkRequests(QNetworkAccessManager *manager, QNetworkReply *own)
{
    for (QNetworkReply *sent : manager->findChildren<QNetworkReply *>()) {
        if (sent == own)
            continue;
        const QString scheme = sent->request().url().scheme();
        require(scheme == QLatin1String("http") || scheme == QLatin1String("https"), "a redirect to no network");
        const QByteArray cookie = sent->request().rawHeader("Cookie");
        require(!cookie.contains('\n') && !cookie.contains('\r') && !cookie.contains('\0'),
                "a line break in the cookie");
        sent->disconnect();
        sent->abort();
        delete sent;
    }
}

// The reader, made at the first input after the application.
std::unique_ptr<WebReader> &reader()
{
    static std::unique_ptr<WebReader> made;
    return made;
}

} // namespace

// The network manager's thread is ended before exit: it may still be opening a connection, and the statics it
// uses would go from under it.
extern "C" void kasaFuzzCleanup()
{
    reader().reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_webreader";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    if (!reader()) {
        reader() = std::make_unique<WebReader>();
        reader()->setTimeout(0);
        reader()->networkManager()->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
    }
    const QByteArray input = fuzzInput(data, size);
    QNetworkAccessManager *manager = reader()->networkManager();

    auto *reply = new Reply(QUrl(QStringLiteral("http://127.0.0.1:9/a/start")), headersOf(input), manager);
    reader()->processReply(reply);
    checkRequests(manager, reply);
    delete reply;

    // The next request to the same host carries the cookie, if any was taken.
    reader()->get(QStringLiteral("http://127.0.0.1:9/next"));
    checkRequests(manager, nullptr);
    return 0;
}
