/*
 * Runs a text display over a TCP socket and keeps the link up with two timers. start() begins the
 * attempts; onConnected() stops the retry timer and starts the refresh timer, and onDisconnected()
 * does the reverse. Each text change or refresh tick calls sendText(), while bytes from the socket
 * go to the inherited read(), which updates textOn.
 */
#include "textdisplayip.h"
#include "io/iolog.h"

#include "io/ports/tcp/tcpsocket.h"

#include <QDebug>
#include <QHostAddress>
#include <QTimer>

TextDisplayIP::TextDisplayIP(QObject *parent)
    : TextDisplay(parent)
{
    // The base class starts as connected and without feedback; here both are reversed, as the link
    // is still down and the sign's answers are to set textOn.
    setConnected(false);
    setFeedback(true);

    m_socket = new TcpSocket(this);
    is(QStringLiteral("TcpSocket"), m_socket);
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setObjectName(QStringLiteral("reconnect"));
    m_reconnectTimer->setInterval(defaultReconnect);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("refresh"));
    m_refreshTimer->setInterval(refreshInterval);

    connect(m_socket, &TcpSocket::connected, this, &TextDisplayIP::onConnected);
    connect(m_socket, &TcpSocket::disconnected, this, &TextDisplayIP::onDisconnected);
    connect(m_socket, &TcpSocket::received, this, &TextDisplayIP::read);
    connect(m_reconnectTimer, &QTimer::timeout, this, &TextDisplayIP::connectToHost);
    connect(this, &TextDisplayIP::textChanged, this, &TextDisplayIP::sendText);
    connect(m_refreshTimer, &QTimer::timeout, this, &TextDisplayIP::sendText);
}

void TextDisplayIP::setPort(int port)
{
    if (port == m_port)
        return;
    m_port = port;
    emit portChanged(port);
}

void TextDisplayIP::setHost(QString host)
{
    if (host == m_host)
        return;
    m_host = host;
    emit hostChanged(host);
}

void TextDisplayIP::start(int timeout)
{
    // 0 only ends the retries; an open connection is not closed. Another value also stays as the
    // interval for later reconnects.
    if (timeout == 0) {
        m_reconnectTimer->stop();
        return;
    }
    m_reconnectTimer->setInterval(timeout);
    m_reconnectTimer->start();
    connectToHost();
}

void TextDisplayIP::start()
{
    start(defaultReconnect);
}

void TextDisplayIP::connectToHost()
{
    // A host name is not looked up: it gives an invalid address and a failed attempt.
    m_socket->connectToHost(QHostAddress(m_host), quint16(m_port));
}

void TextDisplayIP::onDisconnected()
{
    // What the sign shows is unknown once the link is lost.
    setTextOn(QString());
    setConnected(false);
    qCWarning(lcIo) << objectName() << "Disconnected from " << m_host << m_port;
    m_reconnectTimer->start();
    m_refreshTimer->stop();
}

void TextDisplayIP::onConnected()
{
    setTextOn(QString());
    setConnected(true);
    qCInfo(lcIo) << objectName() << "Connected";
    m_reconnectTimer->stop();
    m_refreshTimer->start();
    repaint();
}

void TextDisplayIP::sendText()
{
    if (connected())
        m_socket->write(text().toUtf8() + '\n');
    else
        qCWarning(lcIo) << objectName() << "Display not connected, unable to write " << text();
    // Restarting the timer counts the next repeat from this call, so a fresh text is not repeated
    // too early.
    m_refreshTimer->start();
}
