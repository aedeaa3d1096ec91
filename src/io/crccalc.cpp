/*
 * Computes CRCs bit by bit or byte by byte without lookup tables, and plain sums and XORs of
 * bytes. The CRCs differ in start value, constant, shift direction and final step. Nothing is kept
 * between calls, and a count of 0 skips the loop, so the result then comes from the start value
 * alone.
 */
#include "crccalc.h"

namespace {

// Plain char may be signed; read that way, a byte of 0x80 would enter the 16-bit XOR as 0xFF80.
const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// Right-shifting loop shared by the reflected 16-bit CRCs.
quint16 reflected16(quint16 crc, quint16 constant, const unsigned char *data, int count)
{
    for (int i = 0; i < count; ++i) {
        crc ^= data[i];
        // The constant is XORed in whenever a 1 is shifted out. From start 0 with 0xA001, the byte
        // 0x01 becomes 0xA001 after one round and 0xC0C1 after eight.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ constant) : quint16(crc >> 1);
    }
    return crc;
}

} // namespace

quint64 CRCCalc::CRC32(const unsigned char *data, int count)
{
    quint32 crc = 0xFFFFFFFF;
    for (int i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    // The inversion makes the result for empty input 0; the upper half of the returned value is
    // zero.
    return crc ^ 0xFFFFFFFF;
}

quint16 CRCCalc::CRC16(const unsigned char *data, int count)
{
    return reflected16(0, 0xA001, data, count);
}

quint16 CRCCalc::CRC16(QByteArray data)
{
    return CRC16(bytes(data), data.size());
}

quint16 CRCCalc::CRC16ModBus(const unsigned char *data, int count)
{
    return reflected16(0xFFFF, 0xA001, data, count);
}

quint16 CRCCalc::CRC16ModBus(QByteArray data)
{
    return CRC16ModBus(bytes(data), data.size());
}

quint16 CRCCalc::CRC16XModem(const unsigned char *data, int count)
{
    quint16 crc = 0xFFFF;
    for (int i = 0; i < count; ++i) {
        // This loop shifts left and tests the top bit, so the byte enters in the high half.
        crc ^= quint16(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

quint16 CRCCalc::CRC16DNP(const unsigned char *data, int count)
{
    quint16 crc = 0;
    for (int i = 0; i < count; ++i) {
        // Only the low byte of crc meets the data; t collects what its eight bits contribute and
        // is then combined with the high byte moved down.
        quint16 c = (crc ^ data[i]) & 0xFF;
        quint16 t = 0;
        for (int bit = 0; bit < 8; ++bit) {
            t = ((t ^ c) & 1) ? quint16((t >> 1) ^ 0xA6BC) : quint16(t >> 1);
            c >>= 1;
        }
        crc = quint16((crc >> 8) ^ t);
    }
    crc ^= 0xFFFF;
    // Swaps the two bytes: 0x1234 is returned as 0x3412.
    return quint16((crc << 8) | (crc >> 8));
}

quint16 CRCCalc::CRC16MCURampa(const unsigned char *data, int count)
{
    quint8 high = 0xFF;
    quint8 low = 0xFF;
    for (int i = 0; i < count; ++i) {
        quint8 d = data[i] ^ low;
        d ^= quint8(d << 4);
        // low needs the old high, so it is set first. The shifts by 3 and 5 are the two halves of
        // d << 3: for d = 0x81 that is 0x408, of which low takes 0x08 and high 0x04.
        low = quint8(high ^ (d >> 4) ^ quint8(d << 3));
        high = quint8(d ^ (d >> 5));
    }
    return quint16(high << 8 | low);
}

quint16 CRCCalc::CRC16MCURampa(QByteArray data)
{
    return CRC16MCURampa(bytes(data), data.size());
}

quint16 CRCCalc::CRC16Bisync(QByteArray data)
{
    return reflected16(0xFFFF, 0x8005, bytes(data), data.size());
}

quint16 CRCCalc::CRC16Sick(const unsigned char *data, int count)
{
    quint16 crc = 0;
    quint16 previous = 0;
    for (int i = 0; i < count; ++i) {
        crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x8005) : quint16(crc << 1);
        // Each byte is mixed in together with the one before it. The bytes 0x01, 0x02 give 0x0001,
        // then 0x0002 ^ 0x0102 = 0x0100, returned swapped as 0x0001.
        crc ^= quint16(data[i] | (previous << 8));
        previous = data[i];
    }
    return quint16((crc << 8) | (crc >> 8));
}

quint8 CRCCalc::CRC8(const unsigned char *data, int count)
{
    quint8 crc = 0xFF;
    for (int i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint8((crc >> 1) ^ 0xB8) : quint8(crc >> 1);
    }
    return crc;
}

quint8 CRCCalc::CSUM8(const unsigned char *data, int count)
{
    // Keeps the low 8 bits of the sum: 0xFF and 0x02 add up to 0x101 and give 0x01.
    return quint8(CSUM32(data, count));
}

quint32 CRCCalc::CSUM16(const unsigned char *data, int count)
{
    return quint32(CSUM32(data, count));
}

quint64 CRCCalc::CSUM32(const unsigned char *data, int count)
{
    // Cannot overflow, as an int count of bytes up to 255 stays far below 64 bits.
    quint64 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += data[i];
    return sum;
}

quint8 CRCCalc::CXOR8(const unsigned char *data, int count)
{
    quint8 x = 0;
    for (int i = 0; i < count; ++i)
        x ^= data[i];
    return x;
}

quint32 CRCCalc::CXOR16(const unsigned char *data, int count)
{
    return CXOR8(data, count);
}

quint64 CRCCalc::CXOR32(const unsigned char *data, int count)
{
    return CXOR8(data, count);
}
