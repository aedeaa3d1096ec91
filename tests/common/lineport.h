#pragma once

#include <QObject>
#include <QString>

// The near end of a pseudo-terminal line: the port named name on the line's path at the line's speed, left for
// the test to start.
template<typename Port>
void aimPort(Port &port, const QString &path, int baud, const QString &name = QStringLiteral("port"))
{
    port.setObjectName(name);
    port.setAddress(path);
    port.setBaudRate(baud);
}

// A device that speaks through the port: what it sends goes out on the port, what the port receives reaches it.
template<typename Device, typename Port> void wireToPort(Device &device, Port &port)
{
    QObject::connect(&device, &Device::sent, &port, &Port::write);
    QObject::connect(&port, &Port::received, &device, &Device::read);
}

// A protocol layer on the port, joined by name as the configuration joins them.
inline void wireLayer(QObject *port, QObject *layer)
{
    QObject::connect(port, SIGNAL(received(QByteArray)), layer, SLOT(read(QByteArray)));
    QObject::connect(layer, SIGNAL(sent(QByteArray)), port, SLOT(write(QByteArray)));
}
