#include "udpsocket.h"
#include "io/iolog.h"

#include <QDebug>
#include <QHostAddress>
#include <QUdpSocket>

UdpSocket::UdpSocket(QObject *parent)
    : QObject(parent)
{
}

int UdpSocket::getPort()
{
    return m_port;
}

void UdpSocket::setPort(int port)
{
    if (m_port == port)
        return;
    // The new socket is bound before the old one goes, so a port that cannot be bound leaves the
    // working socket, and the port it is bound to, in place.
    auto *socket = new QUdpSocket(this);
    if (port < 0 || port > 0xFFFF || !socket->bind(QHostAddress::Any, quint16(port))) {
        qCCritical(lcIo) << objectName() << " greska podizanja udp servera na portu " << port;
        delete socket;
        return;
    }
    delete m_socket;
    m_socket = socket;
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpSocket::fetchData);
    m_port = port;
    emit portChanged(port);
}

QString UdpSocket::getAddress()
{
    return m_address;
}

void UdpSocket::setAddress(QString address)
{
    if (m_address == address)
        return;
    m_address = address;
    emit addressChanged(address);
}

void UdpSocket::fetchData()
{
    if (!m_socket)
        return;
    while (m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->pendingDatagramSize();
        if (size < 0)
            break;
        QByteArray datagram(int(size), Qt::Uninitialized);
        QHostAddress sender;
        quint16 senderPort = 0;
        // A failed read ends this pass rather than retrying the same datagram forever.
        const qint64 length = m_socket->readDatagram(datagram.data(), size, &sender, &senderPort);
        if (length < 0)
            break;
        datagram.resize(int(length));
        read(datagram);
    }
}

void UdpSocket::read(QByteArray data)
{
    emit received(data);
}

void UdpSocket::write(QByteArray data)
{
    if (!m_socket)
        return;
    m_socket->writeDatagram(data, QHostAddress(m_address), quint16(m_port));
    emit sent(data);
}
