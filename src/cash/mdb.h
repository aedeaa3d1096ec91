#pragma once

#include "core/workerthread.h"
#include "io/protocols/protocollayer.h"
#include "io/requestengine.h"

#include <QByteArray>
#include <QString>

class Command;
class QTimer;

// The host end of an NRI serial MDB interface box: initialises the box, sends the queued MDB commands of its
// devices one at a time through the request engine, which collects the (mode, data) pairs of each reply,
// acknowledges data replies and finishes the command. Runs in a thread of its own with a 50 ms loop.
class MDB : public ProtocolLayer, private FrameReader
{
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    Q_INVOKABLE explicit MDB(QObject *parent = nullptr);
    ~MDB() override;

    static constexpr int processMs = 50;
    static constexpr qint64 answerMs = 2000;
    static constexpr qint64 goodExchangeMs = 4000;
    // More pairs than any reply of the devices on the bus holds.
    static constexpr int pairBufferLimit = 80;
    static constexpr uchar nriInit = 0x85;
    static constexpr uchar nriAck = 0x86;
    static constexpr uchar nriCommand = 0x88;

    QString version() const { return QStringLiteral("4.2"); }
    uchar pendingCommand() const { return m_pending; }
    bool hasGoodExchange() const { return m_goodValid; }
    QByteArray pairBuffer() const { return m_engine->pending(); }
    QThread *workerThread() const { return m_worker.thread(); }
    bool isRunning() const { return m_worker.isRunning(); }

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void writeNRI(uchar cmd, QByteArray data);
    void initNRI();
    void ackNRI();
    void readChar(char ch);
    void process();
    void manualTimeout();

protected slots:
    void writeCommand(Command *cmd);

private:
    // What is read depends on the NRI command awaited: one byte after an initialisation, (mode, data) pairs up
    // to the last one after a command, nothing while idle (each byte is looked at alone).
    int frameStart(const char *data, int size) const override;
    // A wrong mode byte, or one past the pair buffer, ends a frame of its own, which is dropped.
    Scan scan(const char *data, int size, int &length) const override;
    bool answers(const QByteArray &frame) override;
    void skipped(const char *data, int size) override;
    void ended(RequestEngine::Outcome outcome, const QByteArray &reply);
    void replyComplete(const QByteArray &pairs);
    // A command without retries is never written twice: unanswered or answered unreadably, it is finished with
    // no response, and its device finds out otherwise what it did.
    void finishUnanswered();

    uchar m_pending = 0;
    bool m_goodValid = false;
    // Clock::elapsed() of the last good exchange, the last read and the last write.
    qint64 m_lastGood = 0;
    qint64 m_lastRead = 0;
    qint64 m_lastWrite = 0;
    RequestEngine *m_engine;
    QString m_threadName;
    QTimer *m_timer;
    WorkerThread m_worker;
};
