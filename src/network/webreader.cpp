/*
 * Sends GET, form POST and multipart upload requests through one network access manager and
 * reports their outcome through replyFinished. A request gets a number that is stored on its
 * reply, and a followed redirect keeps that number while its redirect count grows. Finished
 * replies come to processReply, which keeps the session cookie, logs the headers and then either
 * sends the next hop or emits the reply. The blocking calls run the same sends inside a nested
 * event loop until the reply with their number is emitted. The request object and the cookie are
 * shared by the sends, so setUrl has to run before loadCookie and before further headers are set.
 */
#include "webreader.h"
#include "network/networklog.h"

#include "core/secret.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMetaEnum>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

const char *const WebReader::tooManyRedirectsProperty = "kasaTooManyRedirects";
const char *const WebReader::redirectRefusedProperty = "kasaRedirectRefused";

namespace {

// Numbers start at 1, so a reply without this property reads as 0 and matches no waiting call.
const char *const requestProperty = "kasaRequest";
const char *const redirectsProperty = "kasaRedirects";

// A reply that failed before anything was sent, handed on like a reply of the network layer.
class FailedReply : public QNetworkReply
{
public:
    // The setters for address, error and finished state are protected in QNetworkReply, hence the
    // subclass. Opening the device lets a receiver call readAll as on a real reply; it gets an
    // empty array because readData reports no data.
    FailedReply(const QUrl &url, QNetworkReply::NetworkError error, const QString &text, QObject *parent)
        : QNetworkReply(parent)
    {
        setUrl(url);
        setOperation(QNetworkAccessManager::PostOperation);
        setError(error, text);
        open(QIODevice::ReadOnly);
        setFinished(true);
    }
    void abort() override { }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

// Several Set-Cookie headers of one reply come joined by line feeds: the last one replaces the others, and no
// line break or zero byte may reach a request header.
QByteArray lastCookie(const QByteArray &value)
{
    // For example "sid=1\nsid=2\n" gives "sid=2": the empty piece after the last line feed is
    // skipped. If all lines are blank the result is empty, which makes loadCookie send no cookie.
    QByteArray cookie;
    for (const QByteArray &line : value.split('\n')) {
        if (!line.trimmed().isEmpty())
            cookie = line;
    }
    cookie.replace('\r', QByteArray()).replace('\0', QByteArray());
    return cookie.trimmed();
}

QString errorName(QNetworkReply::NetworkError error)
{
    // A value without a key gives a null pointer here, which becomes an empty string.
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

} // namespace

WebReader::WebReader(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    // Replies also travel through queued and configured connections.
    qRegisterMetaType<QNetworkReply *>();
    connect(m_manager, &QNetworkAccessManager::finished, this, &WebReader::processReply);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this, &WebReader::checkSslErrors);
}

WebReader::~WebReader() = default;

void WebReader::hideInLog(const QString &secret)
{
    // An empty text must stay out of the list, since replacing it in shownInLog would put the mask
    // between all characters of a log line.
    if (!secret.isEmpty() && !m_hidden.contains(secret))
        m_hidden.append(secret);
}

QString WebReader::shownInLog(QString text) const
{
    // The registered texts are replaced first, while they still stand unchanged in the line; the
    // general masking then works on what is left.
    for (const QString &secret : m_hidden)
        text.replace(secret, maskedSecret(secret));
    return maskedSecrets(text);
}

void WebReader::setTimeout(int timeout)
{
    if (m_timeout == timeout)
        return;
    m_timeout = timeout;
    emit timeoutChanged(timeout);
}

void WebReader::setUrl(const QString &url)
{
    // A fresh request, so that no header of an earlier send (content type, cookie) goes along.
    m_request = QNetworkRequest(QUrl(url, QUrl::TolerantMode));
    // Qt hands redirects back instead of following them, so processReply can take the cookie of a
    // hop, check the target's scheme and count the hops.
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

void WebReader::loadCookie()
{
    if (m_cookieValue.isEmpty() || m_request.url().host() != m_cookieHost)
        return;
    m_request.setRawHeader("Cookie", m_cookieValue);
    qCDebug(lcNetwork) << ">> Cookie ";
}

QNetworkReply *WebReader::track(QNetworkReply *reply, quint64 request, int redirects)
{
    reply->setProperty(requestProperty, request);
    reply->setProperty(redirectsProperty, redirects);
    if (m_timeout > 0) {
        // A server that accepts the request and then stays silent must not hold a blocking caller for ever.
        auto *silence = new QTimer(reply);
        silence->setSingleShot(true);
        silence->setInterval(m_timeout);
        // Starting a running timer begins its interval again, so the limit is on silence and not
        // on total time. With 60000 ms, a download that brings data every 50 s may run for hours,
        // while one that stalls for 60 s is aborted.
        auto restart = [silence] { silence->start(); };
        connect(reply, &QNetworkReply::downloadProgress, silence, restart);
        connect(reply, &QNetworkReply::uploadProgress, silence, restart);
        connect(reply, &QNetworkReply::metaDataChanged, silence, restart);
        // The reply may live on long after it has finished, and must not be aborted then.
        connect(reply, &QNetworkReply::finished, silence, &QTimer::stop);
        connect(silence, &QTimer::timeout, this, [this, reply] {
            qCWarning(lcNetwork) << objectName() << "No answer within" << m_timeout << "ms, request aborted"
                                 << shownInLog(reply->url().toString());
            // Aborting finishes the reply with an error, so it still passes through processReply
            // and releases a blocking caller.
            reply->abort();
        });
        // Started at once, because a silent server may cause none of the signals above.
        silence->start();
    }
    return reply;
}

QNetworkReply *WebReader::sendGet(const QString &url, quint64 request, int redirects)
{
    qCDebug(lcNetwork) << objectName() << "GET  " << shownInLog(url);
    setUrl(url);
    loadCookie();
    return track(m_manager->get(m_request), request, redirects);
}

QNetworkReply *WebReader::sendPost(const QString &url, const QByteArray &data, quint64 request)
{
    qCDebug(lcNetwork) << objectName() << "POST " << shownInLog(url);
    setUrl(url);
    loadCookie();
    // Has to come after setUrl, which replaces the whole request. The data goes out as given, so
    // the caller must have form-encoded it.
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return track(m_manager->post(m_request, data), request, 0);
}

void WebReader::get(QString url)
{
    sendGet(url, ++m_nextRequest, 0);
}

void WebReader::post(QString url, QByteArray data)
{
    sendPost(url, data, ++m_nextRequest);
}

// True means that sending has begun; the server's answer, good or bad, comes later through
// replyFinished.
bool WebReader::upload(QString adr, QString filename)
{
    qCDebug(lcNetwork) << objectName() << "uploading " << filename << " @ " << shownInLog(adr);
    auto *file = new QFile(filename);
    if (!file->open(QIODevice::ReadOnly)) {
        // Nothing is sent; the receivers of replyFinished still learn of the failure.
        const QString text = QStringLiteral("Could not open %1 for reading: %2").arg(filename, file->errorString());
        qCWarning(lcNetwork) << objectName() << text;
        delete file;
        auto *failed
            = new FailedReply(QUrl(adr, QUrl::TolerantMode), QNetworkReply::ContentNotFoundError, text, m_manager);
        failed->setProperty(requestProperty, ++m_nextRequest);
        // Queued, so that replyFinished comes after this method has returned, as it does for a
        // request that was really sent.
        QMetaObject::invokeMethod(
            this,
            [this, failed = QPointer<QNetworkReply>(failed)] {
                // The reply may have been deleted before the event loop gets to this call.
                if (failed)
                    processReply(failed);
            },
            Qt::QueuedConnection);
        return false;
    }

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QMimeDatabase().mimeTypeForFile(filename).name());
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QFileInfo(filename).fileName()));
    // The part does not take ownership of the device, and the file must stay open while the body
    // is streamed. It therefore becomes a child of the multipart, which becomes a child of the
    // reply once that exists; deleting the reply frees all three.
    part.setBodyDevice(file);
    file->setParent(multiPart);
    multiPart->append(part);

    setUrl(adr);
    loadCookie();
    QNetworkReply *reply = track(m_manager->post(m_request, multiPart), ++m_nextRequest, 0);
    multiPart->setParent(reply);
    // Lets processReply close the file as soon as the upload ends, without waiting for a receiver
    // to delete the reply.
    m_uploads.insert(reply, file);
    return true;
}

QNetworkReply *WebReader::waitFor(const std::function<void(quint64)> &send)
{
    QNetworkReply *result = nullptr;
    const quint64 request = ++m_nextRequest;
    QEventLoop loop;
    // Other requests of this reader may finish meanwhile (nested blocking calls, asynchronous sends):
    // only this request's final reply ends the wait.
    connect(this, &WebReader::replyFinished, &loop, [&](QNetworkReply *reply) {
        // If request 6 is started while request 5 waits, reply 6 ends the inner loop and leaves
        // the outer one waiting. If reply 5 comes first it is stored, and the outer wait ends
        // after the inner one has returned.
        if (!result && reply->property(requestProperty).toULongLong() == request) {
            result = reply;
            loop.quit();
        }
    });
    send(request);
    // A quit before exec has no effect, so a reply that arrived during the send must skip the
    // loop, or the wait would not end.
    if (!result)
        loop.exec();
    // The caller takes over the reply and has to delete it, as getSyncData and download do.
    return result;
}

QNetworkReply *WebReader::getSync(QString url)
{
    return waitFor([&](quint64 request) { sendGet(url, request, 0); });
}

QNetworkReply *WebReader::postSync(QString url, QByteArray data)
{
    QNetworkReply *reply = waitFor([&](quint64 request) { sendPost(url, data, request); });
    qCDebug(lcNetwork) << objectName() << "post sync reply received" << reply->isFinished();
    return reply;
}

QByteArray WebReader::getSyncData(QString url)
{
    QNetworkReply *reply = getSync(url);
    // The error state is not passed on: a failed request gives the body of the error page, or an
    // empty array if nothing came.
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

bool WebReader::download(QString url, QString filename)
{
    QFile file(filename);
    // Opened before the request, so an unwritable target costs no traffic. The old content is gone
    // from here on, even if the request then fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCDebug(lcNetwork) << objectName()
                           << QStringLiteral("Could not open %1 for writing: %2").arg(filename, file.errorString());
        return false;
    }
    QNetworkReply *reply = getSync(url);
    // A redirect that was not followed carries no network error, so the two properties must be
    // tested as well; otherwise the body of the redirect page would be saved as the file.
    const bool failed = reply->error() != QNetworkReply::NoError || reply->property(tooManyRedirectsProperty).toBool()
        || reply->property(redirectRefusedProperty).toBool();
    if (!failed)
        file.write(reply->readAll());
    file.close();
    reply->deleteLater();
    return !failed && file.error() == QFileDevice::NoError;
}

void WebReader::processReply(QNetworkReply *reply)
{
    // Taking the entry out matters, since a later reply could be allocated at the same address.
    // For replies that are not uploads this gives a null pointer.
    if (QPointer<QFile> file = m_uploads.take(reply)) {
        file->close();
        file->deleteLater();
    }
    m_lastReply = reply;

    QString headers;
    QUrl redirect;
    bool isRedirect = false;
    for (const auto &header : reply->rawHeaderPairs()) {
        headers += QString::fromLatin1(header.first) + QStringLiteral(": ");
        if (header.first == "Set-Cookie") {
            // The value is the session secret: it is kept, never written to the log.
            m_cookieValue = lastCookie(header.second);
            // The host of this hop, not of the redirect target, so a redirect to another host goes
            // out without the cookie.
            m_cookieHost = reply->url().host();
            if (!m_cookieValue.isEmpty())
                qCDebug(lcNetwork) << "<< Cookie";
        } else if (isSecretHeader(header.first)) {
            // Credentials in any letter case (a lower-case set-cookie, say) are left out like the cookie.
        } else {
            // A redirect target may carry a password, an address of a query a token.
            headers += shownInLog(QString::fromLatin1(header.second));
            if (header.first == "Location") {
                // Parsed from the raw value, because the masked copy made for the log could no
                // longer be followed.
                redirect = QUrl(QString::fromUtf8(header.second), QUrl::TolerantMode);
                isRedirect = true;
            }
        }
        headers += QStringLiteral("; ");
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    qCDebug(lcNetwork).noquote() << objectName()
                                 << QStringLiteral("Reply finished: %1, NetworkError: %2, StatusCode: %3, Headers:%4")
                                        .arg(reply->isFinished() ? QStringLiteral("true") : QStringLiteral("false"),
                                             errorName(reply->error()), QString::number(status), headers);

    if (isRedirect) {
        const int redirects = reply->property(redirectsProperty).toInt();
        const QUrl target = reply->url().resolved(redirect);
        const QString scheme = target.scheme().toLower();
        if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            // A server may not send the reader to a local file or resource, nor to an address that is none.
            qCWarning(lcNetwork).noquote()
                << objectName() << "Preusmjerenje van http i https nije slijedjeno" << shownInLog(target.toString());
            reply->setProperty(redirectRefusedProperty, true);
        } else if (redirects >= maxRedirects) {
            qCWarning(lcNetwork) << objectName() << "More than" << maxRedirects << "redirects in a row, stopped at"
                                 << shownInLog(reply->url().toString());
            reply->setProperty(tooManyRedirectsProperty, true);
        } else {
            qCDebug(lcNetwork) << "<< Redirect Url:" << shownInLog(target.toString());
            // The same number goes along, so a blocking caller recognises the final reply. The
            // next hop is a GET without a body, also after a POST or an upload.
            sendGet(target.toString(), reply->property(requestProperty).toULongLong(), redirects + 1);
            // No receiver gets to see this intermediate reply, so it is deleted here, and later
            // because its finished signal is still being handled.
            reply->deleteLater();
            return;
        }
    }
    // From here the reply belongs to the receiver or the blocking caller; the reader does not
    // delete it.
    emit replyFinished(reply);
}

void WebReader::checkSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    // Verification stays in force: the reply is not told to ignore them and finishes with a TLS error.
    QStringList texts;
    for (const QSslError &error : errors)
        texts.append(error.errorString());
    // Names the host alone, so no secret in the path or query can reach the log.
    qCWarning(lcNetwork) << objectName() << "TLS errors from" << reply->url().host() << texts;
}

void WebReader::testUpload()
{
    upload(QStringLiteral("http://localhost/upload.php?korisnik_id=1&preduzece_id=1"),
           QStringLiteral("/tmp/upload-test.txt"));
}
