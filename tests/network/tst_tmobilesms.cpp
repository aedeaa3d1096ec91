/*
 * Runs the SMS gateway against a fake operator on the loopback address and checks what it posts,
 * reports and logs. A send is three requests: the login page gives a session cookie and a link to
 * the send page, that page gives a hidden code, and the last request carries number, text and
 * code. The gateway takes its account and addresses from the settings file named in KASA_CONFIG,
 * so a test sets that variable before it builds the gateway. The send returns after the exchange
 * has ended, so signals and requests are checked at once.
 */
#include "network/tmobilesms.h"
#include "network/webreader.h"

#include "registry/objectmodel.h"

#include "fakehttpserver.h"
#include "logcapture.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// These two values are searched for in the captured log; a distinct value makes a hit there
// unmistakable.
const QByteArray token = "0123456789abcdef0123456789abcdef";
const QByteArray password = "918273";
// 36 bytes of path, then the marker.
const QByteArray servicePath = "/korisnik/abcdefghijklmnopqrstuvwxyz/services_sms";

} // namespace

// A fake of the operator's web-SMS pages on 127.0.0.1: login, send page, send.
class FakeOperator : public FakeHttpServer
{
public:
    // The link to the send page is found in this text. The pages are public members read at reply
    // time, so a test can replace one after the server is built.
    QByteArray loginPage = "<html><body><a href=\"" + servicePath + "\">Posalji SMS</a></body></html>";
    QByteArray sendPage = "<form action=\"send\"><input type=\"text\" name=\"phone\"/>"
                          "<input type=\"hidden\" name=\"code\" value=\"k7Q2\"/></form>";
    QByteArray sentPage = "<html><p class=\"ok\">Poruka je poslata</p></html>";

    FakeOperator()
    {
        route("/my/" + token, [this](const Request &) {
            Reply reply;
            reply.body = loginPage;
            reply.headers = { { "Set-Cookie", "sess=c00k1e; path=/" } };
            return reply;
        });
        route(servicePath, [this](const Request &) {
            Reply reply;
            reply.body = sendPage;
            return reply;
        });
        route(servicePath + "/send", [this](const Request &) {
            Reply reply;
            reply.body = sentPage;
            return reply;
        });
    }
};

class TestTMobileSMS : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The deployment's settings of the gateway, pointing at the fake operator.
    void writeSettings(const FakeOperator &server)
    {
        const QString path = m_dir.filePath(QStringLiteral("kasa.conf"));
        // Starts from no file, so keys of an earlier test cannot remain: the folder and file name
        // are the same for the whole class.
        QFile::remove(path);
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("TMobileSMS/login"), QStringLiteral("067111222:") + password);
        settings.setValue(QStringLiteral("TMobileSMS/host"), server.url(QString()));
        settings.setValue(QStringLiteral("TMobileSMS/loginUrl"), server.url(QStringLiteral("/my/") + token));
        settings.setValue(QStringLiteral("TMobileSMS/defaultNumber"), QStringLiteral("067111222"));
        // Puts the values on disk before the variable points the gateway at the file.
        settings.sync();
        qputenv("KASA_CONFIG", path.toLocal8Bit());
    }

    // Returns the value still percent-encoded, as it went over the wire. A field that is absent
    // gives a marker text, which differs from one sent empty.
    static QByteArray field(const QByteArray &body, const QByteArray &name)
    {
        for (const QByteArray &pair : body.split('&')) {
            if (pair.startsWith(name + '='))
                return pair.mid(name.size() + 1);
        }
        return "<none>";
    }

private slots:
    // Runs after every test function and data row, so a later gateway does not pick up this
    // settings file.
    void cleanup() { qunsetenv("KASA_CONFIG"); }

    void noBuiltInAccount()
    {
        qputenv("KASA_CONFIG", m_dir.filePath(QStringLiteral("missing.conf")).toLocal8Bit());
        TMobileSMS sms;
        QVERIFY(sms.login().isEmpty());
        QVERIFY(sms.host().isEmpty());
        QVERIFY(sms.loginUrl().isEmpty());
        QVERIFY(sms.defaultNumber().isEmpty());
        QCOMPARE(sms.smsSize(), 120);
    }

    void threeStepExchange()
    {
        FakeOperator server;
        writeSettings(server);
        TMobileSMS sms;
        sms.setObjectName(QStringLiteral("sms"));
        QCOMPARE(sms.defaultNumber(), QStringLiteral("067111222"));
        QSignalSpy completed(&sms, &SMSGateway::smsCompleted);
        QSignalSpy failed(&sms, &SMSGateway::smsFailed);
        LogCapture log;

        sms.sendSMS(QStringLiteral("+38267123456"), QStringLiteral("Racun 12 & 13 = 25+ €"));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(server.requests.size(), 3);
        const auto &login = server.requests.at(0);
        QCOMPARE(login.method, QByteArray("POST"));
        QCOMPARE(login.path(), "/my/" + token);
        QCOMPARE(login.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The login setting is split at its colon: the part before it goes as username, the part
        // after as password.
        QCOMPARE(login.body, "flag=1&username=067111222&password=" + password);
        const auto &page = server.requests.at(1);
        QCOMPARE(page.method, QByteArray("POST"));
        QCOMPARE(page.path(), servicePath);
        QCOMPARE(page.body, QByteArray());
        QVERIFY(page.header("Cookie").contains("sess=c00k1e"));
        const auto &send = server.requests.at(2);
        QCOMPARE(send.path(), servicePath + "/send");
        // The country code is cut from the number, the code comes from the send page, and the text
        // is UTF-8 percent-encoded, so & is %26, + is %2B and the euro sign is the three bytes
        // %E2%82%AC. An unencoded & would split the text and an unencoded + would be read as a
        // space.
        QCOMPARE(send.body,
                 QByteArray("phone=67123456&message=Racun%2012%20%26%2013%20%3D%2025%2B%20%E2%82%AC&code=k7Q2"));
        QVERIFY(send.header("Cookie").contains("sess=c00k1e"));

        // The operator's own sentence from the confirmation page is logged as a warning even
        // though the send succeeded.
        QVERIFY(log.contains(QStringLiteral("Poruka je poslata"), QtWarningMsg));
        // Neither the password nor the login address's token reaches the log.
        QVERIFY(log.contains(QStringLiteral("POST ")));
        QVERIFY(!log.text().contains(QString::fromLatin1(password)));
        QVERIFY(!log.text().contains(QString::fromLatin1(token)));
        QVERIFY(!log.text().contains(QStringLiteral("c00k1e")));
        // Each send has a reader of its own, gone when the send has ended.
        QTRY_COMPARE_WITH_TIMEOUT(sms.findChildren<WebReader *>().size(), 0, 60000);
    }

    void failureAtEachStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("message");
        // The columns are the step to break, the number of requests the server then sees, and the
        // one critical message expected. Step 0 closes the server, and step 4 changes the login
        // page's link.
        QTest::newRow("login refused") << 1 << 1 << QStringLiteral(" Neuspjesna prijava");
        QTest::newRow("send page without code") << 2 << 2 << QStringLiteral(" Neuspjesna citanje stranice za slanje");
        QTest::newRow("send not confirmed") << 3 << 3 << QStringLiteral(" Neuspjesno slanje ");
        QTest::newRow("operator unreachable") << 0 << 0 << QStringLiteral(" Neuspjesna prijava");
        // The page's link would put the send page on another host (here another loopback address): the form with
        // the number, text and code is never sent there.
        QTest::newRow("login page pointing at another host") << 4 << 1 << QStringLiteral(" Neuspjesna prijava");
    }

    void failureAtEachStep()
    {
        QFETCH(int, step);
        QFETCH(int, requests);
        QFETCH(QString, message);
        FakeOperator server;
        writeSettings(server);
        // The operator's pages echo what was sent: none of it reaches the log.
        if (step == 1)
            server.loginPage = "<html>Pogresna lozinka <input name=\"password\" value=\"" + password + "\"/></html>";
        if (step == 2)
            server.sendPage = "<form><input name=\"phone\"/></form>";
        if (step == 3)
            server.sentPage = "<html>Greska, prijava " + password + "</html>";
        // The settings were written before this, so they still name the port that has just stopped
        // listening.
        if (step == 0)
            server.close();
        // Appended to the host setting, the text before the @ would become user information and
        // the text after it the host. The link keeps the length of the normal one: 13 bytes up to
        // and with the slash and 23 of x make the 36 before the marker.
        if (step == 4)
            server.loginPage = "<html><a href=\"@127.0.0.2:9/" + QByteArray(23, 'x') + "/services_sms\">SMS</a></html>";
        TMobileSMS sms;
        sms.setObjectName(QStringLiteral("sms"));
        QSignalSpy completed(&sms, &SMSGateway::smsCompleted);
        QSignalSpy failed(&sms, &SMSGateway::smsFailed);
        LogCapture log;

        sms.sendSMS(QStringLiteral("067123456"), QStringLiteral("Test"));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(completed.size(), 0);
        QCOMPARE(server.requests.size(), requests);
        QCOMPARE(log.count(message, QtCriticalMsg), 1);
        QVERIFY(!log.text().contains(QString::fromLatin1(password)));
        QVERIFY(!log.text().contains(QString::fromLatin1(token)));
        QTRY_COMPARE_WITH_TIMEOUT(sms.findChildren<WebReader *>().size(), 0, 60000);
    }

    void numberNormalised_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("+382 67") << QStringLiteral("+38267123456") << QByteArray("67123456");
        QTest::newRow("00382 67") << QStringLiteral("0038267123456") << QByteArray("67123456");
        QTest::newRow("067") << QStringLiteral("067123456") << QByteArray("67123456");
        QTest::newRow("+382 69") << QStringLiteral("+38269123456") << QByteArray("69123456");
        // A local 067 loses its zero while a local 069 goes out unchanged.
        QTest::newRow("069") << QStringLiteral("069123456") << QByteArray("069123456");
        // Cutting +382 leaves a leading space, so the 67 that follows is sent with both spaces
        // encoded as %20.
        QTest::newRow("spaces stay") << QStringLiteral("+382 67 123") << QByteArray("%2067%20123");
    }

    void numberNormalised()
    {
        QFETCH(QString, number);
        QFETCH(QByteArray, sent);
        FakeOperator server;
        writeSettings(server);
        TMobileSMS sms;
        sms.sendSMS(number, QStringLiteral("x"));
        QCOMPARE(server.requests.size(), 3);
        QCOMPARE(field(server.requests.at(2).body, "phone"), sent);
    }

    void longTextCut_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("cut");
        QTest::newRow("exactly the size") << 120 << false;
        QTest::newRow("one more") << 121 << true;
    }

    void longTextCut()
    {
        QFETCH(int, length);
        QFETCH(bool, cut);
        FakeOperator server;
        writeSettings(server);
        TMobileSMS sms;
        LogCapture log;
        // The last letter is z, so the result shows which end was cut: at 120 it survives, at 121
        // the 120 letters a fill the limit and z is lost.
        sms.sendSMS(QStringLiteral("067123456"), QString(length - 1, QLatin1Char('a')) + QLatin1Char('z'));
        const QByteArray expected = cut ? QByteArray(120, 'a') : QByteArray(119, 'a') + 'z';
        QCOMPARE(field(server.requests.at(2).body, "message"), expected);
        QCOMPARE(log.count(QStringLiteral("Moze se poslati samo "), QtWarningMsg), cut ? 1 : 0);
    }

    void loginFormat()
    {
        qputenv("KASA_CONFIG", m_dir.filePath(QStringLiteral("missing.conf")).toLocal8Bit());
        TMobileSMS sms;
        sms.setObjectName(QStringLiteral("sms"));
        QSignalSpy changed(&sms, &TMobileSMS::loginChanged);
        sms.setLogin(QStringLiteral("067111222:") + QLatin1String(password));
        sms.setLogin(QStringLiteral("067111222:") + QLatin1String(password));
        QCOMPARE(changed.size(), 1);

        LogCapture log;
        // A login needs exactly one colon: these have none and two, and each leaves the old value
        // in place.
        for (const QString &bad : { QStringLiteral("067111222"), QStringLiteral("067:111:222") }) {
            sms.setLogin(bad);
            QCOMPARE(sms.login(), QStringLiteral("067111222:") + QLatin1String(password));
        }
        QCOMPARE(changed.size(), 1);
        QCOMPARE(log.count(QStringLiteral("login mora biti u formatu broj:lozinka"), QtCriticalMsg), 2);
        // The refused text is not logged either, since it may hold a password.
        QVERIFY(!log.text().contains(QStringLiteral("111:222")));

        // Set from a configuration text, the login shows only its length in the loader's lines.
        log.clear();
        QVERIFY(
            ObjectModel::instance()->loadProperty(&sms, QStringLiteral("login"), QStringLiteral("067999888:564738")));
        QCOMPARE(sms.login(), QStringLiteral("067999888:564738"));
        QVERIFY(!log.text().contains(QStringLiteral("564738")));
    }
};

QTEST_MAIN(TestTMobileSMS)
#include "tst_tmobilesms.moc"
