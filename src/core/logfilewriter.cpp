/*
 * Appends text to a log file and, once a size limit is set, moves a full file aside under a
 * numbered name and deletes the oldest ones. setLogFile() only stores the path and makes the
 * folder; the file is opened by the first append() and stays open until the path changes, it is
 * rolled over or a write fails. m_size follows the length of the open file, so append() can decide
 * on a rollover before it writes.
 */
#include "logfilewriter.h"
#include "core/corelog.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QList>
#include <algorithm>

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
    // Walks up to the first folder that exists, prepending each missing one so that parents are
    // made first: with /a present, /a/b/c gives /a/b, then /a/b/c. The root is its own parent,
    // which ends the walk.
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
    // Closing is enough to switch files, since the next append() opens whatever m_path names by
    // then.
    m_file.close();
    m_path = logFile;
    const QDir folder = QFileInfo(logFile).absoluteDir();
    if (!folder.exists())
        makeOwnerOnlyPath(folder.absolutePath());
    emit logFileChanged(logFile);
}

void LogFileWriter::setRollover(qint64 maxFileSize, int maxFiles, const QString &filePattern)
{
    // A size of 0 or less turns rollover off; the file limit is at least 1, the current file.
    m_maxFileSize = qMax<qint64>(0, maxFileSize);
    m_maxFiles = qMax(1, maxFiles);
    m_filePattern
        = QRegularExpression(filePattern.isEmpty() ? QString() : QRegularExpression::anchoredPattern(filePattern));
    if (m_maxFileSize > 0)
        prune();
}

void LogFileWriter::write(QString text)
{
    append(text);
}

QString LogFileWriter::open()
{
    // Opened by descriptor so that a new file is readable by its owner only from the moment it
    // exists; a file already there keeps its mode. Child processes do not inherit the descriptor.
    const int fd
        = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return qt_error_string(errno);
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return m_file.errorString();
    }
    // What an earlier run left in the file counts towards the limit.
    m_size = m_file.size();
    return QString();
}

void LogFileWriter::rollOver()
{
    m_file.close();
    int number = 1;
    // Takes the first free number: with .1 and .2 present the file becomes .3. A number freed by
    // prune() is used again.
    while (QFileInfo::exists(m_path + QLatin1Char('.') + QString::number(number)))
        ++number;
    QFile::rename(m_path, m_path + QLatin1Char('.') + QString::number(number));
    prune();
}

void LogFileWriter::prune()
{
    if (m_path.isEmpty())
        return;
    const QFileInfo current(m_path);
    // Without a given pattern only the file's own rolls qualify: for app.log that is app.log.3,
    // but not app.log.old.
    const QRegularExpression own(QRegularExpression::anchoredPattern(QRegularExpression::escape(current.fileName())
                                                                     + QStringLiteral("(\\.\\d+)?")));
    const QRegularExpression &pattern = m_filePattern.pattern().isEmpty() ? own : m_filePattern;
    QList<QFileInfo> old;
    QDirIterator files(current.absolutePath(), QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        // The current file is left out even if the pattern matches it, so it is not deleted.
        if (file.fileName() != current.fileName() && pattern.match(file.fileName()).hasMatch())
            old.append(file);
    }
    // Newest first: by time, and of one time the higher roll number (the later move).
    std::sort(old.begin(), old.end(), [](const QFileInfo &a, const QFileInfo &b) {
        if (a.lastModified() != b.lastModified())
            return a.lastModified() > b.lastModified();
        return a.fileName() > b.fileName();
    });
    // The current file takes one place of the limit: with 3 files allowed, the two newest old ones
    // stay and deletion starts at index 2.
    for (int i = m_maxFiles - 1; i < old.size(); ++i)
        QFile::remove(old.at(i).absoluteFilePath());
}

bool LogFileWriter::append(const QString &text)
{
    QString error = m_file.isOpen() ? QString() : open();
    const QByteArray bytes = text.toUtf8();
    // With a limit of 100 and 90 bytes written, 10 more still fit and 11 cause a rollover. An
    // empty file is not rolled, so a text longer than the limit is written whole.
    if (m_file.isOpen() && m_maxFileSize > 0 && m_size > 0 && m_size + bytes.size() > m_maxFileSize) {
        rollOver();
        // The text goes to the new file; should the full one not have moved aside, it goes on there for now.
        error = open();
    }
    if (m_file.isOpen()) {
        const qint64 written = m_file.write(bytes);
        m_file.flush();
        if (written > 0)
            m_size += written;
        // A failed write (a full disk, say) closes the file: the next text opens it again.
        if (m_file.error() != QFileDevice::NoError) {
            m_file.close();
            m_file.unsetError();
        }
        return true;
    }
    // The report below is itself a log message and may come back to this writer; the flag stops it
    // from reporting again without end.
    if (m_reporting)
        return false;
    m_reporting = true;
    qCCritical(lcCore) << objectName() << "Unable to open log file" << error;
    m_reporting = false;
    return false;
}
