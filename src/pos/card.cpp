/*
 * Finds a card in the database by code and type, prints a card to the log, and compares an
 * incoming card with the held one to tell whether it must be written.
 */
#include "card.h"

#include "database/baza.h"
#include "database/sqlquery.h"
#include "pos/poslog.h"

#include <QSqlError>

namespace {

// NULL reads as an empty text whatever type the driver gives it.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

Card::Card()
    : Record(QStringLiteral("card"))
{
}

Card::~Card() = default;

bool Card::dbFind(const QString &code, const QString &type)
{
    SqlQuery query(Baza::instance()->threadConnection());
    query.prepare(QStringLiteral("SELECT * FROM ") + tableName() + QStringLiteral(" WHERE code = ? AND type = ?"));
    query.addBindValue(code);
    query.addBindValue(type);
    if (!query.exec()) {
        qCCritical(lcPos) << "Greska trazenja kartice" << query.lastError().text();
        return false;
    }
    // No match gives false like a failed query, but without a log line, and the record stays as it
    // was.
    if (!query.next())
        return false;
    loadRecord(query.record());
    setDBState(InDatabase);
    return true;
}

QDebug operator<<(QDebug debug, const Card &card)
{
    // Restores the caller's spacing, which nospace() changes, when the function returns.
    QDebugStateSaver saver(debug);
    debug.nospace() << "Kartica: " << card.id() << " - " << card.value(QStringLiteral("code")).toString();
    return debug;
}

bool operator>(const Card &a, const Card &b)
{
    // Cards with different ids are not versions of each other, so neither replaces the other.
    if (a.value(QStringLiteral("id")).toInt() != b.value(QStringLiteral("id")).toInt())
        return false;
    // Any difference counts, not just a newer number: incoming 3 against held 5 gives true.
    if (a.value(QStringLiteral("version")).toInt() != b.value(QStringLiteral("version")).toInt())
        return true;
    static const QString fields[]
        = { QStringLiteral("name"),       QStringLiteral("code"),        QStringLiteral("type"),
            QStringLiteral("valid_from"), QStringLiteral("valid_until"), QStringLiteral("pin"),
            QStringLiteral("subject_id") };
    for (const QString &key : fields) {
        if (text(a.value(key)) != text(b.value(key)))
            return true;
    }
    return false;
}
