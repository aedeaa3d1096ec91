#include "cctalk.h"

#include "cash/cashlog.h"
#include "cash/cctalkdevice.h"
#include "core/clock.h"
#include "io/command.h"

#include <QDebug>
#include <QMetaObject>
#include <QStringList>
#include <QTimer>

namespace {

QString joined(const QStringList &list)
{
    return QLatin1Char('(') + list.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

CCTalk::CCTalk(QObject *parent)
    : ProtocolLayer(parent)
    , m_pollTimer(new QTimer(this))
    , m_addressPollTimer(new QTimer(this))
{
    m_pollTimer->setInterval(40);
    connect(m_pollTimer, &QTimer::timeout, this, &CCTalk::poll);
    m_addressPollTimer->setSingleShot(true);
    m_addressPollTimer->setInterval(addressPollWindowMs);
    connect(m_addressPollTimer, &QTimer::timeout, this, &CCTalk::endAddressPoll);
}

CCTalk::~CCTalk()
{
    for (const QPointer<QObject> &device : qAsConst(m_found))
        delete device.data();
}

char CCTalk::checksum(const QByteArray &bytes)
{
    uint sum = 0;
    for (const char c : bytes)
        sum += uchar(c);
    return char((256 - sum % 256) % 256);
}

QByteArray CCTalk::frame(uchar address, uchar source, const QByteArray &data)
{
    QByteArray f;
    f.reserve(data.size() + 4);
    f.append(char(address));
    f.append(char(data.size() - 1));
    f.append(char(source));
    f.append(data);
    f.append(checksum(f));
    return f;
}

int CCTalk::pollTime() const
{
    return m_pollTimer->interval();
}

bool CCTalk::isPolling() const
{
    return m_pollTimer->isActive();
}

void CCTalk::writeTo(char address, QByteArray data)
{
    auto *command = new Command(this);
    command->requestBody = frame(uchar(address), m_hostAddress, data);
    command->maxRetries = 5;
    command->timeout = commandTimeoutMs;
    queue(command);
}

void CCTalk::writeCommandTo(char address, char cmd, QByteArray data)
{
    writeTo(address, QByteArray(1, cmd) + data);
}

void CCTalk::write(QByteArray data)
{
    QObject *from = sender();
    for (auto it = masters.cbegin(); from && it != masters.cend(); ++it) {
        if (it.value() != from)
            continue;
        bool ok = false;
        const uint address = it.key().toUInt(&ok);
        writeTo(char(ok ? address : 0), data);
        return;
    }
    qCWarning(lcCash).noquote() << objectName() << (from ? from->objectName() : QString()) + " nema prijavljenu adresu";
}

void CCTalk::writeCommand(char cmd, QByteArray data)
{
    write(QByteArray(1, cmd) + data);
}

void CCTalk::read(QByteArray data)
{
    for (const char c : qAsConst(data))
        readChar(c);
}

void CCTalk::readChar(char c)
{
    // Nothing waits for bytes while no command is in flight: they are dropped at once.
    if (!current)
        return;
    m_buffer.append(c);
    switch (current->state()) {
    case Command::WaitEcho:
        if (m_buffer.size() < m_lastRequest.size())
            return;
        current->setState(Command::WaitResponse);
        if (m_buffer == m_lastRequest) {
            m_echo = m_buffer;
            if (m_buffer.at(0) == 0 && uchar(m_buffer.at(3)) == addressPollHeader) {
                m_addressPollTimer->start();
                current->setState(Command::WaitTimeout);
            }
            m_buffer.clear();
            return;
        }
        qCWarning(lcCash).noquote() << objectName()
                                    << "Primljeni podaci nisu eho, obrada nastavljena kao redovan paket";
        readFrame();
        return;
    case Command::WaitResponse:
        readFrame();
        return;
    default:
        return;
    }
}

void CCTalk::readFrame()
{
    if (m_buffer.size() <= 4 || m_buffer.size() <= uchar(m_buffer.at(1)) + 4)
        return;
    const QByteArray reply = m_buffer;
    m_buffer.clear();
    const uchar source = uchar(reply.at(2));
    const QByteArray key = QByteArray::number(source);
    emit received(reply);
    // Money moves on these replies: a damaged frame or one meant for another host is not delivered.
    if (checksum(reply.left(reply.size() - 1)) != reply.at(reply.size() - 1)) {
        qCWarning(lcCash).noquote() << objectName() << "Odgovor sa pogresnom kontrolnom sumom odbacen, adresa "
                                    << QString::fromLatin1(key);
        return;
    }
    if (uchar(reply.at(0)) != m_hostAddress) {
        qCWarning(lcCash).noquote() << objectName() << "Odgovor nije namijenjen ovom hostu, odbacen, odrediste "
                                    << int(uchar(reply.at(0)));
        return;
    }
    const auto master = masters.constFind(key);
    if (master == masters.cend()) {
        qCWarning(lcCash).noquote() << objectName() << "Nije registrovan klijent sa adresom "
                                    << QString::fromLatin1(key);
        return;
    }
    if (m_lastRequest.isEmpty() || reply.at(2) != m_lastRequest.at(0)) {
        qCWarning(lcCash).noquote() << objectName() << "Odgovor stigao sa pogresne adrese " << QString::fromLatin1(key);
        return;
    }
    QPointer<Command> command = current;
    if (QObject *device = master.value())
        QMetaObject::invokeMethod(device, "read", Qt::DirectConnection,
                                  Q_ARG(QByteArray, reply.mid(3, reply.size() - 4)));
    if (command && command == current)
        finishCurrent();
}

void CCTalk::finishCurrent()
{
    Command *command = current;
    current = nullptr;
    if (!command)
        return;
    command->setState(Command::Finished);
    delete command;
}

void CCTalk::addressPoll()
{
    writeTo(0, QByteArray(1, char(addressPollHeader)));
}

void CCTalk::endAddressPoll()
{
    QStringList found;
    for (const char c : qAsConst(m_buffer))
        found << QString::number(uchar(c));

    bool missing = false;
    QStringList defined;
    for (auto it = masters.cbegin(); it != masters.cend(); ++it) {
        const QString address = QString::fromLatin1(it.key());
        defined << address;
        if (found.contains(address))
            continue;
        missing = true;
        qCCritical(lcCash).noquote() << objectName() << (it.value() ? it.value()->objectName() : QString()) << address
                                     << "NOT found on bus";
    }
    if (missing)
        emit configurationError();
    qCDebug(lcCash).noquote() << objectName() << "Defined devices" << joined(defined);

    for (const QString &address : qAsConst(found)) {
        const QByteArray key = address.toLatin1();
        if (masters.contains(key))
            continue;
        qCWarning(lcCash).noquote() << objectName() << "device with address" << address << "NOT defined";
        auto *device = new CCTalkDevice();
        m_found.append(device);
        masters.insert(key, device);
    }

    const QByteArray raw = m_buffer;
    if (!found.isEmpty()) {
        qCDebug(lcCash).noquote() << objectName() << "address poll result" << joined(found);
        emit received(raw);
        emit addressPollComplete();
    } else {
        qCWarning(lcCash).noquote() << objectName() << "no device found";
        emit addressPollFailed();
    }
    m_buffer.clear();

    // The poll's answers are in: its command ends and the bus is free for the next one.
    if (current && current->state() == Command::WaitTimeout && m_lastRequest.size() >= 4 && m_lastRequest.at(0) == 0
        && uchar(m_lastRequest.at(3)) == addressPollHeader)
        finishCurrent();
}

void CCTalk::startPoll()
{
    m_pollTimer->start();
}

void CCTalk::stopPoll()
{
    m_pollTimer->stop();
}

void CCTalk::poll()
{
    if (current && current->state() == Command::Finished) {
        finishCurrent();
    } else if (current && Clock::elapsed() - m_sentAt > commandTimeoutMs) {
        qCWarning(lcCash).noquote() << objectName() << "Nema odgovora, pokusacu opet kasnije... " << current->name();
        requeue(false);
    }
    if (current)
        return;
    if (commands.isEmpty())
        return;
    nextCommand();
    if (current)
        sendCommand(current);
}

void CCTalk::sendCommand(Command *command)
{
    Q_UNUSED(command)
    if (!current)
        return;
    m_lastRequest = current->request();
    m_echo.clear();
    m_buffer.clear();
    current->setState(Command::WaitEcho);
    current->sentAt = Clock::now();
    m_sentAt = Clock::elapsed();
    emit sent(m_lastRequest);
}

void CCTalk::noResponse()
{
    if (current)
        finishCurrent();
    if (m_pollTimer->isActive()) {
        m_pollTimer->start();
        poll();
    }
}

void CCTalk::setHostAddress(uchar hostAddress)
{
    if (hostAddress == m_hostAddress)
        return;
    m_hostAddress = hostAddress;
    emit hostAddressChanged(hostAddress);
}

void CCTalk::setPollTime(int pollTime)
{
    if (pollTime == m_pollTimer->interval())
        return;
    m_pollTimer->setInterval(pollTime);
    emit pollTimeChanged(pollTime);
}

void CCTalk::setUseCRC(bool useCRC)
{
    if (useCRC == m_useCRC)
        return;
    m_useCRC = useCRC;
    emit useCRCChanged(useCRC);
}

void CCTalk::setUseDES(bool useDES)
{
    if (useDES == m_useDES)
        return;
    m_useDES = useDES;
    emit useDESChanged(useDES);
}
