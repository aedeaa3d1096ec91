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

    void maskHidesText() { QVERIFY(!maskedSecret(QStringLiteral("tajna")).contains(QStringLiteral("tajna"))); }
};

QTEST_GUILESS_MAIN(TestSecret)
#include "tst_secret.moc"
