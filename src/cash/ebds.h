#pragma once

#include "core/workerthread.h"
#include "io/protocols/protocollayer.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QTimer;

// Cuts EBDS frames out of a byte stream: STX, LEN, CTL, data, ETX, CHK (XOR of LEN, CTL and the data). Bytes
// before the first STX are dropped; after it frames follow by their length. A bad length, ETX or checksum
// drops the buffer and sends the reader back to look for an STX.
class EBDSReader
{
public:
    // The payloads (CTL and data) of the whole frames in the bytes; the frame equal to echo is dropped.
    QList<QByteArray> feed(const QByteArray &bytes, const QByteArray &echo = QByteArray());

    // Log lines begin with it.
    QString name;
    bool inFrame = false;
    QByteArray buffer;

private:
    void drop();
};

// The host end of an EBDS line: sends the queued commands of its device one at a time, each as a frame, and
// finishes the command with the reply. Runs in a thread of its own with a 200 ms poll.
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
    EBDSReader m_reader;
    // Clock::elapsed() at the last send.
    qint64 m_sentAt = 0;
    QTimer *m_timer;
    WorkerThread m_worker;
};
