#pragma once

// The process-wide tables the sale engine takes, a fresh database for each driver row of its tests, and the
// rows a fiscal sale starts from.

#include "../documents/documentlists.h"
#include "core/serviceowner.h"
#include "database/baza.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

namespace enginedatabase {

// Forgets every process-wide table the engine takes, so that a new database is read afresh.
inline void resetTables()
{
    resetCatalogue();
    resetDocumentLists();
    ServiceOwner::resetTables();
}

// Opens a fresh database of the driver in the current row's column "driver" and fills it with store. False
// when the row is skipped (no MariaDB test server) or has failed; the test then returns.
inline bool open(std::unique_ptr<TestDatabase> &database, const std::function<bool()> &store)
{
    QFETCH(QString, driver);
    if (!TestDatabase::available(driver)) {
        QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
        return false;
    }
    resetTables();
    TestDatabase::closeAll();
    database = std::make_unique<TestDatabase>(driver);
    if (!database->open() || !store()) {
        QTest::qFail("the test database did not open", __FILE__, __LINE__);
        return false;
    }
    return true;
}

// The closure id of a document: a server schema has it from the migrations, a fresh file database from the start.
inline bool addClosureColumn()
{
    const QSqlDatabase db = Baza::instance()->threadConnection();
    return db.record(QStringLiteral("document")).contains(QStringLiteral("fiscal_closure_id"))
        || TestDatabase::exec(QStringLiteral("ALTER TABLE document ADD fiscal_closure_id BIGINT NULL"));
}

// Items 1 and 2 with fiscal ids 11 and 12; user 1 "ana"; payment types cash and card; fiscal document type 1.
inline QStringList fiscalShopStatements()
{
    return {
        QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"),
        QStringLiteral("INSERT INTO item (id, code, name, price, tax_id, fiscal_id) VALUES "
                       "(1, 'A1', 'Majica', 3, 1, 11), (2, 'B2', 'Kapa', 20, 1, 12)"),
        QStringLiteral("INSERT INTO user (id, username, password_hash) VALUES (1, 'ana', 'x')"),
        QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id) VALUES (1, 'Gotovina', 0), (3, 'Kartica', 3)"),
        QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, report, fiscal, sync) "
                       "VALUES (1, 'Racun', 'invoice', 0, 0, 1, 0, 0, 1, 0)")
            .arg(customerColumn()),
    };
}

} // namespace enginedatabase
