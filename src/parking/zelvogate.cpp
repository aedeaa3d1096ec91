/*
 * Checks a card for a gate and tells whether it may pass. A check queues the card for a pool task
 * and waits in a timer's own loop until allow or deny ends the wait or the time runs out. The task
 * voids the card through the web service if a URL is set, otherwise through the database
 * connector. What gate and task share sits in one structure behind a mutex, held by shared
 * pointer, so the task can outlive the gate. Answers carry their card, and one that does not match
 * the card being checked is dropped.
 */
#include "zelvogate.h"
#include "parking/parkinglog.h"
#include "parking/singlegpio.h"
#include "parking/tarvodatabase.h"

#include "core/timer.h"
#include "core/workerthread.h"
#include "network/webreader.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QUrlQuery>
#include <QWaitCondition>

namespace {

const QString serviceName = QStringLiteral("servisom za karte");

} // namespace

struct ZelvoGate::Voids
{
    QMutex mutex;
    QWaitCondition finished;
    QStringList queue;
    // True from the moment a pool task is started until it finds the queue empty or the gate gone,
    // so a gate has at most one pool task at a time.
    bool running = false;
    // Set as the gate goes: the task takes no further card and answers no one.
    bool stopped = false;
    // Null once the gate goes; it is read under the mutex before an answer is delivered.
    ZelvoGate *gate = nullptr;
    QString name;
    QString url;
    int location = 0;
    // A copy of the wait timer's interval, so that the task need not touch a timer of another
    // thread.
    int waitTime = 2000;
    TarvoDatabase *connector = nullptr;
    // The task outlived the gate in a database call: the connector is left to it.
    bool ownsConnector = false;
    // The checkout in flight, so that the gate going can end it.
    WebReader *reader = nullptr;
    // The pool thread the task runs in, which takes the connector when the task outlives the gate.
    QThread *taskThread = nullptr;
};

ZelvoGate::ZelvoGate(QObject *parent)
    : QObject(parent)
    , m_waitTimer(new Timer)
    , m_pulseTimer(new Timer)
    , m_voids(std::make_shared<Voids>())
    , m_output(new SingleGPIO(this))
{
    m_waitTimer->setSingleShot(true);
    m_waitTimer->setInterval(2000);
    m_pulseTimer->setSingleShot(true);
    m_pulseTimer->setInterval(500);
    m_voids->gate = this;
    // The task logs under the gate's name from its own thread.
    connect(this, &QObject::objectNameChanged, this, [this](const QString &name) {
        QMutexLocker lock(&m_voids->mutex);
        m_voids->name = name;
    });
}

ZelvoGate::~ZelvoGate()
{
    if (m_worker) {
        // A check waiting in the gate's thread ends now. The timers stay behind: the wait's own loop may still
        // be running when this runs, and they are deleted below only once the thread has ended.
        m_worker->setCleanup([this] {
            m_waitTimer->stopWaiting();
            m_waitTimer->stop();
            m_pulseTimer->stop();
        });
        if (!m_worker->stop(stopMs))
            qCCritical(lcParking).noquote() << objectName() + QStringLiteral(" nit kapije nije zaustavljena");
        m_worker.reset();
    }
    // Comes after the gate's thread was stopped, since a check still running there could queue
    // another card.
    stopVoiding();
    delete m_waitTimer;
    delete m_pulseTimer;
}

void ZelvoGate::stopVoiding()
{
    // Held while the abort is posted too: the checkout clears the reader pointer under this mutex
    // before its reader is destroyed, so the pointer is valid here.
    QMutexLocker lock(&m_voids->mutex);
    m_voids->stopped = true;
    m_voids->gate = nullptr;
    m_voids->queue.clear();
    if (WebReader *reader = m_voids->reader) {
        // The reader lives in the task's thread and waits there in its own loop: the abort is handed to it.
        QMetaObject::invokeMethod(
            reader,
            [reader] {
                for (QNetworkReply *reply : reader->findChildren<QNetworkReply *>())
                    reply->abort();
            },
            Qt::QueuedConnection);
    }
    // One deadline for the whole loop, so a wake-up that finds the task still running does not
    // start the bound anew.
    QDeadlineTimer deadline(stopMs);
    while (m_voids->running) {
        // The wait releases the mutex, which the task needs to report its end.
        if (!m_voids->finished.wait(&m_voids->mutex, deadline))
            break;
    }
    if (!m_voids->running)
        return;
    qCCritical(lcParking).noquote() << objectName()
            + QStringLiteral(" ponistavanje karte nije zavrseno, nastavlja bez kapije");
    if (TarvoDatabase *connector = m_voids->connector) {
        // Still in its call: it must not go with the gate. The task deletes it in its own thread when the call
        // returns.
        connector->setParent(nullptr);
        WorkerThread::moveObject(connector, m_voids->taskThread);
        m_voids->ownsConnector = true;
    }
}

int ZelvoGate::waitTime() const
{
    return m_waitTimer->interval();
}

int ZelvoGate::pulseTime() const
{
    return m_pulseTimer->interval();
}

bool ZelvoGate::isVoiding() const
{
    QMutexLocker lock(&m_voids->mutex);
    return m_voids->running;
}

int ZelvoGate::location() const
{
    QMutexLocker lock(&m_voids->mutex);
    return m_voids->location;
}

QString ZelvoGate::url() const
{
    QMutexLocker lock(&m_voids->mutex);
    return m_voids->url;
}

TarvoDatabase *ZelvoGate::connector() const
{
    QMutexLocker lock(&m_voids->mutex);
    return m_voids->connector;
}

void ZelvoGate::setWaitTime(int waitTime)
{
    if (waitTime == m_waitTimer->interval())
        return;
    // The interval bounds the check's wait; the copy below sets the time-out of the next checkout.
    m_waitTimer->setInterval(waitTime);
    {
        QMutexLocker lock(&m_voids->mutex);
        m_voids->waitTime = waitTime;
    }
    emit waitTimeChanged(waitTime);
}

void ZelvoGate::setPulseTime(int pulseTime)
{
    if (pulseTime == m_pulseTimer->interval())
        return;
    m_pulseTimer->setInterval(pulseTime);
    emit pulseTimeChanged(pulseTime);
}

void ZelvoGate::setGpio(int gpio)
{
    if (gpio == m_gpio)
        return;
    qCWarning(lcParking).noquote() << objectName() + QStringLiteral(" simulacija izlazni gpio ")
            + QString::number(gpio);
    m_gpio = gpio;
    emit gpioChanged(gpio);
}

void ZelvoGate::setCurrentCard(QString currentCard)
{
    if (currentCard == m_currentCard)
        return;
    m_currentCard = currentCard;
    emit currentCardChanged(currentCard);
}

void ZelvoGate::setLocation(int location)
{
    {
        // The inner block releases the mutex before the signal: a directly connected slot that
        // reads a property such as the location would otherwise lock it a second time and hang.
        QMutexLocker lock(&m_voids->mutex);
        if (location == m_voids->location)
            return;
        m_voids->location = location;
    }
    emit locationChanged(location);
}

void ZelvoGate::setUrl(QString url)
{
    {
        QMutexLocker lock(&m_voids->mutex);
        if (url == m_voids->url)
            return;
        m_voids->url = url;
    }
    emit urlChanged(url);
}

void ZelvoGate::setUnsafe(bool unsafe)
{
    if (unsafe == m_unsafe)
        return;
    m_unsafe = unsafe;
    emit unsafeChanged(unsafe);
}

void ZelvoGate::checkCard(QString code)
{
    qCDebug(lcParking).noquote() << objectName() + QStringLiteral("Provjera karte ") + code;
    // The wait below runs an event loop, so another card can arrive here before the first check
    // has returned; it is refused, not queued.
    if (m_checking || !m_currentCard.isEmpty()) {
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral(" provjera otkazana, u toku obrada karte ")
                + m_currentCard;
        return;
    }
    m_checking = true;
    // The result that holds if no answer comes. With unsafe set and a wait of 2000 ms, a silent
    // service lets the card pass after 2 seconds, while a deny still blocks it.
    m_pass = m_unsafe;
    m_answered = false;
    // Set before the card is queued, because allow and deny compare their card with it.
    setCurrentCard(code);
    voidCard(code);
    // An answer that came before the wait has ended it already.
    if (!m_answered) {
        m_waiting = true;
        m_waitTimer->wait();
        m_waiting = false;
    }
    // Copied before the signal of the next line, whose slots may run code. The checking flag is
    // cleared only after it, so such a slot cannot start a nested check that overwrites the
    // result.
    const bool answered = m_answered;
    setCurrentCard(QString());
    m_checking = false;
    if (answered && m_pass) {
        qCDebug(lcParking).noquote() << objectName() + QStringLiteral("Dozvoljen prolaz za kartu broj ") + code;
        open();
        emit allowed();
    } else if (answered) {
        qCCritical(lcParking).noquote() << objectName() + QStringLiteral("Zabranjen prolaz za kartu") << code;
        emit denied();
    } else if (m_pass) {
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral("Isteklo vrijeme za provjeru karte ") + code
                + QStringLiteral(", dozvoljen prolaz");
        open();
        emit allowed();
    } else {
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral("Isteklo vrijeme za provjeru karte ") + code
                + QStringLiteral(", ZABRANJEN prolaz");
        emit denied();
    }
}

void ZelvoGate::endWait()
{
    // Set even when no wait is running yet, so that checkCard skips the wait.
    m_answered = true;
    if (m_waiting)
        m_waitTimer->stopWaiting();
}

void ZelvoGate::allow(QString card)
{
    // After a time-out the current card is empty, so a late answer ends here and does not open the
    // gate for another card.
    if (!m_checking || card != m_currentCard) {
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral("ponistena karta") << card
                                       << QStringLiteral(", a ceka se karta ") + m_currentCard;
        return;
    }
    m_pass = true;
    endWait();
}

void ZelvoGate::deny(QString card)
{
    if (!m_checking || card != m_currentCard)
        return;
    m_pass = false;
    // Cleared at once, unlike in allow, so an allow for the same card that follows before the
    // check returns no longer matches.
    setCurrentCard(QString());
    endWait();
}

void ZelvoGate::answer(const std::shared_ptr<Voids> &voids, bool allowed, const QString &card)
{
    // The slots are called by name, so both must stay slots that take one QString.
    const char *slot = allowed ? "allow" : "deny";
    ZelvoGate *gate = nullptr;
    {
        QMutexLocker lock(&voids->mutex);
        gate = voids->gate;
        // Posted under the lock: a gate going meanwhile drops the posted call with itself.
        if (gate && QThread::currentThread() != gate->thread()) {
            QMetaObject::invokeMethod(gate, slot, Qt::QueuedConnection, Q_ARG(QString, card));
            return;
        }
    }
    // Called on the gate's own thread: the gate cannot go meanwhile.
    if (gate)
        QMetaObject::invokeMethod(gate, slot, Qt::DirectConnection, Q_ARG(QString, card));
}

void ZelvoGate::voidCard(QString card)
{
    QMutexLocker lock(&m_voids->mutex);
    // The newest card goes first: with A still waiting, B makes the queue B, A and is voided
    // before it.
    m_voids->queue.prepend(card);
    // A running task will still find the card, because it checks the queue and clears the flag
    // under this same mutex.
    if (m_voids->running)
        return;
    m_voids->running = true;
    // The task holds the shared part, never the gate.
    QThreadPool::globalInstance()->start([voids = m_voids] { voidQueued(voids, true); });
}

// Drains the queue on the caller's thread and leaves the running flag alone.
void ZelvoGate::cardVoiderTask()
{
    voidQueued(m_voids, false);
}

void ZelvoGate::voidQueued(const std::shared_ptr<Voids> &voids, bool pooled)
{
    if (pooled) {
        QMutexLocker lock(&voids->mutex);
        // Recorded so that stopVoiding knows which thread to move the connector to.
        voids->taskThread = QThread::currentThread();
    }
    for (;;) {
        QString card;
        QString name;
        QString url;
        int location = 0;
        TarvoDatabase *connector = nullptr;
        {
            QMutexLocker lock(&voids->mutex);
            // Once stopped, the task leaves even if cards remain.
            if (voids->queue.isEmpty() || voids->stopped) {
                if (!pooled)
                    return;
                voids->running = false;
                voids->finished.wakeAll();
                // Set only when stopVoiding gave up waiting; otherwise the connector is still the
                // gate's child and is deleted with it.
                if (voids->ownsConnector) {
                    voids->ownsConnector = false;
                    delete voids->connector;
                    voids->connector = nullptr;
                }
                return;
            }
            // The settings are copied for each card, so a change applies from the next card on and
            // the slow work below runs without the lock.
            card = voids->queue.takeFirst();
            name = voids->name;
            url = voids->url;
            location = voids->location;
            connector = voids->connector;
        }
        // The URL wins when a connector exists as well.
        if (!url.isEmpty()) {
            checkout(voids, card);
        } else if (connector) {
            qCDebug(lcParking).noquote() << name
                    + QStringLiteral("Povezivanje sa bazom podataka radi ponistenja karte");
            // Blocks this thread until the statement has ended; the answer travels separately, by
            // the connector's signals.
            connector->voidCard(card, location);
        } else {
            qCCritical(lcParking).noquote()
                << name + QStringLiteral("Nije odabran nacin povezivanja sa ") + serviceName;
        }
    }
}

// Keeps the query the URL already has: with "a=1" there, location 7 and card "A&B", the result
// ends in "a=1&id=7&code=A%26B".
QString ZelvoGate::checkoutUrl(const QString &url, int location, const QString &card)
{
    QUrl address(url);
    QUrlQuery query(address);
    query.addQueryItem(QStringLiteral("id"), QString::number(location));
    // A code is one query value whatever it holds ("&", "=", "#", "+").
    query.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(card)));
    // The query is already encoded; setting it as decoded text would encode each "%" again.
    address.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return address.toString(QUrl::FullyEncoded);
}

// Builds a form body with the single field "json". Percent-encoding keeps the quotes, line breaks
// and any "&" of the document inside that one value.
QByteArray ZelvoGate::checkoutBody(int location, const QString &card)
{
    QJsonObject ticket;
    ticket.insert(QStringLiteral("code"), card);
    QJsonObject document;
    document.insert(QStringLiteral("command"), QStringLiteral("checkout"));
    document.insert(QStringLiteral("id"), location);
    document.insert(QStringLiteral("ticket"), ticket);
    return "json="
        + QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
}

void ZelvoGate::checkout(const std::shared_ptr<Voids> &voids, const QString &card)
{
    WebReader reader;
    QString name;
    QString url;
    int location = 0;
    {
        QMutexLocker lock(&voids->mutex);
        // The gate may have gone since the card was taken from the queue; then no request is sent.
        if (voids->stopped)
            return;
        name = voids->name;
        url = voids->url;
        location = voids->location;
        reader.setObjectName(QStringLiteral("WebReader for ") + name);
        // The lower limit of 1 keeps the time-out positive when the wait time is 0 or negative.
        reader.setTimeout(checkoutWaits * qMax(voids->waitTime, 1));
        // Published under the lock so that stopVoiding can abort the request. The reader lives on
        // this stack, so the pointer must be cleared before the function returns.
        voids->reader = &reader;
    }
    QNetworkReply *reply = reader.postSync(checkoutUrl(url, location, card), checkoutBody(location, card));
    {
        QMutexLocker lock(&voids->mutex);
        voids->reader = nullptr;
    }
    // No reply object counts as a denial, so the gate need not wait out its time.
    if (!reply) {
        answer(voids, false, card);
        return;
    }
    const QByteArray bytes = reply->readAll();
    const bool aborted = reply->error() == QNetworkReply::OperationCanceledError;
    reply->deleteLater();
    if (aborted) {
        // The check ended by its own time-out long ago: no answer.
        qCWarning(lcParking).noquote() << name + QStringLiteral(" provjera karte prekinuta, nema odgovora ") + card;
        return;
    }
    // Network errors other than an abort come here too and are judged by their body; an empty one
    // is not JSON and denies.
    answer(voids, checkoutAllows(bytes, name), card);
}

// Allows only on a JSON true: {"ticket":{"success":true}} passes, while {"success":1} and
// {"success":"true"} do not. Whatever cannot be read as an object denies.
bool ZelvoGate::checkoutAllows(const QByteArray &bytes, const QString &name)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    qCDebug(lcParking).noquote() << name + QStringLiteral("JSON parse result:\r\n") + error.errorString();
    if (json.isNull() || !json.isObject()) {
        qCDebug(lcParking).noquote() << name + QStringLiteral("Odgovor nije ispravan json dokument\r\n")
                + QString::fromUtf8(bytes);
        return false;
    }
    QJsonObject object = json.object();
    // The inner object replaces the outer one, so a "success" beside "ticket" is not looked at. A
    // "ticket" that is no object becomes an empty one and denies below.
    if (object.contains(QStringLiteral("ticket")))
        object = object.value(QStringLiteral("ticket")).toObject();
    QString message = QStringLiteral("(Server nije poslao poruku)");
    if (object.contains(QStringLiteral("message")))
        message = QStringLiteral("Odgovor Servera: ") + object.value(QStringLiteral("message")).toString();
    if (!object.contains(QStringLiteral("success"))) {
        qCCritical(lcParking).noquote() << name
                + QStringLiteral("Nije stigao ispravan odgovor odgovor servera za ponistenje karte");
        return false;
    }
    const QJsonValue success = object.value(QStringLiteral("success"));
    if (success.isBool() && success.toBool()) {
        qCDebug(lcParking).noquote() << name + QStringLiteral("true") << message;
        return true;
    }
    qCCritical(lcParking).noquote() << name + QStringLiteral("false") << message;
    return false;
}

void ZelvoGate::open()
{
    if (m_gpio != 0)
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral(" simulacija pulse gpio ")
                + QString::number(m_gpio);
}

void ZelvoGate::dbConnect()
{
    // As a child of the gate the connector is deleted with it, unless stopVoiding hands it to the
    // task.
    auto *connector = new TarvoDatabase(this);
    connector->setObjectName(QStringLiteral("TarvoDB (zelvo)"));
    // The signals come from the connection's thread, so these automatic connections queue the
    // slots to the gate's thread, where the check's wait loop takes them.
    connect(connector, &TarvoDatabase::accessDenied, this, &ZelvoGate::deny);
    connect(connector, &TarvoDatabase::accessGranted, this, &ZelvoGate::allow);
    {
        QMutexLocker lock(&m_voids->mutex);
        m_voids->connector = connector;
    }
    // Returns when the attempt is over, whether it succeeded or not; a later voiding tries again
    // if the connection is not open.
    connector->open();
}

void ZelvoGate::start()
{
    if (m_worker)
        return;
    m_worker = std::make_unique<WorkerThread>(this);
    if (!m_worker->start()) {
        // Dropping the worker lets a later call try again, as the test above refuses only while
        // one exists.
        m_worker.reset();
        return;
    }
    // The timers have no parent (a wait runs its own loop on one): they follow the gate by hand.
    WorkerThread::moveObject(m_waitTimer, m_worker->thread());
    WorkerThread::moveObject(m_pulseTimer, m_worker->thread());
}
