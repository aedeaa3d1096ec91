#pragma once

#include "io/ports/tcp/tcpserver.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// TCP server that answers every HTTP request with a page of the latest messages handed to it, newest first.
class HttpMessageServer : public TcpServer
{
    Q_OBJECT
    Q_PROPERTY(int bufferSize READ bufferSize WRITE setBufferSize NOTIFY bufferSizeChanged)
    Q_PROPERTY(QString favicon READ favicon WRITE setFavicon NOTIFY faviconChanged)

public:
    Q_INVOKABLE explicit HttpMessageServer(QObject *parent = nullptr);

    static constexpr int DefaultIdleTimeout = 120 * 1000;

    int bufferSize() const { return m_bufferSize; }
    QString favicon() const { return m_favicon; }

signals:
    void bufferSizeChanged(int bufferSize);
    void faviconChanged(QString favicon);

public slots:
    // Below 1 counts as 1: the newest message always has a place.
    void setBufferSize(int bufferSize);
    void setFavicon(QString favicon);
    void addMessage(QString message);
    QByteArray replyMessages();
    QByteArray replyFavicon();
    void socketReadyRead() override;

private:
    int m_bufferSize = 50;
    QString m_favicon;
    QStringList m_messages;
    QList<QDateTime> m_times;
    QByteArray m_icon;
    QString m_iconType;
};
