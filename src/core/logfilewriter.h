#pragma once

#include "core/object.h"

#include <QFile>

// Appends texts to one file, kept open from the first text on (a process at its descriptor limit still logs).
// The file and the folders the writer creates for it are for the owner only.
class LogFileWriter : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString logFile READ logFile WRITE setLogFile NOTIFY logFileChanged)

public:
    Q_INVOKABLE explicit LogFileWriter(QObject *parent = nullptr);

    QString logFile() const { return m_path; }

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

    QString m_path;
    // Opened on a descriptor of its own, so it does not know its name.
    QFile m_file;
    // Set while the writer reports its own failure, so that the report does not come back into it.
    bool m_reporting = false;
};
