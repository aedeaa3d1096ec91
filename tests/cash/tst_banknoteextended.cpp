/*
 * Checks the denomination that carries a series as a third part of its text. Each row gives the
 * text, the form it is written back in, its cents and the full list of critical messages in the
 * order they must come. The last test sets two such banknotes against a BanknoteMap, where cents
 * decide which entry a piece goes to.
 */
#include "cash/banknoteextended.h"
#include "cash/banknotemap.h"
#include "logcapture.h"

#include <QTest>

// The denomination with a device's series text.
class TestBanknoteExtended : public QObject
{
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("extended");
        QTest::addColumn<int>("cents");
        QTest::addColumn<QStringList>("messages");
        const QString format = QStringLiteral(
            "Prošireni format novcanica mora [vrijednost][razmak][valuta][razmak][serija], npr '0.1 EUR AAA'");
        QTest::newRow("three parts") << "0.2 EUR C"
                                     << "0.2 EUR C" << 20 << QStringList();
        // The currency stays in lower case here, where a plain Banknote would turn it into upper
        // case.
        QTest::newRow("currency kept as written") << "0.1 eur AAA"
                                                  << "0.1 eur AAA" << 10 << QStringList();
        QTest::newRow("further parts ignored") << "5 EUR A B"
                                               << "5 EUR A" << 500 << QStringList();
        // With only two parts nothing is taken over: the value and currency stay "0 EUR", the
        // empty series leaves a space at the end, and both the format message and the invalid
        // banknote message follow.
        QTest::newRow("no series") << "0.2 EUR"
                                   << "0 EUR " << 0
                                   << QStringList { format, QStringLiteral("Banknote invalid format  \"0.2 EUR\"") };
        // All three parts are present, so the format message is absent and only the zero value is
        // reported.
        QTest::newRow("zero value") << "0 EUR A"
                                    << "0 EUR A" << 0
                                    << QStringList { QStringLiteral("Banknote invalid format  \"0 EUR A\"") };
    }
    void parses()
    {
        QFETCH(QString, text);
        QFETCH(QString, extended);
        QFETCH(int, cents);
        QFETCH(QStringList, messages);
        LogCapture log;
        const BanknoteExtended banknote(text);
        QCOMPARE(banknote.banknoteExtended(), extended);
        QCOMPARE(banknote.intValue(), cents);
        // Comparing the sizes first keeps the index below inside the captured list.
        QCOMPARE(log.messages().size(), messages.size());
        for (int i = 0; i < messages.size(); ++i) {
            QCOMPARE(log.messages().at(i).first, QtCriticalMsg);
            QCOMPARE(log.messages().at(i).second, messages.at(i));
        }
    }

    // The texts differ in the case of the currency, so the banknotes are unequal, but both are 10
    // cents. The map keeps the key that was added first, "eur", and sums the counts: 1 + 2 = 3.
    void lowerCaseCurrencyIsAnotherBanknoteButTheSameKey()
    {
        const BanknoteExtended lower(QStringLiteral("0.1 eur AAA"));
        const BanknoteExtended upper(QStringLiteral("0.1 EUR AAA"));
        QVERIFY(!(lower == upper));
        BanknoteMap map;
        map.addBanknote(lower, 1);
        map.addBanknote(upper, 2);
        QCOMPARE(map.size(), 1);
        QCOMPARE(map.firstKey().currency, QStringLiteral("eur"));
        QCOMPARE(map.first(), 3);
    }
};

QTEST_MAIN(TestBanknoteExtended)
#include "tst_banknoteextended.moc"
