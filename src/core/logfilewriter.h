#pragma once

#include "core/object.h"

#include <QFile>

// Appends texts to one file, opening and closing it for every text.
class LogFileWriter : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString logFile READ logFile WRITE setLogFile NOTIFY logFileChanged)

public:
    Q_INVOKABLE explicit LogFileWriter(QObject *parent = nullptr);

    QString logFile() const { return m_file.fileName(); }

signals:
    void logFileChanged(QString logFile);

public slots:
    void setLogFile(QString logFile);
    void write(QString text);

protected:
    // Appends the text; false (after one critical line) when the file could not be opened.
    bool append(const QString &text);

private:
    QFile m_file;
    // Set while the writer reports its own failure, so that the report does not come back into it.
    bool m_reporting = false;
};
