#pragma once

#include <QObject>
#include <QString>

// A way of sending short text messages: a default recipient, the longest text it sends, and one signal per send.
class SMSGateway : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString defaultNumber READ defaultNumber WRITE setDefaultNumber NOTIFY defaultNumberChanged)
    Q_PROPERTY(int smsSize READ smsSize WRITE setSmsSize NOTIFY smsSizeChanged)

public:
    explicit SMSGateway(QObject *parent = nullptr);

    QString defaultNumber() const { return m_defaultNumber; }
    int smsSize() const { return m_smsSize; }

signals:
    void defaultNumberChanged(QString defaultNumber);
    void smsSizeChanged(int smsSize);
    void smsCompleted();
    void smsFailed();

public slots:
    // Ends with exactly one of smsCompleted() and smsFailed().
    virtual void sendSMS(QString number, QString sms) = 0;
    void setDefaultNumber(QString defaultNumber);
    void sendDefaultSMS(QString sms);
    void setSmsSize(int smsSize);

private:
    QString m_defaultNumber;
    int m_smsSize = 160;
};

// Short letter codes (country codes) as numbers, two decimal digits per character: "ME" is 7769.
QString number2ascii(int number);
int ascii2number(QString text);
