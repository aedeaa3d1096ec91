// Operator's web-SMS pages: the input is the three pages the operator's server answers, split at zero bytes (the
// login answer, the send page, the answer to the send). A peer on 127.0.0.1 serves them, as the HTTP proxy of the
// process, so that every request, whatever address a page makes of it, reaches that peer and nothing else.
// Whatever the pages, a send ends with exactly one of its two signals, succeeds only when all three pages say so,
// asks no further after the first page that fails, and every request goes to the configured host.
#include "harness.h"
#include "loopbackproxy.h"
#include "network/tmobilesms.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QUrl>

namespace {

LoopbackProxy *peer()
{
    static LoopbackProxy *made = [] {
        static int argc = 1;
        static char name[] = "fuzz_tmobilesms";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        auto *server = new LoopbackProxy();
        const QByteArray origin = server->origin();
        useConfig("[TMobileSMS]\nlogin=\"67123456:lozinka\"\nhost=" + origin + "\nloginUrl=" + origin
                  + "/prijava/token\n");
        return server;
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    LoopbackProxy *server = peer();
    const QList<QByteArray> pages = input.split('\0').mid(0, 3);
    server->answer = [pages](int request) {
        const QByteArray page = pages.value(request);
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size())
            + "\r\n\r\n" + page;
    };
    server->clear();

    TMobileSMS sms;
    sms.setObjectName(QStringLiteral("sms"));
    int completed = 0;
    int failed = 0;
    QObject::connect(&sms, &TMobileSMS::smsCompleted, &sms, [&completed] { ++completed; });
    QObject::connect(&sms, &TMobileSMS::smsFailed, &sms, [&failed] { ++failed; });
    sms.sendSMS(QStringLiteral("+38267123456"), QStringLiteral("Vozilo PG123AB je na rampi"));

    require(completed + failed == 1, "a send did not end with exactly one signal");
    const QByteArray login = pages.value(0);
    const QByteArray sendPage = pages.value(1);
    const QByteArray answer = pages.value(2);
    const bool loggedIn = login.indexOf("/services_sms") > 0;
    const bool hasCode = sendPage.contains("code");
    const bool sent = answer.indexOf("Poruka je poslata") > 0;
    require(!completed || (loggedIn && hasCode && sent && server->asked.size() == 3),
            "a send succeeded without all three pages saying so");
    require(loggedIn || server->asked.size() == 1, "a failed login was followed by another request");
    for (const QUrl &url : qAsConst(server->asked))
        require(url.host() == QLatin1String("127.0.0.1") && url.port() == server->port() && url.userInfo().isEmpty(),
                "a page sent a request to another host than the configured one");
    return 0;
}
