#pragma once

#include "database/record.h"
#include "testdatabase.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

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

// A fresh, open database of the driver in the current row's column "driver". Null when the row is skipped
// (no MariaDB test server) or has failed; the test then returns.
inline std::unique_ptr<TestDatabase> openTestDatabase()
{
    QFETCH(QString, driver);
    if (!TestDatabase::available(driver)) {
        QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
        return nullptr;
    }
    TestDatabase::closeAll();
    auto database = std::make_unique<TestDatabase>(driver);
    if (!database->open()) {
        QTest::qFail("the test database did not open", __FILE__, __LINE__);
        return nullptr;
    }
    return database;
}
