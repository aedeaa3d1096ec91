#include "messagehandler.h"

#include "core/clock.h"
#include "core/logfilewriter.h"
#include "core/workerthread.h"

#include <QDir>

MessageHandler::MessageHandler(QObject *parent)
    : CoreMessageHandler(parent)
{
    enableLog();
}

MessageHandler::~MessageHandler()
{
    // Each writer takes the lines already queued to it before its thread ends; one that does not end in time
    // is left to its thread rather than deleted under it.
    for (int i = 0; i < m_workers.size(); ++i) {
        if (m_workers.at(i)->stop())
            delete m_writers.at(i);
        delete m_workers.at(i);
    }
}

QString MessageHandler::logFile() const
{
    return m_writers.isEmpty() ? QString() : m_writers.last()->logFile();
}

QString MessageHandler::logFilePattern()
{
    return QStringLiteral("\\d{4}\\.\\d\\d\\.\\d\\d\\.\\d\\d-\\d\\d-\\d\\d\\.log(\\.\\d+)?");
}

void MessageHandler::setMaxLogFileSize(qint64 bytes)
{
    m_maxLogFileSize = qMax<qint64>(64 * 1024, bytes);
    applyRollover();
}

void MessageHandler::setMaxLogFiles(int count)
{
    m_maxLogFiles = qMax(1, count);
    applyRollover();
}

void MessageHandler::applyRollover()
{
    // Each writer runs in its own thread: the change is made there, between two lines.
    for (LogFileWriter *writer : qAsConst(m_writers)) {
        const qint64 size = m_maxLogFileSize;
        const int files = m_maxLogFiles;
        QMetaObject::invokeMethod(writer,
                                  [writer, size, files] { writer->setRollover(size, files, logFilePattern()); });
    }
}

void MessageHandler::enableLog()
{
    auto *writer = new LogFileWriter();
    const QString name = Clock::now().toString(QStringLiteral("yyyy.MM.dd.HH-mm-ss.log"));
    writer->setLogFile(QDir::currentPath() + QStringLiteral("/log/") + name);
    writer->setRollover(m_maxLogFileSize, m_maxLogFiles, logFilePattern());
    connect(instance(), &CoreMessageHandler::onMessage, writer, &LogFileWriter::write);
    auto *worker = new WorkerThread(writer);
    m_workers.append(worker);
    m_writers.append(writer);
    worker->start();
}
