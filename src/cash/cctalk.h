#pragma once

#include "io/protocols/protocollayer.h"
#include "io/requestengine.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

class Command;
class QTimer;

// Host side of a ccTalk bus: frames the requests of its devices, keeps one of them on the wire through the
// request engine, which checks the echo of the single-wire bus, and hands each reply to the device at the address
// that sent it.
class CCTalk : public ProtocolLayer, private FrameReader
{
    Q_OBJECT
    Q_PROPERTY(uchar hostAddress READ hostAddress WRITE setHostAddress NOTIFY hostAddressChanged)
    Q_PROPERTY(int pollTime READ pollTime WRITE setPollTime NOTIFY pollTimeChanged)
    Q_PROPERTY(bool useCRC READ useCRC WRITE setUseCRC NOTIFY useCRCChanged)
    Q_PROPERTY(bool useDES READ useDES WRITE setUseDES NOTIFY useDESChanged)

public:
    Q_INVOKABLE explicit CCTalk(QObject *parent = nullptr);
    ~CCTalk() override;

    static constexpr int commandTimeoutMs = 5000;
    static constexpr int addressPollWindowMs = 3000;
    static constexpr uchar addressPollHeader = 253;

    // The byte that makes the sum of all bytes before it zero modulo 256.
    static char checksum(const QByteArray &bytes);
    // [address][data size - 1][source][data][checksum]; data is the header followed by the data bytes.
    static QByteArray frame(uchar address, uchar source, const QByteArray &data);

    uchar hostAddress() const { return m_hostAddress; }
    int pollTime() const;
    bool useCRC() const { return m_useCRC; }
    bool useDES() const { return m_useDES; }
    bool isPolling() const;
    // The frame last transmitted and the bytes received since.
    QByteArray lastRequest() const { return m_lastRequest; }
    QByteArray receiveBuffer() const { return m_engine->pending(); }

signals:
    void addressPollComplete();
    void addressPollFailed();
    void configurationError();
    void hostAddressChanged(uchar hostAddress);
    void pollTimeChanged(int pollTime);
    void useCRCChanged(bool useCRC);
    void useDESChanged(bool useDES);

public slots:
    void writeTo(char address, QByteArray data);
    void writeCommandTo(char address, char cmd, QByteArray data);
    void broadcast(QByteArray data) { writeTo(0, data); }
    void broadcastCommand(char cmd, QByteArray data) { writeCommandTo(0, cmd, data); }
    void write(QByteArray data) override;
    void writeCommand(char cmd, QByteArray data);
    void read(QByteArray data) override;
    void readChar(char c);

    void addressPoll();
    void endAddressPoll();
    void startPoll();
    void stopPoll();
    void poll();
    void sendCommand(Command *command);
    void noResponse();

    void setHostAddress(uchar hostAddress);
    void setPollTime(int pollTime);
    void setUseCRC(bool useCRC);
    void setUseDES(bool useDES);

private:
    int frameStart(const char *data, int size) const override;
    Scan scan(const char *data, int size, int &length) const override;
    // Checks a whole frame for the command in flight: a damaged one, one for another host or from another
    // address than asked leaves the command in flight.
    bool answers(const QByteArray &frame) override;
    void notEcho() override;
    void ended(RequestEngine::Outcome outcome, const QByteArray &reply);
    // The command in flight follows what the engine waits for.
    void followEngine();
    void finishCurrent();

    uchar m_hostAddress = 1;
    bool m_useCRC = false;
    bool m_useDES = false;
    QByteArray m_lastRequest;
    RequestEngine *m_engine;
    QTimer *m_pollTimer;
    QTimer *m_addressPollTimer;
    // Devices an address poll found without configuration: they live as long as the layer.
    QList<QPointer<QObject>> m_found;
};
