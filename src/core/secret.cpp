#include "secret.h"

#include <QRegularExpression>
#include <QSet>

bool isSecretName(const QString &name)
{
    static const QSet<QString> words
        = { QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("pass"),  QStringLiteral("pwd"),
            QStringLiteral("lozinka"),  QStringLiteral("secret"), QStringLiteral("token"), QStringLiteral("pin"),
            QStringLiteral("key"),      QStringLiteral("apikey"), QStringLiteral("login") };
    // Words of the name: "dbPassword" and "db_password" both give "db" and "password".
    // Most names hold none of the words at all: no need to split them.
    const QString lower = name.toLower();
    bool maybe = false;
    for (const QString &word : words)
        maybe = maybe || lower.contains(word);
    if (!maybe)
        return false;
    static const QRegularExpression wordPattern(QStringLiteral("[A-Z]?[a-z]+|[A-Z]+(?![a-z])"));
    auto it = wordPattern.globalMatch(name);
    while (it.hasNext()) {
        if (words.contains(it.next().captured().toLower()))
            return true;
    }
    return false;
}

QString maskedSecret(const QString &value)
{
    return QStringLiteral("<%1 znakova>").arg(value.size());
}
