#pragma once

#include "network/smsgateway.h"

// Gateway of the second operator, whose exchange is not available: every send fails.
class TelenorSMS : public SMSGateway
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TelenorSMS(QObject *parent = nullptr);

public slots:
    void sendSMS(QString number, QString sms) override;
};
