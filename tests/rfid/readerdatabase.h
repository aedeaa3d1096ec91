#pragma once

#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "core/serviceowner.h"
#include "documents/cardmodel.h"
#include "testdatabase.h"

#include <QTest>

#include <memory>

// The database of a card reader test, on one driver; closing it also drops the card and subject models and the
// frozen clock, so the next test starts from nothing.
struct ReaderDatabase
{
    std::unique_ptr<TestDatabase> database;

    // Skips without the driver's server; fails when the database does not open.
    bool open(const QString &driver)
    {
        database = TestDatabase::openFor(driver);
        return database != nullptr;
    }

    void close()
    {
        ServiceOwner::resetTables();
        Clock::reset();
        database.reset();
        TestDatabase::closeAll();
    }
};
