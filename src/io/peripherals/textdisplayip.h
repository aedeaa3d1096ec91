#pragma once

#include "textdisplay.h"

#include <QString>

class QTimer;
class TcpSocket;

// A text display on its own TCP connection: reconnects by itself, sends each text with a line feed
// and repeats it every 10 s.
class TextDisplayIP : public TextDisplay
{
    Q_OBJECT
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)

public:
    Q_INVOKABLE explicit TextDisplayIP(QObject *parent = nullptr);

    static constexpr int defaultReconnect = 10000;
    static constexpr int refreshInterval = 10000;

    int port() const { return m_port; }
    QString host() const { return m_host; }

signals:
    void portChanged(int port);
    void hostChanged(QString host);

public slots:
    void setPort(int port);
    void setHost(QString host);
    void start(int timeout);
    void start();
    void connectToHost();
    void onDisconnected();
    void onConnected();
    void sendText();

private:
    int m_port = 4001;
    QString m_host;
    TcpSocket *m_socket = nullptr;
    QTimer *m_reconnectTimer = nullptr;
    QTimer *m_refreshTimer = nullptr;
};
