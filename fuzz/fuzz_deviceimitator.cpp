// Replayed logs: any log loads without reading past its lines, the next line is always one of them, and
// writing every recorded request in order replays no more responses than the log holds.
#include "core/clock.h"
#include "harness.h"
#include "io/deviceimitator.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_deviceimitator";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    const QByteArray input = fuzzInput(data, size);
    Clock::setElapsed(1000);

    const MemoryFile log(input);
    DeviceImitator imitator;
    imitator.setDelayResponse(!input.isEmpty() && (input.at(0) & 1));
    QList<QByteArray> responses;
    QObject::connect(&imitator, &DeviceImitator::received, [&responses](QByteArray bytes) { responses.append(bytes); });
    imitator.setLogFile(log.path());

    // Decoded as the imitator decodes them (up to a zero byte).
    QStringList lines;
    for (const QByteArray &line : input.split('\n'))
        lines.append(QString::fromUtf8(line));
    const auto isLine = [&lines](const QString &text) {
        QString line = text;
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        return line.isEmpty() || lines.contains(line);
    };
    require(isLine(imitator.nextLine()), "the next line is none of the log");

    // The data of every line, written in order: the requests among them move the script on.
    for (const QString &line : lines) {
        const int first = line.indexOf(QLatin1Char(' '));
        const int second = first < 0 ? -1 : line.indexOf(QLatin1Char(' '), first + 1);
        imitator.write(QByteArray::fromHex(second < 0 ? QByteArray() : line.mid(second).toLatin1()));
        require(isLine(imitator.nextLine()), "the next line is none of the log");
    }
    // A day later every queued response is due.
    Clock::setElapsed(1000 + 2 * 24 * 3600 * 1000LL);
    imitator.processQueue();
    require(responses.size() <= lines.size(), "more responses than log lines");
    imitator.repeatLastResponse();
    Clock::reset();
    return 0;
}
