// NFC controller answers: after an acknowledged command, any bytes give a time-out, a bad frame, an answer too
// large for the buffer, or data that fit the buffer and come from a frame whose preamble, length, code,
// checksum and postamble all hold.
#include "harness.h"
#include "rfid/pn532reader.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace {

void setUp()
{
    static const bool done = [] {
        static int argc = 1;
        static char name[] = "fuzz_pn532";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        silenceMessages();
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUp();
    const QByteArray input = fuzzInput(data, size);
    if (input.isEmpty())
        return 0;
    // The first byte is the caller's buffer size, the rest what the controller sends after its acknowledge.
    const uint8_t room = uint8_t(input.at(0));
    const QByteArray answer = input.mid(1);
    PN532Reader reader;
    QObject::connect(&reader, &PN532Reader::sent, &reader,
                     [&reader, answer] { reader.read(QByteArray::fromHex("0000FF00FF00") + answer); });
    const uint8_t command[] = { 0x4A, 0x01, 0x00 };
    require(reader.writeCommand(command, sizeof command) == 0, "a complete acknowledge refused");
    uint8_t buffer[256];
    std::fill(std::begin(buffer), std::end(buffer), uint8_t(0xAA));
    const int result = reader.readResponse(buffer, room, 0);
    require(result >= -4 && result != -1, "a result outside the defined ones");
    for (int i = qMax(result, 0); i < 256; ++i)
        require(buffer[i] == 0xAA, "bytes written past the answer's data");
    if (result < 0)
        return 0;
    require(result <= room, "more data than the buffer holds");
    require(answer.size() >= 7 + result + 2, "data from a frame shorter than its length");
    require(answer.startsWith(QByteArray::fromHex("0000FF")), "data from a frame without its preamble");
    require(uint8_t(answer.at(3)) == result + 2 && uint8_t(answer.at(3) + answer.at(4)) == 0,
            "data from a frame whose length does not hold");
    require(uint8_t(answer.at(5)) == 0xD5 && uint8_t(answer.at(6)) == 0x4B, "data from another command's answer");
    uint8_t sum = 0;
    for (int i = 5; i < 7 + result + 1; ++i)
        sum += uint8_t(answer.at(i));
    require(sum == 0 && answer.at(7 + result + 1) == 0, "data from a frame whose checksum does not hold");
    require(QByteArray(reinterpret_cast<const char *>(buffer), result) == answer.mid(7, result),
            "data that are not the frame's");
    return 0;
}
