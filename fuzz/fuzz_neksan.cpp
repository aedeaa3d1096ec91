// KMUX controller line: any bytes, whole or one at a time, draw the same answers; every answer is made of
// pairs whose address character names a dispenser 1 to 6.
#include "fuel/neksan.h"
#include "harness.h"

namespace {

struct Side
{
    Side()
    {
        QObject::connect(&driver, &Neksan::sent, &driver, [this](const QByteArray &bytes) { out.append(bytes); });
    }
    Neksan driver;
    QByteArray out;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.driver.read(bytes); },
        [](const Side &side) {
            require(side.out.size() % 2 == 0, "an answer that is not made of pairs");
            for (int at = 0; at < side.out.size(); at += 2) {
                const char address = side.out.at(at);
                require(address >= '0' && address <= '5', "an answer to no dispenser");
            }
            for (int ta = 1; ta <= 6; ++ta) {
                require(side.driver.traceIndex(ta) >= 0 && side.driver.traceIndex(ta) < Neksan::traceSize,
                        "a trace index outside its ring");
                const int queued = side.driver.queuedPacket(ta).size();
                require(queued == 0 || queued == 7 || queued == 54 || queued == 59, "a queued packet of no kind");
            }
            return side.out;
        },
        "split input changes the answers");
    return 0;
}
