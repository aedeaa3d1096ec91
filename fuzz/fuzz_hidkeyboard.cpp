// Keyboard events: any stream of 24-byte input_event records gives lines no longer than the bound and no more
// lines than Enter releases, and the keyboard closes at the end of the stream.
#include "harness.h"
#include "io/peripherals/hidkeyboard.h"

#include <QCoreApplication>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_hidkeyboard";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    const QByteArray input = fuzzInput(data, size);

    int enters = 0;
    for (int at = 0; at + 24 <= input.size(); at += 24) {
        quint16 type = 0;
        quint16 code = 0;
        qint32 value = 0;
        std::memcpy(&type, input.constData() + at + 16, sizeof type);
        std::memcpy(&code, input.constData() + at + 18, sizeof code);
        std::memcpy(&value, input.constData() + at + 20, sizeof value);
        if (type == 1 && code == 28 && value == 0)
            ++enters;
    }

    const MemoryFile device(input);
    HIDKeyboard keyboard;
    QStringList lines;
    QObject::connect(&keyboard, &HIDKeyboard::lineInput, [&lines](QString line) { lines.append(line); });
    keyboard.setAddress(device.path());
    require(keyboard.isOpen(), "the device did not open");
    keyboard.readEvents();
    require(lines.size() <= enters, "more lines than Enter releases");
    for (const QString &line : qAsConst(lines))
        require(line.size() <= HIDKeyboard::maxLine, "a line past the bound");
    // A whole number of records ends in the end of the stream, which closes the device.
    require(input.size() % 24 != 0 || !keyboard.isOpen(), "the end of the stream left the device open");
    return 0;
}
