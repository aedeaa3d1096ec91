#pragma once

// The payment type table of the import tests: read from each driver's database, and a select on it that fails.

#include "testdatabase.h"

#include <QTest>

// Rows of columns "driver" and "tableReadable": each driver with its payment types stored, and with their table
// gone.
inline void paymentTypeTableRows()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("tableReadable");
    for (const auto &driver : TestDatabase::drivers()) {
        QTest::newRow(driver.first + " seeded") << driver.second << true;
        QTest::newRow(driver.first + " failed select") << driver.second << false;
    }
}

// Stores the payment types (the rows of an insert); when the table is not to be readable, renames it away.
inline bool storePaymentTypes(const QString &rows, bool tableReadable)
{
    return TestDatabase::exec(QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal, reference, "
                                             "client, contact, installment, remote_id) VALUES ")
                              + rows)
        && (tableReadable
            || TestDatabase::exec(QStringLiteral("ALTER TABLE payment_type RENAME TO payment_type_away")));
}
