#include "proximitysensor.h"
#include "parking/parkinglog.h"

#include <QChar>
#include <QDebug>

ProximitySensor::ProximitySensor()
    : QObject(nullptr)
{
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
        parse(byte);
}

void ProximitySensor::parse(char byte)
{
    switch (m_parser) {
    case Idle:
        if (byte == '~')
            m_parser = Address;
        return;
    case Address:
        m_parser = qint8(byte) == m_address ? Frame : Idle;
        m_command.clear();
        return;
    case Frame:
        break;
    }
    const QChar c = QChar(QLatin1Char(byte));
    if (c.isLower()) {
        if (!m_command.isEmpty())
            execute(m_command);
        m_command = QByteArray(1, byte);
    } else if (c.isDigit() || c.isUpper()) {
        if (m_command.isEmpty())
            return;
        m_command.append(byte);
        // No command of the sensor is this long: the frame is noise, dropped up to the next frame start.
        if (m_command.size() > maxCommandBytes) {
            qCWarning(lcParking).noquote() << objectName() + QStringLiteral(" predugacka komanda, odbacena");
            m_command.clear();
            m_parser = Idle;
        }
    } else {
        if (!m_command.isEmpty())
            execute(m_command);
        m_command.clear();
        m_parser = Idle;
    }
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
    const int flags = (command.at(1) == '1' ? 1 : 0) + (command.at(2) == '1' ? 2 : 0) + (command.at(3) == '1' ? 4 : 0);
    update(flags);
    if (flags & 6)
        clearFlags();
}

void ProximitySensor::update(int flags)
{
    const bool b = flags & 1;
    if (b != m_near)
        setNear(b);
    else if (flags != m_lastFlags && (flags & 6) == 6) {
        // Both latched flags: the object went and came back (or came and went) since the last answer.
        setNear(!b);
        setNear(b);
    }
    m_lastFlags = flags;
}
