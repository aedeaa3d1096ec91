#pragma once

#include "testdatabase.h"

#include <QString>
#include <QTest>

#include <memory>

// A fresh, open database of the driver in the current row's column "driver". Null when the row is skipped
// (no MariaDB test server) or has failed; the test then returns.
inline std::unique_ptr<TestDatabase> openUserDatabase()
{
    QFETCH(QString, driver);
    if (!TestDatabase::available(driver)) {
        QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
        return nullptr;
    }
    auto database = std::make_unique<TestDatabase>(driver);
    if (!database->open()) {
        QTest::qFail("the test database did not open", __FILE__, __LINE__);
        return nullptr;
    }
    return database;
}
