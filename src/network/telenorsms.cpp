#include "telenorsms.h"
#include "network/networklog.h"

TelenorSMS::TelenorSMS(QObject *parent)
    : SMSGateway(parent)
{
}

void TelenorSMS::sendSMS(QString number, QString sms)
{
    Q_UNUSED(sms)
    // Nothing is sent; the caller (a form waiting for the outcome) still learns of it.
    qCCritical(lcNetwork) << objectName() << "Slanje poruka nije podrzano, poruka za broj" << number << "nije poslata";
    emit smsFailed();
}
