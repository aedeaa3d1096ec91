/*
 * Runs RegistarLogin against a local fake HTTP server and checks both the requests it sends and
 * the lines it logs. Before each test a new server gets its pages, and a settings file with the
 * server's address is written and named in KASA_CONFIG; this has to happen before the test
 * constructs its RegistarLogin. The tests then drive the object through its timer, by handing it
 * responses directly, or by calling index() and login(). Requests travel through the event loop,
 * so the server's list is read after a wait, while the log can often be checked at once.
 */
#include "documents/registarlogin.h"
#include "fakehttpserver.h"
#include "logcapture.h"

#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The password holds an encoded plus sign, %2B. If the form were decoded or encoded a second time
// on its way, the body would no longer match these bytes.
const QByteArray formData = QByteArrayLiteral("korisnik=prodavnica&lozinka=Tajna%2B7&Submit=Prijava");

} // namespace

// The register session: the index page on the timer, the login form posted again for session pages only.
class TestRegistarLogin : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    FakeHttpServer *m_server = nullptr;

    // Needs m_server, whose URL becomes the site. With no storedForm the loginFormSecret key is
    // left out of the file altogether.
    void configure(const QString &storedForm = QString())
    {
        const QString path = m_dir.filePath(QStringLiteral("kasa.conf"));
        // QSettings keeps the keys a file already has, so without the removal a form stored for
        // one data row would still be there for the next.
        QFile::remove(path);
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("RegistarLogin/site"), m_server->url(QString()));
        if (!storedForm.isEmpty())
            settings.setValue(QStringLiteral("RegistarLogin/loginFormSecret"), storedForm);
        // Written to disk now, so the file is complete before KASA_CONFIG points to it.
        settings.sync();
        qputenv("KASA_CONFIG", path.toUtf8());
    }

    // Counts by path alone; the tests check the method and the body separately.
    int logins() const
    {
        int count = 0;
        for (const auto &request : m_server->requests)
            count += request.path() == RegistarLogin::logonPage ? 1 : 0;
        return count;
    }

private slots:
    // Runs before each data row as well, so every row starts with an empty request list and a
    // settings file without form data.
    void init()
    {
        m_server = new FakeHttpServer(this);
        m_server->route(RegistarLogin::indexPage, 200, "<html>index</html>");
        m_server->route(RegistarLogin::logonPage, 200, "<html>dobrodosli</html>");
        m_server->route("/montenegro/asp/SessionExpired.asp", 200, "<html>istekla sesija</html>");
        configure();
    }
    void cleanup()
    {
        // The test object is the server's parent and would keep it until the program ends, while
        // init() creates a new one each time.
        delete m_server;
        m_server = nullptr;
        qunsetenv("KASA_CONFIG");
    }

    void timerRequestsIndex()
    {
        LogCapture log;
        RegistarLogin registar(QString::fromUtf8(formData));
        // The timer is found as a direct child of the object; timers that belong to objects
        // further down are left out of the count.
        const QList<QTimer *> timers = registar.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(timers.size(), 1);
        QTimer *timer = timers.first();
        QCOMPARE(timer->interval(), 300000);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
        // Handles what is already queued, to show that construction alone sends no request and
        // that the first one waits for the timer.
        QCoreApplication::processEvents();
        QCOMPARE(log.count(QStringLiteral("-> index")), 0);
        QVERIFY(m_server->requests.isEmpty());

        // A short interval stands in for the five minutes.
        timer->setInterval(20);
        // Only the first request is examined, because a 20 ms timer may send several before the
        // wait ends.
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->requests.isEmpty(), 60000);
        QCOMPARE(m_server->requests.first().method, QByteArray("GET"));
        QCOMPARE(m_server->requests.first().path(), QByteArray(RegistarLogin::indexPage));
        QVERIFY(log.contains(QStringLiteral("RegistarLogin -> index"), QtWarningMsg));
        timer->stop();
    }

    // The rows set out what counts as a session page: the address contains "Session" with a
    // capital S, anywhere, even in the query. Two such responses in a row start two logins.
    void sessionPagesLogIn_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("expected");
        const QString session = QStringLiteral("https://register.example/montenegro/asp/SessionExpired.asp");
        QTest::newRow("session page") << QStringList { session } << 1;
        QTest::newRow("two session pages") << QStringList { session, session } << 2;
        QTest::newRow("lower case") << QStringList { QStringLiteral("https://register.example/asp/session.asp") } << 0;
        QTest::newRow("other page") << QStringList { QStringLiteral("https://register.example/montenegro/index.asp") }
                                    << 0;
        QTest::newRow("in the query") << QStringList { QStringLiteral("https://register.example/a.asp?to=Session") }
                                      << 1;
    }
    void sessionPagesLogIn()
    {
        QFETCH(QStringList, addresses);
        QFETCH(int, expected);
        LogCapture log;
        RegistarLogin registar(QString::fromUtf8(formData));
        // The responses are handed over directly, so the register.example addresses serve only as
        // text to be matched.
        for (const QString &address : addresses)
            registar.readResponse(QByteArrayLiteral("<html></html>"), address);
        // A login is started at once or not at all.
        QCOMPARE(log.count(QStringLiteral("-> login"), QtWarningMsg), expected);
        QCOMPARE(log.count(QStringLiteral("<- response"), QtWarningMsg), addresses.size());
        // The posts reach the server only while the event loop runs, hence the wait. Where 0 is
        // expected there is nothing to wait for, and the log count above carries the check.
        QTRY_COMPARE_WITH_TIMEOUT(logins(), expected, 60000);
        for (const auto &request : m_server->requests) {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.body, formData);
            QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        }
        // Concerns the row with a query in its address: the log may name the page but not what
        // follows the question mark.
        QVERIFY(!log.text().contains(QStringLiteral("?to=")));
    }

    // The site's redirect to its session page is what brings a new login; the credentials reach no log line.
    void redirectToSessionPage_data()
    {
        QTest::addColumn<bool>("fromSettings");
        QTest::newRow("given") << false;
        QTest::newRow("stored setting") << true;
    }
    void redirectToSessionPage()
    {
        QFETCH(bool, fromSettings);
        if (fromSettings)
            configure(QString::fromUtf8(formData));
        // Replaces the plain index page from init(). The query in the target gives the log checks
        // below something to look for.
        m_server->route(RegistarLogin::indexPage, 302, QByteArray(),
                        { { "Location", "/montenegro/asp/SessionExpired.asp?ref=index" } });
        // Debug lines are switched on before the capture starts, so the search for credentials
        // covers them too.
        QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true"));
        LogCapture log;
        RegistarLogin registar(fromSettings ? QString() : QString::fromUtf8(formData));
        // This one call sets off the whole chain: the index page redirects, the session page
        // arrives as the first response and causes the POST, and the logon page is the second
        // response.
        registar.index();
        QTRY_COMPARE_WITH_TIMEOUT(logins(), 1, 60000);
        // The login's own reply comes from the logon page: no second login.
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("<- response")), 2, 60000);
        QCOMPARE(logins(), 1);
        QCOMPARE(m_server->requests.last().body, formData);
        QVERIFY(log.contains(QStringLiteral("/montenegro/asp/SessionExpired.asp")));
        // The reader's own debug lines name the redirect in full; the session lines name the page only.
        for (const auto &message : log.messages()) {
            if (message.second.contains(QStringLiteral("<- response")))
                QVERIFY2(!message.second.contains(QStringLiteral("ref=index")), qPrintable(message.second));
        }
        QVERIFY(!log.contains(QStringLiteral("prodavnica")));
        // This part of the password reads the same encoded or decoded, so either form in the log
        // would be found.
        QVERIFY(!log.contains(QStringLiteral("Tajna")));
        // Filter rules apply to the whole process, so they are cleared for the tests that follow.
        QLoggingCategory::setFilterRules(QString());
    }

    void noFormDataNoPost()
    {
        LogCapture log;
        RegistarLogin registar(QString(), nullptr);
        registar.login();
        QVERIFY(log.contains(QStringLiteral("loginFormSecret"), QtWarningMsg));
        // The index request gives the test something to wait for: once its response is in, a POST
        // from login() would have made the list longer than one.
        registar.index();
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("<- response")), 1, 60000);
        QCOMPARE(m_server->requests.size(), 1);
        QCOMPARE(m_server->requests.first().method, QByteArray("GET"));
    }
};

QTEST_MAIN(TestRegistarLogin)
#include "tst_registarlogin.moc"
