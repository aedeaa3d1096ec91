/*
 * Uploads files one after another through a single WebReader. The watcher's fileReady signal fills
 * the queue, and the uploading signal drives uploadNext(), which sends the file at the head and
 * sets m_busy. That file stays at the head until replyFinished() removes it, clears m_busy and
 * emits uploading again, or ready once the queue is empty.
 */
#include "fileuploader.h"
#include "network/networklog.h"

#include "core/secret.h"
#include "network/webreader.h"

#include "gui/filesystemwatcher.h"

#include <QNetworkReply>

FileUploader::FileUploader(QObject *parent)
    : Object(parent)
    , m_reader(new WebReader(this))
    , m_watcher(new FileSystemWatcher(this))
{
    m_reader->setObjectName(QStringLiteral("WebReader"));
    m_watcher->setObjectName(QStringLiteral("FileSystemWatcher"));
    is(QStringLiteral("WebReader"), m_reader);
    is(QStringLiteral("FileSystemWatcher"), m_watcher);

    connect(m_reader, &WebReader::replyFinished, this, &FileUploader::replyFinished);
    connect(m_watcher, &FileSystemWatcher::fileReady, this, &FileUploader::queueFile);
    connect(this, &FileUploader::uploading, this, &FileUploader::uploadNext);
    // Archived first, then forgotten, so the watcher does not report the file again.
    connect(this, &FileUploader::fileUploaded, m_watcher, &FileSystemWatcher::moveFile);
    connect(this, &FileUploader::fileUploaded, m_watcher, &FileSystemWatcher::forgetFile);
}

void FileUploader::setUploadUrl(QString uploadUrl)
{
    if (m_uploadUrl == uploadUrl)
        return;
    m_uploadUrl = uploadUrl;
    emit uploadUrlChanged(uploadUrl);
}

void FileUploader::queueFile(QFileInfo file)
{
    // The file being sent is still in the queue, so reporting it again during its own upload is
    // also refused.
    if (m_queue.contains(file)) {
        qCWarning(lcNetwork) << objectName() << tr("File %1  allready in queue list").arg(file.absoluteFilePath());
        return;
    }
    qCDebug(lcNetwork) << objectName() << tr("File %1 queued for upload").arg(file.absoluteFilePath());
    m_queue.append(file);
    emit queuedChanged(m_queue.size());
    emit uploading();
}

void FileUploader::uploadNext()
{
    // uploading is emitted for every queued file, also while a request is running; without this
    // test the head of the queue would be sent twice.
    if (m_busy || m_queue.isEmpty())
        return;
    m_busy = true;
    const QString path = m_queue.first().absoluteFilePath();
    qCDebug(lcNetwork) << objectName() << tr("Uploading file %1").arg(path);
    m_reader->upload(m_uploadUrl, path);
}

void FileUploader::replyFinished(QNetworkReply *reply)
{
    // The reply is still emitting its signal here, so its deletion has to wait for the event loop.
    reply->deleteLater();
    // A reply of a request someone else made through the same reader: no file of ours is waiting for it.
    if (!m_busy || m_queue.isEmpty()) {
        qCWarning(lcNetwork) << objectName() << "reply without an upload under way ignored"
                             << maskedSecrets(reply->url().toString());
        return;
    }
    const QString path = m_queue.first().absoluteFilePath();
    // The redirect limit is marked by a property on the reply and checked besides the network
    // error. A failed file leaves the queue without fileUploaded, so the watcher is not told to
    // archive it.
    if (reply->error() != QNetworkReply::NoError || reply->property(WebReader::tooManyRedirectsProperty).toBool()) {
        qCCritical(lcNetwork) << objectName() << tr("Error %1 while uploading file %2").arg(reply->errorString(), path);
        m_queue.removeFirst();
    } else {
        qCInfo(lcNetwork) << objectName() << tr("File %1 uploaded ").arg(path);
        // m_busy is still set while the listeners run: a file queued from one of them waits for
        // the signal below and does not start a second request.
        emit fileUploaded(m_queue.takeFirst());
    }
    // This must come before uploading is emitted, because uploadNext() returns at once while the
    // flag is set.
    m_busy = false;
    if (!m_queue.isEmpty())
        emit uploading();
    else
        emit ready();
}
