#pragma once

// The process-wide tables the sale engine takes, and a fresh database for each driver row of its tests.

#include "../documents/documentlists.h"
#include "core/serviceowner.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/usermodel.h"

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

} // namespace enginedatabase
