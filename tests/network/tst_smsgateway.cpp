/*
 * Checks the letter-to-number conversions, the change signals of a gateway's settings and what
 * sending to the default number does. The conversions are free functions run over data rows, while
 * the gateway tests use a small subclass that notes each send and reports success at once. Signal
 * spies count the results straight after each call, because no event loop runs between the call
 * and the check.
 */
#include "network/smsgateway.h"
#include "network/telenorsms.h"

#include "logcapture.h"

#include <QSignalSpy>
#include <QTest>

// A gateway that records what it is asked to send.
class RecordingGateway : public SMSGateway
{
public:
    QStringList sent;
    void sendSMS(QString number, QString sms) override
    {
        sent.append(number + QLatin1Char('|') + sms);
        emit smsCompleted();
    }
};

class TestSMSGateway : public QObject
{
    Q_OBJECT

private slots:
    void letterCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("ME") << QStringLiteral("ME") << 7769;
        QTest::newRow("me") << QStringLiteral("me") << 7769;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("ABC") << QStringLiteral("ABC") << 656667;
        QTest::newRow("A") << QStringLiteral("A") << 65;
        QTest::newRow("Latin-1 letter counts below zero") << QStringLiteral("\u00e9") << 0xC9 - 256;
        QTest::newRow("past Latin-1 counts as 0") << QStringLiteral("A\u010d") << 6500;
        // Each letter multiplies the total by 100 and adds its code, so ABCDE gives 6566676869.
        // That is past 32 bits: less 4294967296 it is 2271709573, and read as a signed int
        // -2023257723.
        QTest::newRow("five letters wrap") << QStringLiteral("ABCDE") << int(quint32(6566676869ULL & 0xffffffffULL));
    }

    void letterCodes()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(ascii2number(text), number);
    }

    void numberToLetters_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("7769") << 7769 << QStringLiteral("ME");
        QTest::newRow("656667") << 656667 << QStringLiteral("ABC");
        QTest::newRow("65") << 65 << QStringLiteral("A");
        // Pairs of digits are read as codes: 64 is skipped, 65 gives A and 66 gives B.
        QTest::newRow("leading pair of 64 or less is dropped") << 646566 << QStringLiteral("AB");
        QTest::newRow("one digit") << 7 << QString(QChar(7));
    }

    void numberToLetters()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(number2ascii(number), text);
    }

    void settersSignalChangesOnly()
    {
        RecordingGateway gateway;
        QCOMPARE(gateway.smsSize(), 160);
        QSignalSpy number(&gateway, &SMSGateway::defaultNumberChanged);
        QSignalSpy size(&gateway, &SMSGateway::smsSizeChanged);
        gateway.setDefaultNumber(QStringLiteral("067123456"));
        // The same value again must not signal, so each spy ends with 1, not 2.
        gateway.setDefaultNumber(QStringLiteral("067123456"));
        gateway.setSmsSize(70);
        gateway.setSmsSize(70);
        QCOMPARE(number.size(), 1);
        QCOMPARE(size.size(), 1);
    }

    void defaultNumber()
    {
        RecordingGateway gateway;
        gateway.setObjectName(QStringLiteral("gw"));
        QSignalSpy completed(&gateway, &SMSGateway::smsCompleted);
        QSignalSpy failed(&gateway, &SMSGateway::smsFailed);
        LogCapture log;
        // No default number is set yet, so nothing is sent and neither signal comes; a critical
        // log line reports it.
        gateway.sendDefaultSMS(QStringLiteral("Rampa"));
        QVERIFY(gateway.sent.isEmpty());
        QCOMPARE(completed.size() + failed.size(), 0);
        QCOMPARE(log.count(QStringLiteral("Nije postavljen podrazumjevani broj za sms"), QtCriticalMsg), 1);

        gateway.setDefaultNumber(QStringLiteral("067123456"));
        gateway.sendDefaultSMS(QStringLiteral("Rampa"));
        QCOMPARE(gateway.sent, QStringList { QStringLiteral("067123456|Rampa") });
        QCOMPARE(completed.size(), 1);
    }

    void telenorReportsItCannotSend()
    {
        TelenorSMS gateway;
        QCOMPARE(gateway.smsSize(), 160);
        QSignalSpy completed(&gateway, &SMSGateway::smsCompleted);
        QSignalSpy failed(&gateway, &SMSGateway::smsFailed);
        gateway.sendSMS(QStringLiteral("067123456"), QStringLiteral("x"));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(completed.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSMSGateway)
#include "tst_smsgateway.moc"
