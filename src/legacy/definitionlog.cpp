/*
 * Writes an SQL result to the log as tab-separated warning lines; header needs only an executed
 * query, while row needs one positioned on a record.
 */
#include "definitionlog.h"

#include "legacy/legacylog.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace DefinitionLog {

void header(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    qCWarning(lcLegacy).noquote() << names.join(QLatin1Char('\t'));
}

void row(const QSqlQuery &query)
{
    const int count = query.record().count();
    QStringList values;
    // A NULL becomes an empty string, so later values stay under their column names.
    for (int i = 0; i < count; ++i)
        values.append(query.value(i).toString());
    qCWarning(lcLegacy).noquote() << values.join(QLatin1Char('\t'));
}

} // namespace DefinitionLog
