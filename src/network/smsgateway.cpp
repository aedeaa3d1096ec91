/*
 * Holds the gateway settings, whose change signals fire only on a real change, and routes
 * sendDefaultSMS() into the subclass's sendSMS(). The letter code conversions are here too.
 */
#include "smsgateway.h"
#include "network/networklog.h"

SMSGateway::SMSGateway(QObject *parent)
    : QObject(parent)
{
}

void SMSGateway::setDefaultNumber(QString defaultNumber)
{
    if (m_defaultNumber == defaultNumber)
        return;
    m_defaultNumber = defaultNumber;
    emit defaultNumberChanged(defaultNumber);
}

void SMSGateway::setSmsSize(int smsSize)
{
    if (m_smsSize == smsSize)
        return;
    m_smsSize = smsSize;
    emit smsSizeChanged(smsSize);
}

void SMSGateway::sendDefaultSMS(QString sms)
{
    if (m_defaultNumber.isEmpty()) {
        qCCritical(lcNetwork) << objectName() << "Nije postavljen podrazumjevani broj za sms";
        return;
    }
    sendSMS(m_defaultNumber, sms);
}

// Takes two digits at a time from the right: 7769 gives 'E' (69), then 77 gives 'M'. A rest of 64
// or less ends the loop, as 'A' is 65.
QString number2ascii(int number)
{
    QString text;
    do {
        text.prepend(QChar(ushort(number % 100)));
        number /= 100;
    } while (number > 64);
    return text;
}

// Upper-cases first, so "me" and "ME" both give 77 * 100 + 69 = 7769.
int ascii2number(QString text)
{
    // Unsigned, so that a text too long for the value wraps instead of overflowing.
    quint32 value = 0;
    for (const QChar c : text.toUpper()) {
        const int code = c.unicode();
        const int digit = code < 128 ? code : code < 256 ? code - 256 : 0;
        value = value * 100u + quint32(digit);
    }
    return int(value);
}
