/*
 * Declares a queue that joins a folder watcher to an HTTP reader, with its own signals moving it
 * from one file to the next.
 */
#pragma once

#include "core/object.h"

#include <QFileInfo>
#include <QList>
#include <QString>

class FileSystemWatcher;
class QNetworkReply;
class WebReader;

// Uploads every file that settles in a watched folder, one at a time, and archives it once accepted.
class FileUploader : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString uploadUrl READ uploadUrl WRITE setUploadUrl NOTIFY uploadUrlChanged)
    Q_PROPERTY(int queued READ queued NOTIFY queuedChanged)

public:
    Q_INVOKABLE explicit FileUploader(QObject *parent = nullptr);

    QString uploadUrl() const { return m_uploadUrl; }
    int queued() const { return m_queue.size(); }

    WebReader *webReader() const { return m_reader; }
    FileSystemWatcher *watcher() const { return m_watcher; }

signals:
    void uploadUrlChanged(QString uploadUrl);
    void queuedChanged(int queued);
    // Serves as the queue's own trigger too: the constructor connects it to uploadNext(), so
    // emitting it asks for the next upload.
    void uploading();
    // Emitted when a reply leaves the queue empty, after a failed upload as well as a successful
    // one.
    void ready();
    // Emitted only for a successful upload, after the file has left the queue.
    void fileUploaded(QFileInfo file);

public slots:
    void setUploadUrl(QString uploadUrl);
    void queueFile(QFileInfo file);
    void uploadNext();
    void replyFinished(QNetworkReply *reply);

private:
    WebReader *m_reader = nullptr;
    FileSystemWatcher *m_watcher = nullptr;
    QString m_uploadUrl;
    // In order of arrival and without duplicates; while m_busy is set, the first entry is the file
    // being sent.
    QList<QFileInfo> m_queue;
    // True from the start of an upload until its reply has been handled.
    bool m_busy = false;
};
