#pragma once

#include "fiscal/fpsale.h"
#include "io/ports/serial/serialport.h"
#include "lineport.h"

#include <QObject>
#include <QString>

#include <memory>

// A sale line of the article "Sok".
inline FPSale sokSale(int item, double quantity, double price, double discountPrice = 0)
{
    FPSale line;
    line.item = item;
    line.quantity = quantity;
    line.price = price;
    line.discountPrice = discountPrice;
    line.name = QStringLiteral("Sok");
    return line;
}

// The host's end of the printer line: the port "fp-port" on the given address, started.
inline void openPrinterPort(SerialPort &port, const QString &address, int baud)
{
    aimPort(port, address, baud, QStringLiteral("fp-port"));
    port.start();
}

// The driver "fp" reading from and writing to the port, started.
template<typename Driver> std::unique_ptr<Driver> startPrinterOn(SerialPort &port)
{
    auto fp = std::make_unique<Driver>();
    fp->setObjectName(QStringLiteral("fp"));
    QObject::connect(&port, &SerialPort::received, fp.get(), &Driver::read);
    QObject::connect(fp.get(), &Driver::sent, &port, &SerialPort::write);
    fp->start();
    return fp;
}
