/*
 * Finds who holds a card with one query joining subjects to their properties, and hands back a
 * copy of the subject's row. A failed query and an unknown card both give nullopt, so only the log
 * tells them apart.
 */
#include "cardowner.h"
#include "parking/parkinglog.h"

#include "database/sqlquery.h"

#include <QObject>
#include <QSqlError>
#include <QVariant>

std::optional<QSqlRecord> cardOwner(const QObject &who, const QString &card)
{
    SqlQuery query;
    query.prepare(QStringLiteral("SELECT s.* FROM `subject` s LEFT JOIN `subject_property` p ON s.id = p.subject_id "
                                 "WHERE p.name = 'kartica' AND p.value = :pValue"));
    query.bindValue(QStringLiteral(":pValue"), card);
    if (!query.exec()) {
        qCCritical(lcParking) << who.objectName() << " greška pretrage kartica " << query.lastError().text();
        return std::nullopt;
    }
    // Only the first match is taken; further subjects with the same card value are not looked at.
    if (!query.next()) {
        qCCritical(lcParking) << who.objectName() << "Nije pronadjena kartica: " << card;
        return std::nullopt;
    }
    const QSqlRecord owner = query.record();
    qCWarning(lcParking) << who.objectName()
                         << "Pronadjen vlasnik kartice: " << owner.value(QStringLiteral("name")).toString();
    return owner;
}
