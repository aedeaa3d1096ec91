#pragma once

#include <QByteArray>
#include <QtGlobal>

// CRC and checksum routines over byte buffers, computed bit by bit without tables.
// The pointer forms cover count bytes; a count of 0 or less covers none.
class CRCCalc
{
public:
    CRCCalc() { }

    static quint64 CRC32(const unsigned char *data, int count);
    static quint16 CRC16(const unsigned char *data, int count);
    static quint16 CRC16(QByteArray data);
    static quint16 CRC16ModBus(const unsigned char *data, int count);
    static quint16 CRC16ModBus(QByteArray data);
    // Starts at 0xFFFF: CRC-16/IBM-3740, not the XMODEM catalogue entry.
    static quint16 CRC16XModem(const unsigned char *data, int count);
    // CRC-16/DNP with its two bytes exchanged.
    static quint16 CRC16DNP(const unsigned char *data, int count);
    // CRC-16/MCRF4XX, the barrier controller's checksum.
    static quint16 CRC16MCURampa(const unsigned char *data, int count);
    static quint16 CRC16MCURampa(QByteArray data);
    static quint16 CRC16Bisync(QByteArray data);
    static quint16 CRC16Sick(const unsigned char *data, int count);
    static quint8 CRC8(const unsigned char *data, int count);
    static quint8 CSUM8(const unsigned char *data, int count);
    static quint32 CSUM16(const unsigned char *data, int count);
    static quint64 CSUM32(const unsigned char *data, int count);
    static quint8 CXOR8(const unsigned char *data, int count);
    static quint32 CXOR16(const unsigned char *data, int count);
    static quint64 CXOR32(const unsigned char *data, int count);
};
