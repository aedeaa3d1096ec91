/*
 * Builds request frames, cuts incoming bytes into packets and hides passwords before a packet is
 * logged. frameStart() finds where a packet begins and scan() where it ends; checksumOk() has to
 * hold before the header's accessors read the parts. Building and testing share one rule: the XOR
 * of the bytes between the first one and the checksum, written as two characters of 0x30 plus a
 * half byte.
 */
#include "tremolframe.h"

#include <QList>

namespace {

QByteArray masked(const QByteArray &data, int index)
{
    QList<QByteArray> fields = data.split(';');
    if (index < fields.size())
        fields[index] = "****";
    return fields.join(';');
}

} // namespace

int TremolPackets::frameStart(const char *data, int size) const
{
    for (int i = 0; i < size; ++i)
        if (data[i] == TremolFrame::stx || data[i] == TremolFrame::ack)
            return i;
    return -1;
}

FrameReader::Scan TremolPackets::scan(const char *data, int size, int &length) const
{
    // Without an LF, length stays untouched and More asks for further bytes.
    for (int i = 1; i < size; ++i) {
        if (data[i] == TremolFrame::lf) {
            length = i + 1;
            return Whole;
        }
    }
    return More;
}

QByteArray TremolFrame::request(quint8 nbl, char command, const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() + 7);
    out.append(stx);
    // Three data bytes give 0x26; dataLength() takes the same 0x23 off again.
    out.append(char((0x23 + data.size()) & 0xFF));
    out.append(char(nbl));
    out.append(command);
    out.append(data);
    uchar x = 0;
    for (int i = 1; i < out.size(); ++i)
        x ^= uchar(out.at(i));
    out.append(char(0x30 + (x >> 4)));
    out.append(char(0x30 + (x & 0x0F)));
    out.append(lf);
    return out;
}

bool TremolFrame::checksumOk(const QByteArray &packet)
{
    const int n = packet.size();
    if (n < 4)
        return false;
    // The shift pushes the high half of the first character out of the byte, so 0x3A and 0x35 join
    // to 0xA5. XOR with the covered bytes then leaves zero exactly when they agree.
    uchar sum = uchar((uchar(packet.at(n - 3)) << 4) & 0xFF) + uchar(uchar(packet.at(n - 2)) & 0x0F);
    for (int i = 1; i < n - 3; ++i)
        sum ^= uchar(packet.at(i));
    return sum == 0;
}

QByteArray TremolFrame::loggable(char code, const QByteArray &data, bool reply)
{
    if (reply)
        return code == 'j' ? masked(data, 2) : data;
    switch (code) {
    case '.':
    case '0':
    case ';':
        return masked(data, 1);
    case 'J':
        return masked(data, 2);
    case 'B':
        return masked(data, 0);
    default:
        return data;
    }
}

QByteArray TremolFrame::loggablePacket(const QByteArray &packet)
{
    if (packet.size() < 7 || packet.at(0) != stx)
        return packet;
    const QByteArray data = packet.mid(4, packet.size() - 7);
    return packet.left(4) + loggable(packet.at(3), data, true) + packet.right(3);
}
