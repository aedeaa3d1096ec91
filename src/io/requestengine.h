#pragma once

#include "io/iodevice.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QTimer;

// What a protocol knows about the frames its device sends; a driver implements it for its request engine.
class FrameReader
{
public:
    enum Scan { Whole, More, Garbage };

    // Offset of the first byte that may start a frame, or -1 when none of the bytes can.
    virtual int frameStart(const char *data, int size) const = 0;
    // The bytes begin at a frame start: Whole (and its length), More when the frame is not complete yet, or
    // Garbage when they cannot be a frame (the engine then looks for the next start).
    virtual Scan scan(const char *data, int size, int &length) const = 0;
    // A whole frame that is not the answer to the request in flight (a bad checksum, another sequence number)
    // is dropped and the wait goes on; the driver says so in its own log line here.
    virtual bool answers(const QByteArray &frame)
    {
        Q_UNUSED(frame)
        return true;
    }
    // Bytes before a frame start, dropped; a protocol that reports each stray byte does it here.
    virtual void skipped(const char *data, int size)
    {
        Q_UNUSED(data)
        Q_UNUSED(size)
    }
    // The bytes in place of the echo differ from the request and are read as the reply instead (with
    // setEchoMismatchIsReply); the driver says so in its own log line here.
    virtual void notEcho() { }

protected:
    ~FrameReader() = default;
};

// One request on the wire at a time: writes its bytes through sent, waits for the echo, the acknowledge and
// the reply frame the request asks for, sends the same bytes again when the deadline passes and tells the
// driver how the request ended. Frames, checksums, sequence numbers and what a reply means stay in the driver.
class RequestEngine : public QObject, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)

public:
    enum Outcome { Done, Refused, TimedOut };
    Q_ENUM(Outcome)
    enum Stage { Idle, Echo, Ack, Reply, Window };
    Q_ENUM(Stage)
    // Where deadlines are read from: the steady clock, or the time of day for a protocol whose time-outs run
    // from the send time stamped on its commands.
    enum DeadlineClock { Steady, TimeOfDay };

    struct Request
    {
        QByteArray bytes;
        // The line gives back every byte written (a single-wire bus) before the device answers.
        bool echo = false;
        // The acknowledge byte awaited first, or -1; any other byte refuses the request.
        int ack = -1;
        // A reply frame is awaited (after the acknowledge, when there is one).
        bool reply = true;
        // Instead of a reply frame, every byte is kept as it comes, unread, until the driver takes them out and
        // ends the request (takePending(), cancel()) or the deadline passes: for a request that many devices
        // answer at once (an address poll).
        bool window = false;
        // A single byte outside frames that refuses the request (a NAK), or -1.
        int refuse = -1;
        // A single byte outside frames that asks for more time, or -1; the deadline becomes now plus busyMs.
        int busy = -1;
        int busyMs = 1000;
        int timeoutMs = 1000;
        // Sends of the same bytes after the first when the deadline passes.
        int resends = 0;
    };

    explicit RequestEngine(FrameReader *reader, QObject *parent = nullptr);

    // Starts a request; false (and nothing sent) while another one is in flight.
    bool send(const Request &request);
    // Forgets the request in flight without an outcome.
    void cancel();
    // The deadline of the request in flight becomes now plus ms (a busy frame, a long operation).
    void extendDeadline(int ms);

    bool isBusy() const { return m_stage != Idle; }
    Stage stage() const { return m_stage; }
    // Times the request in flight has been written, the first time included.
    int attempts() const { return m_attempts; }
    const Request &request() const { return m_request; }
    // In milliseconds on the deadline clock.
    qint64 deadline() const { return m_deadline; }

    // Bytes the receive buffer holds at most; past it they are dropped with one warning until a frame
    // is read again.
    void setBufferLimit(int bytes) { m_limit = qMax(bytes, 1); }
    int bufferLimit() const { return m_limit; }
    // The warning's text, after the engine's object name.
    void setOverflowText(const QString &text) { m_overflowText = text; }
    // The refuse and busy bytes are acted on wherever they stand, inside frames too, and never kept
    // (for a protocol whose frames never carry them).
    void setControlAnywhere(bool anywhere) { m_controlAnywhere = anywhere; }
    // For a line that may give back no echo: the bytes in place of the echo are compared only once as many
    // as the request have come, and when they differ they are read as the reply instead of spoiling the attempt.
    void setEchoMismatchIsReply(bool reply) { m_echoMismatchIsReply = reply; }
    // Bytes already received stay in the buffer as a request starts or is cancelled, for a protocol whose
    // frames say which request they answer (a frame split around a resend still completes).
    void setKeepReceived(bool keep) { m_keepReceived = keep; }
    // How often the deadline is looked at while requests are in flight; 0 runs no timer of the engine's own,
    // for a protocol that looks at its time-outs only at its own steps (it calls poll()).
    void setTick(int ms);
    void setDeadlineClock(DeadlineClock clock) { m_timeOfDay = clock == TimeOfDay; }
    // Takes out the bytes received that are not a whole frame yet, for a protocol that drops a frame whose
    // parts came too far apart.
    QByteArray takePending();
    // The same bytes, left where they are.
    QByteArray pending() const { return m_buffer.mid(m_head); }
    // The driver's reply handling, called directly as each request ends, before finished() is emitted.
    using Handler = std::function<void(Outcome outcome, const QByteArray &reply)>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    // The request has ended: Done with its reply frame (empty when none was asked for), Refused with the
    // refusing byte, or TimedOut after its last resend.
    void finished(RequestEngine::Outcome outcome, QByteArray reply);
    // The request went out again, for the attempt-th time.
    void resent(int attempt);
    // A whole frame that came while no request was in flight.
    void unsolicited(QByteArray frame);

public slots:
    // Bytes from the line.
    void read(QByteArray data) override;
    // Bytes written outside any request, as they are.
    void write(QByteArray data) override;
    // Acts on a passed deadline; the engine's timer calls it, tests call it after stepping the Clock.
    void poll();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    // One write of the request in flight.
    void start();
    void parse();
    void feed(const char *data, int size);
    // Reads the frames of the bytes just added to the buffer and keeps it within its bound.
    void settle();
    void control(uchar byte);
    // Warns once until a frame is read again.
    void overflow();
    void afterEcho();
    // The stage that follows the echo and the acknowledge.
    void afterAck();
    void finish(Outcome outcome, const QByteArray &reply);
    void dropBuffer();
    qint64 now() const;

    FrameReader *m_reader;
    QTimer *m_timer;
    Request m_request;
    Stage m_stage = Idle;
    int m_attempts = 0;
    int m_echoed = 0;
    qint64 m_deadline = 0;
    QByteArray m_buffer;
    int m_head = 0;
    int m_limit = 4096;
    bool m_overflowed = false;
    bool m_parsing = false;
    // The echo came back changed: the rest of this attempt is dropped until the deadline.
    bool m_garbled = false;
    bool m_controlAnywhere = false;
    bool m_echoMismatchIsReply = false;
    bool m_keepReceived = false;
    bool m_ownTick = true;
    bool m_timeOfDay = false;
    QString m_overflowText;
    Handler m_handler;
    // Listeners of received and finished: signals nobody listens to are not emitted, on the hot path.
    std::atomic<int> m_receivedListeners { 0 };
    std::atomic<int> m_finishedListeners { 0 };
};

Q_DECLARE_METATYPE(RequestEngine::Outcome)
