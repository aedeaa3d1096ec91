/*
 * Keeps a web session at the register alive. A repeating timer requests the index page, and every
 * finished reply passes through readResponse, which looks at the address the reply ended on and
 * posts the login form when that address points to a session page. Site and form data come from
 * the configuration file unless the constructor is given form data.
 */
#include "registarlogin.h"

#include "documents/documentslog.h"
#include "network/webreader.h"

#include <QFile>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>
#include <QUrl>

const char *const RegistarLogin::indexPage = "/montenegro/index.asp";
const char *const RegistarLogin::logonPage = "/montenegro/asp/logon.asp";

namespace {

QString setting(const QString &key, const QString &fallback)
{
    const QString path = qEnvironmentVariable("KASA_CONFIG", QStringLiteral("kasa.conf"));
    // The file is looked up and read at each call, so a changed site applies from the next request
    // on. A relative path is taken from the working directory.
    if (!QFile::exists(path))
        return fallback;
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("RegistarLogin/") + key, fallback).toString();
}

// What of an address may be logged: a query can carry a session id or a login.
QString pageOf(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    // An address that cannot be parsed is logged as a question mark, so none of its text reaches
    // the log.
    if (!url.isValid())
        return QStringLiteral("?");
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace

QString RegistarLogin::site()
{
    return setting(QStringLiteral("site"), QStringLiteral("https://www.crps.me"));
}

QString RegistarLogin::storedFormData()
{
    return setting(QStringLiteral("loginFormSecret"), QString());
}

// Form data passed in takes precedence; the stored data is read only when the argument is empty,
// and only once, here.
RegistarLogin::RegistarLogin(QString formData, QObject *parent)
    : QObject(parent)
    , m_formData((formData.isEmpty() ? storedFormData() : formData).toUtf8())
    , m_web(new WebReader(this))
    , m_timer(new QTimer(this))
{
    m_web->setObjectName(QStringLiteral("RegistarLogin"));
    // The plain reader announces replies only as replyFinished; each one, with the address it finally
    // came from, goes to readResponse so that a session page brings a new login.
    connect(m_web, &WebReader::replyFinished, this, [this](QNetworkReply *reply) {
        const QByteArray data = reply->readAll();
        const QString address = reply->url().toString();
        // The reply may still be in the middle of emitting its signal, so it is deleted later from
        // the event loop. Data and address are copied out beforehand.
        reply->deleteLater();
        readResponse(data, address);
    });
    m_timer->setSingleShot(false);
    m_timer->setInterval(indexInterval);
    connect(m_timer, &QTimer::timeout, this, &RegistarLogin::index);
    // The first index request goes out after one full interval, not at construction.
    m_timer->start();
}

RegistarLogin::~RegistarLogin() = default;

void RegistarLogin::login()
{
    qCWarning(lcDocuments).noquote() << m_web->objectName() << "-> login";
    // Without form data nothing is posted; the index requests go on regardless.
    if (m_formData.isEmpty()) {
        qCWarning(lcDocuments).noquote() << m_web->objectName()
                                         << "nema podataka za prijavu (RegistarLogin/loginFormSecret)";
        return;
    }
    m_web->post(site() + QLatin1String(logonPage), m_formData);
}

void RegistarLogin::index()
{
    qCWarning(lcDocuments).noquote() << m_web->objectName() << "-> index";
    m_web->get(site() + QLatin1String(indexPage));
}

void RegistarLogin::readResponse(QByteArray data, QString text)
{
    Q_UNUSED(data)
    qCWarning(lcDocuments).noquote() << m_web->objectName() << "<- response" << pageOf(text);
    // Only the address decides, and case matters: a page named SessionEnd brings a login,
    // sessionend does not. The whole address is searched, query included, although the log line
    // above leaves the query out.
    if (text.contains(QLatin1String("Session"), Qt::CaseSensitive))
        login();
}
