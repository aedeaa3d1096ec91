#include "secret.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

const QSet<QString> &secretWords()
{
    static const QSet<QString> words
        = { QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("pass"),  QStringLiteral("pwd"),
            QStringLiteral("lozinka"),  QStringLiteral("secret"), QStringLiteral("token"), QStringLiteral("pin"),
            QStringLiteral("key"),      QStringLiteral("apikey"), QStringLiteral("login") };
    return words;
}

bool mayHoldSecretWord(const QString &lower)
{
    for (const QString &word : secretWords()) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

// Replaces capture group `group` of every match whose name (group 1) passes `secret`.
template<class Secret>
QString maskMatches(const QString &text, const QRegularExpression &pattern, int group, Secret secret)
{
    QString out;
    int done = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (!secret(match.captured(1)))
            continue;
        out += text.midRef(done, match.capturedStart(group) - done);
        out += maskedSecret(match.captured(group));
        done = match.capturedEnd(group);
    }
    if (done == 0)
        return text;
    out += text.midRef(done);
    return out;
}

} // namespace

bool isSecretName(const QString &name)
{
    // Words of the name: "dbPassword" and "db_password" both give "db" and "password".
    // Most names hold none of the words at all: no need to split them.
    if (!mayHoldSecretWord(name.toLower()))
        return false;
    static const QRegularExpression wordPattern(QStringLiteral("[A-Z]?[a-z]+|[A-Z]+(?![a-z])"));
    auto it = wordPattern.globalMatch(name);
    while (it.hasNext()) {
        if (secretWords().contains(it.next().captured().toLower()))
            return true;
    }
    return false;
}

QString maskedSecret(const QString &value)
{
    return QStringLiteral("<%1 znakova>").arg(value.size());
}

bool isSecretHeader(const QByteArray &name)
{
    static const QSet<QByteArray> credentials
        = { QByteArrayLiteral("authorization"), QByteArrayLiteral("proxy-authorization"),
            QByteArrayLiteral("cookie"),        QByteArrayLiteral("set-cookie"),
            QByteArrayLiteral("cookie2"),       QByteArrayLiteral("set-cookie2") };
    const QByteArray trimmed = name.trimmed();
    return credentials.contains(trimmed.toLower()) || isSecretName(QString::fromLatin1(trimmed));
}

QString maskedSecrets(const QString &text)
{
    const QString lower = text.toLower();
    if (!mayHoldSecretWord(lower) && !lower.contains(QLatin1String("auth")) && !lower.contains(QLatin1String("cookie")))
        return text;
    // A header line: the name at the start of a line, the value up to the line end.
    static const QRegularExpression headerLine(
        QStringLiteral("^[ \\t]*([!#$%&'*+.^_`|~0-9A-Za-z-]+)[ \\t]*:[ \\t]*([^\\r\\n]*)"),
        QRegularExpression::MultilineOption);
    // A form field or query item: name=value up to the next separator.
    static const QRegularExpression formField(QStringLiteral("(?:^|(?<=[?&;\\s]))([^=&?;\\s\"]+)=([^&;\\s]*)"));
    // A JSON member with a plain value: a string, a number or a literal.
    static const QRegularExpression jsonString(
        QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
    static const QRegularExpression jsonPlain(
        QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"\\s*:\\s*(-?[0-9][0-9.eE+-]*|true|false|null)"));

    QString masked
        = maskMatches(text, headerLine, 2, [](const QString &name) { return isSecretHeader(name.toLatin1()); });
    masked = maskMatches(masked, formField, 2, [](const QString &name) {
        return isSecretName(QUrl::fromPercentEncoding(name.toLatin1()).replace(QLatin1Char('+'), QLatin1Char(' ')));
    });
    masked = maskMatches(masked, jsonString, 2, isSecretName);
    masked = maskMatches(masked, jsonPlain, 2, isSecretName);
    return masked;
}
