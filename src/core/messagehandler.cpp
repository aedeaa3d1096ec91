#include "messagehandler.h"

#include "core/clock.h"
#include "core/logfilewriter.h"

#include <QDir>
#include <QThread>

MessageHandler::MessageHandler(QObject *parent)
    : CoreMessageHandler(parent)
{
    enableLog();
}

MessageHandler::~MessageHandler()
{
    // Let each writer take the lines already queued to it, then end its thread.
    for (int i = 0; i < m_threads.size(); ++i) {
        QMetaObject::invokeMethod(
            m_writers.at(i), [] {}, Qt::BlockingQueuedConnection);
        m_threads.at(i)->quit();
        m_threads.at(i)->wait();
        delete m_writers.at(i);
        delete m_threads.at(i);
    }
}

QString MessageHandler::logFile() const
{
    return m_writers.isEmpty() ? QString() : m_writers.last()->logFile();
}

void MessageHandler::enableLog()
{
    auto *thread = new QThread();
    auto *writer = new LogFileWriter();
    const QString name = Clock::now().toString(QStringLiteral("yyyy.MM.dd.HH-mm-ss.log"));
    writer->setLogFile(QDir::currentPath() + QStringLiteral("/log/") + name);
    writer->moveToThread(thread);
    connect(instance(), &CoreMessageHandler::onMessage, writer, &LogFileWriter::write);
    m_threads.append(thread);
    m_writers.append(writer);
    thread->start(QThread::InheritPriority);
}
