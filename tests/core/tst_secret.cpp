#include "core/secret.h"

#include <QTest>

class TestSecret : public QObject
{
    Q_OBJECT

private slots:
    void secretNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");
        QTest::newRow("camel case") << "dbPassword" << true;
        QTest::newRow("snake case") << "db_password" << true;
        QTest::newRow("montenegrin") << "lozinka" << true;
        QTest::newRow("pin") << "userPin" << true;
        QTest::newRow("upper") << "PIN" << true;
        QTest::newRow("pin inside a word") << "pinned" << false;
        QTest::newRow("mapping") << "mapping" << false;
        QTest::newRow("plain") << "address" << false;
        QTest::newRow("api key, snake case") << "api_key" << true;
        QTest::newRow("api key, camel case") << "apiKey" << true;
        QTest::newRow("api key, upper") << "API_KEY" << true;
        QTest::newRow("api key, one word") << "apikey" << true;
        QTest::newRow("key") << "key" << true;
        QTest::newRow("secret") << "client_secret" << true;
        QTest::newRow("key inside a word") << "keyboard" << false;
        QTest::newRow("login, number and password") << "login" << true;
        QTest::newRow("key at the end of a word") << "monkey" << false;
    }

    void secretNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, secret);
        QCOMPARE(isSecretName(name), secret);
    }

    void maskedSecrets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("kept");
        QTest::newRow("authorization header") << "Host: a\r\nAuthorization: Basic dXNlcjpwdw==\r\n"
                                              << "dXNlcjpwdw=="
                                              << "Host: a";
        QTest::newRow("proxy authorization, lower case") << "proxy-authorization: Bearer abc.def\r\n"
                                                         << "abc.def"
                                                         << "proxy-authorization: ";
        QTest::newRow("cookie header") << "Cookie: sid=s3cr3t; lang=me"
                                       << "s3cr3t"
                                       << "Cookie: ";
        QTest::newRow("set-cookie header, lower case") << "set-cookie: sid=s3cr3t; path=/"
                                                       << "s3cr3t"
                                                       << "set-cookie";
        QTest::newRow("api key header") << "X-Api-Key: k3yk3y\r\n"
                                        << "k3yk3y"
                                        << "X-Api-Key: ";
        QTest::newRow("form field") << "user=marko&password=tajna123&x=1"
                                    << "tajna123"
                                    << "user=marko";
        QTest::newRow("percent-encoded field name") << "user%5Bpassword%5D=tajna123&a=b"
                                                    << "tajna123"
                                                    << "a=b";
        QTest::newRow("query in a request line") << "GET /api?token=t0k3n&id=7 HTTP/1.1\r\n"
                                                 << "t0k3n"
                                                 << "id=7 HTTP/1.1";
        QTest::newRow("json string") << "{\"user\": \"marko\", \"pin\": \"4321\"}"
                                     << "4321"
                                     << "\"marko\"";
        QTest::newRow("json number") << "{\"apiKey\":98765,\"n\":1}"
                                     << "98765"
                                     << "\"n\":1";
        QTest::newRow("json string with escapes") << "{\"client_secret\":\"a\\\"zzq\"}"
                                                  << "zzq"
                                                  << "client_secret";
        QTest::newRow("folded authorization") << "Authorization: Basic\r\n dXNlcjpwdw==\r\nHost: a\r\n"
                                              << "dXNlcjpwdw=="
                                              << "Host: a";
        QTest::newRow("folded authorization, colon in the fold") << "Authorization: Basic\r\n\tx-key: s3cr3t\r\n"
                                                                 << "s3cr3t"
                                                                 << "Authorization: ";
        QTest::newRow("bare carriage return in authorization") << "Authorization: Basic abc\rs3cr3t\r\nHost: a"
                                                               << "s3cr3t"
                                                               << "Host: a";
        QTest::newRow("password in a url") << "GET  http://marko:tajna123@host/a?x=1"
                                           << "tajna123"
                                           << "http://marko:<8 znakova>@host/a?x=1";
        QTest::newRow("token as the user of a url") << "https://t0k3n@host/"
                                                    << "t0k3n"
                                                    << "https://<5 znakova>@host/";
        QTest::newRow("two urls, the second with a password") << "http://h/a http://u:lozinka9@h/"
                                                              << "lozinka9"
                                                              << "http://h/a http://u:<8 znakova>@h/";
        QTest::newRow("url with an at sign in its path") << "http://host/a@b"
                                                         << ""
                                                         << "http://host/a@b";
        QTest::newRow("json password as an array") << "{\"password\":[\"tajna\",\"123\"],\"n\":1}"
                                                   << "tajna"
                                                   << "\"password\":<15 znakova>,\"n\":1";
        QTest::newRow("json password as an object") << "{\"pin\": {\"v\": \"4321\"}, \"n\": 1}"
                                                    << "4321"
                                                    << "\"n\": 1";
        QTest::newRow("json member inside a plain one") << "{\"user\": {\"pin\": \"4321\"}}"
                                                        << "4321"
                                                        << "\"user\": {\"pin\": \"<4 znakova>\"}";
        QTest::newRow("json after an http header") << "Content-Disposition: a; name=\"file\"\r\n\r\n{\"token\":true}"
                                                   << "true"
                                                   << "name=\"file\"";
        QTest::newRow("json that does not close") << "{\"password\": [\"tajna"
                                                  << "tajna"
                                                  << "\"password\": <7 znakova>";
        QTest::newRow("nothing secret") << "Host: a\r\nname=pinned&keyboard=x"
                                        << ""
                                        << "name=pinned&keyboard=x";
    }

    void maskedSecrets()
    {
        QFETCH(QString, text);
        QFETCH(QString, secret);
        QFETCH(QString, kept);
        const QString masked = ::maskedSecrets(text);
        if (!secret.isEmpty())
            QVERIFY2(!masked.contains(secret), qPrintable(masked));
        else
            QCOMPARE(masked, text);
        QVERIFY2(masked.contains(kept), qPrintable(masked));
    }

    void maskedBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("masked");
        QTest::newRow("json object, by field")
            << QByteArray("{\"user\": \"marko\", \"password\": [1, 2], \"url\": \"http://a:b@h/\"}")
            << "{\"password\":\"<5 znakova>\",\"url\":\"http://a:<1 znakova>@h/\",\"user\":\"marko\"}";
        QTest::newRow("json array of objects") << QByteArray("[{\"pin\": 1234}]") << "[{\"pin\":\"<4 znakova>\"}]";
        QTest::newRow("html, length only") << QByteArray("<p>lozinka tajna</p>") << "<20 znakova>";
        QTest::newRow("broken json, length only") << QByteArray("{\"pin\": 12") << "<10 znakova>";
        QTest::newRow("utf-8 counts characters") << QByteArray("\xc5\xbe") << "<1 znakova>";
        QTest::newRow("empty") << QByteArray() << "<0 znakova>";
    }

    void maskedBody()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, masked);
        QCOMPARE(::maskedBody(body), masked);
    }

    void maskHidesText() { QVERIFY(!maskedSecret(QStringLiteral("tajna")).contains(QStringLiteral("tajna"))); }
};

QTEST_GUILESS_MAIN(TestSecret)
#include "tst_secret.moc"
