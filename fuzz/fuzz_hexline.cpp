// Hex-line reader, older framing: any bytes, whole or one at a time, give the same lines, each a command letter
// and its digits within the bound; every line's meaning holds what it claims.
#include "harness.h"
#include "rfid/cardreaderhex.h"

#include <QChar>

namespace {

// One run of the framer over the input. The overflow flag is handed to each feed by pointer and
// stays with the lines, so both can be compared between runs.
struct Side
{
    HexLineFramer framer;
    QList<QByteArray> lines;
    bool overflowed = false;
};

// Checks only results of kind Code; for other kinds there is nothing to verify. The wiegand flag
// is tested first, so it decides the check even when checksum is also true.
void checkMeaning(const QByteArray &line, bool checksum, bool wiegand)
{
    const CardReaderHEX::Line meaning = CardReaderHEX::interpret(line, checksum, wiegand);
    if (meaning.kind != CardReaderHEX::Line::Code)
        return;
    require(line.startsWith('k'), "a code from a line that is not a card line");
    if (wiegand) {
        bool ok = false;
        const uint value = meaning.code.toUInt(&ok);
        // The round trip through a number demands plain decimal text: "007" parses as 7 and would
        // be refused. The limit is the largest 24-bit value.
        require(ok && value <= 0xFFFFFF && meaning.code == QString::number(value), "a Wiegand code out of range");
    } else if (checksum) {
        require(meaning.code.size() == 10, "a checked code without 10 characters");
        const QByteArray bytes = QByteArray::fromHex(meaning.code.toLatin1());
        quint8 sum = 0;
        for (const char byte : bytes)
            sum ^= quint8(byte);
        // The last byte must equal the XOR of the others: 01 02 04 08 0F sums to 0. An empty array
        // would also sum to 0, hence the separate test.
        require(!bytes.isEmpty() && sum == 0, "a checked code that fails its XOR");
    } else {
        require(meaning.code.toLatin1() == line.mid(1), "an unchecked code that is not the line's text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input,
        [](Side &side, const QByteArray &bytes) { side.lines += side.framer.feed(bytes, '1', &side.overflowed); },
        [](const Side &side) {
            for (const QByteArray &line : side.lines) {
                require(!line.isEmpty() && line.size() <= HexLineFramer::maxLine, "a line empty or past the bound");
                require(QChar::fromLatin1(line.at(0)).isLower(), "a line that does not start with a command");
            }
            return qMakePair(side.lines, side.overflowed);
        },
        "split input changes the lines");
    // These pieces bypass the framer, so interpret also meets empty and overlong lines.
    for (const QByteArray &line : input.split('\r')) {
        checkMeaning(line, true, false);
        checkMeaning(line, false, false);
        checkMeaning(line, true, true);
    }
    return 0;
}
