/*
 * Runs the checksum routines of CRCCalc against known values. Each routine is wrapped in one of
 * two function types, pointer with count or byte array, so that one table and one test body serve
 * them all, whatever integer width they return. Further tests check properties instead of table
 * values: the zero remainder of a CRC run over its own result, XORs that work byte by byte, and
 * sums that wrap at their own width.
 */
#include "io/crccalc.h"

#include <QTest>

#include <functional>

namespace {

using PointerForm = std::function<quint64(const unsigned char *, int)>;
using ArrayForm = std::function<quint64(QByteArray)>;

// Gives a view into the array, not a copy, so the array has to outlive the pointer.
const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

// QTest keeps table cells in a QVariant, which needs these types declared, and the macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(PointerForm)
Q_DECLARE_METATYPE(ArrayForm)

class TestCRCCalc : public QObject
{
    Q_OBJECT

private slots:
    void routines_data()
    {
        QTest::addColumn<PointerForm>("pointer");
        QTest::addColumn<ArrayForm>("array");
        // The result for the nine digits 123456789, followed by the result for no input at all.
        QTest::addColumn<quint64>("check");
        QTest::addColumn<quint64>("empty");

        const ArrayForm none;
        QTest::newRow("CRC32") << PointerForm(&CRCCalc::CRC32) << none << quint64(0xCBF43926) << quint64(0);
        QTest::newRow("CRC16") << PointerForm(qOverload<const unsigned char *, int>(&CRCCalc::CRC16))
                               << ArrayForm(qOverload<QByteArray>(&CRCCalc::CRC16)) << quint64(0xBB3D) << quint64(0);
        QTest::newRow("CRC16ModBus") << PointerForm(qOverload<const unsigned char *, int>(&CRCCalc::CRC16ModBus))
                                     << ArrayForm(qOverload<QByteArray>(&CRCCalc::CRC16ModBus)) << quint64(0x4B37)
                                     << quint64(0xFFFF);
        // Start value 0xFFFF: not the XMODEM catalogue value 0x31C3.
        QTest::newRow("CRC16XModem") << PointerForm(&CRCCalc::CRC16XModem) << none << quint64(0x29B1)
                                     << quint64(0xFFFF);
        // Bytes exchanged: not the DNP catalogue value 0xEA82.
        QTest::newRow("CRC16DNP") << PointerForm(&CRCCalc::CRC16DNP) << none << quint64(0x82EA) << quint64(0xFFFF);
        QTest::newRow("CRC16MCURampa") << PointerForm(qOverload<const unsigned char *, int>(&CRCCalc::CRC16MCURampa))
                                       << ArrayForm(qOverload<QByteArray>(&CRCCalc::CRC16MCURampa)) << quint64(0x6F91)
                                       << quint64(0xFFFF);
        // This routine has an array form only. The frames in tst_bisync.cpp carry CRC16ModBus, not
        // this one.
        QTest::newRow("CRC16Bisync") << PointerForm() << ArrayForm(&CRCCalc::CRC16Bisync) << quint64(0x3D7B)
                                     << quint64(0xFFFF);
        QTest::newRow("CRC16Sick") << PointerForm(&CRCCalc::CRC16Sick) << none << quint64(0x56A6) << quint64(0);
        QTest::newRow("CRC8") << PointerForm(&CRCCalc::CRC8) << none << quint64(0x97) << quint64(0xFF);
        // The codes 0x31 to 0x39 add up to 477, or 0x1DD. The 8-bit sum keeps DD, while the wider
        // ones keep the whole value.
        QTest::newRow("CSUM8") << PointerForm(&CRCCalc::CSUM8) << none << quint64(0xDD) << quint64(0);
        QTest::newRow("CSUM16") << PointerForm(&CRCCalc::CSUM16) << none << quint64(0x1DD) << quint64(0);
        QTest::newRow("CSUM32") << PointerForm(&CRCCalc::CSUM32) << none << quint64(0x1DD) << quint64(0);
        // The high digit 3 occurs nine times, an odd number, and so remains; 1 to 9 XOR to 1. That
        // gives 0x31 at any width.
        QTest::newRow("CXOR8") << PointerForm(&CRCCalc::CXOR8) << none << quint64(0x31) << quint64(0);
        QTest::newRow("CXOR16") << PointerForm(&CRCCalc::CXOR16) << none << quint64(0x31) << quint64(0);
        QTest::newRow("CXOR32") << PointerForm(&CRCCalc::CXOR32) << none << quint64(0x31) << quint64(0);
    }

    // Check input, a count of 0, a negative count and an empty array, in every form a routine has.
    void routines()
    {
        QFETCH(PointerForm, pointer);
        QFETCH(ArrayForm, array);
        QFETCH(quint64, check);
        QFETCH(quint64, empty);

        // The buffer runs past the nine digits: the count, not the buffer, bounds the input.
        const QByteArray input("123456789XYZ");
        // Calling an empty std::function would throw, so a missing form is skipped.
        if (pointer) {
            QCOMPARE(pointer(bytes(input), 9), check);
            QCOMPARE(pointer(bytes(input), 0), empty);
            // A negative count has to act like 0, and with a count of 0 even a null pointer must
            // do, as nothing may be read.
            QCOMPARE(pointer(bytes(input), -5), empty);
            QCOMPARE(pointer(nullptr, 0), empty);
        }
        if (array) {
            QCOMPARE(array(input.left(9)), check);
            QCOMPARE(array(QByteArray()), empty);
        }
    }

    void reflectedCrcOverItsOwnResultIsZero_data()
    {
        QTest::addColumn<ArrayForm>("crc");
        QTest::newRow("CRC16") << ArrayForm(qOverload<QByteArray>(&CRCCalc::CRC16));
        QTest::newRow("CRC16ModBus") << ArrayForm(qOverload<QByteArray>(&CRCCalc::CRC16ModBus));
        QTest::newRow("CRC16MCURampa") << ArrayForm(qOverload<QByteArray>(&CRCCalc::CRC16MCURampa));
    }

    void reflectedCrcOverItsOwnResultIsZero()
    {
        QFETCH(ArrayForm, crc);
        const QByteArray message = QByteArray::fromHex("a5015a10ff0003");
        const quint64 value = crc(message);
        QByteArray framed = message;
        // The low byte goes first. For a reflected CRC without a final XOR this order makes the
        // remainder zero; exchanged bytes would not in general.
        framed.append(char(value & 0xFF)).append(char(value >> 8));
        QCOMPARE(crc(framed), quint64(0));
        // Any single flipped bit is caught.
        for (int bit = 0; bit < framed.size() * 8; ++bit) {
            QByteArray damaged = framed;
            // Bit 10, for example, is in byte 1 under the mask 4. The loop covers the two CRC
            // bytes as well, 72 bits in total.
            damaged[bit / 8] = char(damaged.at(bit / 8) ^ (1 << (bit % 8)));
            QVERIFY2(crc(damaged) != 0, qPrintable(QStringLiteral("bit %1").arg(bit)));
        }
    }

    void widerXorsTakeBytesNotWords()
    {
        const QByteArray input = QByteArray::fromHex("1234");
        // 0x12 ^ 0x34 is 0x26. Taken as one 16-bit word the input would come out as 0x1234 or
        // 0x3412.
        QCOMPARE(CRCCalc::CXOR32(bytes(input), 2), quint64(0x26));
        QCOMPARE(CRCCalc::CXOR16(bytes(input), 2), quint32(0x26));
    }

    void sumsWrapOnlyAtTheirWidth()
    {
        const QByteArray input(300, char(0xFF));
        // 300 * 255 is 76500, or 0x12AD4: the 8-bit sum keeps D4, and the 32-bit sum must keep the
        // whole value, which no longer fits 16 bits.
        QCOMPARE(CRCCalc::CSUM8(bytes(input), input.size()), quint8((300 * 255) & 0xFF));
        QCOMPARE(CRCCalc::CSUM32(bytes(input), input.size()), quint64(300 * 255));
    }
};

QTEST_GUILESS_MAIN(TestCRCCalc)
#include "tst_crccalc.moc"
