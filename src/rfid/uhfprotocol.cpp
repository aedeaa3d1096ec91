#include "uhfprotocol.h"

#include "core/clock.h"
#include "io/command.h"
#include "rfid/rfidlog.h"

#include <QTimer>

namespace {

quint8 sum(const QByteArray &bytes)
{
    quint8 total = 0;
    for (const char byte : bytes)
        total = quint8(total + quint8(byte));
    return total;
}

} // namespace

UHFProtocol::UHFProtocol(QObject *parent)
    : ProtocolLayer(parent)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &UHFProtocol::onTimer);
    connect(this, &UHFProtocol::fastRollCall, this, &UHFProtocol::onTimer);
}

QByteArray UHFProtocol::frame(uchar command, uchar address, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(char(0x0A));
    bytes.append(char(address));
    bytes.append(char(data.size() + 2));
    bytes.append(char(command));
    bytes.append(data);
    bytes.append(char(quint8(-sum(bytes))));
    return bytes;
}

void UHFProtocol::setInterval(int interval)
{
    if (m_interval == interval)
        return;
    m_interval = interval;
    if (interval <= 0)
        m_timer->stop();
    else
        m_timer->start(interval);
    emit intervalChanged(interval);
}

void UHFProtocol::onTimer()
{
    if (m_interval > 0)
        m_timer->start(m_interval);
    if (current) {
        if (Clock::now() <= current->sentAt.addMSecs(current->timeout))
            return;
        if (m_retries < current->maxRetries) {
            qCWarning(lcRfid) << objectName() << "Ponavljam komandu, pokusaj " << m_retries << current->name()
                              << current->requestHeader.toHex() << current->requestBody.toHex();
            writeCommand(current);
            ++m_retries;
            return;
        }
        qCWarning(lcRfid) << objectName() << "Nema odgovora";
        Command *given = current;
        current = nullptr;
        given->responseHeader.clear();
        given->responseBody.clear();
        given->setState(Command::Finished);
    }
    m_retries = 0;
    if (commands.isEmpty())
        return;
    nextCommand();
    if (current)
        writeCommand(current);
}

void UHFProtocol::writeCommand(Command *command)
{
    if (!command || command->requestHeader.size() < 2) {
        qCWarning(lcRfid) << objectName() << "Komanda bez zaglavlja, ne saljem";
        return;
    }
    ProtocolLayer::write(
        frame(uchar(command->requestHeader.at(0)), uchar(command->requestHeader.at(1)), command->requestBody));
    command->sentAt = Clock::now();
    command->setState(Command::WaitResponse);
}

void UHFProtocol::read(QByteArray data)
{
    const QDateTime now = Clock::now();
    if (m_lastChunk.isValid() && now > m_lastChunk.addMSecs(maxChunkPauseMs) && !m_buffer.isEmpty()) {
        qCWarning(lcRfid) << objectName() << "Prevelika pauza izmedju podataka, brisem podatke " << m_buffer.toHex();
        m_buffer.clear();
    }
    for (const char byte : data) {
        if (!m_buffer.isEmpty())
            m_buffer.append(byte);
        else if (uchar(byte) == 0x0B)
            m_buffer.append(byte);
        else
            qCWarning(lcRfid) << objectName() << "Stigao znak van okvira paketa " << uchar(byte);
        if (m_buffer.size() <= 4 || m_buffer.size() < uchar(m_buffer.at(2)) + 3)
            continue;
        // A length below 2 leaves no room for the status byte: no frame of the reader's.
        if (sum(m_buffer) != 0 || uchar(m_buffer.at(2)) < 2)
            qCCritical(lcRfid) << objectName() << "CRC Greska paketa" << m_buffer.toHex();
        else
            decodeResponse(m_buffer);
        m_buffer.clear();
    }
    m_lastChunk = now;
    emit received(data);
}

void UHFProtocol::decodeResponse(QByteArray frame)
{
    if (frame.size() < 5 || uchar(frame.at(2)) < 2)
        return;
    const uchar address = uchar(frame.at(1));
    const uchar status = uchar(frame.at(3));
    const QByteArray data = frame.mid(4, uchar(frame.at(2)) - 2);
    if (!current) {
        qCWarning(lcRfid) << objectName() << " Odgovor bez komande:"
                          << " address " << address << ", status " << status << ", data " << data.toHex();
        return;
    }
    Command *answered = current;
    current = nullptr;
    answered->responseHeader.append(char(status));
    answered->responseHeader.append(char(address));
    answered->responseBody.append(data);
    answered->answeredAt = Clock::now();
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
