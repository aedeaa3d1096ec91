/*
 * Wraps one QTcpSocket as a client port that connects on demand to the stored address and port.
 * write and waitForConnected both go through startConnecting when the socket is unconnected, while
 * connectToHost stores its target first, so a later reconnect reaches the same host.
 */
#include "tcpsocket.h"
#include "io/iolog.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QTcpSocket>

TcpSocket::TcpSocket(QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpSocket::tcpReadyRead);
    connect(m_socket, &QTcpSocket::connected, this, &TcpSocket::connected);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpSocket::disconnected);
}

TcpSocket::~TcpSocket()
{
    // Deleted while this object is still whole, since closing an open socket can emit
    // disconnected, which is forwarded here; the parent then no longer holds it as a child.
    delete m_socket;
}

int TcpSocket::getPort()
{
    return m_port;
}

void TcpSocket::setPort(int port)
{
    if (m_port == port)
        return;
    m_port = port;
    emit portChanged(port);
}

QString TcpSocket::getAddress()
{
    return m_address;
}

void TcpSocket::setAddress(QString address)
{
    if (m_address == address)
        return;
    m_address = address;
    emit addressChanged(address);
}

void TcpSocket::tcpReadyRead()
{
    read(m_socket->readAll());
}

void TcpSocket::connectToHost(QHostAddress address, ushort port)
{
    qCDebug(lcIo) << objectName() << "Connecting to " << address << port;
    setAddress(address.toString());
    setPort(port);
    if (m_socket->state() == QAbstractSocket::ConnectingState) {
        qCWarning(lcIo) << objectName() << "Aborting previous connection atempt " << address << port;
        m_socket->abort();
    }
    m_socket->connectToHost(address, port, QIODevice::ReadWrite);
}

void TcpSocket::read(QByteArray data)
{
    emit received(data);
}

void TcpSocket::write(QByteArray data)
{
    emit sent(data);
    // Connecting only starts here, so the block that triggers it is normally dropped below; call
    // waitForConnected first when the first block matters.
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        startConnecting();
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->write(data);
        return;
    }
    qCWarning(lcIo) << objectName() << "Write ignored, port not connected, state" << m_socket->state();
}

void TcpSocket::waitForConnected()
{
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        startConnecting();
    m_socket->waitForConnected(30000);
}

bool TcpSocket::waitForBytesWritten(int ms)
{
    QDeadlineTimer deadline(ms);
    // One wait may return after only part of the bytes, hence the loop. The deadline spans all
    // rounds: of 1000 ms, a first round of 300 leaves 700.
    while (m_socket->bytesToWrite() > 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
        const qint64 left = deadline.remainingTime();
        if (left == 0 || !m_socket->waitForBytesWritten(int(left)))
            break;
    }
    return m_socket->bytesToWrite() == 0;
}

void TcpSocket::startConnecting()
{
    m_socket->connectToHost(m_address, quint16(m_port), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}
