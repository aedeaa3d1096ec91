#pragma once

#include "database/record.h"

#include <QSqlField>
#include <QSqlRecord>

// A plain record of any table, as the record types make them.
class TableRecord : public Record
{
public:
    explicit TableRecord(const QString &table = QString())
        : Record(table)
    {
    }
};

// A row as a driver hands it over: field names with typed values.
inline QSqlRecord sqlRow(const QList<QPair<QString, QVariant>> &columns)
{
    QSqlRecord row;
    for (const auto &column : columns) {
        QSqlField field(column.first, QVariant::Type(column.second.userType()));
        field.setValue(column.second);
        row.append(field);
    }
    return row;
}
