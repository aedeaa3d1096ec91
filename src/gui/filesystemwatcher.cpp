/*
 * Turns folder change notices into a small life cycle for each file: detected, perhaps updated,
 * then ready once its age since detection reaches the action delay. A directory change runs
 * findFiles, which lists the folder and hands over to processFiles; the timer then repeats
 * processFiles while files are remembered. Both share m_files, m_detected and m_ready, all keyed
 * by absolute path, and forgetFile clears a path from all three.
 */
#include "filesystemwatcher.h"

#include "core/clock.h"
#include "gui/guilog.h"

#include <QDir>
#include <QFile>
#include <QTimer>

FileSystemWatcher::FileSystemWatcher(QObject *parent)
    : QFileSystemWatcher(parent)
    , m_timer(new QTimer(this))
{
    // Queued connections can only carry registered argument types, and the file signals pass a
    // QFileInfo.
    qRegisterMetaType<QFileInfo>();
    m_timer->setSingleShot(true);
    setActionDelay(100);
    connect(m_timer, &QTimer::timeout, this, &FileSystemWatcher::processFiles);
    connect(this, &QFileSystemWatcher::directoryChanged, this, &FileSystemWatcher::findFiles);
}

void FileSystemWatcher::setWatchPath(const QString &watchPath)
{
    if (m_watchPath == watchPath)
        return;
    m_watchPath = watchPath;
    // The base class warns about an empty list or an empty path, hence both checks. Nothing is
    // listed here: files already in the folder wait for the next findFiles.
    const QStringList watched = directories() + files();
    if (!watched.isEmpty())
        removePaths(watched);
    if (!m_watchPath.isEmpty())
        addPath(m_watchPath);
    emit watchPathChanged(m_watchPath);
}

void FileSystemWatcher::setMovePath(const QString &movePath)
{
    if (m_movePath == movePath)
        return;
    m_movePath = movePath;
    emit movePathChanged(m_movePath);
}

void FileSystemWatcher::setFilter(const QString &filter)
{
    if (this->filter() == filter)
        return;
    // An empty text clears the patterns; one empty pattern would match no file at all.
    m_nameFilters = filter.isEmpty() ? QStringList() : filter.split(QLatin1Char(','), Qt::KeepEmptyParts);
    emit filterChanged(this->filter());
}

void FileSystemWatcher::setActionDelay(int actionDelay)
{
    if (m_actionDelay == actionDelay)
        return;
    m_actionDelay = actionDelay;
    emit actionDelayChanged(m_actionDelay);
}

void FileSystemWatcher::findFiles()
{
    // QDir takes an empty path as the current directory, which must not be listed by accident.
    if (!m_watchPath.isEmpty()) {
        const QDateTime now = Clock::now();
        const QFileInfoList listed
            = QDir(m_watchPath).entryInfoList(m_nameFilters, QDir::Files | QDir::NoSymLinks, QDir::Time);
        for (const QFileInfo &file : listed) {
            const QString path = file.absoluteFilePath();
            if (m_files.contains(path)) {
                emit fileUpdated(file);
                continue;
            }
            // Recorded before the signal, so that a slot calling forgetFile finds entries to
            // remove.
            m_files.insert(path, file);
            m_detected.insert(path, now);
            emit fileDetected(file);
        }
    }
    processFiles();
}

void FileSystemWatcher::processFiles()
{
    int interval = m_actionDelay;
    const QDateTime now = Clock::now();
    // Slots of fileReady may forget files while the walk goes on.
    const QStringList paths = m_files.keys();
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        const QString &path = *it;
        if (!m_files.contains(path))
            continue;
        const qint64 age = m_detected.value(path).msecsTo(now);
        if (age < m_actionDelay) {
            interval = int(qMin<qint64>(interval, age));
        } else if (!m_ready.contains(path)) {
            // Marked before the signal: if a slot forgets the file, the mark goes too, and a later
            // file of that name can become ready again.
            m_ready.append(path);
            qCDebug(lcGui) << objectName() << tr("File ready %1").arg(path);
            emit fileReady(m_files.value(path));
        }
    }
    // A file seen this very millisecond would make a zero interval, which spins.
    if (!m_files.isEmpty())
        m_timer->start(qMax(1, interval));
}

bool FileSystemWatcher::moveFile(const QFileInfo &file)
{
    if (m_movePath.isEmpty()) {
        qCCritical(lcGui) << objectName() << tr("Move dir not set!");
        return false;
    }
    // For example in.csv becomes in, a dot, 17 digits of date and time, then .csv. QFile::rename
    // does not overwrite an existing target but fails. The file stays remembered after a move
    // until forgetFile is called.
    const QString target = m_movePath + QLatin1Char('/') + file.completeBaseName()
        + Clock::now().toString(QStringLiteral(".yyyyMMddHHmmsszzz")) + QLatin1Char('.') + file.completeSuffix();
    const QString source = file.absoluteFilePath();
    if (QFile::rename(source, target)) {
        qCDebug(lcGui) << objectName() << source << "renamed to " << target;
        return true;
    }
    qCCritical(lcGui) << objectName() << source << "not renamed to " << target;
    return false;
}

void FileSystemWatcher::forgetFile(const QFileInfo &file)
{
    const QString path = file.absoluteFilePath();
    m_files.remove(path);
    m_detected.remove(path);
    m_ready.removeAll(path);
}

void FileSystemWatcher::onDirectoryChanged(const QString &) { }
