#pragma once

#include "core/coremessagehandler.h"

#include <QList>

class LogFileWriter;
class WorkerThread;

// The message handler that also writes every line to a log file of this start, from a thread of its own.
class MessageHandler : public CoreMessageHandler
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit MessageHandler(QObject *parent = nullptr);
    ~MessageHandler() override;

    // Path of the log file the last enableLog() opened.
    QString logFile() const;

public slots:
    void enableLog();

private:
    QList<WorkerThread *> m_workers;
    QList<LogFileWriter *> m_writers;
};
