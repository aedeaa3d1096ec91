#include "tmobilesms.h"
#include "network/networklog.h"

#include "core/secret.h"
#include "network/webreader.h"

#include <QFile>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace {

QString smsSetting(const QString &key)
{
    const QString path = qEnvironmentVariable("KASA_CONFIG", QStringLiteral("kasa.conf"));
    if (!QFile::exists(path))
        return QString();
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("TMobileSMS/") + key).toString();
}

// Posts a form and returns the whole body of the reply (empty when the request failed).
QByteArray postForm(WebReader *reader, const QString &url, const QByteArray &body)
{
    QNetworkReply *reply = reader->postSync(url, body);
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

QByteArray formValue(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

// The value of the input field named "code" on the send page; null when the page has none.
QString codeField(const QByteArray &page)
{
    static const QRegularExpression input(QStringLiteral("<input\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression name(QStringLiteral("\\bname\\s*=\\s*([\"']?)code\\1(?=[\\s/>])"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression value(QStringLiteral("\\bvalue\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    auto inputs = input.globalMatch(QString::fromUtf8(page));
    while (inputs.hasNext()) {
        const QString tag = inputs.next().captured();
        if (!name.match(tag).hasMatch())
            continue;
        const QRegularExpressionMatch found = value.match(tag);
        if (!found.hasMatch())
            return QString();
        for (int i = 1; i <= 3; ++i) {
            if (!found.captured(i).isNull())
                return found.captured(i);
        }
    }
    return QString();
}

// Whether an address built from the configured host still names that host, port and no other user.
bool onHost(const QString &host, const QString &address)
{
    const QUrl configured(host);
    const QUrl built(address);
    return built.isValid() && built.scheme() == configured.scheme() && built.host() == configured.host()
        && built.port() == configured.port() && built.userInfo() == configured.userInfo();
}

} // namespace

TMobileSMS::TMobileSMS(QObject *parent)
    : SMSGateway(parent)
{
    setSmsSize(120);
    const QString login = smsSetting(QStringLiteral("login"));
    if (!login.isEmpty())
        setLogin(login);
    setHost(smsSetting(QStringLiteral("host")));
    setDefaultNumber(smsSetting(QStringLiteral("defaultNumber")));
    m_loginUrl = smsSetting(QStringLiteral("loginUrl"));
}

void TMobileSMS::setLogin(QString login)
{
    if (m_login == login)
        return;
    const QStringList parts = login.split(QLatin1Char(':'));
    if (parts.size() != 2) {
        qCCritical(lcNetwork) << objectName() << "login mora biti u formatu broj:lozinka";
        return;
    }
    m_number = parts.at(0);
    m_password = parts.at(1);
    m_login = login;
    emit loginChanged(login);
}

void TMobileSMS::setHost(QString host)
{
    if (m_host == host)
        return;
    m_host = host;
    emit hostChanged(host);
}

void TMobileSMS::fail(WebReader *reader, const QString &message, const QByteArray &body)
{
    // The operator's pages echo the login form: a JSON answer is shown by field, any other only by its size.
    qCCritical(lcNetwork) << objectName() << message << maskedBody(body);
    delete reader;
    emit smsFailed();
}

void TMobileSMS::sendSMS(QString number, QString sms)
{
    if (number.startsWith(QLatin1String("+382")))
        number.remove(0, 4);
    if (number.startsWith(QLatin1String("00382")))
        number.remove(0, 5);
    if (number.startsWith(QLatin1String("067")))
        number.remove(0, 1);

    if (sms.size() > smsSize()) {
        sms.truncate(qMax(0, smsSize()));
        qCWarning(lcNetwork) << "Moze se poslati samo " << smsSize() << " znakova, poruka ce biti skracena na: " << sms;
    }

    // One reader per send: the session cookie of this login goes with this send's later requests only.
    auto *reader = new WebReader(this);
    reader->setObjectName(objectName() + QStringLiteral("_web"));
    // The login address ends in the account's token: the reader's log lines show its length only.
    reader->hideInLog(QUrl(m_loginUrl).path().section(QLatin1Char('/'), -1));

    const QByteArray loginBody = "flag=1&username=" + formValue(m_number) + "&password=" + formValue(m_password);
    QByteArray body = postForm(reader, m_loginUrl, loginBody);
    const QByteArray marker = QByteArrayLiteral("/services_sms");
    const int at = body.indexOf(marker);
    if (at <= 0) {
        fail(reader, QStringLiteral(" Neuspjesna prijava"), body);
        return;
    }
    const int start = qMax(0, at - 36);
    const QString servicePath = QString::fromLatin1(body.mid(start, at + marker.size() - start));
    // The path comes from the page: it must stay on the operator's host, or a page could send the number, the
    // text and the code to another one ("…@other.host/services_sms").
    if (!onHost(m_host, m_host + servicePath)) {
        fail(reader, QStringLiteral(" Neuspjesna prijava"), body);
        return;
    }

    body = postForm(reader, m_host + servicePath, QByteArray());
    const QString code = codeField(body);
    if (code.isNull()) {
        fail(reader, QStringLiteral(" Neuspjesna citanje stranice za slanje"), body);
        return;
    }

    const QByteArray sendBody
        = "phone=" + formValue(number) + "&message=" + formValue(sms) + "&code=" + formValue(code);
    body = postForm(reader, m_host + servicePath + QStringLiteral("/send"), sendBody);
    if (body.indexOf("Poruka je poslata") <= 0) {
        fail(reader, QStringLiteral(" Neuspjesno slanje "), body);
        return;
    }
    qCWarning(lcNetwork) << objectName() << "Poruka je poslata" << sms << " na broj " << number;
    delete reader;
    emit smsCompleted();
}
