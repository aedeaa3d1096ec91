// Folder uploader replies: each input byte is one finished reply (its low bits its error and a redirect loop).
// A file is archived only on a reply without error, each file is settled by exactly one reply and in the order it
// was queued, and a reply while no upload is under way settles nothing. Uploads go to a port on 127.0.0.1 and are never
// sent, as no event loop runs.
#include "gui/filesystemwatcher.h"
#include "harness.h"
#include "network/fileuploader.h"
#include "network/webreader.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

namespace {

// The folder of the files to upload, made once with eight of them.
QString folder()
{
    static const QString made = [] {
        static int argc = 1;
        static char name[] = "fuzz_fileuploader";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        static QTemporaryDir dir;
        for (int i = 0; i < 8; ++i) {
            QFile file(dir.filePath(QStringLiteral("racun%1.xml").arg(i)));
            file.open(QIODevice::WriteOnly);
            file.write("<racun/>");
        }
        return dir.path();
    }();
    return made;
}

class Reply : public QNetworkReply
{
public:
    Reply(uchar kind, QObject *parent)
        : QNetworkReply(parent)
    {
        setUrl(QUrl(QStringLiteral("http://127.0.0.1:9/upload")));
        setOperation(QNetworkAccessManager::PostOperation);
        static const NetworkError errors[]
            = { NoError, ConnectionRefusedError, ContentNotFoundError, InternalServerError };
        setError(errors[kind % 4], QStringLiteral("fuzz"));
        if (kind & 4)
            setProperty(WebReader::tooManyRedirectsProperty, true);
        open(QIODevice::ReadOnly);
        setFinished(true);
    }
    void abort() override { }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    if (input.isEmpty())
        return 0;
    const QString dir = folder();
    FileUploader uploader;
    // The files stay where they are for the next input: the watcher does not archive them.
    QObject::disconnect(&uploader, &FileUploader::fileUploaded, uploader.watcher(), nullptr);
    uploader.setUploadUrl(QStringLiteral("http://127.0.0.1:9/upload"));
    QStringList archived;
    QObject::connect(&uploader, &FileUploader::fileUploaded, &uploader,
                     [&archived](QFileInfo file) { archived.append(file.fileName()); });
    const int files = 1 + uchar(input.at(0)) % 8;
    QStringList queued;
    for (int i = 0; i < files; ++i) {
        queued.append(QStringLiteral("racun%1.xml").arg(i));
        uploader.queueFile(QFileInfo(dir + QLatin1Char('/') + queued.last()));
    }
    // The same file again is not queued twice.
    uploader.queueFile(QFileInfo(dir + QStringLiteral("/racun0.xml")));
    require(uploader.queued() == files, "a file queued twice");

    QStringList expected;
    int settled = 0;
    for (const char byte : input.mid(1)) {
        const uchar kind = uchar(byte);
        auto *reply = new Reply(kind, &uploader);
        const int before = uploader.queued();
        uploader.replyFinished(reply);
        if (settled < files) {
            if (kind % 4 == 0 && !(kind & 4))
                expected.append(queued.at(settled));
            ++settled;
            require(uploader.queued() == before - 1, "a reply did not settle exactly one file");
        } else {
            require(uploader.queued() == 0, "a reply without an upload under way settled a file");
        }
        require(archived == expected, "a file archived without a good reply, twice or out of order");
    }
    return 0;
}
