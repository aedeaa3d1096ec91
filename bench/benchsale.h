#pragma once

#include "database/baza.h"
#include "testdatabase.h"

#include <QSqlDatabase>
#include <QSqlRecord>

// The tax, store, payment type and invoice type that the sales of the benchmarks use.
inline bool seedSaleBasics()
{
    const QSqlDatabase db = Baza::instance()->threadConnection();
    // A server database the migrations have not reached names the customer flag "client".
    const QString customer = db.record(QStringLiteral("document_type")).contains(QStringLiteral("customer"))
        ? QStringLiteral("customer")
        : QStringLiteral("client");
    return TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type, code) VALUES (5, 'Centar', "
                                             "'store', '07')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO payment_type (id, name) VALUES (1, 'Gotovina')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync, active) VALUES (1, 'Racun', 'invoice', 0, -1, "
                                             "1, 1, 0, 0, 0, 1)")
                                  .arg(customer));
}
