#pragma once

#include "io/iodevice.h"
#include "parking/tildecommandparser.h"

#include <QByteArray>
#include <QObject>

// An addressed presence sensor on a shared line: tilde frames out, answers parsed byte by byte; its latched
// event flags turn into nearChanged signals, so a visit between two polls still reaches the listeners.
class ProximitySensor : public QObject, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(int address READ getAddress WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool near READ getNear WRITE setNear NOTIFY nearChanged)

public:
    Q_INVOKABLE ProximitySensor();

    // A command longer than this is no command of the sensor: the frame is dropped.
    static constexpr int maxCommandBytes = 64;

    int getAddress() const { return m_address; }
    bool getNear() const { return m_near; }
    int lastFlags() const { return m_lastFlags; }

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void addressChanged(int address);
    void nearChanged(bool near);

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void setAddress(int address);
    void setNear(bool near);
    void readState();
    void clearFlags();
    void execute(QByteArray command);

private:
    void update(int flags);
    void sendCommand(const QByteArray &command);

    int m_address = 0;
    bool m_near = false;
    int m_lastFlags = 0;
    TildeCommandParser m_parser;
};
