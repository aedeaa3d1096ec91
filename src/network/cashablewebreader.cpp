/*
 * Serves web pages from the table "cache" and goes to the network only when no usable copy is
 * there. getCashed() reads and unpacks the row of a URL; on a miss it downloads the page
 * synchronously, passes it to store() and returns it. Bodies announced by the base reader's
 * received signal reach store() as well. A row whose data is NULL is a marked page: mark() adds
 * it, cacheMarked() lists such rows and sends each through getCashed(), and store() fills the row
 * in place.
 */
#include "cashablewebreader.h"

#include "core/clock.h"
#include "database/sqlquery.h"
#include "network/networklog.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QTextBrowser>
#include <QVariant>
#include <QtEndian>

#include <utility>

namespace {

const char *const findStatement = "SELECT id FROM cache WHERE url = ?";
const char *const markStatement = "INSERT INTO cache (url) VALUES (:pUrl) ";
// Filling data also takes the row off the marked list, since that list is chosen by data IS NULL.
const char *const updateStatement = "UPDATE cache SET data = :pData, updated = NOW() WHERE id = :pId";
const char *const insertStatement = "INSERT INTO cache (url, data, updated) VALUES (:pUrl, :pData, NOW()) ";
// A marked row has a URL but no body; the NULL test makes it count as a miss, so getCashed()
// downloads the page.
const char *const readStatement = "SELECT data FROM cache WHERE url = :pUrl AND data IS NOT NULL";
const char *const allMarkedStatement = "SELECT id, url FROM cache WHERE data IS NULL";

// Digits of a mask that still give a 64-bit selector.
constexpr int maxMaskDigits = 63;

} // namespace

CashableWebReader::CashableWebReader(QObject *parent)
    : WebReader(parent)
{
    connect(this, &WebReader::received, this, &CashableWebReader::store);
}

QByteArray CashableWebReader::pack(const QByteArray &body)
{
    return qCompress(body);
}

QByteArray CashableWebReader::unpack(const QByteArray &stored)
{
    // qUncompress trusts the length in front; anything shorter than that and a zlib header is no page.
    if (stored.size() < 6)
        return QByteArray();
    // Deflate makes at most 1032 bytes of one: a longer claim is a damaged row, and qUncompress would take that
    // much memory (up to 4 GiB) before it finds the data bad.
    const quint32 claimed = qFromBigEndian<quint32>(stored.constData());
    // The first four bytes hold the unpacked length, so only the rest counts as deflate data: a
    // value of 104 bytes may claim up to 100 * 1032 = 103200 bytes. The 64-bit product cannot
    // overflow for large rows.
    if (claimed > quint64(stored.size() - 4) * 1032)
        return QByteArray();
    return qUncompress(stored);
}

// The number of digits says how many low bits of the id are compared, and their value says what
// those bits must be. Mask "01" gives all = 3 and value = 1, so the condition is id & 3 = 1 and
// picks ids 1, 5, 9. Four instances with masks 00, 01, 10 and 11 therefore share the rows without
// overlap.
QString CashableWebReader::markedStatement(const QVariant &mask)
{
    // An invalid variant means that the property was not set: one instance then takes all the
    // marked rows.
    if (!mask.isValid())
        return QString::fromLatin1(allMarkedStatement);
    const QString digits = mask.toString();
    // The shift below is defined only for fewer than 64 places. The empty string is the sign for
    // cacheMarked() to stop before it runs a statement.
    if (digits.size() > maxMaskDigits)
        return QString();
    bool ok = false;
    quint64 value = digits.toULongLong(&ok, 2);
    // Text that is not binary counts as zero but keeps its length: "12" selects the same rows as
    // "00".
    if (!ok)
        value = 0;
    const quint64 all = (quint64(1) << digits.size()) - 1;
    return QStringLiteral("SELECT id, url FROM cache WHERE data IS NULL AND (id & %1 = %2)").arg(all).arg(value);
}

// A statement that fails gives 0 just like a URL without a row, so callers cannot tell the two
// apart and go on to insert.
int CashableWebReader::rowOf(const QString &url)
{
    SqlQuery query;
    query.prepare(QString::fromLatin1(findStatement));
    query.addBindValue(url);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

QByteArray CashableWebReader::getCashed(QString url)
{
    return getCashed(url, false);
}

QByteArray CashableWebReader::getCashed(QString url, bool recrawl)
{
    qint64 started = Clock::elapsed();
    qint64 loadTime = 0;
    // With recrawl set the stored copy is not even looked at; the fresh body then replaces it
    // through store().
    if (!recrawl) {
        SqlQuery query;
        query.prepare(QString::fromLatin1(readStatement));
        query.bindValue(QStringLiteral(":pUrl"), url);
        if (query.exec() && query.next()) {
            const QByteArray body = unpack(query.value(0).toByteArray());
            loadTime = Clock::elapsed() - started;
            // An empty result means that the stored value did not unpack. Control then falls
            // through to the download, and store() overwrites the damaged row.
            if (!body.isEmpty()) {
                qCDebug(lcNetwork).noquote()
                    << objectName() << "ucitani kesirani podaci" << url << "(" << loadTime << "ms)";
                return body;
            }
            qCCritical(lcNetwork).noquote() << objectName() << "podaci nisu ucitani" << url << "(" << loadTime << "ms)";
        }
    }

    started = Clock::elapsed();
    const QByteArray body = getSyncData(url);
    // The clock is restarted so that saveTime covers the database write alone and not the
    // download.
    started = Clock::elapsed();
    store(body, url);
    const qint64 saveTime = Clock::elapsed() - started;
    qCDebug(lcNetwork).noquote() << objectName() << "ucitana strana" << url << "(dbload " << loadTime << ", dbsave"
                                 << saveTime << ")";
    return body;
}

void CashableWebReader::store(QByteArray data, QString url)
{
    // An empty body must not be written: it would replace a good copy, or take a marked row off
    // the list without a page.
    if (data.isEmpty()) {
        qCCritical(lcNetwork).noquote() << objectName() << "Stranica je prazna, ne moze se sacuvati" << url;
        return;
    }
    // Looking for the row first keeps a marked or already stored URL in its own row; inserting
    // every time would leave several rows for one URL.
    const int id = rowOf(url);
    SqlQuery query;
    if (id != 0) {
        query.prepare(QString::fromLatin1(updateStatement));
        query.bindValue(QStringLiteral(":pData"), pack(data));
        query.bindValue(QStringLiteral(":pId"), id);
    } else {
        query.prepare(QString::fromLatin1(insertStatement));
        query.bindValue(QStringLiteral(":pUrl"), url);
        query.bindValue(QStringLiteral(":pData"), pack(data));
    }
    // A failed write is only logged, so getCashed() still returns the page it has downloaded.
    if (!query.exec()) {
        qCCritical(lcNetwork).noquote() << objectName() << "greska cuvanja stranice u bazu" << query.lastQuery()
                                        << query.lastError().text();
    }
}

void CashableWebReader::mark(QString url)
{
    // Any existing row stops the marking, whether it is still waiting or already holds a page, so
    // marking never discards a stored body.
    if (rowOf(url) != 0) {
        qCWarning(lcNetwork).noquote() << objectName() << url << "stranica je vec oznacena";
        return;
    }
    SqlQuery query;
    query.prepare(QString::fromLatin1(markStatement));
    query.bindValue(QStringLiteral(":pUrl"), url);
    if (!query.exec()) {
        qCCritical(lcNetwork).noquote() << objectName() << "greska oznacavanja stranice u bazu" << query.lastQuery()
                                        << query.lastError().text();
    }
}

// Opens a window without a parent, which frees itself when closed. The page comes through
// getCashed(), so on a miss the call waits for the download before the window appears.
void CashableWebReader::previewPage(QString url)
{
    auto *browser = new QTextBrowser;
    browser->setAttribute(Qt::WA_DeleteOnClose);
    const QByteArray page = getCashed(url, false);
    // Only the bytes before the first NUL are shown; a page without one is shown whole.
    const int end = page.indexOf('\0');
    browser->setText(QString::fromUtf8(end < 0 ? page : page.left(end)));
    browser->show();
}

void CashableWebReader::cacheMarked()
{
    qCDebug(lcNetwork).noquote() << objectName() << "Zapoceto kesiranje markiranih strana";
    qint64 started = Clock::elapsed();

    const QString statement = markedStatement(qApp ? qApp->property("mask") : QVariant());
    if (statement.isEmpty()) {
        qCCritical(lcNetwork).noquote() << objectName() << "mask ima vise od" << maxMaskDigits
                                        << "cifara, nista se ne preuzima";
        return;
    }
    // The rows are read out first: the downloads below run their own statements on the same connection.
    QList<std::pair<int, QString>> rows;
    SqlQuery query;
    if (!query.exec(statement)) {
        qCCritical(lcNetwork).noquote() << objectName() << statement << query.lastError().text();
        return;
    }
    while (query.next())
        rows.append({ query.value(0).toInt(), query.value(1).toString() });
    query.finish();

    const int count = rows.size();
    qCDebug(lcNetwork).noquote() << objectName() << "Ucitane markirane strane" << count << " (ms"
                                 << Clock::elapsed() - started << ")";
    started = Clock::elapsed();
    // Counting from 1 makes the last row report 100%. With no rows the loop is not entered, so the
    // division by count cannot meet a zero.
    for (int k = 1; k <= count; ++k) {
        const auto &row = rows.at(k - 1);
        const qint64 loadTime = Clock::elapsed() - started;
        started = Clock::elapsed();
        // Progress is kept in tenths of a percent: row 1 of 3 gives 333, logged as 33.3%.
        const int progress = k * 1000 / count;
        // The table is asked again here, so a page stored since the list was read is not
        // downloaded a second time.
        getCashed(row.second, false);
        const qint64 getTime = Clock::elapsed() - started;
        started = Clock::elapsed();
        qCDebug(lcNetwork).noquote() << objectName() << "Preuzimanje markiranie strane" << row.first << ": "
                                     << QString::number(progress / 10.0, 'f', 1) << "%"
                                     << ", load:" << loadTime << ", get:" << getTime;
    }
}
