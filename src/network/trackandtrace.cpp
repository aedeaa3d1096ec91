/*
 * Looks up one consignment on a web search form: it fetches the page, copies the page's hidden
 * state fields into a form body and posts that to the same address. trackItem() runs the whole
 * exchange; the static helpers only cut and join bytes and keep no state. Null from hiddenValue()
 * or resultBlock() means a marker was missing, and trackItem() then returns null and opens no
 * window.
 */
#include "trackandtrace.h"
#include "network/networklog.h"
#include "network/webreader.h"

#include <QNetworkReply>
#include <QTextEdit>

TrackAndTrace::TrackAndTrace(QObject *parent)
    : QObject(parent)
{
}

void TrackAndTrace::setHost(QString host)
{
    if (m_host == host)
        return;
    m_host = host;
    emit hostChanged(host);
}

void TrackAndTrace::setTimeout(int timeout)
{
    if (m_timeout == timeout)
        return;
    m_timeout = timeout;
    emit timeoutChanged(timeout);
}

QString TrackAndTrace::pageUrl() const
{
    return QStringLiteral("http://%1/posiljkainfo/pretraga.aspx").arg(m_host);
}

QByteArray TrackAndTrace::hiddenValue(const QByteArray &page, const QByteArray &marker)
{
    const int at = page.indexOf(marker);
    // A miss is carried on as -1, so the one test of end covers all three searches. In VIEWSTATE"
    // value="ab" the word value is at 11, the text starts at 18 and the quote mark at 20 leaves a
    // length of 2.
    const int value = at < 0 ? -1 : page.indexOf("value", at);
    // The value starts behind value=" and ends before the next quote mark.
    const int end = value < 0 ? -1 : page.indexOf('"', value + 7);
    if (end < 0)
        return QByteArray();
    return page.mid(value + 7, end - value - 7);
}

QByteArray TrackAndTrace::resultBlock(const QByteArray &page)
{
    const int marker = page.indexOf("Rezultat");
    const int div = marker < 0 ? -1 : page.indexOf("div", marker);
    // Steps back from "div" to its "<". In Rezultat<div>A</div> div is 9, start 8 and end 14, so
    // 14 + 6 - 8 gives the 12 characters of the whole element.
    const int start = div - 1;
    const int end = div < 0 ? -1 : page.indexOf("</div>", start);
    if (end < 0)
        return QByteArray();
    return page.mid(start, end + 6 - start);
}

QByteArray TrackAndTrace::formBody(const QString &viewState, const QString &eventValidation, const QString &code)
{
    // The values must be percent-encoded: a plain "+" would be read as a space when the form is
    // decoded, so it goes out as %2B.
    return QByteArrayLiteral("__LASTFOCUS=&__VIEWSTATE=") + viewState.toLatin1().toPercentEncoding()
        + QByteArrayLiteral("&__EVENTTARGET=&__EVENTARGUMENT=&__EVENTVALIDATION=")
        + eventValidation.toLatin1().toPercentEncoding() + QByteArrayLiteral("&txtPrijemniBroj=")
        + code.toUtf8().toPercentEncoding() + QByteArrayLiteral("&btnPretraga=Pretraga");
}

QByteArray TrackAndTrace::trackItem(QString code)
{
    // One reader for both requests, so that the session cookie of the first answer goes with the second.
    WebReader reader;
    reader.setObjectName(objectName());
    reader.setTimeout(m_timeout);
    const QString url = pageUrl();

    QNetworkReply *reply = reader.postSync(url, QByteArray());
    const QByteArray page = reply->readAll();
    // Copied before the reply is released. It only serves the warning; whether the search goes on
    // depends on the hidden fields being there.
    QString error = reply->error() == QNetworkReply::NoError ? QString() : reply->errorString();
    reply->deleteLater();
    qCDebug(lcNetwork) << page;

    const QByteArray eventValidation = hiddenValue(page, "EVENTVALIDATION");
    const QByteArray viewState = hiddenValue(page, "VIEWSTATE");
    qCDebug(lcNetwork) << eventValidation << viewState;
    if (eventValidation.isNull() || viewState.isNull()) {
        qCWarning(lcNetwork) << objectName() << "Search page without its hidden fields, nothing asked for" << code
                             << url << error;
        return QByteArray();
    }

    const QByteArray body = formBody(QString::fromUtf8(viewState), QString::fromUtf8(eventValidation), code);
    qCDebug(lcNetwork) << objectName() << "search form of" << body.size() << "bytes";
    reply = reader.postSync(url, body);
    const QByteArray answer = reply->readAll();
    error = reply->error() == QNetworkReply::NoError ? QString() : reply->errorString();
    reply->deleteLater();

    const QByteArray block = resultBlock(answer);
    qCDebug(lcNetwork) << block;
    if (block.isNull()) {
        qCWarning(lcNetwork) << objectName() << "Answer without a result block for" << code << url << error;
        return QByteArray();
    }

    // The window has no parent and its pointer is not kept, so closing it is what deletes it.
    auto *window = new QTextEdit;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("TrackAndTraceResult"));
    window->setText(QString::fromLatin1(block));
    window->show();
    return block;
}
