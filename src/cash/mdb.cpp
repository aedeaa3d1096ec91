#include "mdb.h"

#include "cash/cashlog.h"
#include "core/clock.h"
#include "io/command.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

MDB::MDB(QObject *parent)
    : ProtocolLayer(parent)
    , m_engine(new RequestEngine(this, this))
    , m_threadName(objectName() + QStringLiteral("_MDB_thread"))
    , m_timer(new QTimer(this))
    , m_worker(this)
{
    // Deadlines are looked at by the layer's loop only.
    m_engine->setTick(0);
    m_engine->setHandler([this](RequestEngine::Outcome outcome, const QByteArray &reply) { ended(outcome, reply); });
    connect(m_engine, &RequestEngine::sent, this, [this](const QByteArray &bytes) { ProtocolLayer::write(bytes); });
    m_timer->setInterval(processMs);
    is(QStringLiteral("QTimer"), m_timer);
    connect(m_timer, &QTimer::timeout, this, &MDB::process);
    // A command queued while the bus is idle and the box is ready goes out at once, not at the loop's next step.
    connect(this, &CommandProcessor::queueSizeChanged, this, [this] {
        if (!current && m_pending == 0 && m_goodValid && Clock::elapsed() - m_lastGood < goodExchangeMs)
            process();
    });
    QTimer *timer = m_timer;
    m_worker.setCleanup([timer] { timer->stop(); });
    m_worker.setThreadName(m_threadName);
    if (m_worker.start()) {
        m_worker.call([timer] { timer->start(); });
    } else {
        m_timer->start();
    }
}

MDB::~MDB()
{
    if (!m_worker.stop())
        qCCritical(lcCash).noquote() << objectName() << "nit se nije zaustavila";
}

void MDB::read(QByteArray data)
{
    m_lastRead = Clock::elapsed();
    m_engine->read(data);
}

void MDB::write(QByteArray data)
{
    Q_UNUSED(data)
}

void MDB::writeNRI(uchar cmd, QByteArray data)
{
    m_pending = cmd;
    QByteArray frame;
    frame.append(char((1 + data.size()) & 0xFF));
    frame.append(char(cmd));
    frame.append(data);
    m_lastWrite = Clock::elapsed();
    if (cmd == nriAck) {
        // Nothing comes back for the acknowledge.
        m_engine->write(frame);
        return;
    }
    RequestEngine::Request request;
    request.bytes = frame;
    // Given up only once more than the answer time has passed; the loop then re-queues the command, or, for one
    // without retries, hands it back without a response.
    request.timeoutMs = int(answerMs) + 1;
    request.resends = 0;
    // A frame starts a new reply: what is left of the last one is dropped.
    m_engine->cancel();
    m_engine->send(request);
}

void MDB::initNRI()
{
    writeNRI(nriInit, QByteArray(1, 0x0A));
}

void MDB::ackNRI()
{
    writeNRI(nriAck, QByteArray(1, 0x00));
}

void MDB::writeCommand(Command *cmd)
{
    if (!cmd) {
        qCCritical(lcCash).noquote() << objectName() << "writeCommand, komanda NULL";
        return;
    }
    lastSent = Clock::now();
    writeNRI(nriCommand, cmd->requestBody);
}

void MDB::process()
{
    const qint64 now = Clock::elapsed();
    if (current) {
        // The limit is only tested for zero, never counted down: an unanswered command is re-queued without end
        // (ended() does it as the engine's deadline passes), and one without retries is finished unanswered.
        m_engine->poll();
        return;
    }
    if (m_pending != 0) {
        if (m_engine->isBusy())
            m_engine->poll();
        else
            m_pending = 0;
        return;
    }
    commands.removeAll(nullptr);
    if (commands.isEmpty())
        return;
    if (m_goodValid && now - m_lastGood < goodExchangeMs) {
        CommandProcessor::nextCommand();
        emit queueSizeChanged(commands.size());
        if (current)
            writeCommand(current);
    } else {
        initNRI();
    }
}

void MDB::manualTimeout()
{
    m_timer->start();
    process();
}

void MDB::readChar(char ch)
{
    m_engine->read(QByteArray(1, ch));
}

int MDB::frameStart(const char *data, int size) const
{
    Q_UNUSED(data)
    if (m_pending != nriInit && m_pending != nriCommand)
        return -1;
    return size > 0 ? 0 : -1;
}

FrameReader::Scan MDB::scan(const char *data, int size, int &length) const
{
    if (m_pending == nriInit) {
        length = 1;
        return Whole;
    }
    for (int i = 0; i < size; i += 2) {
        const uchar mode = uchar(data[i]);
        if ((mode != 0x00 && mode != 0x01) || i + 2 > pairBufferLimit) {
            // The pairs so far and the byte that cannot follow them: an odd length marks it.
            length = i + 1;
            return Whole;
        }
        if (i + 1 >= size)
            return More;
        if (mode == 0x01) {
            length = i + 2;
            return Whole;
        }
    }
    return More;
}

bool MDB::answers(const QByteArray &frame)
{
    if (m_pending != nriCommand || frame.size() % 2 == 0)
        return true;
    qCCritical(lcCash).noquote() << objectName() << "pogresan mode bit" << int(uchar(frame.back())) << "odbacujem "
                                 << frame.left(frame.size() - 1).toHex(' ');
    return false;
}

void MDB::skipped(const char *data, int size)
{
    for (int i = 0; i < size; ++i) {
        const uchar byte = uchar(data[i]);
        if (byte != 0) {
            qCDebug(lcCash).noquote() << objectName() << "Stigao znak bez komande " << int(byte);
        } else if (m_goodValid) {
            m_goodValid = false;
            qCDebug(lcCash).noquote() << objectName() << "Prekid komuminkacije, potrebna reinicijalizacija ";
        }
    }
}

void MDB::ended(RequestEngine::Outcome outcome, const QByteArray &reply)
{
    if (outcome == RequestEngine::TimedOut) {
        if (m_pending == nriCommand && current) {
            qCDebug(lcCash).noquote() << "Nema odgovora na komandu " << current->name();
            if (current->maxRetries == 0)
                finishUnanswered();
            else
                requeue(true);
        } else {
            qCDebug(lcCash).noquote() << "Nema odgovora na NRI komandu " << int(m_pending);
        }
        m_pending = 0;
        return;
    }
    if (outcome != RequestEngine::Done || reply.isEmpty())
        return;
    if (m_pending == nriCommand) {
        replyComplete(reply);
        return;
    }
    if (reply.at(0) == char(0x2E)) {
        qCDebug(lcCash).noquote() << objectName() << "NRI Inicijalizovan";
        m_goodValid = true;
        m_lastGood = Clock::elapsed();
        m_pending = 0;
        m_timer->start();
    } else {
        qCWarning(lcCash).noquote() << objectName() << "GRESKA NRI Inicijalizacije " << int(uchar(reply.at(0)));
        m_pending = 0;
    }
}

void MDB::finishUnanswered()
{
    Command *command = current;
    current = nullptr;
    m_pending = 0;
    if (command)
        command->setState(Command::Finished);
}

void MDB::replyComplete(const QByteArray &pairs)
{
    const char ch = pairs.back();
    QByteArray data;
    for (int i = 1; i < pairs.size() - 1; i += 2)
        data.append(pairs.at(i));
    Command *command = current;
    if (data.isEmpty()) {
        if (command)
            command->responseHeader.append(ch);
    } else {
        uchar sum = 0;
        for (const char c : qAsConst(data))
            sum = uchar(sum + uchar(c));
        if (sum != uchar(ch)) {
            qCWarning(lcCash).noquote() << objectName() << "CHECKSUM GRESKA" << int(uchar(sum - uchar(ch)));
            // A damaged reply could name the wrong coin. Left unacknowledged, the peripheral keeps its data and
            // gives it again to the same command, which goes out once more at once; one that must not go out
            // again goes back unanswered.
            m_pending = 0;
            if (command && command->maxRetries == 0)
                finishUnanswered();
            else
                requeue(true);
            manualTimeout();
            return;
        }
        ackNRI();
        if (command) {
            command->responseHeader.append(char(0x00));
            command->responseBody = data;
        }
    }
    if (command) {
        current = nullptr;
        command->answeredAt = Clock::now();
        command->setState(Command::Finished);
    } else {
        qCCritical(lcCash).noquote() << objectName() << "Stigli podace bez komande "
                                     << (data.isEmpty() ? QByteArray(1, ch) : data).toHex(' ');
    }
    m_goodValid = true;
    m_lastGood = Clock::elapsed();
    m_pending = 0;
    manualTimeout();
}
