#pragma once

#include "database/fieldmap.h"

#include <QJsonValue>
#include <QString>
#include <QVariant>

// The compact JSON text of a record's fields for log lines, secret fields masked; written straight into one text,
// since a bulk save logs every row and a JSON document of each would cost more than the save.
class RecordJsonText
{
public:
    // The JSON form of one value: NULL is null, a date-time ISO 8601 text, bytes UTF-8 text, the rest as Qt
    // converts it.
    static QJsonValue jsonValue(const QVariant &value);
    // Compact JSON of the values, the values of secret fields masked; a key that has a change in changes shows
    // that instead. The same text QJsonDocument writes for the unmasked fields.
    static QString masked(const FieldMap &values, const FieldMap *changes = nullptr);
    // Whether a column holds a secret, decided once per name and thread.
    static bool isSecretColumn(const QString &name);
};
