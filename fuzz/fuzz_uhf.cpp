// UHF reader and its protocol layer: the first byte picks the poll in flight (clear buffer, count or fetch), the
// rest is the line, whole or in chunks of the second byte's size. The poll is answered at most once and only by
// a whole frame with a good check; a fetch hands on exactly one code per 14-byte record, each the record's bytes,
// and the cycle moves on only as its table says.
#include "core/clock.h"
#include "database/baza.h"
#include "harness.h"
#include "memorydatabase.h"
#include "rfid/uhfprotocol.h"
#include "rfid/uhfreader.h"

#include <QCoreApplication>
#include <QSqlDatabase>

namespace {

void setUp()
{
    static const bool done = [] {
        // No card table: every code is a new card that is not saved, which is all the reader needs.
        startInMemory("fuzz_uhf");
        return true;
    }();
    (void)done;
}

// The first answer frame of the line as the layer reads it: from a 0x0B outside a frame, LEN + 3 bytes.
QByteArray firstFrame(const QByteArray &line, bool *good)
{
    *good = false;
    for (int at = 0; at < line.size();) {
        if (line.at(at) != 0x0B) {
            ++at;
            continue;
        }
        if (at + 2 >= line.size())
            return QByteArray();
        // A frame is taken once it holds more than four bytes and its LEN + 3.
        const int length = qMax(5, uchar(line.at(at + 2)) + 3);
        const QByteArray frame = line.mid(at, length);
        if (frame.size() < length)
            return QByteArray();
        quint8 sum = 0;
        for (const char byte : frame)
            sum = quint8(sum + quint8(byte));
        if (sum == 0 && uchar(frame.at(2)) >= 2) {
            *good = true;
            return frame;
        }
        at += length;
    }
    return QByteArray();
}

struct Run
{
    explicit Run(UHFReader::State start)
    {
        reader.processorObject = &layer;
        for (UHFReader::State step : { UHFReader::ClearBuffer, UHFReader::Identify, UHFReader::GetTag }) {
            if (step == start)
                break;
            // Walks the cycle forward with good answers until the poll of the start state is due.
            poll();
            layer.decodeResponse(answer(step == UHFReader::Identify ? QByteArray("\x00\x01", 2) : QByteArray()));
        }
        QObject::connect(&reader, &CardReader::codeDetected, &reader, [this](QString code) { codes.append(code); });
        // The reader reads and clears its command before this runs: only the count is left to see.
        QObject::connect(reader.command, &Command::stateChanged, &reader, [this](Command::State state) {
            if (state == Command::Finished)
                ++finished;
        });
        poll();
    }
    void poll()
    {
        Clock::setNow(Clock::now().addMSecs(UHFReader::pollPauseMs + 1));
        reader.onTimer();
        layer.onTimer();
    }
    static QByteArray answer(const QByteArray &data)
    {
        QByteArray frame = UHFProtocol::frame(0x00, 0xFF, data);
        frame[0] = 0x0B;
        frame[frame.size() - 1] = char(frame.at(frame.size() - 1) - 1);
        return frame;
    }
    QList<QVariant> observe() const { return { codes, finished, int(reader.state()), reader.tagCount() }; }

    UHFProtocol layer;
    UHFReader reader;
    QStringList codes;
    int finished = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    if (input.size() < 2)
        return 0;
    setUp();
    Clock::setNow(QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
    const UHFReader::State start = UHFReader::State(UHFReader::ClearBuffer + uchar(input.at(0)) % 3);
    const int step = 1 + uchar(input.at(1)) % 32;
    const QByteArray line = input.mid(2);

    Run whole(start);
    require(whole.reader.state() == start && whole.reader.command->state() == Command::WaitResponse,
            "the poll of the start state is not in flight");
    const char code = whole.reader.command->requestHeader.at(0);
    whole.layer.read(line);
    Run cut(start);
    for (int at = 0; at < line.size(); at += step)
        cut.layer.read(line.mid(at, step));
    require(whole.observe() == cut.observe(), "cutting the line changes the answer");

    bool good = false;
    const QByteArray frame = firstFrame(line, &good);
    require(whole.finished <= 1, "a poll answered twice");
    require((whole.finished == 1) == good, "answered without a good frame, or a good frame missed");
    if (!good) {
        require(whole.codes.isEmpty() && whole.reader.state() == start, "a code or a step without an answer");
        Clock::reset();
        return 0;
    }
    require(whole.reader.command->state() == Command::Init, "the poll was not made ready again");
    const QByteArray body = frame.mid(4, uchar(frame.at(2)) - 2);
    switch (code) {
    case 0x44:
        require(whole.reader.state() == UHFReader::Identify && whole.codes.isEmpty(), "clear buffer went wrong");
        break;
    case char(0x80):
        require(whole.codes.isEmpty(), "a count gave codes");
        if (!body.isEmpty()) {
            quint32 count = 0;
            for (const char byte : body)
                count = (count << 8) | uchar(byte);
            require(whole.reader.tagCount() == count, "a count that is not the answer's number");
            require((whole.reader.state() == UHFReader::GetTag) == (count != 0), "the count moved the cycle wrongly");
        }
        break;
    case 0x40: {
        const int records = body.size() / UHFReader::recordSize;
        require(whole.codes.size() == records, "not one code per record");
        for (int i = 0; i < records; ++i)
            require(whole.codes.at(i)
                        == QString::fromLatin1(body.mid(3 + UHFReader::recordSize * i, UHFReader::recordSize).toHex()),
                    "a code that is not its record");
        require((whole.reader.state() == UHFReader::ClearBuffer) == (records == 0),
                "the fetch moved the cycle wrongly");
        break;
    }
    default:
        require(false, "a poll of no state");
    }
    Clock::reset();
    return 0;
}
