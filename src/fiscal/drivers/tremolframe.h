#pragma once

#include "io/requestengine.h"

#include <QByteArray>
#include <QtGlobal>

// Packets of the Tremol printers as the driver hands them on: from STX or ACK up to LF.
class TremolPackets : public FrameReader
{
public:
    int frameStart(const char *data, int size) const override;
    Scan scan(const char *data, int size, int &length) const override;
};

// The Tremol wire format: request frames under a sequence byte (NBL) with their XOR checksum, the checksum
// test and the parts of a reply packet, and command or reply data as they may be logged.
class TremolFrame
{
public:
    static constexpr char stx = 0x02;
    static constexpr char ack = 0x06;
    static constexpr char lf = 0x0A;

    static QByteArray request(quint8 nbl, char command, const QByteArray &data);
    // The NBL of the next new command: 0x20 to 0x7F, then round again from 0x21.
    static quint8 nextNbl(quint8 nbl)
    {
        const quint8 next = quint8(nbl + 1);
        return next >= 0x80 ? 0x21 : next;
    }
    static bool checksumOk(const QByteArray &packet);

    // The parts of a data packet (STX … LF) whose checksum held; its length byte is kept within the packet.
    static quint8 sequenceOf(const QByteArray &packet) { return uchar(packet.at(2)); }
    static char codeOf(const QByteArray &packet) { return packet.at(3); }
    static int dataLength(const QByteArray &packet)
    {
        return qBound(0, int(uchar(packet.at(1))) - 0x23, packet.size() - 7);
    }
    static QByteArray dataOf(const QByteArray &packet) { return packet.mid(4, dataLength(packet)); }

    // The data with the passwords of the commands that carry one as "****"; reply data of the operator read
    // likewise.
    static QByteArray loggable(char code, const QByteArray &data, bool reply = false);
    static QByteArray loggablePacket(const QByteArray &packet);
};
