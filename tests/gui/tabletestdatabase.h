#pragma once

#include "database/baza.h"
#include "testdatabase.h"

#include <QSqlRelationalTableModel>
#include <QTest>

#include <memory>

// The database of a test row of the driver column (skipped for MySQL without the test server). The shared table
// models are forgotten when it opens and before it goes away, so that none outlives its connection.
class TableTestDatabase
{
public:
    TableTestDatabase()
    {
        QFETCH(QString, driver);
        forgetModels();
        m_database = TestDatabase::openFor(driver);
    }
    ~TableTestDatabase() { forgetModels(); }

    explicit operator bool() const { return bool(m_database); }
    QString driver() const { return m_database->driver(); }
    bool isMysql() const { return driver() == QLatin1String("QMYSQL"); }

    static void forgetModels()
    {
        qDeleteAll(Baza::relationalTableModelMap);
        Baza::relationalTableModelMap.clear();
    }

private:
    std::unique_ptr<TestDatabase> m_database;
};
