#pragma once

#include "io/protocols/protocollayer.h"
#include "io/requestengine.h"

#include <QByteArray>
#include <QDateTime>

class Command;
class QTimer;

// Link layer of a UHF RFID reader on a serial line: sends queued commands one at a time in the reader's frames,
// retries them on time-out and completes the command in flight with the answer frame.
class UHFProtocol : public ProtocolLayer, private FrameReader
{
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)

public:
    enum State { Reset = 33, GetVersion = 34, GetRF = 38 };
    Q_ENUM(State)

    // The longest pause between two chunks of one answer frame.
    static constexpr int maxChunkPauseMs = 1000;

    Q_INVOKABLE explicit UHFProtocol(QObject *parent = nullptr);

    int interval() const { return m_interval; }

    // A frame to the reader: 0x0A, address, length, command code, data, check byte.
    static QByteArray frame(uchar command, uchar address, const QByteArray &data);

signals:
    void intervalChanged(int interval);
    void fastRollCall();

public slots:
    void setInterval(int interval);
    void onTimer();
    void writeCommand(Command *command);
    void read(QByteArray data) override;
    void decodeResponse(QByteArray frame);
    void writeCommandRaw(uchar command, QByteArray data, uchar address = 0xFF);
    void identify(int address = 0xFF);
    void readCards();

private:
    // Answer frames: 0x0B, address, length, status, data, check byte.
    int frameStart(const char *data, int size) const override;
    Scan scan(const char *data, int size, int &length) const override;
    bool answers(const QByteArray &frame) override;
    void skipped(const char *data, int size) override;
    // The check byte and a length with room for the status; a bad frame is reported here.
    bool checked(const QByteArray &frame);
    // The command in flight ends without an answer.
    void giveUp();

    QTimer *m_timer;
    RequestEngine *m_engine;
    int m_interval = 0;
    QDateTime m_lastChunk;
};
