// Keypad lines: any bytes, whole or one at a time, give the same lines, none longer than the bound and no more
// than the line ends that came.
#include "harness.h"
#include "io/peripherals/keypad.h"

#include <tuple>

namespace {

struct Side
{
    Side()
    {
        QObject::connect(&keypad, &KeyPad::inputInt, [this](int number) { numbers.append(number); });
        QObject::connect(&keypad, &KeyPad::inputString, [this](QString line) { lines.append(line); });
    }
    KeyPad keypad;
    QList<int> numbers;
    QStringList lines;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const int ends = input.count('\n') + input.count('\r');
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.keypad.read(bytes); },
        [ends](const Side &side) {
            require(side.numbers.size() == side.lines.size(), "a number without its line");
            require(side.lines.size() <= ends, "more lines than line ends");
            for (const QString &line : side.lines)
                require(line.size() <= KeyPad::maxLine, "a line past the bound");
            return std::make_tuple(side.numbers, side.lines);
        },
        "split input changes the lines");
    return 0;
}
