/*
 * Carries the host's side of an EBDS line. The poll lets one command at a time become current,
 * frames its request and gives it to the request engine, which cuts the replies out of the
 * incoming bytes with EBDSReader. The outcome arrives in ended: a time-out puts the command back
 * into the queue, a reply is split into header and body and finishes it. While current is set an
 * exchange is open and the poll starts no other. lastFrame has to match what was sent last,
 * because echoes are recognised by it.
 */
#include "ebds.h"

#include "cash/cashlog.h"
#include "core/clock.h"
#include "io/command.h"

#include <QDebug>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <cstring>

namespace {

constexpr char stx = 0x02;
constexpr char etx = 0x03;
// Shortest frame: STX, LEN, CTL, ETX, CHK.
constexpr int minimumLength = 5;
constexpr int maximumLength = 127;

} // namespace

int EBDSReader::frameStart(const char *data, int size) const
{
    // A negative size would turn into a huge one in the cast to size_t, hence the lower bound of
    // 0.
    const void *found = std::memchr(data, stx, size_t(qMax(size, 0)));
    return found ? int(static_cast<const char *>(found) - data) : -1;
}

FrameReader::Scan EBDSReader::scan(const char *data, int size, int &length) const
{
    if (size < 2)
        return More;
    // Read as a signed byte: values from 0x80 up become negative and fail the range test, just
    // like lengths below 5.
    const int declared = qint8(data[1]);
    if (declared < minimumLength || declared > maximumLength) {
        length = 2;
        return Whole;
    }
    length = declared;
    return size < length ? More : Whole;
}

bool EBDSReader::check(const QByteArray &frame, const QByteArray &echo) const
{
    const int length = frame.size();
    // Has to come first: the two-byte frame that scan gives for a bad length ends here, before
    // bytes are read back from its end.
    if (length < minimumLength) {
        qCCritical(lcCash).noquote() << name << "pogresna duzina, odbaceni znaci " << frame.toHex(' ');
        return false;
    }
    if (frame.at(length - 2) != etx) {
        qCCritical(lcCash).noquote() << name << "nema etx, odbaceni znaci " << frame.toHex(' ');
        return false;
    }
    // Starts with CHK and takes in LEN up to the last data byte, leaving out STX and ETX. An
    // intact frame gives 0. In the shortest frame that is bytes 1 and 2, LEN and CTL.
    char residue = frame.at(length - 1);
    for (int i = 1; i <= length - 3; ++i)
        residue ^= frame.at(i);
    if (residue != 0) {
        qCCritical(lcCash).noquote() << name << "pogresan chk" << int(qint8(residue)) << " , odbaceni znaci "
                                     << frame.toHex(' ');
        return false;
    }
    // Compared last, so only an intact frame is reported as an echo. An empty echo switches the
    // test off.
    if (!echo.isEmpty() && frame == echo) {
        qCCritical(lcCash).noquote() << name << " echo, odbaceni znaci " << frame.toHex(' ');
        return false;
    }
    return true;
}

QList<QByteArray> EBDSReader::feed(const QByteArray &bytes, const QByteArray &echo)
{
    QList<QByteArray> payloads;
    buffer.append(bytes);
    int head = 0;
    for (;;) {
        if (!inFrame) {
            const int start = frameStart(buffer.constData() + head, buffer.size() - head);
            if (start < 0) {
                head = buffer.size();
                break;
            }
            head += start;
            inFrame = true;
        }
        int length = 0;
        // An incomplete frame stays in the buffer from its STX on. inFrame remains true, so the
        // next call goes on there without a new search.
        if (scan(buffer.constData() + head, buffer.size() - head, length) == More)
            break;
        const QByteArray frame = buffer.mid(head, length);
        // The next frame starts at its own STX: a frame that lost it is no frame.
        inFrame = false;
        if (check(frame, echo)) {
            // STX and LEN in front and ETX and CHK behind are cut off; a five-byte frame leaves
            // one byte, CTL.
            payloads.append(frame.mid(2, length - 4));
            head += length;
        } else {
            // A frame that lost a byte on the line reaches into the next one: that one's STX is looked for in
            // what was dropped.
            head += 1;
        }
    }
    buffer.remove(0, head);
    return payloads;
}

EBDS::EBDS(QObject *parent)
    : ProtocolLayer(parent)
    , m_engine(new RequestEngine(&m_reader, this))
    , m_timer(new QTimer(this))
    , m_worker(this)
{
    // Deadlines are looked at by the poll only.
    m_engine->setTick(0);
    // A frame split around a re-send still completes.
    m_engine->setKeepReceived(true);
    m_engine->setHandler([this](RequestEngine::Outcome outcome, const QByteArray &reply) { ended(outcome, reply); });
    connect(m_engine, &RequestEngine::sent, this, [this](const QByteArray &bytes) { emit sent(bytes); });
    // Frames without a command in flight are checked for the log and dropped.
    connect(m_engine, &RequestEngine::unsolicited, this,
            [this](const QByteArray &frame) { m_reader.check(frame, lastFrame); });
    m_timer->setInterval(pollMs);
    connect(m_timer, &QTimer::timeout, this, &EBDS::poll);
    QTimer *timer = m_timer;
    m_worker.setCleanup([timer] { timer->stop(); });
    m_worker.setThreadName(objectName() + QStringLiteral("EBDSThread"));
    // A QTimer may be started only in the thread it lives in, so the start goes through the
    // worker. If the thread does not come up, the timer is started directly.
    if (m_worker.start()) {
        m_worker.call([timer] { timer->start(); });
    } else {
        m_timer->start();
    }
}

// The thread has to stop before the members go, because the poll and the reader use them.
EBDS::~EBDS()
{
    if (!m_worker.stop())
        qCCritical(lcCash).noquote() << objectName() << "nit se nije zaustavila";
}

QByteArray EBDS::frame(const QByteArray &payload)
{
    // LEN counts the whole frame: a payload of 8 bytes gives 12. The payload may have at most 123
    // bytes, or LEN passes the 127 that the reader accepts.
    const char length = char(payload.size() + 4);
    QByteArray f;
    f.reserve(payload.size() + 4);
    f.append(stx);
    f.append(length);
    f.append(payload);
    f.append(etx);
    char check = length;
    for (const char c : payload)
        check ^= c;
    f.append(check);
    return f;
}

void EBDS::read(QByteArray data)
{
    emit received(data);
    // Refreshed before the engine gets the bytes, as its test of a reply reads both.
    m_reader.name = objectName();
    m_reader.echo = lastFrame;
    m_engine->read(data);
}

void EBDS::write(QByteArray data)
{
    lastFrame = frame(data);
    emit sent(lastFrame);
}

void EBDS::writeCommand(char cmd, QByteArray data)
{
    // Type in the high half, device bits from bit 1, acknowledge bit lowest: type 7 with both at 1
    // gives 0x73.
    const char ctl = char((uchar(cmd) << 4) + (deviceBits << 1) + ackBit);
    write(QByteArray(1, ctl) + data);
}

void EBDS::writeExtendedCommand(char sub, QByteArray data)
{
    writeCommand(0x07, QByteArray(1, sub) + data);
}

void EBDS::poll()
{
    if (current)
        m_engine->poll();
    else if (m_engine->isBusy())
        // Its command was deleted while it was awaited.
        m_engine->cancel();
    // Asked again because the engine's poll above may just have ended the exchange.
    if (current)
        return;
    if (commands.isEmpty())
        return;
    CommandProcessor::nextCommand();
    if (!current)
        return;
    const QByteArray request = current->request();
    if (request.isEmpty())
        qCWarning(lcCash).noquote() << objectName() << "Command empty";
    lastFrame = frame(request);
    RequestEngine::Request exchange;
    exchange.bytes = lastFrame;
    // Given up only once more than the command's timeout has passed.
    exchange.timeoutMs = current->timeout + 1;
    // The command's retry limit is not read: an unanswered command goes out again at each time-out, without
    // end, through the queue's head.
    exchange.resends = 0;
    m_engine->cancel();
    m_engine->send(exchange);
    lastSent = Clock::now();
    emit queueSizeChanged(commands.size());
}

void EBDS::ended(RequestEngine::Outcome outcome, const QByteArray &reply)
{
    // A result that comes after its command is gone has nobody to go to.
    if (!current)
        return;
    if (outcome == RequestEngine::TimedOut) {
        qCWarning(lcCash).noquote() << objectName() << "No response... retry " << current->name();
        requeue(true);
    } else if (outcome == RequestEngine::Done) {
        readPayload(reply.mid(2, reply.size() - 4));
    }
}

void EBDS::readPayload(QByteArray data)
{
    Command *command = current;
    if (!command || data.isEmpty())
        return;
    command->responseHeader.clear();
    command->responseBody.clear();
    // The high half of CTL chooses the split: type 2 has CTL alone as its header, type 7 CTL and a
    // subtype. With another type header and body stay empty, yet the command is finished, so it
    // does not block the queue.
    const int type = qint8(data.at(0)) >> 4;
    if (type == 2) {
        command->responseHeader = data.left(1);
        command->responseBody = data.mid(1);
    } else if (type == 7) {
        command->responseHeader = data.left(2);
        command->responseBody = data.mid(2);
    } else {
        qCCritical(lcCash).noquote() << "Nije obradjena komanda " << type;
    }
    // Cleared before the finish is announced, so the line already counts as free when slots react.
    current = nullptr;
    command->answeredAt = Clock::now();
    command->setState(Command::Finished);
}

void EBDS::readExtended(QByteArray data)
{
    if (data.isEmpty())
        return;
    const char sub = data.at(0);
    data.remove(0, 1);
    qCWarning(lcCash).noquote() << objectName() << "EXTENDED CMD" << QString(QChar::fromLatin1(sub)) << data.toHex(' ');
}
