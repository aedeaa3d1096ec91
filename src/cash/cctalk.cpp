/*
 * Drives a ccTalk bus as its host, with one request in flight at a time. Writes are framed and
 * queued as commands; each poll tick checks the deadline of the current one or, when the bus is
 * free, sends the next. Incoming bytes go to the request engine, which uses this class to find and
 * judge frames and reports the result to ended(), where the payload reaches the device registered
 * for that address. The current command, the last request and the address table are shared by
 * these steps, so a command must be finished through finishCurrent() or re-queued before another
 * is sent.
 */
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
    , m_engine(new RequestEngine(this, this))
    , m_pollTimer(new QTimer(this))
    , m_addressPollTimer(new QTimer(this))
{
    // Deadlines are looked at by the poll tick only: a bus that is not polling sends and re-queues nothing.
    m_engine->setTick(0);
    // On a port without echo the first bytes after a transmission are the reply.
    m_engine->setEchoMismatchIsReply(true);
    m_engine->setHandler([this](RequestEngine::Outcome outcome, const QByteArray &reply) { ended(outcome, reply); });
    connect(m_engine, &RequestEngine::sent, this, [this](const QByteArray &bytes) { emit sent(bytes); });
    // The engine takes over the bus's name whenever that changes.
    connect(this, &QObject::objectNameChanged, m_engine, &QObject::setObjectName);
    m_pollTimer->setInterval(40);
    connect(m_pollTimer, &QTimer::timeout, this, &CCTalk::poll);
    m_addressPollTimer->setSingleShot(true);
    m_addressPollTimer->setInterval(addressPollWindowMs);
    connect(m_addressPollTimer, &QTimer::timeout, this, &CCTalk::endAddressPoll);
}

CCTalk::~CCTalk()
{
    // These devices were created without a parent by endAddressPoll(). One already destroyed
    // elsewhere reads as null here, and deleting null does nothing.
    for (const QPointer<QObject> &device : qAsConst(m_found))
        delete device.data();
}

// Gives the byte that brings the sum of the whole frame to a multiple of 256. The outer modulo
// covers a sum that already is one: 256 - 0 would be 256, which must become 0.
char CCTalk::checksum(const QByteArray &bytes)
{
    uint sum = 0;
    for (const char c : bytes)
        sum += uchar(c);
    return char((256 - sum % 256) % 256);
}

// The data begins with the header byte and must not be empty, since the length byte counts just
// what follows the header. Address 2, source 1 and the single byte 254 give 2, 0, 1, 254 and
// checksum 255, because 257 + 255 is 512.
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
    // Kept in the command and never consulted: the bus re-queues an unanswered request without limit, each time
    // behind the requests queued meanwhile.
    command->maxRetries = 5;
    command->timeout = commandTimeoutMs;
    queue(command);
}

void CCTalk::writeCommandTo(char address, char cmd, QByteArray data)
{
    writeTo(address, QByteArray(1, cmd) + data);
}

// Finds the address by looking up the calling object in the table, so it works when invoked
// through a signal of a registered device; called directly, sender() is null and just a warning is
// logged. A key that is not a number gives address 0.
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
    // A plain call, so sender() inside write() is still the device whose signal started this slot.
    write(QByteArray(1, cmd) + data);
}

void CCTalk::read(QByteArray data)
{
    // Nothing waits for bytes while no command is in flight: they are dropped at once.
    if (!current || !m_engine->isBusy())
        return;
    m_engine->read(data);
    // The engine may have finished the command during read(), so the stage is copied only if one
    // is still current.
    followEngine();
}

void CCTalk::readChar(char c)
{
    read(QByteArray(1, c));
}

int CCTalk::frameStart(const char *data, int size) const
{
    Q_UNUSED(data)
    // No start byte: a frame begins with the first byte after a transmission or after the frame before.
    return size > 0 ? 0 : -1;
}

FrameReader::Scan CCTalk::scan(const char *data, int size, int &length) const
{
    // Five bytes is the shortest frame: destination, length, source, header and checksum.
    if (size <= 4)
        return More;
    // The length byte counts data bytes only, so a value of 3 means 8 bytes in all. The cast keeps
    // values above 127 from turning negative where char is signed.
    length = uchar(data[1]) + 5;
    return size < length ? More : Whole;
}

void CCTalk::notEcho()
{
    qCWarning(lcCash).noquote() << objectName() << "Primljeni podaci nisu eho, obrada nastavljena kao redovan paket";
}

// Decides whether a whole frame is the reply to the last request. Its checksum must fit, it must
// be addressed to this host, and its source must be both registered and the address last asked.
// Listeners of received() get the frame before these tests, so they also see the rejected ones.
bool CCTalk::answers(const QByteArray &reply)
{
    // The table is keyed by the address as decimal text, so byte 40 is looked up as "40".
    const QByteArray key = QByteArray::number(uchar(reply.at(2)));
    emit received(reply);
    // Money moves on these replies: a damaged frame or one meant for another host is not delivered.
    if (checksum(reply.left(reply.size() - 1)) != reply.at(reply.size() - 1)) {
        qCWarning(lcCash).noquote() << objectName() << "Odgovor sa pogresnom kontrolnom sumom odbacen, adresa "
                                    << QString::fromLatin1(key);
        return false;
    }
    if (uchar(reply.at(0)) != m_hostAddress) {
        qCWarning(lcCash).noquote() << objectName() << "Odgovor nije namijenjen ovom hostu, odbacen, odrediste "
                                    << int(uchar(reply.at(0)));
        return false;
    }
    if (!masters.contains(key)) {
        qCWarning(lcCash).noquote() << objectName() << "Nije registrovan klijent sa adresom "
                                    << QString::fromLatin1(key);
        return false;
    }
    if (m_lastRequest.isEmpty() || reply.at(2) != m_lastRequest.at(0)) {
        qCWarning(lcCash).noquote() << objectName() << "Odgovor stigao sa pogresne adrese " << QString::fromLatin1(key);
        return false;
    }
    return true;
}

void CCTalk::ended(RequestEngine::Outcome outcome, const QByteArray &reply)
{
    if (!current)
        return;
    if (outcome == RequestEngine::TimedOut) {
        qCWarning(lcCash).noquote() << objectName() << "Nema odgovora, pokusacu opet kasnije... " << current->name();
        requeue(false);
        return;
    }
    if (outcome != RequestEngine::Done || reply.size() < 5)
        return;
    // The device's read() runs inside the call below and may itself end the command, for example
    // through noResponse(). The guarded pointer goes null if the command is deleted, and the
    // comparison keeps a newer command from being finished in its place.
    QPointer<Command> command = current;
    if (QObject *device = masters.value(QByteArray::number(uchar(reply.at(2)))))
        QMetaObject::invokeMethod(device, "read", Qt::DirectConnection,
                                  Q_ARG(QByteArray, reply.mid(3, reply.size() - 4)));
    if (command && command == current)
        finishCurrent();
}

// Copies the engine's stage into the command's state. In the window stage the state test keeps
// further bytes from restarting the timer and so stretching the window.
void CCTalk::followEngine()
{
    if (!current)
        return;
    switch (m_engine->stage()) {
    case RequestEngine::Echo:
        current->setState(Command::WaitEcho);
        break;
    case RequestEngine::Reply:
        current->setState(Command::WaitResponse);
        break;
    case RequestEngine::Window:
        // The address poll's echo is in: its window opens once.
        if (current->state() != Command::WaitTimeout) {
            current->setState(Command::WaitTimeout);
            m_addressPollTimer->start();
        }
        break;
    default:
        break;
    }
}

void CCTalk::finishCurrent()
{
    Command *command = current;
    // Cleared first, so that an engine callback or a state listener triggered below finds no
    // command in flight.
    current = nullptr;
    if (!command)
        return;
    // Bytes after the reply go with it.
    m_engine->cancel();
    command->setState(Command::Finished);
    delete command;
}

// Address 0 is ccTalk's broadcast address, so the request reaches every device on the bus.
void CCTalk::addressPoll()
{
    writeTo(0, QByteArray(1, char(addressPollHeader)));
}

// Compares the addresses that answered with the table. A registered address that stayed silent
// raises configurationError(), and an unknown one gets a device of its own, so that its later
// replies pass answers(). With 3 and 40 registered and 3 and 5 answering, 40 is reported and 5 is
// added.
void CCTalk::endAddressPoll()
{
    const QByteArray raw = m_engine->takePending();
    QStringList found;
    for (const char c : raw)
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
        // Also skips an address that answered twice, as the first pass has already filed it.
        if (masters.contains(key))
            continue;
        qCWarning(lcCash).noquote() << objectName() << "device with address" << address << "NOT defined";
        auto *device = new CCTalkDevice();
        m_found.append(device);
        masters.insert(key, device);
    }

    if (!found.isEmpty()) {
        qCDebug(lcCash).noquote() << objectName() << "address poll result" << joined(found);
        emit received(raw);
        emit addressPollComplete();
    } else {
        qCWarning(lcCash).noquote() << objectName() << "no device found";
        emit addressPollFailed();
    }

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
    } else if (current) {
        // A passed deadline ends the request through ended(), which re-queues its command.
        m_engine->poll();
    }
    // Tested again because the steps above can free the bus, and then the next command goes out in
    // this same tick.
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
    // Kept because answers() checks the reply's source against its first byte, and
    // endAddressPoll() recognises its own request by it.
    m_lastRequest = current->request();
    current->setState(Command::WaitEcho);
    current->sentAt = Clock::now();
    RequestEngine::Request request;
    request.bytes = m_lastRequest;
    request.echo = true;
    // Every device answers the address poll with one byte, its address, inside the poll's window.
    const bool addressPoll
        = m_lastRequest.size() >= 4 && m_lastRequest.at(0) == 0 && uchar(m_lastRequest.at(3)) == addressPollHeader;
    // The two are exclusive: the address poll collects loose bytes for a fixed time, any other
    // request waits for one framed reply.
    request.window = addressPoll;
    request.reply = !addressPoll;
    // Given up only once more than the timeout has passed; then re-queued, never re-sent by the engine.
    request.timeoutMs = commandTimeoutMs + 1;
    request.resends = 0;
    m_engine->cancel();
    m_engine->send(request);
    followEngine();
}

// Drops the current command without re-queuing it. While polling, the next one is sent at once,
// and restarting the timer first gives it a full interval before the next tick.
void CCTalk::noResponse()
{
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
    // The timer's interval is the one place this value is held.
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
