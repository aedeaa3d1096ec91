/*
 * Answers HTTP requests over plain TCP with a table of recent messages, or with an icon.
 * addMessage() keeps texts and arrival times in two lists that share their indexes, and
 * replyMessages() builds a fresh page from them for each request. socketReadyRead() chooses the
 * answer by the first bytes received, writes it and closes the connection.
 */
#include "httpmessageserver.h"
#include "network/networklog.h"

#include "core/clock.h"
#include "core/secret.h"

#include <QFile>
#include <QMimeDatabase>
#include <QTcpSocket>

HttpMessageServer::HttpMessageServer(QObject *parent)
    : TcpServer(parent)
{
    // A client that sends nothing, or does not take its answer, is not kept for ever.
    setIdleTimeout(DefaultIdleTimeout);
    // A listed address is no excuse for holding a connection without a request.
    setListedClientsStay(false);
}

void HttpMessageServer::setBufferSize(int bufferSize)
{
    // The value is limited before the comparison, so setting 0 while the size is already 1 emits
    // no signal.
    bufferSize = qMax(1, bufferSize);
    if (m_bufferSize == bufferSize)
        return;
    m_bufferSize = bufferSize;
    emit bufferSizeChanged(bufferSize);
}

// The icon is read once, here, and served from memory. Setting the same path again returns early
// and does not reload a file that has changed.
void HttpMessageServer::setFavicon(QString favicon)
{
    if (m_favicon == favicon)
        return;
    m_favicon = favicon;
    emit faviconChanged(favicon);
    // Clearing first means that an unreadable file leads to a 404 answer and not to the previous
    // icon.
    m_icon.clear();
    QFile file(favicon);
    if (file.open(QIODevice::ReadOnly))
        m_icon = file.readAll();
    else if (!favicon.isEmpty())
        qCWarning(lcNetwork) << objectName() << "favicon" << favicon << "cannot be read:" << file.errorString();
    // The type is taken from the bytes, so the file's extension plays no part.
    m_iconType = QMimeDatabase().mimeTypeForData(m_icon).name();
}

void HttpMessageServer::addMessage(QString message)
{
    // A loop is needed because the limit may have been lowered since the last call: with 50
    // messages and a new limit of 10, 41 are dropped and the new one makes 10.
    while (m_messages.size() >= m_bufferSize) {
        m_messages.removeFirst();
        // Both lists must shrink together, or the times would shift against their messages.
        m_times.removeFirst();
    }
    m_messages.append(message);
    m_times.append(Clock::now());
}

QByteArray HttpMessageServer::replyMessages()
{
    QByteArray page = "<html><head><style>"
                      "                table {border-collapse: collapse;}"
                      "                table, th, td { border: 1px solid gray;}"
                      "                .time{text-align: center}"
                      "                </style></head>"
                      "<body><table>";
    if (m_messages.isEmpty())
        page += "Nema poruka";
    // New messages are appended at the end, so walking backwards puts the newest on top.
    for (int i = m_messages.size() - 1; i >= 0; --i) {
        page += "<tr><td class=\"time\">";
        page += m_times.at(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        page += "</td><td>";
        // Messages may come from any wired source (a request body, for one): shown as text, never as markup.
        page += m_messages.at(i).toHtmlEscaped().toUtf8();
        page += "</td></tr>";
    }
    page += "</table></body></html>";
    // The page is already UTF-8 here, so size() counts bytes, as Content-Length requires; a
    // character outside ASCII counts more than once.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(page.size())
        + "\r\nKeep-Alive: timeout=5, max=100\r\nContent-Type: text/html\r\n\r\n" + page;
}

QByteArray HttpMessageServer::replyFavicon()
{
    // Covers both a favicon that was never set and one that could not be read.
    if (m_icon.isEmpty())
        return QByteArrayLiteral("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Type: text/html\r\n\r\n");
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_icon.size())
        + "\r\nContent-Type: " + m_iconType.toLatin1() + "\r\nConnection: close\r\n\r\n" + m_icon;
}

void HttpMessageServer::socketReadyRead()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    // sender() is null when the slot is called directly and not by a socket's signal.
    if (!socket)
        return;
    const QByteArray request = socket->readAll();
    qCDebug(lcNetwork) << objectName() << maskedSecrets(QString::fromUtf8(request));
    // Only the start of the request matters: "GET /favicon.ico" gets the icon, while any other
    // path or method gets the messages.
    const QByteArray answer = request.startsWith("GET /favicon") ? replyFavicon() : replyMessages();
    socket->write(answer);
    socket->flush();
    // One request, one answer: what else the client sends on this connection is not read.
    socket->disconnect(this, SLOT(socketReadyRead()));
    // The socket closes only after the pending bytes have been written, so a long page is not cut
    // off.
    socket->disconnectFromHost();
}
