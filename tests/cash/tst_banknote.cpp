/*
 * Checks how a Banknote is built from text and compared. Each parsing row gives a text with the
 * value, currency and cents expected from it, and the log message the constructor must leave; the
 * capture is therefore started before the object is made. A second table sets equality against
 * order, which follow different rules: equality looks at the text, order at the cents alone.
 */
#include "cash/banknote.h"
#include "logcapture.h"

#include <QTest>

// Parsing of a denomination text, its value in cents, equality by text and order by cents.
class TestBanknote : public QObject
{
    Q_OBJECT

private slots:
    // A row with an empty message and type -1 demands that nothing at all is logged.
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<int>("cents");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("type");
        QTest::newRow("plain") << "0.2 EUR"
                               << "0.2"
                               << "EUR" << 20 << QString() << -1;
        // The currency is put in upper case, but the value keeps its digits as written, so "0.50"
        // does not become "0.5".
        QTest::newRow("lower case currency") << "0.50 eur"
                                             << "0.50"
                                             << "EUR" << 50 << QString() << -1;
        QTest::newRow("joined") << "0.2eur"
                                << "0.2"
                                << "EUR" << 20 << QString() << -1;
        // The expected messages are compared with the logged text as it stands, spelling and
        // double spaces included.
        QTest::newRow("digits only") << "10"
                                     << "10"
                                     << "EUR" << 1000 << "\"currency  shoudl have 3 characters, defaulting to EUR\""
                                     << int(QtWarningMsg);
        // When value and currency are joined, a currency that is not three characters long is
        // replaced by EUR with a warning. The row after this one shows that a currency set off by
        // a space is kept at any length, without a warning.
        QTest::newRow("joined long currency")
            << "20EURO"
            << "20"
            << "EUR" << 2000 << "\"currency EURO shoudl have 3 characters, defaulting to EUR\"" << int(QtWarningMsg);
        QTest::newRow("spaced long currency") << "2 dinar"
                                              << "2"
                                              << "DINAR" << 200 << QString() << -1;
        // The second space starts another part, so the currency between the two spaces is empty.
        // The value still counts as 500 cents and nothing is logged.
        QTest::newRow("two spaces") << "5  EUR"
                                    << "5"
                                    << "" << 500 << QString() << -1;
        // The part before the space is taken as the value whatever it holds; "USD" is no number
        // and gives 0 cents, which is reported.
        QTest::newRow("currency first") << "USD 7"
                                        << "USD"
                                        << "7" << 0 << "invalid banknote configuration \"USD 7\"" << int(QtCriticalMsg);
        QTest::newRow("negative") << "-3 EUR"
                                  << "-3"
                                  << "EUR" << -300 << "invalid banknote configuration \"-3 EUR\"" << int(QtCriticalMsg);
        QTest::newRow("zero") << "0 EUR"
                              << "0"
                              << "EUR" << 0 << "invalid banknote configuration \"0 EUR\"" << int(QtCriticalMsg);
        // 0.004 x 100 = 0.4 rounds to 0 cents, which is reported as invalid; in the next row 0.5
        // rounds up to 1 cent and passes.
        QTest::newRow("below half a cent")
            << "0.004 EUR"
            << "0.004"
            << "EUR" << 0 << "invalid banknote configuration \"0.004 EUR\"" << int(QtCriticalMsg);
        QTest::newRow("half a cent") << "0.005 EUR"
                                     << "0.005"
                                     << "EUR" << 1 << QString() << -1;
        // 0.29 x 100 comes out just below 29 in binary floating point, so cutting off the fraction
        // would give 28. The next row guards the same for 0.57.
        QTest::newRow("binary fraction") << "0.29 EUR"
                                         << "0.29"
                                         << "EUR" << 29 << QString() << -1;
        QTest::newRow("cents") << "0.57 EUR"
                               << "0.57"
                               << "EUR" << 57 << QString() << -1;
        // A text that does not start with a value leaves the defaults "0" and "EUR", so both this
        // row and the next end as "0 EUR".
        QTest::newRow("empty") << ""
                               << "0"
                               << "EUR" << 0 << "Format novcanica mora [vrijednost][razmak][valuta], npr '0.2 EUR'"
                               << int(QtCriticalMsg);
        QTest::newRow("letter first") << "EUR"
                                      << "0"
                                      << "EUR" << 0
                                      << "Format novcanica mora [vrijednost][razmak][valuta], npr '0.2 EUR'"
                                      << int(QtCriticalMsg);
    }
    void parses()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QString, currency);
        QFETCH(int, cents);
        QFETCH(QString, message);
        QFETCH(int, type);
        LogCapture log;
        const Banknote banknote(text);
        QCOMPARE(banknote.value, value);
        QCOMPARE(banknote.currency, currency);
        QCOMPARE(banknote.intValue(), cents);
        // The joined text has one space between the parts even when the currency is empty: "5
        // EUR" comes back as "5 " with the space at its end.
        QCOMPARE(banknote.banknote(), value + QLatin1Char(' ') + currency);
        if (message.isEmpty()) {
            QCOMPARE(log.messages().size(), 0);
        } else {
            QVERIFY2(log.contains(message, type), qPrintable(log.text()));
            // Whatever parses to less than a cent is reported as such, after the parser's own message.
            QCOMPARE(log.contains(QStringLiteral("invalid banknote configuration"), QtCriticalMsg), cents < 1);
        }
    }

    // Conversions to QString and QVariant give the parsed text, so "5 eur" comes out as "5 EUR".
    void defaultIsInvalidEuro()
    {
        const Banknote banknote;
        QCOMPARE(banknote.banknote(), QStringLiteral("0 EUR"));
        QCOMPARE(banknote.intValue(), 0);
        QCOMPARE(Banknote(QVariant(QStringLiteral("5 EUR"))).intValue(), 500);
        QCOMPARE(QString(Banknote("5 eur")), QStringLiteral("5 EUR"));
        QCOMPARE(QVariant(Banknote("5 eur")).toString(), QStringLiteral("5 EUR"));
    }

    // Two banknotes can be unequal with neither one less than the other, as 1.5 EUR and 1.50 EUR
    // at 150 cents each. A map ordered by this comparison takes them for one key.
    void equalByTextOrderedByCents_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<bool>("less");
        QTest::addColumn<bool>("greater");
        QTest::newRow("same") << "1.5 EUR"
                              << "1.5 EUR" << true << false << false;
        QTest::newRow("trailing zero") << "1.5 EUR"
                                       << "1.50 EUR" << false << false << false;
        QTest::newRow("other currency") << "1 EUR"
                                        << "1 USD" << false << false << false;
        QTest::newRow("smaller") << "0.5 EUR"
                                 << "2 EUR" << false << true << false;
        // 1000 cents against 500: the first is greater although the currencies differ.
        QTest::newRow("currency not looked at") << "10 USD"
                                                << "5 EUR" << false << false << true;
    }
    void equalByTextOrderedByCents()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QFETCH(bool, less);
        QFETCH(bool, greater);
        const Banknote first(a);
        const Banknote second(b);
        QCOMPARE(first == second, equal);
        QCOMPARE(first != second, !equal);
        QCOMPARE(first < second, less);
        // Greater is tested by swapping the operands of the same less-than operator.
        QCOMPARE(second < first, greater);
    }
};

QTEST_MAIN(TestBanknote)
#include "tst_banknote.moc"
