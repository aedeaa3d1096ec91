// Free-places display: whatever comes back up the line is handed on unchanged and makes the sign send nothing,
// and any count from the place counter leaves as one frame that reads back as that count (none below zero).
#include "harness.h"
#include "parking/parkingdisplay.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    ParkingDisplay display;
    QList<QByteArray> up;
    QList<QByteArray> down;
    QObject::connect(&display, &ParkingDisplay::received, &display, [&up](QByteArray bytes) { up.append(bytes); });
    QObject::connect(&display, &ParkingDisplay::sent, &display, [&down](QByteArray bytes) { down.append(bytes); });

    display.read(input);
    require(up == QList<QByteArray> { input } && down.isEmpty(), "bytes from the line were changed or answered");

    if (input.size() < 4)
        return 0;
    const int number = qFromBigEndian<qint32>(input.constData());
    display.setNumber(number);
    display.sendData();
    if (number < 0) {
        require(down.isEmpty(), "a frame for a negative count");
        return 0;
    }
    require(down.size() == 1 && down.first() == ParkingDisplay::frame(number), "not one frame per send");
    const QByteArray frame = down.first();
    if (number == 0) {
        require(frame == "  0C ", "zero is not shown as its own frame");
        return 0;
    }
    require(frame.size() == qMax(3, int(QByteArray::number(number).size())) + 2 && frame.endsWith(" Z"),
            "a frame of the wrong width");
    bool ok = false;
    require(frame.chopped(2).trimmed().toInt(&ok) == number && ok, "a frame that does not read back as its count");
    return 0;
}
