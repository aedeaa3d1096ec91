/*
 * Splits one byte stream into channels and joins channels into one stream. read passes its bytes
 * through readChar, which files them under the last selected channel, and then hands each filled
 * buffer to passUp in ascending channel order. The selected channel and a half-read "~" outlive
 * the call.
 */
#include "portmux.h"
#include "io/iolog.h"

#include <QDebug>

namespace {

const char Tilde = '~';

} // namespace

PortMUX::PortMUX(QObject *parent)
    : QObject(parent)
{
}

PortMUX::PortMUX()
    : QObject(nullptr)
{
}

void PortMUX::write(QByteArray data)
{
    emit sent(data);
}

void PortMUX::write(QByteArray data, char channel)
{
    // Announces the data unframed; the framed bytes follow through write. For example, "a~b" on
    // channel '3' goes out as "~3a~~b".
    emit sent(data, channel);
    QByteArray frame;
    frame.reserve(data.size() + 2);
    frame.append(Tilde).append(channel);
    for (const char byte : data) {
        frame.append(byte);
        if (byte == Tilde)
            frame.append(Tilde);
    }
    write(frame);
}

void PortMUX::read(QByteArray data, char channel)
{
    emit received(data, channel);
}

void PortMUX::read(QByteArray data)
{
    for (const char byte : data)
        readChar(byte);
    emit received(data);
    // Channel buffers hold only this call's bytes: each is passed up and emptied.
    const QMap<quint8, QByteArray> channels = m_channels;
    // Emptied before the signals, so a slot that leads back into read finds no bytes that are
    // already being delivered.
    m_channels.clear();
    for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
        if (!it.value().isEmpty())
            passUp(it.key(), it.value());
    }
}

void PortMUX::readChar(char byte)
{
    if (m_escape) {
        m_escape = false;
        if (byte != Tilde) {
            // Taken as a channel whatever its value; a zero byte leaves no channel selected, and
            // the data after it is dropped with a warning.
            m_receiveChannel = quint8(byte);
            return;
        }
        if (!m_receiveChannel) {
            qCWarning(lcIo) << objectName() << " nije podesen prijemni kanal za znak " << Tilde;
            return;
        }
        m_channels[m_receiveChannel].append(byte);
        return;
    }
    if (byte == Tilde) {
        m_escape = true;
        return;
    }
    if (!m_receiveChannel) {
        qCWarning(lcIo) << objectName() << " nije odabran kanal za znak " << Qt::hex << int(qint8(byte));
        return;
    }
    m_channels[m_receiveChannel].append(byte);
}

void PortMUX::passUp(quint8 channel, const QByteArray &data)
{
    emit received(data, char(channel));
    switch (channel) {
    case '0':
        emit received0(data);
        break;
    case '1':
        emit received1(data);
        break;
    case '2':
        emit received2(data);
        break;
    case '3':
        emit received3(data);
        break;
    case '4':
        emit received4(data);
        break;
    case '5':
        emit received5(data);
        break;
    case '6':
        emit received6(data);
        break;
    case '7':
        emit received7(data);
        break;
    case '8':
        emit received8(data);
        break;
    case '9':
        emit received9(data);
        break;
    // Other channels are heard only through the received signal that names the channel.
    default:
        break;
    }
}
