/*
 * Exchanges shifts, documents, cards, discounts and stock with a server, as JSON requests sent by
 * HTTP. A request starts as the envelope from jsonObjectInit(), gets a command and its data, and
 * goes through sync(), which posts it and passes the reply to readResponse() to be applied. Long
 * exchanges run one at a time on a pool thread through startJob(), which first copies what the job
 * needs from main-thread objects; the other slots run on the caller's thread. Records being pushed
 * wait in two locked maps until the server confirms them with a remote id. Results are 0 for
 * success, -1 for no usable reply, and otherwise a positive count of failures.
 */
#include "possync.h"

#include "catalogue/discount.h"
#include "catalogue/itembarcode.h"
#include "catalogue/remotestockmodel.h"
#include "core/clock.h"
#include "core/jobmonitor.h"
#include "core/prompt.h"
#include "core/secret.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "database/subject.h"
#include "documents/document.h"
#include "documents/documenttype.h"
#include "fiscal/fiscalprinter.h"
#include "gui/activeicon.h"
#include "network/updater.h"
#include "network/webreader.h"
#include "sale/salelog.h"
#include "users/guithread.h"
#include "users/shift.h"
#include "users/user.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaObject>
#include <QNetworkReply>
#include <QSettings>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Request member that names the operation; sync() reads it back from the request to tell
// readResponse() how to treat the reply.
const QString commandKey = QStringLiteral("command");

// A number of the reply, given as a number or as a text; 0 when missing.
int intOf(const QJsonValue &value)
{
    // Goes through QVariant because QJsonValue::toInt() gives 0 for a text: here "17" and 17 both
    // give 17. A text that is no number gives 0, which the confirmations take as a refusal.
    return value.toVariant().toInt();
}

// Query keys whose values never reach a log line.
bool isHiddenKey(const QString &key)
{
    return key == QLatin1String("login") || isSecretName(key);
}

// Logs a shift or document the server refused, with the server's error text and query.
void warnRefused(const QString &who, const char *label, int id, const QJsonObject &element)
{
    // A refusal without an error object still logs its id: the missing members read as empty
    // texts.
    const QJsonObject error = element.value(QStringLiteral("error")).toObject();
    qCWarning(lcSale).noquote() << who << label << id << error.value(QStringLiteral("text")).toString()
                                << "\r\n u upitu \r\n"
                                << error.value(QStringLiteral("query")).toString();
}

} // namespace

PosSync::PosSync(QObject *parent)
    : PosCore(parent)
{
    m_autoPrintId = 0;
    setUrl(defaultUrl());
    monitor = new JobMonitor(this);
    pushIcon = new ActiveIcon(this);
    pullIcon = new ActiveIcon(this);
    pushIcon->setIcon(QIcon(QStringLiteral(":/RES/Go up.png")));
    pullIcon->setIcon(QIcon(QStringLiteral(":/RES/Go down.png")));
}

// Stops the job before anything is freed, because the job files records into the same maps and
// uses this object to its last step. After a first wait of jobStopMs it warns and keeps waiting
// without limit. The records still pending are owned by the maps and are deleted here.
PosSync::~PosSync()
{
    cancelJob();
    if (!waitForJob(jobStopMs)) {
        // The job refers to this object: it cannot be left running.
        qCWarning(lcSale) << objectName() << "posao se nije zavrsio za" << jobStopMs << "ms, cekam ga";
        while (!waitForJob(jobStopMs)) { }
    }
    QMutexLocker lock(&m_pendingLock);
    qDeleteAll(m_pendingShifts);
    m_pendingShifts.clear();
    qDeleteAll(m_pendingDocuments);
    m_pendingDocuments.clear();
}

// The file named by KASA_CONFIG, or kasa.conf in the working directory, supplies the url key of
// the PosSync group. A missing file and a missing key both give the fallback.
QString PosSync::defaultUrl()
{
    const QString fallback
        = QStringLiteral("http://localhost/morvant/sync.php?id=1&XDEBUG_SESSION_START=netbeans-xdebug");
    const QString path = qEnvironmentVariable("KASA_CONFIG", QStringLiteral("kasa.conf"));
    if (!QFile::exists(path))
        return fallback;
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("PosSync/url"), fallback).toString();
}

// Returns a copy taken under the lock, since a job on a pool thread reads the address while the
// main thread may be setting it.
QString PosSync::url() const
{
    QMutexLocker lock(&m_urlLock);
    return m_url;
}

void PosSync::setUrl(QString url)
{
    {
        QMutexLocker lock(&m_urlLock);
        if (m_url == url)
            return;
        m_url = url;
    }
    // Emitted after the lock is released, so that a directly connected slot can call url() without
    // finding the lock still held.
    emit urlChanged(url);
}

// Packs the request as one form field named json. Delimiters inside the JSON are encoded, so an
// '&' in a name does not end the field early.
QByteArray PosSync::requestBody(const QJsonObject &request)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("json"),
                       QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Indented)));
    QString text = query.toString(QUrl::EncodeUnicode | QUrl::EncodeDelimiters | QUrl::EncodeReserved);
    // A form decoder reads a bare '+' as a space: it goes encoded, so that "+382..." arrives as it was.
    text.replace(QLatin1Char('+'), QLatin1String("%2B"));
    return text.toUtf8();
}

// Splits the part after '?' into members, with their values as texts and not percent-decoded:
// "id=1&mode=a" gives id "1" and mode "a". An address without '?' or with more than one gives an
// empty object. A piece that does not split into exactly two at '=' is left out, so "k" and
// "k=a=b" are both skipped; of two pieces with the same key the last wins.
QJsonObject PosSync::queryMembers(const QString &url)
{
    QJsonObject members;
    const QStringList parts = url.split(QLatin1Char('?'));
    if (parts.size() != 2)
        return members;
    const QStringList pieces = parts.at(1).split(QLatin1Char('&'));
    for (const QString &piece : pieces) {
        const QStringList pair = piece.split(QLatin1Char('='));
        if (pair.size() == 2)
            members.insert(pair.at(0), pair.at(1));
    }
    return members;
}

// The address for progress texts, with the values of hidden keys masked. The key is part of the
// searched text, so that a short value such as "1" is not replaced elsewhere in the address.
QString PosSync::shownUrl() const
{
    QString shown = url();
    const QJsonObject members = queryMembers(shown);
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        const QString value = it.value().toString();
        if (isHiddenKey(it.key()) && !value.isEmpty())
            shown.replace(it.key() + QLatin1Char('=') + value, it.key() + QLatin1Char('=') + maskedSecret(value));
    }
    return shown;
}

// A snapshot: a running job may file or take records as soon as the lock is released.
QList<int> PosSync::pendingShiftIds() const
{
    QMutexLocker lock(&m_pendingLock);
    return m_pendingShifts.keys();
}

QList<int> PosSync::pendingDocumentIds() const
{
    QMutexLocker lock(&m_pendingLock);
    return m_pendingDocuments.keys();
}

// Id of the document waiting for its number before it is printed; 0 when none waits.
int PosSync::autoPrintId() const
{
    QMutexLocker lock(&m_pendingLock);
    return m_autoPrintId;
}

bool PosSync::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

// Copies what a request needs from objects of the main thread, so it has to run there. A login is
// found when the current shift has an id and a user; otherwise the reason is carried along as a
// text for jsonObjectInit() to report.
PosSync::Handed PosSync::handOver()
{
    Handed handed;
    Shift *shift = Shift::instance();
    if (!shift || shift->id() == 0) {
        handed.loginError = tr("Nije pronadjen korisnik koji vrsi sinhronizaciju (smjena)");
    } else if (User *user = shift->user()) {
        handed.hasLogin = true;
        handed.login = user->toJsonObject();
    } else {
        handed.loginError = tr("Nije pronadjen korisnik za sinhronizaciju\n Možda je potrebno napraviti smjenu?");
    }
    // Asked first, so that instance() is not called when no updater has been made; the request
    // then goes without a device.
    if (Updater::hasInstance()) {
        handed.hasDevice = true;
        handed.device = Updater::instance()->jsonObjectInit();
    }
    handed.stockItemId = remoteStockModel()->itemId();
    return handed;
}

// An empty name leaves the present one. On another thread than the monitor's nothing is set,
// because a QObject may not be changed from outside its thread.
void PosSync::nameMonitor(const QString &name)
{
    // A pool job was named by the thread that started it.
    if (!name.isEmpty() && QThread::currentThread() == monitor->thread())
        monitor->setObjectName(name);
}

// Lets a job on a pool thread drive an icon: the call is queued to the icon's thread, and runs at
// once when already there. The slot is looked up by name at run time, so a misspelt name is not
// caught by the compiler.
void PosSync::callIcon(ActiveIcon *icon, const char *slot)
{
    QMetaObject::invokeMethod(icon, slot, Qt::AutoConnection);
}

void PosSync::refuseStart()
{
    qCWarning(lcSale) << objectName() << "Job is allready running" << (jobRunning() ? "false" : "true");
}

// Asks the running job to stop and returns without waiting; waitForJob() does the waiting.
void PosSync::cancelJob()
{
    if (!jobRunning())
        return;
    // Set before the reader is looked up, while sync() registers its reader before it tests the
    // flag. Whichever comes first, either the reader is found here and its replies are aborted, or
    // sync() sees the flag and sends nothing.
    m_cancelled.storeRelease(1);
    // Held while the abort is queued: sync() needs the same lock to withdraw the reader, so the
    // reader cannot be destroyed in between. An abort still queued when the reader is destroyed is
    // dropped by Qt.
    QMutexLocker lock(&m_handedLock);
    if (WebReader *reader = m_reader) {
        // Aborted in the reader's own thread, where its wait for the reply runs.
        QMetaObject::invokeMethod(
            reader,
            [reader]() {
                for (QNetworkReply *reply : reader->findChildren<QNetworkReply *>())
                    reply->abort();
            },
            Qt::QueuedConnection);
    }
}

// Returns true once no job runs, false when the time is up first. Meant for the object's own
// thread: a job may be waiting for that thread in runOnGuiThread(), and without the event
// processing neither would go on. One round can take about 55 ms, so the limit may be overrun by
// that much or by a slow event.
bool PosSync::waitForJob(int ms)
{
    QElapsedTimer waited;
    waited.start();
    // What the job hands to this thread meanwhile is still served.
    while (jobRunning() && waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(5);
    }
    return !jobRunning();
}

// Runs the job on a pool thread; false when another job holds the slot. Called on the main thread,
// because handOver() reads main-thread objects before the pool takes over.
bool PosSync::startJob(const QString &monitorName, std::function<void()> job)
{
    // Test and claim are one atomic step, so two callers cannot both start a job.
    if (!m_jobRunning.testAndSetOrdered(0, 1))
        return false;
    // Cleared after the slot is won, so that a cancel meant for an earlier job does not stop this
    // one.
    m_cancelled.storeRelease(0);
    nameMonitor(monitorName);
    const Handed handed = handOver();
    QThreadPool::globalInstance()->start([this, handed, job] {
        {
            QMutexLocker lock(&m_handedLock);
            // Marks this thread as the job's, by which jsonObjectInit() and pullStockJob() know
            // that the handed data is theirs.
            m_jobThread = QThread::currentThread();
            m_handed = handed;
        }
        job();
        {
            QMutexLocker lock(&m_handedLock);
            // Pool threads are reused: later work on this one must not be mistaken for the job and
            // given its old data.
            m_jobThread = nullptr;
        }
        // Has to stay the last step. Once the flag is 0 the destructor may go on and free the
        // object, so no member may be touched after it.
        m_jobRunning.storeRelease(0);
    });
    return true;
}

// Starts a push on the pool; with all set, records already confirmed are sent again too. The first
// check brings up the progress form when a job is running, while startJob() makes the binding
// decision.
void PosSync::push(bool all)
{
    if (jobRunning()) {
        refuseStart();
        monitor->setShowForm(true);
        return;
    }
    monitor->setShowForm(false);
    if (!startJob(objectName() + QStringLiteral(": Push sinhronizacija"), [this, all] { pushJob(all); }))
        refuseStart();
}

void PosSync::push()
{
    push(false);
}

// Takes ownership of the shift. An older object under the same id is deleted, but not when the
// same object is filed again; deleting a null is harmless, so a new id needs no special case.
void PosSync::fileShift(Shift *shift)
{
    QMutexLocker lock(&m_pendingLock);
    Shift *previous = m_pendingShifts.value(shift->id());
    m_pendingShifts.insert(shift->id(), shift);
    if (previous != shift)
        delete previous;
}

// Same ownership rule as fileShift(), for documents.
void PosSync::fileDocument(Document *document)
{
    QMutexLocker lock(&m_pendingLock);
    Document *previous = m_pendingDocuments.value(document->id());
    m_pendingDocuments.insert(document->id(), document);
    if (previous != document)
        delete previous;
}

// Reads the shifts and documents to send, files them as pending, posts them in one request and
// lets sync() apply the confirmations. It works on the main thread as well as on a pool thread.
// When one of the queries fails, nothing is sent, and shifts already filed stay pending.
void PosSync::pushJob(bool all)
{
    nameMonitor(objectName() + QStringLiteral(": Push sinhronizacija"));
    Baza *baza = Baza::instance();
    // The main thread keeps its default connection; a pool thread opens and closes its own.
    const bool ownConnection = QThread::currentThread() != baza->thread();
    if (ownConnection)
        baza->openThreadConnection();
    const QSqlDatabase db = baza->threadConnection();
    callIcon(pushIcon, "db");
    monitor->startProgress(QStringLiteral("Sinhronizacija sa ") + shownUrl(), 20);
    monitor->startJob(QStringLiteral("Ucitavanje dokumentata za slanje"), 1);
    // Used by the early returns as well as by the normal end, so that the progress and the
    // thread's own connection are closed on each path.
    auto finish = [&] {
        monitor->endProgress(QString(), 0);
        if (ownConnection)
            baza->closeThreadConnection();
    };

    QList<QSqlRecord> rows;
    {
        SqlQuery query(db);
        // remote_version is written when a shift is confirmed, so a confirmed shift drops out of
        // the next normal push.
        if (!query.exec(all ? QStringLiteral("select * from shift")
                            : QStringLiteral("select * from shift where remote_version IS NULL"))) {
            setLastError(tr("Greška učitavanja smjena za sinhronizaciju: %1").arg(query.lastError().text()));
            finish();
            return;
        }
        qCDebug(lcSale) << "Ucitavanje smjena za sinhronizaciju ";
        while (query.next())
            rows.append(query.record());
    }
    // The users of each shift are read after the result, so that no two result sets are open at once.
    for (const QSqlRecord &row : qAsConst(rows)) {
        auto *shift = new Shift();
        shift->loadRecord(row);
        fileShift(shift);
    }

    rows.clear();
    {
        // Documents qualify with status 'ok' and a type that is synchronised. Without all, a
        // document that already has a remote id is left out as well.
        QString statement = QStringLiteral("select document.* from document INNER JOIN document_type ON "
                                           "document.type_id = document_type.id where status = 'ok' and "
                                           "document_type.sync != 0");
        if (!all)
            statement += QStringLiteral(" ") + QStringLiteral(" AND status = 'ok' and remote_id IS NULL");
        SqlQuery query(db);
        if (!query.exec(statement)) {
            setLastError(tr("Greška pretrage nesinhronizovanih dokumenata %1").arg(query.lastError().text()));
            finish();
            return;
        }
        qCDebug(lcSale) << "Ucitavanje dokumenata za sinhronizaciju ";
        while (query.next())
            rows.append(query.record());
    }
    for (const QSqlRecord &row : qAsConst(rows)) {
        auto *document = new Document();
        document->loadRecord(row);
        fileDocument(document);
    }

    monitor->startJob(QStringLiteral("Slanje generisanje json-dokumenta"), 1);
    QJsonObject request = jsonObjectInit();
    request.insert(commandKey, QStringLiteral("push"));
    {
        // Sends the whole maps, not just the rows read above: a record left from an earlier push
        // goes along again. Where the same id was read anew, filing has already replaced the old
        // object with the present row. The lock keeps the maps unchanged while they are written
        // out.
        QMutexLocker lock(&m_pendingLock);
        QJsonArray shifts;
        for (const Shift *shift : qAsConst(m_pendingShifts))
            shifts.append(shift->toJsonObject());
        QJsonArray documents;
        for (const Document *document : qAsConst(m_pendingDocuments))
            documents.append(document->toJsonObject());
        request.insert(QStringLiteral("shift"), shifts);
        request.insert(QStringLiteral("document"), documents);
    }
    const int result = sync(request);
    // One refused record is enough for the error icon, although the other records of the reply
    // were confirmed.
    callIcon(pushIcon, result == 0 ? "success" : "error");
    finish();
}

void PosSync::pushJob()
{
    pushJob(false);
}

// Full download, started after the user confirms it. The running check comes before the question,
// so that nobody is asked in vain; startJob() checks again, since a job may have started while the
// question was open.
void PosSync::pull()
{
    if (jobRunning()) {
        refuseStart();
        monitor->setShowForm(true);
        return;
    }
    Prompt::Question question;
    question.kind = Prompt::Confirm;
    question.title = tr("Sinhronizacija");
    question.label = tr("\r\nDa li želite da izvršite punu sinhronizaciju?\r\n\r\n(Preuzimanje podataka može trajati "
                        "više minuta.)");
    question.okText = tr("Sinhronizuj");
    question.okIcon = QStringLiteral(":/RES/revert.png");
    question.cancelText = tr("Odustani");
    question.cancelIcon = QStringLiteral("://RES/Cancel.png");
    if (!Prompt::ask(question).accepted)
        return;
    monitor->setShowForm(true);
    if (!startJob(objectName() + QStringLiteral(": Pull sinhronizacija"), [this] { cloneJob(); }))
        refuseStart();
}

// Requests the full state. sync() applies the reply on this same thread, so the thread's
// connection is opened before it and closed after it.
void PosSync::cloneJob()
{
    nameMonitor(objectName() + QStringLiteral(": Pull sinhronizacija"));
    Baza *baza = Baza::instance();
    const bool ownConnection = QThread::currentThread() != baza->thread();
    if (ownConnection)
        baza->openThreadConnection();
    callIcon(pullIcon, "clock");
    monitor->startProgress(QStringLiteral("Sinhronizacija sa ") + shownUrl(), 30);
    monitor->startJob(QStringLiteral("Preuzimanje stanja"), 1);
    QJsonObject request = jsonObjectInit();
    request.insert(commandKey, QStringLiteral("clone"));
    const int result = sync(request);
    callIcon(pullIcon, result == 0 ? "success" : "error");
    monitor->endProgress(QString(), 0);
    if (ownConnection)
        baza->closeThreadConnection();
}

// Fetches one document; the type becomes the name of the request member that holds the id. The id
// goes as a number: "42" is sent as 42, a text that is no number as 0. On failure the error text
// and the result are shown at the end of the progress.
void PosSync::pullDocumentJob(QString id, QString type)
{
    monitor->setShowForm(true);
    callIcon(pullIcon, "clock");
    nameMonitor(objectName() + QStringLiteral(": Pull ucitavanje predracuna"));
    monitor->startProgress(QStringLiteral("Sinhronizacija sa ") + shownUrl(), 25);
    monitor->startJob(QStringLiteral("Preuzimanje dokumenta"), 1);
    QJsonObject request = jsonObjectInit();
    request.insert(commandKey, QStringLiteral("pull"));
    request.insert(type, id.toInt());
    const int result = sync(request);
    if (result == 0) {
        callIcon(pullIcon, "success");
        monitor->endProgress(QString(), 0);
    } else {
        callIcon(pullIcon, "error");
        monitor->endProgress(tr("Greška učitavanja predračuna:\n") + lastError(), result);
    }
}

void PosSync::pullDocumentJob(QString id)
{
    pullDocumentJob(id, QStringLiteral("invoice"));
}

// Goes to the server in place of the base engine's insert; true when the exchange succeeded. The
// caller waits for the reply.
bool PosSync::insertSubject(Subject *s)
{
    return pushSubjectJob(s);
}

// Asks the server first. With any result but 0, such as no reply or an error in it, the base
// engine's own search is used instead.
void PosSync::findCard(QString code, QString type)
{
    if (pullCardJob(code, type) != 0)
        PosCore::findCard(code, type);
}

void PosSync::findCard(QString code)
{
    findCard(code, QStringLiteral("barcode"));
}

// Builds the members common to the requests: login, device and the query members of the address.
// The data comes from one of three places: read directly on the main thread, taken from the copy
// made by startJob() inside a job, or fetched through the main thread for a call from elsewhere.
QJsonObject PosSync::jsonObjectInit()
{
    Handed handed;
    bool found = false;
    if (onOwnThread()) {
        handed = handOver();
        found = true;
    } else {
        QMutexLocker lock(&m_handedLock);
        if (m_jobThread == QThread::currentThread()) {
            handed = m_handed;
            found = true;
        }
    }
    // A job slot called directly on another thread: the main thread hands over what it holds now.
    if (!found)
        runOnGuiThread([&] { handed = handOver(); });

    QJsonObject envelope;
    // A missing login does not stop the request; the envelope just goes without that member.
    if (handed.hasLogin)
        envelope.insert(QStringLiteral("login"), handed.login);
    else
        setLastError(handed.loginError);
    if (handed.hasDevice)
        envelope.insert(QStringLiteral("device"), handed.device);
    // Inserted last, so a query member named login or device would replace the one set above.
    const QJsonObject members = queryMembers(url());
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        envelope.insert(it.key(), it.value());
    return envelope;
}

// Fetches the remote stock of one item. In a job the id is the one handed over at the start, so a
// selection changed meanwhile does not alter the request.
void PosSync::pullStockJob()
{
    int itemId = 0;
    if (onOwnThread()) {
        itemId = remoteStockModel()->itemId();
    } else {
        QMutexLocker lock(&m_handedLock);
        itemId = m_jobThread == QThread::currentThread() ? m_handed.stockItemId : 0;
    }
    if (!onOwnThread() && itemId == 0)
        runOnGuiThread([&] { itemId = remoteStockModel()->itemId(); });
    // Called by name through the event system, so that the table emits its signals on its own
    // thread also when this runs in a job.
    QMetaObject::invokeMethod(remoteStockModel(), "emitLoading", Qt::AutoConnection);
    QJsonObject request = jsonObjectInit();
    request.insert(commandKey, QStringLiteral("pull"));
    request.insert(QStringLiteral("item_stock"), QJsonArray { itemId });
    const int result = sync(request);
    callIcon(pullIcon, result == 0 ? "success" : "error");
    QMetaObject::invokeMethod(remoteStockModel(), result == 0 ? "emitSuccess" : "emitError", Qt::AutoConnection);
}

// Needs a selected item, id other than 0. The empty name given to startJob() leaves the monitor's
// name as it is.
void PosSync::refreshStock()
{
    if (jobRunning()) {
        refuseStart();
        return;
    }
    if (remoteStockModel()->itemId() == 0) {
        qCWarning(lcSale) << objectName() << "Nije odabran artikal za provjeru zaliha";
        return;
    }
    if (!startJob(QString(), [this] { pullStockJob(); }))
        refuseStart();
}

// One complete exchange: post, wait, parse, apply. Returns -1 when cancelled or when the reply is
// no JSON object, otherwise what readResponse() returns.
int PosSync::sync(QJsonObject request)
{
    // Cancelling concerns the pool job; a call made on the main thread ignores the flag.
    const bool inJob = jobRunning() && QThread::currentThread() != thread();
    if (inJob && m_cancelled.loadAcquire()) {
        setLastError(tr("Sinhronizacija prekinuta"));
        return -1;
    }
    // Clears the text of an earlier exchange, so that lastError() afterwards speaks of this one.
    setLastError(QString());
    monitor->startJob(QStringLiteral("Slanje JSON dokumenta"), 1);
    const QString address = url();
    QByteArray data;
    {
        // A fresh client for every exchange: no cookie goes from one to the next.
        WebReader reader;
        reader.setObjectName(objectName());
        if (replyTimeout > 0)
            reader.setTimeout(replyTimeout);
        const QJsonObject members = queryMembers(address);
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            if (isHiddenKey(it.key()))
                reader.hideInLog(it.value().toString());
        }
        if (inJob) {
            QMutexLocker lock(&m_handedLock);
            m_reader = &reader;
        }
        // Cancelled meanwhile: the abort above found no reader yet.
        const bool cancelled = inJob && m_cancelled.loadAcquire();
        // The body is never logged: its login carries the user's password hash.
        QNetworkReply *reply = cancelled ? nullptr : reader.postSync(address, requestBody(request));
        // Withdrawn under the lock before the reader goes out of scope, so that cancelJob() cannot
        // reach a destroyed reader.
        if (inJob) {
            QMutexLocker lock(&m_handedLock);
            m_reader = nullptr;
        }
        // Without a reply the data stays empty, which fails the object check below and ends in -1.
        if (reply) {
            data = reply->readAll();
            reply->deleteLater();
        }
        // Cancelled while waiting: a reply that arrived all the same is not applied.
        if (inJob && m_cancelled.loadAcquire()) {
            setLastError(tr("Sinhronizacija prekinuta"));
            return -1;
        }
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    qCDebug(lcSale).noquote() << objectName() << "JSON parse result:\r\n" << parseError.errorString();
    // A top level that is not an object (an array, a bare value) is no reply either.
    if (!document.isObject()) {
        setLastError(tr("Primljeni dokument nije json "));
        qCDebug(lcSale) << objectName() << "Json dokument\r\n" << data;
        return -1;
    }
    return readResponse(document.object(), request.value(commandKey).toString());
}

// Sends one subject and waits; a null subject is refused before anything is sent. What the server
// returns for it is applied within readResponse().
bool PosSync::pushSubjectJob(Subject *s)
{
    if (!s)
        return false;
    QJsonObject request = jsonObjectInit();
    request.insert(commandKey, QStringLiteral("push"));
    request.insert(QStringLiteral("subject"), s->toJsonObject());
    const int result = sync(request);
    callIcon(pushIcon, result == 0 ? "success" : "error");
    return result == 0;
}

// Asks the server for a card by its code and the kind of code. The result is handed back
// unchanged, for findCard() to decide on the fallback.
int PosSync::pullCardJob(QString code, QString type)
{
    QJsonObject request = jsonObjectInit();
    request.insert(commandKey, QStringLiteral("pull"));
    request.insert(QStringLiteral("card"),
                   QJsonObject { { QStringLiteral("code"), code }, { QStringLiteral("type"), type } });
    const int result = sync(request);
    callIcon(pullIcon, result == 0 ? "success" : "error");
    monitor->endProgress(QString(), 0);
    return result;
}

int PosSync::pullCardJob(QString code)
{
    return pullCardJob(code, QStringLiteral("barcode"));
}

// Applies a parsed reply by the command that was sent. An error member ends it with 1 before
// anything is applied; a message is just logged, and a store is applied whichever command it was.
// A command without a branch here, such as checkout, gives 0 when there is no error.
int PosSync::readResponse(QJsonObject jo, QString command)
{
    qCDebug(lcSale) << objectName() << "Lokacija: " << intOf(jo.value(QStringLiteral("id")))
                    << jo.value(QStringLiteral("name")).toString();
    if (jo.contains(QStringLiteral("error"))) {
        setLastError(jo.value(QStringLiteral("error")).toObject().value(QStringLiteral("text")).toString());
        return 1;
    }
    monitor->startJob(QStringLiteral("Obrada odgovora"), 1);
    if (jo.contains(QStringLiteral("message")))
        qCWarning(lcSale) << objectName() << jo.value(QStringLiteral("message")).toString();

    if (jo.contains(QStringLiteral("store")))
        applyStore(jo.value(QStringLiteral("store")).toObject());

    int result = 0;
    if (command == QLatin1String("clone")) {
        result = applyClone(jo);
    } else if (command == QLatin1String("push")) {
        // The parts are independent and their failures add up: two refused shifts and one refused
        // document give 3, while the rest of the reply is still applied.
        if (jo.contains(QStringLiteral("subject")))
            result += applyPushedSubject(jo.value(QStringLiteral("subject")).toObject());
        if (jo.contains(QStringLiteral("item_barcode")))
            result += applyPushedBarcode(jo.value(QStringLiteral("item_barcode")).toObject());
        if (jo.contains(QStringLiteral("shift")))
            result += applyShiftConfirmations(jo.value(QStringLiteral("shift")).toArray());
        if (jo.contains(QStringLiteral("document")))
            result += applyDocumentConfirmations(jo.value(QStringLiteral("document")).toArray());
    } else if (command == QLatin1String("pull")) {
        result = applyPull(jo);
    }
    return result;
}

// Notes the server's remote ids on the pending shifts and returns how many elements failed. For
// three elements, one with remote_id 0, one with an id not pending and one saved, it returns 2.
int PosSync::applyShiftConfirmations(const QJsonArray &confirmations)
{
    monitor->startJob(QStringLiteral("save sync shifts"), confirmations.size());
    int failures = 0;
    for (const QJsonValue &value : confirmations) {
        const QJsonObject element = value.toObject();
        const int id = intOf(element.value(QStringLiteral("id")));
        const int remoteId = intOf(element.value(QStringLiteral("remote_id")));
        // A refused shift is not taken from the map, so the next push sends it again.
        if (remoteId == 0) {
            warnRefused(objectName(), "Sinhronizacija smjene nije uspjela id: \r\n", id, element);
            ++failures;
            continue;
        }
        monitor->nextTask(QStringLiteral("Confirm shift sync: ") + QString::number(id));
        Shift *shift = nullptr;
        {
            QMutexLocker lock(&m_pendingLock);
            // Taking the shift out passes its ownership to this loop, which deletes it or files it
            // back. A second element with the same id finds nothing and counts as a failure.
            shift = m_pendingShifts.take(id);
        }
        if (!shift) {
            qCWarning(lcSale) << objectName() << "Sinhronizovana smjena " << id
                              << "koji nije u listi za sinhronizaciju";
            ++failures;
            continue;
        }
        shift->insert(QStringLiteral("remote_id"), remoteId);
        // Seconds since 1970 as an unsigned 32-bit number widened to 64 bits, so the value stays
        // positive after 2038, up to 4294967295.
        shift->insert(QStringLiteral("remote_version"), qint64(quint32(Clock::now().toSecsSinceEpoch())));
        if (Record::fields(shift->tableName()).isEmpty() || !shift->dbUpdate()) {
            // Not noted locally: it stays pending and goes again with the next push.
            qCCritical(lcSale) << objectName() << "Potvrda sinhronizacije smjene nije sacuvana" << id;
            shift->revert();
            fileShift(shift);
            ++failures;
            continue;
        }
        delete shift;
    }
    return failures;
}

// Like the shifts, but each member of the element is copied to the document, which is how a number
// given by the server gets there. It also releases the print that autoPrintDocument() left
// waiting.
int PosSync::applyDocumentConfirmations(const QJsonArray &confirmations)
{
    monitor->startJob(QStringLiteral("save sync documents"), confirmations.size());
    int failures = 0;
    int print = 0;
    for (const QJsonValue &value : confirmations) {
        const QJsonObject element = value.toObject();
        const int id = intOf(element.value(QStringLiteral("id")));
        const int remoteId = intOf(element.value(QStringLiteral("remote_id")));
        if (remoteId == 0) {
            warnRefused(objectName(), "Sinhronizacija dokumenta nije uspjela id:\r\n", id, element);
            ++failures;
            continue;
        }
        monitor->nextTask(QStringLiteral("Confirm document sync: ") + QString::number(id));
        Document *document = nullptr;
        {
            QMutexLocker lock(&m_pendingLock);
            document = m_pendingDocuments.take(id);
        }
        if (!document) {
            qCWarning(lcSale) << objectName() << "Sinhronizovan dokument " << id
                              << "koji nije u listi za sinhronizaciju";
            ++failures;
            continue;
        }
        bool numbered = false;
        for (auto it = element.constBegin(); it != element.constEnd(); ++it) {
            document->insert(it.key(), it.value().toVariant());
            // The presence of the member counts, not its value.
            numbered = numbered || it.key() == QLatin1String("number");
        }
        // The header row only: lines and payments are as the server got them.
        // A table of unknown columns would take nothing, which is no confirmation noted.
        if (Record::fields(document->tableName()).isEmpty() || !document->Record::dbUpdate()) {
            qCCritical(lcSale) << objectName() << "Potvrda sinhronizacije dokumenta nije sacuvana" << id;
            document->revert();
            fileDocument(document);
            ++failures;
            continue;
        }
        {
            QMutexLocker lock(&m_pendingLock);
            // Reached after the save succeeded, so the waiting print finds the number in the
            // stored row. The id is reset here so that the document is not printed again by a
            // later confirmation.
            if (numbered && id == m_autoPrintId && id != 0) {
                m_autoPrintId = 0;
                print = id;
            }
        }
        delete document;
    }
    // Emitted after the loop, with no lock held and the document object deleted; the receiver gets
    // just the id. The print is a preview and is not forced.
    if (print != 0) {
        qCDebug(lcSale) << objectName() << "Automatska stampa nakon sinhronizacije - dokument: " << print;
        emit doPrintDocumentId(print, true, false);
    }
    return failures;
}

// A discount without reference is left to the base engine; one with a reference is checked by the
// server, and counts as accepted when the reply has no error.
bool PosSync::checkoutDiscountJob(Discount *discount)
{
    if (!discount)
        return false;
    if (discount->reference().isEmpty())
        return PosCore::checkoutDiscountJob(discount);
    nameMonitor(objectName() + QStringLiteral(": Provjera popusta"));
    monitor->startProgress(QStringLiteral("Sinhronizacija sa ") + shownUrl(), 3);
    monitor->startJob(QStringLiteral("Slanje popusta za provjeru"), 1);
    QJsonObject request = jsonObjectInit();
    request.insert(commandKey, QStringLiteral("checkout"));
    request.insert(QStringLiteral("discount"), discount->toJsonObject());
    const int result = sync(request);
    callIcon(pullIcon, result == 0 ? "success" : "error");
    monitor->startJob(QStringLiteral("Primjena popusta: "), 1);
    const QString error = lastError();
    // The length of the text serves as the error value: 0 when there is no error.
    monitor->endProgress(error, error.size());
    return result == 0;
}

void PosSync::loadDocumentFromJson(QJsonObject e)
{
    loadDocumentFromJson(e, false);
}

// Feeds given data through the same handling as a received reply, without network. The changes are
// applied for real, so the records touched are written.
int PosSync::simulateResponse(QByteArray data, QString command)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject()) {
        setLastError(tr("Primljeni dokument nije json "));
        return -1;
    }
    return readResponse(document.object(), command);
}

// The end hour is excluded: from 2 to 5 covers 2:00 to 4:59. A range over midnight such as 22 to 6
// matches no hour. The user is still asked by pull().
void PosSync::timepull(int from, int to)
{
    const int hour = Clock::time().hour();
    if (hour >= from && hour < to)
        pull();
}

// Closes the sale and then pushes it if its type is synchronised. The type is read beforehand,
// because afterwards document() may be the next sale.
bool PosSync::completeCurrentDocument()
{
    Document *d = document();
    const DocumentType *type = d ? d->documentType() : nullptr;
    const bool synced = type && type->sync() != 0;
    // Held while the engine moves on to the next sale.
    if (synced)
        d->registerObserver(this);
    const bool done = PosCore::completeCurrentDocument();
    // The document may be gone after this; what follows uses just the two flags.
    if (synced)
        releaseShared(d, this);
    // The push does not change the result. If a job is already running it is refused, and the
    // document, still without remote id, goes with a later push.
    if (done && synced)
        push(false);
    return done;
}

bool PosSync::insertItemBarcode(ItemBarcode *ibc)
{
    return pushItemBarcodeJob(ibc);
}

// Prints at once when the document has a number, dropping a print that was waiting. Otherwise its
// id is kept until a confirmation brings the number; there is one place for it, so a later
// unnumbered document replaces an earlier one.
void PosSync::autoPrintDocument(Document *d)
{
    if (!d)
        return;
    if (d->number() != 0) {
        {
            QMutexLocker lock(&m_pendingLock);
            m_autoPrintId = 0;
        }
        printDocumentId(d->id(), true, false);
        return;
    }
    qCDebug(lcSale) << objectName() << "Dokument nema generisan broj, pokusaj stampe zakazan nakon sinhronizacije";
    QMutexLocker lock(&m_pendingLock);
    m_autoPrintId = d->id();
}

// Sends one barcode and waits for the reply; null is refused without an exchange.
bool PosSync::pushItemBarcodeJob(ItemBarcode *ibc)
{
    if (!ibc)
        return false;
    QJsonObject request = jsonObjectInit();
    request.insert(commandKey, QStringLiteral("push"));
    request.insert(QStringLiteral("item_barcode"), ibc->toJsonObject());
    const int result = sync(request);
    callIcon(pushIcon, result == 0 ? "success" : "error");
    return result == 0;
}
