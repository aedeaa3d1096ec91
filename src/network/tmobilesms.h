#pragma once

#include "network/smsgateway.h"

#include <QByteArray>
#include <QString>

class WebReader;

// Gateway through the operator's web-SMS pages: logs in, opens the send page and posts the message form.
// The account, the service address and the login address come from group "TMobileSMS" of the settings file
// (KASA_CONFIG, default "kasa.conf"); there are no built-in values.
class TMobileSMS : public SMSGateway
{
    Q_OBJECT
    // The account's number, ":" and its password.
    Q_PROPERTY(QString login READ login WRITE setLogin NOTIFY loginChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)

public:
    Q_INVOKABLE explicit TMobileSMS(QObject *parent = nullptr);

    QString login() const { return m_login; }
    QString host() const { return m_host; }
    QString loginUrl() const { return m_loginUrl; }

signals:
    void loginChanged(QString login);
    void hostChanged(QString host);

public slots:
    void setLogin(QString login);
    void setHost(QString host);
    void sendSMS(QString number, QString sms) override;

private:
    // Ends a send that failed at one step: the message, the last reply's body, smsFailed().
    void fail(WebReader *reader, const QString &message, const QByteArray &body);

    QString m_login;
    QString m_host;
    QString m_number;
    QString m_password;
    QString m_loginUrl;
};
