#include "logfilewriter.h"
#include "core/corelog.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates the folder and its missing parents, each for the owner only; folders that exist stay as they are.
void makeOwnerOnlyPath(const QString &folder)
{
    QStringList missing;
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo::exists(path)) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString &path : qAsConst(missing))
        ::mkdir(QFile::encodeName(path).constData(), S_IRWXU);
}

} // namespace

LogFileWriter::LogFileWriter(QObject *parent)
    : Object(parent)
{
}

void LogFileWriter::setLogFile(QString logFile)
{
    if (logFile == m_path)
        return;
    m_file.close();
    m_path = logFile;
    const QDir folder = QFileInfo(logFile).absoluteDir();
    if (!folder.exists())
        makeOwnerOnlyPath(folder.absolutePath());
    emit logFileChanged(logFile);
}

void LogFileWriter::write(QString text)
{
    append(text);
}

QString LogFileWriter::open()
{
    const int fd
        = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return qt_error_string(errno);
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return m_file.errorString();
    }
    return QString();
}

bool LogFileWriter::append(const QString &text)
{
    const QString error = m_file.isOpen() ? QString() : open();
    if (m_file.isOpen()) {
        QTextStream stream(&m_file);
        stream.setCodec("UTF-8");
        stream << text;
        stream.flush();
        // A failed write (a full disk, say) closes the file: the next text opens it again.
        if (m_file.error() != QFileDevice::NoError) {
            m_file.close();
            m_file.unsetError();
        }
        return true;
    }
    if (m_reporting)
        return false;
    m_reporting = true;
    qCCritical(lcCore) << objectName() << "Unable to open log file" << error;
    m_reporting = false;
    return false;
}
