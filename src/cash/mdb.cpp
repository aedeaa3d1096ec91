#include "mdb.h"

#include "cash/cashlog.h"
#include "core/clock.h"
#include "io/command.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

MDB::MDB(QObject *parent)
    : ProtocolLayer(parent)
    , m_threadName(objectName() + QStringLiteral("_MDB_thread"))
    , m_timer(new QTimer(this))
    , m_worker(this)
{
    m_timer->setInterval(processMs);
    is(QStringLiteral("QTimer"), m_timer);
    connect(m_timer, &QTimer::timeout, this, &MDB::process);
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
    for (const char ch : qAsConst(data))
        readChar(ch);
}

void MDB::write(QByteArray data)
{
    Q_UNUSED(data)
}

void MDB::writeNRI(uchar cmd, QByteArray data)
{
    m_pending = cmd;
    // A frame starts a new reply: what is left of the last one is dropped.
    m_pairs.clear();
    QByteArray frame;
    frame.append(char((1 + data.size()) & 0xFF));
    frame.append(char(cmd));
    frame.append(data);
    m_lastWrite = Clock::elapsed();
    ProtocolLayer::write(frame);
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
        if (now - m_lastWrite > answerMs) {
            qCDebug(lcCash).noquote() << "Nema odgovora na komandu " << current->name();
            if (current->maxRetries != 0) {
                requeue(true);
                m_pending = 0;
            }
        }
        return;
    }
    if (m_pending != 0) {
        if (now - m_lastWrite > answerMs) {
            qCDebug(lcCash).noquote() << "Nema odgovora na NRI komandu " << int(m_pending);
            m_pending = 0;
        }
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
    const uchar byte = uchar(ch);
    switch (m_pending) {
    case nriInit:
        if (byte == 0x2E) {
            qCDebug(lcCash).noquote() << objectName() << "NRI Inicijalizovan";
            m_goodValid = true;
            m_lastGood = Clock::elapsed();
            m_pending = 0;
            m_timer->start();
        } else {
            qCWarning(lcCash).noquote() << objectName() << "GRESKA NRI Inicijalizacije " << int(byte);
            m_pending = 0;
        }
        return;
    case nriCommand:
        if (m_pairs.size() % 2 == 0) {
            if ((byte == 0x00 || byte == 0x01) && m_pairs.size() + 2 <= pairBufferLimit) {
                m_pairs.append(ch);
                return;
            }
            qCCritical(lcCash).noquote() << objectName() << "pogresan mode bit" << int(byte) << "odbacujem "
                                         << m_pairs.toHex(' ');
            m_pairs.clear();
            return;
        }
        if (m_pairs.at(m_pairs.size() - 1) == char(0x00)) {
            m_pairs.append(ch);
            return;
        }
        replyComplete(ch);
        return;
    default:
        if (byte != 0) {
            qCDebug(lcCash).noquote() << objectName() << "Stigao znak bez komande " << int(byte);
        } else if (m_goodValid) {
            m_goodValid = false;
            qCDebug(lcCash).noquote() << objectName() << "Prekid komuminkacije, potrebna reinicijalizacija ";
        }
    }
}

void MDB::replyComplete(char ch)
{
    QByteArray data;
    for (int i = 1; i < m_pairs.size(); i += 2)
        data.append(m_pairs.at(i));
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
            // gives it again to the same command, which goes out once more at once.
            m_pairs.clear();
            m_pending = 0;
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
    m_pairs.clear();
    m_goodValid = true;
    m_lastGood = Clock::elapsed();
    m_pending = 0;
    manualTimeout();
}
