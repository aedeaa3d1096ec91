#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

// The byte-stream interface of ports, protocol layers and device drivers: bytes go up by
// received() and read(), down by write() and sent(). Implementors declare the two signals and two slots.
class IODevice
{
public:
    IODevice() = default;

    virtual void received(QByteArray data) = 0;
    virtual void sent(QByteArray data) = 0;
    virtual void read(QByteArray data) = 0;
    virtual void write(QByteArray data) = 0;

    // Makes this object the upper neighbour of the implementor registered at the path.
    virtual void connectIO(QString path);

    // The Qt object that implements the interface.
    QObject *ioObject();

    QDateTime rxTime;
    QDateTime txTime;
    qint64 rxCount = 0;
    qint64 txCount = 0;

protected:
    // Bookkeeping for implementors that keep the counters.
    void countRead(const QByteArray &data);
    void countWrite(const QByteArray &data);

    ~IODevice() = default;
};

#define IODevice_iid "tervanok.IODevice"
Q_DECLARE_INTERFACE(IODevice, IODevice_iid)
