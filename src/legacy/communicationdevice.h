#pragma once

#include <QByteArray>
#include <QSet>

// Observer base of the older framework: bytes sent to a device reach every device attached to it.
class CommunicationDevice
{
public:
    virtual ~CommunicationDevice() = default;

    // Adds the device once; a device already attached is not added again.
    virtual void attach(CommunicationDevice *device);
    virtual void detach(CommunicationDevice *device);
    // Hands the bytes to every attached device; each turn reads the current set, so a device that attaches
    // or detaches others while receiving changes the rest of the delivery.
    virtual void send(QByteArray bytes);
    virtual void receive(QByteArray bytes) = 0;

protected:
    QSet<CommunicationDevice *> m_devices;
};
