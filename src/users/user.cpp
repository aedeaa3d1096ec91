/*
 * Reads the fields of a user record, computes password digests and decides whether an incoming
 * copy differs from the held one. The comparison is a change test rather than an ordering: with
 * equal ids, the first differing field makes it true.
 */
#include "user.h"

#include <QCryptographicHash>

User::User()
    : Record(QStringLiteral("user"))
{
}

User::~User() = default;

QString User::username() const
{
    return value(QStringLiteral("username")).toString();
}

QString User::email() const
{
    return value(QStringLiteral("email")).toString();
}

QString User::passwordDigest(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

QDebug operator<<(QDebug debug, const User &user)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Korisnik: " << user.value(QStringLiteral("id")).toString() << " - "
                              << user.username();
    return debug;
}

bool operator>(const User &a, const User &b)
{
    if (a.value(QStringLiteral("id")).toInt() != b.value(QStringLiteral("id")).toInt())
        return false;
    // Any difference in version counts, a lower one too: incoming 3 against held 5 gives true.
    if (a.value(QStringLiteral("version")).toInt() != b.value(QStringLiteral("version")).toInt())
        return true;
    static const QString texts[]
        = { QStringLiteral("username_hash"), QStringLiteral("password_hash"), QStringLiteral("email") };
    // Compared as strings, so a null field and an empty text count as equal.
    for (const QString &name : texts) {
        if (a.value(name).toString() != b.value(name).toString())
            return true;
    }
    const QString visible = QStringLiteral("visible");
    if (a.value(visible).toBool() != b.value(visible).toBool())
        return true;
    for (const QString &name : { QStringLiteral("status"), QStringLiteral("name") }) {
        if (a.value(name).toString() != b.value(name).toString())
            return true;
    }
    return false;
}
