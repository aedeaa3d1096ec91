#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QThread>

// Abstract port thread of the older framework; nothing derives from it yet.
class QPort : public QThread
{
    Q_OBJECT

public:
    explicit QPort(QObject *parent = nullptr);

    // Whatever a derived port does with what arrived; the framework gives it no fixed role.
    virtual void processBytes() = 0;

signals:
    void bytesReceived(QByteArray bytes);
    void bytesSent(QByteArray bytes);
    void portOpened(bool opened);
    void portClosed(bool closed);

public slots:
    virtual void sendBytes(QByteArray bytes) = 0;
    virtual void openPort() = 0;
    virtual void closePort() = 0;

protected:
    QDateTime m_lastReceived;
    QDateTime m_lastSent;
    QByteArray m_received;
    QByteArray m_sent;
};
