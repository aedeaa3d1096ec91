#pragma once

#include <QByteArray>
#include <QDebug>
#include <QtGlobal>

// One printer command queued by a driver: its code, data bytes, response time-out and retries.
class FiscalPrinterCommand
{
public:
    quint16 timeout = 1000;
    quint16 retries = 5;
    quint32 code = 0;
    QByteArray data;
};

// "Cmd: <code> (0x<hex>)  Podaci: " and the data percent-encoded, printable marks kept.
QDebug operator<<(QDebug debug, const FiscalPrinterCommand &command);
