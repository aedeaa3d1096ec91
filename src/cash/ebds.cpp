#include "ebds.h"

#include "cash/cashlog.h"
#include "core/clock.h"
#include "io/command.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

namespace {

constexpr char stx = 0x02;
constexpr char etx = 0x03;
// Shortest frame: STX, LEN, CTL, ETX, CHK.
constexpr int minimumLength = 5;
constexpr int maximumLength = 127;

} // namespace

void EBDSReader::drop()
{
    buffer.clear();
    inFrame = false;
}

QList<QByteArray> EBDSReader::feed(const QByteArray &bytes, const QByteArray &echo)
{
    QList<QByteArray> payloads;
    for (const char c : bytes) {
        if (!inFrame) {
            if (c != stx)
                continue;
            inFrame = true;
        }
        buffer.append(c);
        if (buffer.size() < 2)
            continue;
        const int length = qint8(buffer.at(1));
        if (length < minimumLength || length > maximumLength) {
            qCCritical(lcCash).noquote() << name << "pogresna duzina, odbaceni znaci " << buffer.toHex(' ');
            drop();
            continue;
        }
        if (buffer.size() < length)
            continue;
        if (buffer.at(length - 2) != etx) {
            qCCritical(lcCash).noquote() << name << "nema etx, odbaceni znaci " << buffer.toHex(' ');
            drop();
            continue;
        }
        char residue = buffer.at(length - 1);
        for (int i = 1; i <= length - 3; ++i)
            residue ^= buffer.at(i);
        if (residue != 0) {
            qCCritical(lcCash).noquote() << name << "pogresan chk" << int(qint8(residue)) << " , odbaceni znaci "
                                         << buffer.toHex(' ');
            drop();
            continue;
        }
        if (!echo.isEmpty() && buffer == echo) {
            qCCritical(lcCash).noquote() << name << " echo, odbaceni znaci " << buffer.toHex(' ');
            drop();
            continue;
        }
        payloads.append(buffer.mid(2, length - 4));
        // The next frame starts at its own STX: a frame that lost it is no frame.
        drop();
    }
    return payloads;
}

EBDS::EBDS(QObject *parent)
    : ProtocolLayer(parent)
    , m_timer(new QTimer(this))
    , m_worker(this)
{
    m_timer->setInterval(pollMs);
    connect(m_timer, &QTimer::timeout, this, &EBDS::poll);
    QTimer *timer = m_timer;
    m_worker.setCleanup([timer] { timer->stop(); });
    m_worker.setThreadName(objectName() + QStringLiteral("EBDSThread"));
    if (m_worker.start()) {
        m_worker.call([timer] { timer->start(); });
    } else {
        m_timer->start();
    }
}

EBDS::~EBDS()
{
    if (!m_worker.stop())
        qCCritical(lcCash).noquote() << objectName() << "nit se nije zaustavila";
}

QByteArray EBDS::frame(const QByteArray &payload)
{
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
    m_reader.name = objectName();
    const QList<QByteArray> payloads = m_reader.feed(data, lastFrame);
    for (const QByteArray &payload : payloads)
        readPayload(payload);
}

void EBDS::write(QByteArray data)
{
    lastFrame = frame(data);
    emit sent(lastFrame);
}

void EBDS::writeCommand(char cmd, QByteArray data)
{
    const char ctl = char((uchar(cmd) << 4) + (deviceBits << 1) + ackBit);
    write(QByteArray(1, ctl) + data);
}

void EBDS::writeExtendedCommand(char sub, QByteArray data)
{
    writeCommand(0x07, QByteArray(1, sub) + data);
}

void EBDS::poll()
{
    if (current && Clock::elapsed() - m_sentAt > current->timeout) {
        qCWarning(lcCash).noquote() << objectName() << "No response... retry " << current->name();
        requeue(true);
    }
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
    write(request);
    m_sentAt = Clock::elapsed();
    lastSent = Clock::now();
    emit queueSizeChanged(commands.size());
}

void EBDS::readPayload(QByteArray data)
{
    Command *command = current;
    if (!command || data.isEmpty())
        return;
    command->responseHeader.clear();
    command->responseBody.clear();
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
