#pragma once

#include "core/object.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTime>

class QTimer;

// Stands in for a device behind a port: answers each recorded request with the responses a traffic log holds.
class DeviceImitator : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString logFile READ logFile WRITE setLogFile NOTIFY logFileChanged)
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString lastLine READ lastLine WRITE setLastLine NOTIFY lastLineChanged)
    Q_PROPERTY(QString nextLine READ nextLine NOTIFY nextLineChanged)
    Q_PROPERTY(bool delayResponse READ delayResponse WRITE setDelayResponse NOTIFY delayResponseChanged)

public:
    Q_INVOKABLE explicit DeviceImitator(QObject *parent = nullptr);

    QString logFile() const { return m_logFile; }
    QString port() const { return m_port; }
    QString lastLine() const { return m_lastLine; }
    QString nextLine() const;
    bool delayResponse() const { return m_delayResponse; }

signals:
    void received(QByteArray data);
    void logFileChanged(QString logFile);
    void portChanged(QString port);
    void lastLineChanged(QString lastLine);
    void nextLineChanged(QString nextLine);
    void delayResponseChanged(bool delayResponse);

public slots:
    void setLogFile(QString logFile);
    void setPort(QString port);
    void write(QByteArray data);
    void processQueue();
    void setLastLine(QString lastLine);
    void setDelayResponse(bool delayResponse);
    void repeatLastResponse();

private:
    struct Line
    {
        QString text;
        QTime time;
        QByteArray bytes;
        bool response = false;
    };
    struct Response
    {
        qint64 due = 0; // on Clock::elapsed()
        QByteArray bytes;
    };

    void load();
    static Line parse(const QByteArray &raw);

    QString m_logFile;
    QString m_port;
    QString m_lastLine;
    bool m_delayResponse = false;
    QList<Line> m_script;
    QList<Response> m_pending;
    QByteArray m_lastResponse;
    // Due times are kept on the program's steady clock, so a change of the wall clock does not stall the replay.
    QTimer *m_timer;
};
