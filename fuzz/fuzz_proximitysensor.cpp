// Proximity sensor frames: any bytes, whole or one at a time, give the same signals and writes; the sensor only
// ever writes its clear-flags request, and a whole frame after the input is still read.
#include "harness.h"
#include "parking/proximitysensor.h"

#include <QList>
#include <QVariant>

namespace {

struct Side
{
    Side()
    {
        sensor.setAddress('B');
        QObject::connect(&sensor, &ProximitySensor::nearChanged, &sensor, [this](bool near) { seen.append(near); });
        QObject::connect(&sensor, &ProximitySensor::sent, &sensor, [this](QByteArray bytes) { writes.append(bytes); });
    }
    QList<QVariant> observe() const
    {
        QList<QVariant> all;
        for (const bool near : seen)
            all.append(near);
        for (const QByteArray &bytes : writes)
            all.append(bytes);
        return all;
    }

    ProximitySensor sensor;
    QList<bool> seen;
    QList<QByteArray> writes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.sensor.read(bytes); },
        [](const Side &side) { return side.observe(); }, "split input changes what the sensor did");

    Side side;
    side.sensor.read(input);
    for (const QByteArray &bytes : side.writes)
        require(bytes == "~Bs11\r\n", "a write other than the clear-flags request");
    const bool before = side.sensor.getNear();
    side.sensor.read("\r\n~Bs" + QByteArray(before ? "0" : "1") + "00\r\n");
    require(side.sensor.getNear() == !before, "a whole frame after the input was not read");
    return 0;
}
