/*
 * Sends queued commands to a UHF reader one after another and pairs the answer frames with them. A
 * timer step looks at the command in flight, then takes the next one from the queue; the request
 * engine does the resending and cuts the received bytes into frames with the callbacks given here.
 * A command leaves flight through a decoded answer or by giving up, and both set it to Finished;
 * an empty response header marks the unanswered one.
 */
#include "uhfprotocol.h"

#include "core/clock.h"
#include "io/command.h"
#include "rfid/rfidlog.h"

#include <QTimer>

#include <cstring>

namespace {

quint8 sum(const QByteArray &bytes)
{
    // Addition modulo 256: a frame with a right check byte sums to 0.
    quint8 total = 0;
    for (const char byte : bytes)
        total = quint8(total + quint8(byte));
    return total;
}

} // namespace

UHFProtocol::UHFProtocol(QObject *parent)
    : ProtocolLayer(parent)
    , m_timer(new QTimer(this))
    , m_engine(new RequestEngine(this, this))
{
    // Time-outs run from the send time stamped on the command and are looked at only at the queue step.
    m_engine->setTick(0);
    m_engine->setDeadlineClock(RequestEngine::TimeOfDay);
    // The receive buffer outlives the command it was filled for: a late answer still completes the next one.
    m_engine->setKeepReceived(true);
    connect(this, &QObject::objectNameChanged, m_engine, &QObject::setObjectName);
    connect(m_engine, &RequestEngine::sent, this, [this](const QByteArray &bytes) { ProtocolLayer::write(bytes); });
    connect(m_engine, &RequestEngine::resent, this, [this](int attempt) {
        if (!current)
            return;
        qCWarning(lcRfid) << objectName() << "Ponavljam komandu, pokusaj " << attempt - 2 << current->name()
                          << current->requestHeader.toHex() << current->requestBody.toHex();
        current->sentAt = Clock::now();
    });
    connect(m_engine, &RequestEngine::unsolicited, this, [this](const QByteArray &frame) {
        if (checked(frame))
            decodeResponse(frame);
    });
    m_engine->setHandler([this](RequestEngine::Outcome outcome, const QByteArray &reply) {
        if (outcome == RequestEngine::Done)
            decodeResponse(reply);
        else
            giveUp();
    });
    connect(m_timer, &QTimer::timeout, this, &UHFProtocol::onTimer);
    connect(this, &UHFProtocol::fastRollCall, this, &UHFProtocol::onTimer);
}

QByteArray UHFProtocol::frame(uchar command, uchar address, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(char(0x0A));
    bytes.append(char(address));
    // The length counts command, data and check byte, so data may hold 253 bytes at most. For
    // command 0x80 to address 0xFF without data, 0A FF 02 80 sums to 0x8B and the check byte is
    // 0x75.
    bytes.append(char(data.size() + 2));
    bytes.append(char(command));
    bytes.append(data);
    bytes.append(char(quint8(-sum(bytes))));
    return bytes;
}

int UHFProtocol::frameStart(const char *data, int size) const
{
    const void *found = std::memchr(data, 0x0B, size_t(size));
    return found ? int(static_cast<const char *>(found) - data) : -1;
}

FrameReader::Scan UHFProtocol::scan(const char *data, int size, int &length) const
{
    // The length byte is the third one; the whole frame is its value plus the three bytes up to
    // it, so length 4 makes 7 bytes.
    if (size < 3)
        return More;
    // A length below 2 still makes a frame of five bytes, which the check then refuses.
    length = qMax(5, uchar(data[2]) + 3);
    return size < length ? More : Whole;
}

bool UHFProtocol::answers(const QByteArray &frame)
{
    // An answer names no command, so a frame that passes the check is taken for the command in
    // flight.
    return checked(frame);
}

void UHFProtocol::skipped(const char *data, int size)
{
    for (int i = 0; i < size; ++i)
        qCWarning(lcRfid) << objectName() << "Stigao znak van okvira paketa " << uchar(data[i]);
}

bool UHFProtocol::checked(const QByteArray &frame)
{
    // A length below 2 leaves no room for the status byte: no frame of the reader's.
    if (sum(frame) == 0 && uchar(frame.at(2)) >= 2)
        return true;
    qCCritical(lcRfid) << objectName() << "CRC Greska paketa" << frame.toHex();
    return false;
}

void UHFProtocol::setInterval(int interval)
{
    if (m_interval == interval)
        return;
    m_interval = interval;
    // At 0 or below the queue moves only through fastRollCall or a direct call of onTimer.
    if (interval <= 0)
        m_timer->stop();
    else
        m_timer->start(interval);
    emit intervalChanged(interval);
}

void UHFProtocol::onTimer()
{
    // Restarted so that a step run out of turn also puts off the next timed one by a full
    // interval.
    if (m_interval > 0)
        m_timer->start(m_interval);
    if (current) {
        // Nothing on the line for it (it could not be framed): it ends as an unanswered one.
        if (!m_engine->isBusy())
            giveUp();
        else
            m_engine->poll();
        // poll or giveUp may just have ended the command; the next one then goes out in the same
        // step.
        if (current)
            return;
    }
    if (commands.isEmpty())
        return;
    nextCommand();
    if (current)
        writeCommand(current);
}

void UHFProtocol::giveUp()
{
    m_engine->cancel();
    if (!current)
        return;
    qCWarning(lcRfid) << objectName() << "Nema odgovora";
    Command *given = current;
    // Cleared before setState, whose listeners may run inside the call and must not find a
    // finished command still in flight.
    current = nullptr;
    given->responseHeader.clear();
    given->responseBody.clear();
    given->setState(Command::Finished);
}

void UHFProtocol::writeCommand(Command *command)
{
    // requestHeader holds the command code first, then the address.
    if (!command || command->requestHeader.size() < 2) {
        qCWarning(lcRfid) << objectName() << "Komanda bez zaglavlja, ne saljem";
        return;
    }
    RequestEngine::Request request;
    request.bytes
        = frame(uchar(command->requestHeader.at(0)), uchar(command->requestHeader.at(1)), command->requestBody);
    // Due only once the time-out has passed: a step at its very millisecond still waits.
    request.timeoutMs = qMax(command->timeout, 0) + 1;
    request.resends = qMax(command->maxRetries, 0);
    m_engine->cancel();
    m_engine->send(request);
    command->sentAt = Clock::now();
    command->setState(Command::WaitResponse);
}

void UHFProtocol::read(QByteArray data)
{
    const QDateTime now = Clock::now();
    // Bytes of a frame broken off more than maxChunkPauseMs ago are dropped, or they would become
    // the head of the next answer. A pause of exactly 1000 ms still keeps them.
    if (m_lastChunk.isValid() && now > m_lastChunk.addMSecs(maxChunkPauseMs)) {
        const QByteArray partial = m_engine->takePending();
        if (!partial.isEmpty())
            qCWarning(lcRfid) << objectName() << "Prevelika pauza izmedju podataka, brisem podatke " << partial.toHex();
    }
    m_engine->read(data);
    m_lastChunk = now;
    emit received(data);
}

void UHFProtocol::decodeResponse(QByteArray frame)
{
    if (frame.size() < 5 || uchar(frame.at(2)) < 2)
        return;
    const uchar address = uchar(frame.at(1));
    const uchar status = uchar(frame.at(3));
    // The length also counts status and check byte, hence minus 2: in 0B FF 04 00 00 05 ED the
    // data are 00 05.
    const QByteArray data = frame.mid(4, uchar(frame.at(2)) - 2);
    if (!current) {
        qCWarning(lcRfid) << objectName() << " Odgovor bez komande:"
                          << " address " << address << ", status " << status << ", data " << data.toHex();
        return;
    }
    m_engine->cancel();
    Command *answered = current;
    current = nullptr;
    // The response header holds status before address, the other way round than in the frame.
    answered->responseHeader.append(char(status));
    answered->responseHeader.append(char(address));
    answered->responseBody.append(data);
    answered->answeredAt = Clock::now();
    // Commands made in writeCommandRaw and identify belong to this object and are deleted after
    // the answer. A command of another owner is not touched after setState, whose listeners may
    // reuse or delete it.
    const bool own = answered->parent() == this;
    answered->setState(Command::Finished);
    if (own) {
        qCDebug(lcRfid) << objectName() << " Odgovor na rucnu komandu: address " << address << ", status " << status
                        << ", data " << data.toHex();
        delete answered;
    }
}

void UHFProtocol::writeCommandRaw(uchar command, QByteArray data, uchar address)
{
    auto *made = new Command(this);
    made->setName(QStringLiteral("Rucna komanda ") + QString::number(command));
    made->requestHeader = QByteArray(1, char(command)) + char(address);
    made->requestBody = data;
    made->maxRetries = 0;
    made->timeout = 1000;
    queue(made);
}

void UHFProtocol::identify(int address)
{
    auto *made = new Command(this);
    made->setName(QStringLiteral("Identify"));
    made->requestHeader = QByteArray(1, char(0x80)) + char(address);
    made->requestBody.clear();
    made->maxRetries = 20;
    made->timeout = 500;
    queue(made);
}

void UHFProtocol::readCards() { }
