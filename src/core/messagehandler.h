#pragma once

#include "core/coremessagehandler.h"

#include <QList>

class LogFileWriter;
class WorkerThread;

// The message handler that also writes every line to a log file of this start, from a thread of its own. The
// log folder stays bounded: a file that reaches maxLogFileSize is rolled over and only the newest maxLogFiles
// files of the log (those of earlier starts included) are kept.
class MessageHandler : public CoreMessageHandler
{
    Q_OBJECT
    Q_PROPERTY(qint64 maxLogFileSize READ maxLogFileSize WRITE setMaxLogFileSize)
    Q_PROPERTY(int maxLogFiles READ maxLogFiles WRITE setMaxLogFiles)

public:
    Q_INVOKABLE explicit MessageHandler(QObject *parent = nullptr);
    ~MessageHandler() override;

    // Path of the log file the last enableLog() opened.
    QString logFile() const;

    static constexpr qint64 DefaultMaxLogFileSize = 10 * 1024 * 1024;
    static constexpr int DefaultMaxLogFiles = 10;
    // Below 64 KiB counts as 64 KiB, so that a line or two still fit a file.
    qint64 maxLogFileSize() const { return m_maxLogFileSize; }
    void setMaxLogFileSize(qint64 bytes);
    // Files of the log kept in the folder, the current one included; below 1 counts as 1.
    int maxLogFiles() const { return m_maxLogFiles; }
    void setMaxLogFiles(int count);
    // The names of the log's files in the log folder: one per start and the files rolled from it.
    static QString logFilePattern();

public slots:
    void enableLog();

private:
    void applyRollover();

    qint64 m_maxLogFileSize = DefaultMaxLogFileSize;
    int m_maxLogFiles = DefaultMaxLogFiles;
    QList<WorkerThread *> m_workers;
    QList<LogFileWriter *> m_writers;
};
