#pragma once

#include "core/workerthread.h"
#include "io/protocols/protocollayer.h"
#include "io/requestengine.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QTimer;

// Cuts EBDS frames out of a byte stream: STX, LEN, CTL, data, ETX, CHK (XOR of LEN, CTL and the data). Bytes
// before an STX are dropped; from it a frame runs by its length. A bad length, ETX or checksum drops what was
// read of the frame and sends the reader back to look for an STX. The layer's request engine reads with it.
class EBDSReader final : public FrameReader
{
public:
    // The payloads (CTL and data) of the whole frames in the bytes; the frame equal to echo is dropped.
    QList<QByteArray> feed(const QByteArray &bytes, const QByteArray &echo = QByteArray());

    int frameStart(const char *data, int size) const override;
    // A bad length gives a two-byte frame, STX and LEN, for the check to drop.
    Scan scan(const char *data, int size, int &length) const override;
    bool answers(const QByteArray &frame) override { return check(frame, echo); }
    // False, with its log line, for a frame that is no reply: a bad length, ETX or checksum, or the echo.
    bool check(const QByteArray &frame, const QByteArray &echo) const;

    // Log lines begin with it.
    QString name;
    // The frame last sent, for the engine's echo test.
    QByteArray echo;
    bool inFrame = false;
    QByteArray buffer;
};

// The host end of an EBDS line: sends the queued commands of its device one at a time through the request
// engine, each as a frame, and finishes the command with the reply. Runs in a thread of its own with a 200 ms
// poll.
class EBDS : public ProtocolLayer
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit EBDS(QObject *parent = nullptr);
    ~EBDS() override;

    static constexpr int pollMs = 200;

    // STX, LEN, payload, ETX, CHK.
    static QByteArray frame(const QByteArray &payload);

    uchar deviceBits = 1;
    uchar ackBit = 1;
    // The last frame written, for the echo test.
    QByteArray lastFrame;
    QThread *workerThread() const { return m_worker.thread(); }
    bool isRunning() const { return m_worker.isRunning(); }
    bool inFrame() const { return m_reader.inFrame; }

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void writeCommand(char cmd, QByteArray data);
    void writeExtendedCommand(char sub, QByteArray data);
    void poll();
    void readPayload(QByteArray data);
    void readExtended(QByteArray data);

private:
    void ended(RequestEngine::Outcome outcome, const QByteArray &reply);

    EBDSReader m_reader;
    RequestEngine *m_engine;
    QTimer *m_timer;
    WorkerThread m_worker;
};
