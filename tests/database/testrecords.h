#pragma once

#include "database/record.h"
#include "testdatabase.h"

#include <QMap>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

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
    return TestDatabase::openForRow(&TestDatabase::closeAll);
}

// Rows of secret values for writes that fail on a unique secret column, whose error text the server may quote.
struct SecretRows
{
    static QStringList fields()
    {
        return { QStringLiteral("password"), QStringLiteral("pin"), QStringLiteral("api_key") };
    }
    // The table, made on the thread's connection, with the field unique.
    static QString create(const QString &field)
    {
        const QString table = QStringLiteral("vault_") + field;
        QSqlDatabase db = Baza::instance()->threadConnection();
        const QString increment
            = db.driverName() == QLatin1String("QMYSQL") ? QStringLiteral(" AUTO_INCREMENT") : QString();
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY%3, name VARCHAR(20), password "
                                       "VARCHAR(40), pin VARCHAR(10), api_key VARCHAR(40), UNIQUE (%2))")
                            .arg(table, field, increment)))
            qWarning() << query.lastError().text();
        return table;
    }
    static QMap<QString, QString> first()
    {
        return { { QStringLiteral("password"), QStringLiteral("Pw-first-1") },
                 { QStringLiteral("pin"), QStringLiteral("P7391x") },
                 { QStringLiteral("api_key"), QStringLiteral("Key-first-1") } };
    }
    static QMap<QString, QString> second()
    {
        return { { QStringLiteral("password"), QStringLiteral("Pw-second-2") },
                 { QStringLiteral("pin"), QStringLiteral("P8462y") },
                 { QStringLiteral("api_key"), QStringLiteral("Key-second-2") } };
    }
    // Which of the values the text holds.
    static QStringList shown(const QString &text)
    {
        QStringList found;
        for (const auto &values : { first(), second() }) {
            for (const QString &value : values) {
                if (text.contains(value))
                    found.append(value);
            }
        }
        return found;
    }
};
