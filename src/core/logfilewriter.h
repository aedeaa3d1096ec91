#pragma once

#include "core/object.h"

#include <QFile>
#include <QRegularExpression>

// Appends texts to one file, kept open from the first text on (a process at its descriptor limit still logs).
// The file and the folders the writer creates for it are for the owner only. With a rollover set, a file that
// reaches its size is moved aside (its name with ".1", ".2" ...) and a new one begun, and the folder keeps only the
// newest files of the log, so that what peers can make the program log never fills the disk.
class LogFileWriter : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString logFile READ logFile WRITE setLogFile NOTIFY logFileChanged)

public:
    Q_INVOKABLE explicit LogFileWriter(QObject *parent = nullptr);

    QString logFile() const { return m_path; }

    // Bytes a file may reach before it is moved aside (0: no rollover) and how many files of the log the folder
    // keeps, the current one included (at least 1). The files of the log are those of the folder whose names
    // match filePattern (a whole-name regular expression); without one, the file's own name and its rolled names.
    void setRollover(qint64 maxFileSize, int maxFiles, const QString &filePattern = QString());
    qint64 maxFileSize() const { return m_maxFileSize; }
    int maxFiles() const { return m_maxFiles; }

signals:
    void logFileChanged(QString logFile);

public slots:
    void setLogFile(QString logFile);
    void write(QString text);

protected:
    // Appends the text; false (after one critical line) when the file could not be opened.
    bool append(const QString &text);

private:
    // Opens the file for appending, creating it for the owner only; the error text when it fails.
    QString open();
    // Moves the full file aside and removes the oldest files of the log past maxFiles.
    void rollOver();
    void prune();

    QString m_path;
    // Opened on a descriptor of its own, so it does not know its name.
    QFile m_file;
    // Set while the writer reports its own failure, so that the report does not come back into it.
    bool m_reporting = false;
    qint64 m_maxFileSize = 0;
    int m_maxFiles = 1;
    QRegularExpression m_filePattern;
    // Bytes in the open file.
    qint64 m_size = 0;
};
