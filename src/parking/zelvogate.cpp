#include "zelvogate.h"
#include "parking/parkinglog.h"
#include "parking/singlegpio.h"
#include "parking/tarvodatabase.h"

#include "core/timer.h"
#include "network/webreader.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString serviceName = QStringLiteral("servisom za karte");

} // namespace

ZelvoGate::ZelvoGate(QObject *parent)
    : QObject(parent)
    , m_waitTimer(new Timer)
    , m_pulseTimer(new Timer)
    , m_output(new SingleGPIO(this))
{
    m_waitTimer->setSingleShot(true);
    m_waitTimer->setInterval(2000);
    m_pulseTimer->setSingleShot(true);
    m_pulseTimer->setInterval(500);
}

// A voiding task still running holds the gate: wait for it to finish before the queue goes.
ZelvoGate::~ZelvoGate()
{
    {
        QMutexLocker lock(&m_queueMutex);
        m_queue.clear();
    }
    while (isVoiding())
        QThread::msleep(5);
    delete m_waitTimer;
    delete m_pulseTimer;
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
    QMutexLocker lock(&m_queueMutex);
    return m_voiding;
}

void ZelvoGate::setWaitTime(int waitTime)
{
    if (waitTime == m_waitTimer->interval())
        return;
    m_waitTimer->setInterval(waitTime);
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
    if (location == m_location)
        return;
    m_location = location;
    emit locationChanged(location);
}

void ZelvoGate::setUrl(QString url)
{
    if (url == m_url)
        return;
    m_url = url;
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
    if (m_checking || !m_currentCard.isEmpty()) {
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral(" provjera otkazana, u toku obrada karte ")
                + m_currentCard;
        return;
    }
    m_checking = true;
    m_pass = m_unsafe;
    m_answered = false;
    setCurrentCard(code);
    voidCard(code);
    // An answer that came before the wait has ended it already.
    if (!m_answered) {
        m_waiting = true;
        m_waitTimer->wait();
        m_waiting = false;
    }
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
    m_answered = true;
    if (m_waiting)
        m_waitTimer->stopWaiting();
}

void ZelvoGate::allow(QString card)
{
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
    setCurrentCard(QString());
    endWait();
}

void ZelvoGate::answer(bool allowed, const QString &card)
{
    const char *slot = allowed ? "allow" : "deny";
    if (QThread::currentThread() == thread())
        QMetaObject::invokeMethod(this, slot, Qt::DirectConnection, Q_ARG(QString, card));
    else
        QMetaObject::invokeMethod(this, slot, Qt::QueuedConnection, Q_ARG(QString, card));
}

void ZelvoGate::voidCard(QString card)
{
    QMutexLocker lock(&m_queueMutex);
    m_queue.prepend(card);
    if (m_voiding)
        return;
    m_voiding = true;
    QThreadPool::globalInstance()->start([this] { voidQueued(true); });
}

void ZelvoGate::cardVoiderTask()
{
    voidQueued(false);
}

void ZelvoGate::voidQueued(bool pooled)
{
    for (;;) {
        QString card;
        {
            QMutexLocker lock(&m_queueMutex);
            if (m_queue.isEmpty()) {
                if (pooled)
                    m_voiding = false;
                return;
            }
            card = m_queue.takeFirst();
        }
        if (!m_url.isEmpty()) {
            checkout(card);
        } else if (m_connector) {
            qCDebug(lcParking).noquote() << objectName()
                    + QStringLiteral("Povezivanje sa bazom podataka radi ponistenja karte");
            m_connector->voidCard(card, m_location);
        } else {
            qCCritical(lcParking).noquote()
                << objectName() + QStringLiteral("Nije odabran nacin povezivanja sa ") + serviceName;
        }
    }
}

QString ZelvoGate::checkoutUrl(const QString &url, int location, const QString &card)
{
    QUrl address(url);
    QUrlQuery query(address);
    query.addQueryItem(QStringLiteral("id"), QString::number(location));
    // A code is one query value whatever it holds ("&", "=", "#", "+").
    query.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(card)));
    address.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return address.toString(QUrl::FullyEncoded);
}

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

void ZelvoGate::checkout(const QString &card)
{
    WebReader reader;
    reader.setObjectName(QStringLiteral("WebReader for ") + objectName());
    reader.setTimeout(checkoutWaits * qMax(waitTime(), 1));
    QNetworkReply *reply = reader.postSync(checkoutUrl(m_url, m_location, card), checkoutBody(m_location, card));
    if (!reply) {
        answer(false, card);
        return;
    }
    const QByteArray bytes = reply->readAll();
    const bool aborted = reply->error() == QNetworkReply::OperationCanceledError;
    reply->deleteLater();
    if (aborted) {
        // The check ended by its own time-out long ago: no answer.
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral(" provjera karte prekinuta, nema odgovora ")
                + card;
        return;
    }
    answer(checkoutAllows(bytes, objectName()), card);
}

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
    m_connector = new TarvoDatabase(this);
    m_connector->setObjectName(QStringLiteral("TarvoDB (zelvo)"));
    connect(m_connector, &TarvoDatabase::accessDenied, this, &ZelvoGate::deny);
    connect(m_connector, &TarvoDatabase::accessGranted, this, &ZelvoGate::allow);
    m_connector->open();
}

void ZelvoGate::start()
{
    auto *thread = new QThread;
    moveToThread(thread);
    m_waitTimer->moveToThread(thread);
    m_pulseTimer->moveToThread(thread);
    thread->start(QThread::InheritPriority);
}
