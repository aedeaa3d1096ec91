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

    void maskHidesText() { QVERIFY(!maskedSecret(QStringLiteral("tajna")).contains(QStringLiteral("tajna"))); }
};

QTEST_GUILESS_MAIN(TestSecret)
#include "tst_secret.moc"
