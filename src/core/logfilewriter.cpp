#include "logfilewriter.h"
#include "core/corelog.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

LogFileWriter::LogFileWriter(QObject *parent)
    : Object(parent)
{
}

void LogFileWriter::setLogFile(QString logFile)
{
    if (logFile == m_file.fileName())
        return;
    m_file.setFileName(logFile);
    const QDir folder = QFileInfo(logFile).absoluteDir();
    if (!folder.exists())
        QDir().mkpath(folder.absolutePath());
    emit logFileChanged(logFile);
}

void LogFileWriter::write(QString text)
{
    append(text);
}

bool LogFileWriter::append(const QString &text)
{
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        QTextStream stream(&m_file);
        stream.setCodec("UTF-8");
        stream << text;
        stream.flush();
        m_file.close();
        return true;
    }
    if (m_reporting)
        return false;
    m_reporting = true;
    qCCritical(lcCore) << objectName() << "Unable to open log file" << m_file.errorString();
    m_reporting = false;
    return false;
}
