#pragma once

#include "io/iodevice.h"
#include "io/requestengine.h"
#include "parking/barrier.h"
#include "parking/tildecommandparser.h"

// A garage door controller on a shared line: "~", its address character, a command letter, CR LF out;
// answers of the same form carry state letters back into the barrier's state.
class GarageDoor : public Barrier, public IODevice, public FrameReader
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(int address READ getAddress WRITE setAddress NOTIFY addressChanged)

public:
    Q_INVOKABLE explicit GarageDoor(QObject *parent = nullptr);

    // Answers longer than this are dropped with one warning; the line resynchronises at the next "~".
    static constexpr int maxAnswerBytes = 256;

    int frameStart(const char *data, int size) const override;
    Scan scan(const char *data, int size, int &length) const override;

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void addressChanged(int address);

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void execute(QByteArray cmd);
    int getAddress() const { return m_address; }
    void setAddress(int address);
    void open() override;
    void close() override;
    void rollCall() override;
    void receive(QByteArray message) override;

private:
    bool isOurs(char byte) const { return qint8(byte) == m_address; }
    void sendFrame(char letter);
    void parseFrame(const QByteArray &frame);

    int m_address = 0;
    TildeCommandParser m_parser;
    RequestEngine m_engine;
};
