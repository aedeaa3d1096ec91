/*
 * Turns stored documents into JSON and posts each one to a configurable host, waiting for its
 * answer before going on. The outcome is judged from both the network error and the response text,
 * and it is only logged, so callers cannot tell whether a document was taken.
 */
#include "documentuploader.h"

#include "database/tablejson.h"
#include "sale/salelog.h"

#include <QFile>
#include <QNetworkReply>
#include <QSettings>
#include <QUrl>

const char *const DocumentUploader::path = "/pos/parsedocs";

namespace {

// The service answers an empty error text for a document it took.
const QByteArray successMark = QByteArrayLiteral("error\":\"\"");

} // namespace

DocumentUploader::DocumentUploader(QObject *parent)
    : WebReader(parent)
{
    setObjectName(QStringLiteral("DocumentUploader"));
}

// KASA_CONFIG names another settings file; without it kasa.conf is looked up in the current
// directory. A missing file or a missing setting gives localhost.
QString DocumentUploader::host()
{
    const QString fallback = QStringLiteral("localhost");
    const QString config = qEnvironmentVariable("KASA_CONFIG", QStringLiteral("kasa.conf"));
    if (!QFile::exists(config))
        return fallback;
    return QSettings(config, QSettings::IniFormat).value(QStringLiteral("DocumentUploader/host"), fallback).toString();
}

QString DocumentUploader::endpoint()
{
    return QStringLiteral("http://") + host() + QLatin1String(path);
}

void DocumentUploader::uploadDocument(int id)
{
    TableJSON json;
    json.setObjectName(objectName());
    json.setTable(QStringLiteral("document"));
    json.setChildTables(QStringLiteral("payment,document_item"));
    // Encoded as a form value, so that "&", "=", "+" and "%" in the texts reach the service as they are.
    const QByteArray body = "jsonpost=" + QUrl::toPercentEncoding(json.recordToJSON(id));
    qCDebug(lcSale).noquote() << objectName() << body;

    // The reply is ours to release: it is read completely first and given to deleteLater at the
    // end.
    QNetworkReply *reply = postSync(endpoint(), body);
    const QByteArray response = reply->readAll();
    const bool failed = reply->error() != QNetworkReply::NoError;
    // An answer without a network error still counts as refused when the success mark is absent,
    // and is logged as critical.
    if (!failed && response.contains(successMark))
        qCDebug(lcSale).noquote() << objectName() << response;
    else if (failed)
        qCCritical(lcSale).noquote() << objectName() << "dokument" << id << reply->errorString() << response;
    else
        qCCritical(lcSale).noquote() << objectName() << "dokument" << id << response;
    reply->deleteLater();
}

// Ignores its argument and sends the fixed range 7100 to 8099, both ends included: 1000 documents,
// one request each. A failed one does not stop the rest.
void DocumentUploader::postJson(QByteArray data)
{
    Q_UNUSED(data)
    for (int id = firstBatchId; id <= lastBatchId; ++id)
        uploadDocument(id);
}
