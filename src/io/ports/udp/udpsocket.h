#pragma once

#include "io/iodevice.h"

#include <QObject>
#include <QString>

class QUdpSocket;

// UDP port: each write is one datagram to the configured address and port; each datagram arriving
// on the same port number comes up as one block.
class UdpSocket : public QObject, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(int port READ getPort WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString address READ getAddress WRITE setAddress NOTIFY addressChanged)

public:
    Q_INVOKABLE explicit UdpSocket(QObject *parent = nullptr);

signals:
    void portChanged(int port);
    void addressChanged(QString address);
    void received(QByteArray data) override;
    void sent(QByteArray data) override;

public slots:
    int getPort();
    void setPort(int port);
    QString getAddress();
    void setAddress(QString address);
    void fetchData();
    void read(QByteArray data) override;
    void write(QByteArray data) override;

private:
    int m_port = 0;
    QString m_address;
    QUdpSocket *m_socket = nullptr;
};
