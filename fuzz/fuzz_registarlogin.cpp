// Business register replies: whatever address a reply came from, the login form goes out again exactly when the
// address names a session page, and the line logged for it never shows the address's password or query. The
// site is a port on 127.0.0.1 that nothing listens on, so nothing leaves the machine.
#include "documents/registarlogin.h"
#include "harness.h"
#include "network/webreader.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

QStringList &logged()
{
    static QStringList lines;
    return lines;
}

void setUp()
{
    static const bool done = [] {
        static int argc = 1;
        static char name[] = "fuzz_registarlogin";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kasa.conf"));
        FILE *file = std::fopen(path.toLocal8Bit().constData(), "w");
        std::fputs("[RegistarLogin]\nsite=http://127.0.0.1:9\n", file);
        std::fclose(file);
        qputenv("KASA_CONFIG", path.toLocal8Bit());
        silenceMessages();
        qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { logged().append(message); });
        return true;
    }();
    (void)done;
}

// The login posts in flight, taken out of the manager so that the next input starts from none.
int takePosts(QNetworkAccessManager *manager)
{
    int posts = 0;
    for (QNetworkReply *reply : manager->findChildren<QNetworkReply *>()) {
        require(reply->url().host() == QLatin1String("127.0.0.1"), "a request to another host");
        if (reply->operation() == QNetworkAccessManager::PostOperation)
            ++posts;
        reply->disconnect();
        reply->abort();
        delete reply;
    }
    return posts;
}

std::unique_ptr<RegistarLogin> &login()
{
    static std::unique_ptr<RegistarLogin> made;
    return made;
}

} // namespace

// The network manager's thread is ended before exit, before the statics it uses go.
extern "C" void kasaFuzzCleanup()
{
    login().reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    setUp();
    if (!login())
        login() = std::make_unique<RegistarLogin>(QStringLiteral("user=kasa&pass=tajna"));
    QNetworkAccessManager *manager = login()->findChild<WebReader *>()->networkManager();
    const QString secret = QStringLiteral("Tajna9LozinkA");

    const QString text = QString::fromUtf8(input);
    logged().clear();
    login()->readResponse(input, text);
    require(takePosts(manager) == (text.contains(QLatin1String("Session")) ? 1 : 0),
            "the login was not posted exactly for a session page");

    const QString address
        = QStringLiteral("https://kasa:") + secret + QLatin1Char('@') + text + QStringLiteral("?sid=") + secret;
    logged().clear();
    login()->readResponse(QByteArray(), address);
    takePosts(manager);
    // The page may show the secret's letters only where the input itself spells them in the host or path,
    // as the address shows them: percent-decoded and, for the host, in its IDNA form.
    const QUrl parsed(address, QUrl::TolerantMode);
    const bool spelled = parsed.host(QUrl::PrettyDecoded).contains(secret, Qt::CaseInsensitive)
        || parsed.path(QUrl::PrettyDecoded).contains(secret, Qt::CaseInsensitive);
    const QString shown = QUrl::fromPercentEncoding(input);
    if (!spelled && !shown.contains(secret, Qt::CaseInsensitive) && !text.contains(secret, Qt::CaseInsensitive)) {
        for (const QString &line : qAsConst(logged()))
            require(!line.contains(secret, Qt::CaseInsensitive), "a password or a query reached the log");
    }
    return 0;
}
