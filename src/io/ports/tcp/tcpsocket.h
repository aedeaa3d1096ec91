#pragma once

#include "io/iodevice.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpSocket;

// TCP client port: bytes down go to one host, bytes from it come up. Connects on the first write or wait,
// and never keeps bytes for a connection that is not up yet.
class TcpSocket : public QObject, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(int port READ getPort WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString address READ getAddress WRITE setAddress NOTIFY addressChanged)

public:
    Q_INVOKABLE explicit TcpSocket(QObject *parent = nullptr);
    ~TcpSocket();

    // Waits at most ms milliseconds for the written bytes to leave; false when some are still there.
    bool waitForBytesWritten(int ms);

signals:
    void portChanged(int port);
    void addressChanged(QString address);
    void connected();
    void disconnected();
    void received(QByteArray data) override;
    void sent(QByteArray data) override;

public slots:
    int getPort();
    void setPort(int port);
    QString getAddress();
    void setAddress(QString address);
    void tcpReadyRead();
    void connectToHost(QHostAddress address, ushort port);
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void waitForConnected();

private:
    void startConnecting();

    int m_port = 5325;
    QString m_address;
    QTcpSocket *m_socket = nullptr;
};
