/*
 * Asks a presence sensor for its state through framed commands and turns the answers into
 * nearChanged signals. Incoming bytes pass through m_parser to execute(), which decodes three flag
 * digits, hands them to update() and asks the sensor to clear the two upper flags when either is
 * set.
 */
#include "proximitysensor.h"
#include "parking/parkinglog.h"

#include <QDebug>

ProximitySensor::ProximitySensor()
    : QObject(nullptr)
    , m_parser([this](const QByteArray &command) { execute(command); })
{
    m_parser.setBound(maxCommandBytes, [this]() {
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral(" predugacka komanda, odbacena");
    });
}

void ProximitySensor::setAddress(int address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged(address);
}

void ProximitySensor::setNear(bool near)
{
    m_near = near;
    emit nearChanged(near);
}

void ProximitySensor::write(QByteArray data)
{
    emit sent(data);
}

// For address 5 and "s00" the bytes are '~', 0x05, "s00", CR, LF.
void ProximitySensor::sendCommand(const QByteArray &command)
{
    write(QByteArray(1, '~') + char(m_address) + command + "\r\n");
}

void ProximitySensor::readState()
{
    sendCommand(QByteArrayLiteral("s00"));
}

void ProximitySensor::clearFlags()
{
    sendCommand(QByteArrayLiteral("s11"));
}

void ProximitySensor::read(QByteArray data)
{
    emit received(data);
    for (const char byte : qAsConst(data))
        m_parser.feed(byte, m_address);
}

void ProximitySensor::execute(QByteArray command)
{
    if (!command.startsWith('s')) {
        qCDebug(lcParking).noquote() << objectName() + QStringLiteral(" nepoznata komanda ") << command;
        return;
    }
    if (command.size() != 4) {
        qCDebug(lcParking).noquote() << objectName() + QStringLiteral("neispravna komanda ") << command;
        return;
    }
    // "s101" gives 1 + 4 = 5: present, with one latched flag.
    const int flags = (command.at(1) == '1' ? 1 : 0) + (command.at(2) == '1' ? 2 : 0) + (command.at(3) == '1' ? 4 : 0);
    update(flags);
    if (flags & 6)
        clearFlags();
}

void ProximitySensor::update(int flags)
{
    const bool b = flags & 1;
    // Flags equal to those of the last answer are not replayed: with the object already near, 7
    // received twice in a row gives one pair of signals.
    if (b != m_near)
        setNear(b);
    else if (flags != m_lastFlags && (flags & 6) == 6) {
        // Both latched flags: the object went and came back (or came and went) since the last answer.
        setNear(!b);
        setNear(b);
    }
    m_lastFlags = flags;
}
