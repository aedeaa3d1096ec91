/*
 * Passes bytes on to a set of attached devices held as plain pointers; a device must be detached
 * before it is destroyed.
 */
#include "communicationdevice.h"

#include <QList>

void CommunicationDevice::attach(CommunicationDevice *device)
{
    if (device)
        m_devices.insert(device);
}

void CommunicationDevice::detach(CommunicationDevice *device)
{
    m_devices.remove(device);
}

void CommunicationDevice::send(QByteArray bytes)
{
    for (int i = 0; i < m_devices.size(); ++i) {
        const QList<CommunicationDevice *> devices = m_devices.values();
        devices.at(i)->receive(bytes);
    }
}
