#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMap>
#include <QStringList>

class QTimer;

// Watches one folder, reports each file once it has settled and moves files into an archive folder.
class FileSystemWatcher : public QFileSystemWatcher
{
    Q_OBJECT
    Q_PROPERTY(QString watchPath READ watchPath WRITE setWatchPath NOTIFY watchPathChanged)
    Q_PROPERTY(QString movePath READ movePath WRITE setMovePath NOTIFY movePathChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(int actionDelay READ actionDelay WRITE setActionDelay NOTIFY actionDelayChanged)

public:
    Q_INVOKABLE explicit FileSystemWatcher(QObject *parent = nullptr);

    QString watchPath() const { return m_watchPath; }
    QString movePath() const { return m_movePath; }
    QString filter() const { return m_nameFilters.join(QLatin1Char(',')); }
    int actionDelay() const { return m_actionDelay; }

public slots:
    void setWatchPath(const QString &watchPath);
    void setMovePath(const QString &movePath);
    // Wildcard patterns separated by ","; nothing is trimmed.
    void setFilter(const QString &filter);
    void setActionDelay(int actionDelay);

    // Lists the folder: new files are detected, known ones updated; then checks which have settled.
    void findFiles();
    virtual void processFiles();
    // Moves the file into the archive folder under a time-stamped name.
    bool moveFile(const QFileInfo &file);
    // A file of the same name found later counts as new.
    void forgetFile(const QFileInfo &file);
    void onDirectoryChanged(const QString &path);

signals:
    void fileDetected(const QFileInfo &file);
    void fileUpdated(const QFileInfo &file);
    void fileReady(const QFileInfo &file);
    void filesFound();
    void watchPathChanged(const QString &watchPath);
    void movePathChanged(const QString &movePath);
    void filterChanged(const QString &filter);
    void actionDelayChanged(int actionDelay);

private:
    QString m_watchPath;
    QString m_movePath;
    QStringList m_nameFilters;
    int m_actionDelay = 0;
    QMap<QString, QFileInfo> m_files;
    QMap<QString, QDateTime> m_detected;
    QStringList m_ready;
    QTimer *m_timer = nullptr;
};
