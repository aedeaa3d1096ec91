#pragma once

#include "core/logfilewriter.h"
#include "core/workerthread.h"

#include <QDateTime>
#include <QMetaObject>

#include <atomic>

// Writes the traffic of one byte-stream object to a text file, formatting and writing in a thread of its own.
class PortLogger : public LogFileWriter
{
    Q_OBJECT
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout NOTIFY timeoutChanged)
    Q_PROPERTY(int format READ format WRITE setFormat NOTIFY formatChanged)

public:
    enum Format { Text = 0, Hex = 1, Decimal = 2 };

    Q_INVOKABLE explicit PortLogger(QObject *parent = nullptr);

    QString port() const { return m_port; }
    int timeout() const { return m_timeout.load(); }
    int format() const { return m_format.load(); }

signals:
    void portChanged(QString port);
    void timeoutChanged(int timeout);
    void formatChanged(int format);

public slots:
    void setPort(QString port);
    void setTimeout(int timeout);
    void setFormat(int format);
    void received(QByteArray pkt);
    void sent(QByteArray pkt);

private:
    void log(const QByteArray &pkt, bool fromDevice);
    // Names a new file and starts it with a new entry; runs where the chunks are written.
    void startFile(const QString &fileName);

    QString m_port;
    // Read by the logger's thread, set from any thread.
    std::atomic<int> m_timeout { 50 };
    std::atomic<int> m_format { Hex };

    // Touched only where the chunks are written.
    QDateTime m_lastReceived;
    QDateTime m_lastSent;
    bool m_lastWasSent = false;

    QMetaObject::Connection m_receivedConnection;
    QMetaObject::Connection m_sentConnection;
    // Last, so that the thread ends before the rest goes: the lines already queued reach the file first.
    WorkerThread m_worker { this };
};
