/*
 * Reads and writes a card row through the keyed values of Record, and works out from them whether
 * the card is valid now and who owns and issued it. The getters turn null into an empty text, an
 * invalid date-time or id 0, so the checks built on them need no null handling of their own. Owner
 * and issuer are looked up by id on each call and not held here.
 */
#include "card.h"

#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "database/subject.h"
#include "documents/documentslog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>

namespace {

// Shared by pin() and the debug output, so that the mask lands on the field the pin is read from.
const QString pinKey = QStringLiteral("pin");

// NULL reads as an empty text whatever type the driver gives it.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// NULL, and a text that is no date-time, read as an invalid date-time.
QDateTime dateTime(const QVariant &value)
{
    return value.isNull() ? QDateTime() : value.toDateTime();
}

// Id 0 means no subject, which is also what a null id reads as. An id the model does not hold
// gives null too, so callers check the result.
Subject *subjectOf(int id)
{
    if (id == 0)
        return nullptr;
    return static_cast<Subject *>(SubjectModel::instance()->idMap.value(id));
}

} // namespace

Card::Card()
    : Record(QStringLiteral("card"))
{
}

Card::~Card() = default;

int Card::subjectId() const
{
    return value(QStringLiteral("subject_id")).toInt();
}

int Card::vendorId() const
{
    return value(QStringLiteral("vendor_id")).toInt();
}

QString Card::code() const
{
    return text(value(QStringLiteral("code")));
}

QString Card::type() const
{
    return text(value(QStringLiteral("type")));
}

QString Card::pin() const
{
    return text(value(pinKey));
}

QDateTime Card::validFrom() const
{
    return dateTime(value(QStringLiteral("valid_from")));
}

QDateTime Card::validUntil() const
{
    return dateTime(value(QStringLiteral("valid_until")));
}

bool Card::active() const
{
    // Compared as milliseconds since the epoch, so time zones do not matter. With bounds 1000 and
    // 2000 the card is active at 1000 and at 2000, but not at 999 or 2001.
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    const QDateTime from = validFrom();
    if (from.isValid() && now < from.toMSecsSinceEpoch())
        return false;
    const QDateTime until = validUntil();
    return !until.isValid() || until.toMSecsSinceEpoch() >= now;
}

Subject *Card::subject() const
{
    return subjectOf(subjectId());
}

Subject *Card::vendor() const
{
    return subjectOf(vendorId());
}

QString Card::subjectName() const
{
    const Subject *owner = subject();
    return owner ? owner->name() : QStringLiteral("?");
}

QString Card::vendorName() const
{
    const Subject *issuer = vendor();
    return issuer ? issuer->name() : QStringLiteral("?");
}

void Card::setCode(const QString &code)
{
    if (code.isEmpty())
        remove(QStringLiteral("code"));
    else
        insert(QStringLiteral("code"), code);
}

void Card::setType(const QString &type)
{
    if (type.isEmpty())
        remove(QStringLiteral("type"));
    else
        insert(QStringLiteral("type"), type);
}

void Card::setValidFrom(const QDateTime &from)
{
    insert(QStringLiteral("valid_from"), from);
}

void Card::setValidUntil(const QDateTime &until)
{
    insert(QStringLiteral("valid_until"), until);
}

void Card::setSubjectId(int id)
{
    // The null keeps the integer type, and subjectId() reads it back as 0.
    insert(QStringLiteral("subject_id"), id ? QVariant(id) : QVariant(QVariant::Int));
}

void Card::setVendorId(int id)
{
    insert(QStringLiteral("vendor_id"), id ? QVariant(id) : QVariant(QVariant::Int));
}

bool Card::dbFind(const QString &code, const QString &type)
{
    SqlQuery query(Baza::instance()->threadConnection());
    query.prepare(QStringLiteral("SELECT * FROM ") + tableName() + QStringLiteral(" WHERE code = ? AND type = ?"));
    query.addBindValue(code);
    query.addBindValue(type);
    if (!query.exec()) {
        qCCritical(lcDocuments) << tableName() << code << query.lastQuery() << query.lastError().text();
        return false;
    }
    // SQLite does not tell the size of a result: the rows are counted.
    int count = 0;
    // Holds the first row while the loop runs on to the end, so that the count logged below is the
    // full number of matches.
    QSqlRecord row;
    while (query.next()) {
        if (count == 0)
            row = query.record();
        ++count;
    }
    if (count != 1) {
        qCCritical(lcDocuments) << tableName() << "Pronadjeno kartica " << count << code;
        return false;
    }
    loadRecord(row);
    return true;
}

QDebug operator<<(QDebug debug, const Card &card)
{
    QJsonObject fields = card.toJsonObject();
    // The mask goes into a copy of the fields; the card keeps its pin. An empty pin is left as it
    // is.
    if (!card.pin().isEmpty())
        fields.insert(pinKey, QStringLiteral("****"));
    // Restores the caller's spacing and quoting on return, which nospace and noquote would
    // otherwise change for later output.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Kartica: " << card.id() << " - " << card.code() << " "
                              << QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact));
    return debug;
}

bool operator>(const Card &a, const Card &b)
{
    if (a.id() != b.id())
        return false;
    // A test for difference, not an ordering: version 3 against 5 gives true, and so does 5
    // against 3.
    if (a.value(QStringLiteral("version")).toInt() != b.value(QStringLiteral("version")).toInt())
        return true;
    if (text(a.value(QStringLiteral("name"))) != text(b.value(QStringLiteral("name"))) || a.code() != b.code()
        || a.type() != b.type())
        return true;
    if (a.validFrom() != b.validFrom() || a.validUntil() != b.validUntil())
        return true;
    if (a.pin() != b.pin())
        return true;
    return a.subjectId() != b.subjectId();
}
