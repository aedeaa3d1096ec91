#pragma once

// A small car park in a database: two areas, two subjects with cards (one with the right of area 1), and the
// parking items of the tariffs.

#include "../catalogue/catalogue.h"
#include "../documents/documentlists.h"
#include "core/serviceowner.h"
#include "database/sqlquery.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "keptdatabase.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace parkingdatabase {

inline bool store()
{
    const QStringList statements {
        QStringLiteral("INSERT INTO subject (id, type, name) VALUES (1, 'area', 'Parking'), (2, 'area', 'Garaza'), "
                       "(10, 'person', 'Marko Markovic'), (11, 'person', 'Ana Anic')"),
        QStringLiteral("INSERT INTO subject_property (subject_id, name, value) VALUES (10, 'kartica', 'C-100'), "
                       "(10, 'zona', '1'), (11, 'kartica', 'C-200'), (11, 'zona', '2')"),
        QStringLiteral("INSERT INTO item (id, name, price) VALUES (1, 'Parking sat (07 - 20)', 1.00), "
                       "(2, 'Parking sat (20 - 07)', 0.50), (4, 'Parking pola sata', 0.40), "
                       "(5, 'Auto bez ulaznice', 20.00), (7, 'Besplatno', 0.00), (9, 'Parking pola sata dan', 0.70)"),
    };
    for (const QString &statement : statements) {
        if (!TestDatabase::exec(statement))
            return false;
    }
    return true;
}

// The car park with what a pay desk needs besides: a tax on the parking items, an item of 12.30, user 1 "ana" in
// shift 3, the payment types cash and card, the invoice type, and ticket 5's card owner's validity limit.
inline bool storePayDesk()
{
    const QSqlDatabase db = Baza::instance()->threadConnection();
    // The server schema gets the closure id from the migrations.
    if (!db.record(QStringLiteral("document")).contains(QStringLiteral("fiscal_closure_id"))
        && !TestDatabase::exec(QStringLiteral("ALTER TABLE document ADD fiscal_closure_id BIGINT NULL")))
        return false;
    if (!store())
        return false;
    const QStringList statements {
        QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"),
        QStringLiteral("UPDATE item SET tax_id = 1"),
        QStringLiteral("INSERT INTO item (id, name, price, tax_id) VALUES (8, 'Parking dan', 12.30, 1)"),
        QStringLiteral("INSERT INTO user (id, username, password_hash) VALUES (1, 'ana', 'x')"),
        QStringLiteral("INSERT INTO shift (id, user_id, `start`) VALUES (3, 1, '2026-12-01 08:00:00')"),
        QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id) VALUES (1, 'Gotovina', 0), (3, 'Kartica', 3)"),
        QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, report, fiscal, sync, "
                       "active) VALUES (1, 'Racun', 'invoice', 0, 0, 1, 0, 0, 1, 0, 1)")
            .arg(customerColumn()),
        QStringLiteral("INSERT INTO subject_property (subject_id, name, value) VALUES (10, 'vazi-do', '2026-12-31')"),
    };
    for (const QString &statement : statements) {
        if (!TestDatabase::exec(statement))
            return false;
    }
    return true;
}

// Forgets the process-wide tables a document reaches, so that the next database is read afresh.
inline void resetTables()
{
    resetCatalogue();
    resetDocumentLists();
    ServiceOwner::resetTables();
}

// The row of a document, empty when there is none.
inline QSqlRecord row(int id)
{
    SqlQuery query;
    query.prepare(QStringLiteral("SELECT * FROM document WHERE id = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return QSqlRecord();
    return query.record();
}

inline QDateTime dateOf(int id, const QString &column)
{
    return row(id).value(column).toDateTime();
}

// The documents of a type as "id status supplier customer" ("-" for null), in id order.
inline QStringList documents(const QString &type)
{
    SqlQuery query;
    query.prepare(
        QStringLiteral("SELECT id, status, supplier_id, customer_id FROM document WHERE type = ? ORDER BY id"));
    query.addBindValue(type);
    if (!query.exec())
        return { query.lastError().text() };
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < 4; ++i)
            values.append(query.isNull(i) ? QStringLiteral("-") : query.value(i).toString());
        rows.append(values.join(QLatin1Char(' ')));
    }
    return rows;
}

// Cuts the test's connection: the server kills its session (MariaDB) or the file refuses every write (SQLite).
inline bool cut(const QString &driver)
{
    if (driver == QLatin1String("QMYSQL")) {
        const QString connection = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
        return TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connection));
    }
    return TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON"));
}

// Undoes cut for SQLite; a killed MariaDB connection reopens by itself before its next statement.
inline bool mend(const QString &driver)
{
    if (driver == QLatin1String("QMYSQL"))
        return true;
    return TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF"));
}

} // namespace parkingdatabase
