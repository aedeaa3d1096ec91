// EMI card reader: any bytes, whole or one at a time, give the same codes and the reader never answers by
// itself. A checked code is the reversed code bytes of an 11-byte packet in the input from its own address,
// with its XOR and a good CRC; a lenient code is the four bytes after a card mark. A good packet after a pause
// is always read, whatever came before.
#include "core/clock.h"
#include "database/baza.h"
#include "harness.h"
#include "io/crccalc.h"
#include "memorydatabase.h"
#include "rfid/cardreaderemi.h"

#include <QCoreApplication>
#include <QSqlDatabase>

namespace {

void setUp()
{
    static const bool done = [] {
        // No card table: every code is a new card that is not saved, which is all the reader needs.
        startInMemory("fuzz_emireader");
        return true;
    }();
    (void)done;
}

struct Side
{
    explicit Side(bool unsafe = false)
    {
        reader.setUnsafe(unsafe);
        QObject::connect(&reader, &CardReader::codeDetected, &reader, [this](QString code) { codes.append(code); });
        QObject::connect(&reader, &CardReaderEMI::sent, &reader, [this](QByteArray) { ++writes; });
    }
    QPair<QStringList, int> observe() const { return qMakePair(codes, writes); }

    CardReaderEMI reader;
    QStringList codes;
    int writes = 0;
};

struct LenientSide : Side
{
    LenientSide()
        : Side(true)
    {
    }
};

QByteArray packet(const QByteArray &code)
{
    QByteArray bytes("\x30\x30\x81", 3);
    bytes.append(code);
    bytes.append(char(code.at(0) ^ code.at(1) ^ code.at(2) ^ code.at(3)));
    bytes.append(2, '\0');
    return bytes.append(char(CRCCalc::CRC8(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size())));
}

bool checkedPacketIn(const QByteArray &input, const QString &code)
{
    const QByteArray shown = QByteArray::fromHex(code.toLatin1());
    if (code.size() != 8 || shown.size() != 4 || code != code.toUpper())
        return false;
    QByteArray sent;
    for (int i = 3; i >= 0; --i)
        sent.append(shown.at(i));
    for (int at = input.indexOf("\x30\x30\x81" + sent); at >= 0; at = input.indexOf("\x30\x30\x81" + sent, at + 1)) {
        const QByteArray one = input.mid(at, CardReaderEMI::packetSize);
        if (one.size() == CardReaderEMI::packetSize && one.at(7) == char(sent[0] ^ sent[1] ^ sent[2] ^ sent[3])
            && CRCCalc::CRC8(reinterpret_cast<const uchar *>(one.constData()), one.size()) == 0)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    setUp();
    // A frozen clock: no pause inside the input.
    Clock::setElapsed(1000);
    const auto feed = [](Side &side, const QByteArray &bytes) { side.reader.read(bytes); };
    const auto observe = [](const Side &side) { return side.observe(); };
    requireSplitInvariant<Side>(input, feed, observe, "split input changes the checked codes");
    requireSplitInvariant<LenientSide>(input, feed, observe, "split input changes the lenient codes");

    Side strict;
    strict.reader.read(input);
    require(strict.writes == 0, "the reader answered by itself");
    require(strict.codes.size() <= input.size() / CardReaderEMI::packetSize, "more codes than packets");
    for (const QString &code : strict.codes)
        require(checkedPacketIn(input, code), "a checked code without its good packet from the own address");
    Clock::setElapsed(1000 + CardReaderEMI::maxPauseMs + 1);
    const int before = strict.codes.size();
    strict.reader.read(packet(QByteArray::fromHex("0A0B0C0D")));
    require(strict.codes.size() == before + 1 && strict.codes.last() == QLatin1String("0D0C0B0A"),
            "a good packet after a pause was not read");

    Clock::setElapsed(1000);
    LenientSide lenient;
    lenient.reader.read(input);
    require(lenient.writes == 0, "the lenient reader answered by itself");
    for (const QString &code : lenient.codes) {
        const QByteArray bytes = QByteArray::fromHex(code.toLatin1());
        require(code.size() == 8 && bytes.size() == 4 && input.contains('\x81' + bytes),
                "a lenient code that is not the bytes after a card mark");
    }
    Clock::reset();
    return 0;
}
