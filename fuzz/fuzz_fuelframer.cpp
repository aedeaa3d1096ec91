// Fuel dispenser printouts: any bytes, whole or one at a time, frame the same records and drop the same text;
// a record starts with its "d", holds no other "d" and never a terminator's "!".
#include "fuel/fuellogger.h"
#include "harness.h"

#include <QStringList>

namespace {

QStringList *captured = nullptr;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (captured)
        captured->append(message);
}

struct Side
{
    FuelLogger logger;
    QStringList lines;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const QtMessageHandler quiet = qInstallMessageHandler(capture);
    requireSplitInvariant<Side>(
        input,
        [](Side &side, const QByteArray &bytes) {
            captured = &side.lines;
            side.logger.read(bytes);
            captured = nullptr;
        },
        [](const Side &side) {
            require(side.logger.state() >= 0 && side.logger.state() <= 3, "a framing state outside 0 to 3");
            const QString buffer = side.logger.buffer();
            if (side.logger.state() != 0)
                require(buffer.startsWith(QLatin1Char('d')), "a record that does not start with its d");
            require(buffer.lastIndexOf(QLatin1Char('d')) <= 0, "a d inside the buffer");
            for (const QString &line : side.lines) {
                const int at = line.indexOf(QLatin1String("obrada podataka "));
                if (at < 0)
                    continue;
                require(!line.mid(at).contains(QLatin1Char('!')), "a terminator's ! in a record");
            }
            return qMakePair(side.lines, qMakePair(side.logger.state(), buffer));
        },
        "split input changes the records");
    qInstallMessageHandler(quiet);
    return 0;
}
