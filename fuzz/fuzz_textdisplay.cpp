// Display answers: any bytes, whole or one at a time, leave the display showing the same text, never one past
// the bound; every chunk is announced as it came.
#include "harness.h"
#include "io/peripherals/textdisplay.h"

namespace {

struct Side
{
    Side()
    {
        display.setFeedback(true);
        display.setTextOn(QString());
        QObject::connect(&display, &TextDisplay::received, [this](QByteArray bytes) { received += bytes; });
    }
    TextDisplay display;
    QByteArray received;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.display.read(bytes); },
        [&input](const Side &side) {
            require(side.received == input, "the answers were not announced as they came");
            require(side.display.textOn().size() <= TextDisplay::maxAnswer, "a text past the bound");
            return side.display.textOn();
        },
        "split input changes the text shown");
    return 0;
}
