#pragma once

// What the back-office window tests share: a database with two stores, fiscal days, shifts and sales.
#include "../documents/documentlists.h"
#include "core/clock.h"
#include "core/serviceowner.h"
#include "database/baza.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "logcapture.h"
#include "scriptedprompt.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QApplication>
#include <QSqlDriver>
#include <QTest>

#include <memory>

// A widget of the window by its object name.
template<class T> inline T *child(QWidget *form, const char *name)
{
    T *widget = form->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

inline void resetBackOfficeTables()
{
    resetCatalogue();
    resetDocumentLists();
    ServiceOwner::resetTables();
}

// Stores 1 and 2. Fiscal day 1 (Z 16) ran from 2026-03-09 07:00 to 2026-03-10 07:00; day 2 is open since then.
// Type 1 is fiscal, type 2 is not. Documents (store, time, state, fiscal id, remote id, lines = payments):
//  11 store 1, 03-10 07:00, ok, -, -: 2 x 5.00 - 1.00 + 1 x 3.50 = 12.50, paid 10.00 cash
//  12 store 1, 03-10 09:00, ok, 501, 7: 1 x 5.00, paid 5.00 card
//  13 store 2, 03-10 10:00, ok, 502, -: 1 x 3.50, paid 3.50 cash
//  14 store 1, 03-10 11:00, type 2: 1 x 5.00, paid 5.00
//  15 store 1, 03-10 12:00, deleted: 1 x 5.00, paid 5.00
//  16 store 1, 03-09 08:00, ok, 400, 5: 1 x 5.00, paid 5.00 cash
//  21 store 1, 03-12 10:00, ok, 600, 9: 1 x 0.30, paid 0.10 + 0.20 cash (on the open day, which has no end)
//  22 store 2 to store 1 (customer), 03-12 11:00, type 2: 4 x Majica at 2.00, and a line of 0 Kapa
// Shifts: 1 of "ana" 03-10 08:00 to 10:00, 2 of "marko" from 03-10 09:30, open.
inline bool storeSales()
{
    const QStringList statements = {
        QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Prodavnica Centar'), (2, 'Prodavnica Tuzi')"),
        QStringLiteral("INSERT INTO user (id, name, username, password_hash) VALUES (1, 'Ana', 'ana', 'x'), "
                       "(2, 'Marko', 'marko', 'x')"),
        QStringLiteral("INSERT INTO shift (id, number, user_id, start, %1) VALUES "
                       "(1, 1, 1, '2026-03-10 08:00:00', '2026-03-10 10:00:00'), "
                       "(2, 2, 2, '2026-03-10 09:30:00', NULL)")
            .arg(Baza::instance()->threadConnection().driver()->escapeIdentifier(QStringLiteral("end"),
                                                                                 QSqlDriver::FieldName)),
        QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"),
        QStringLiteral("INSERT INTO item (id, code, name, price, tax_id, fiscal_id) VALUES "
                       "(1, 'A1', 'Majica', 5, 1, 11), (2, 'B2', 'Kapa', 3.5, 1, 12), (3, 'C3', 'Sal', 0.3, 1, 13)"),
        QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id) VALUES (1, 'Gotovina', 0), (2, 'Kartica', 1)"),
        QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, report, fiscal, sync, "
                       "active) VALUES (1, 'Racun', 'invoice', 0, 0, 1, 0, 0, 1, 0, 1), "
                       "(2, 'Otpremnica', 'transfer', 0, 0, 0, 0, 0, 0, 0, 2)")
            .arg(customerColumn()),
        QStringLiteral("INSERT INTO fiscal_closure (id, closure, total, started_at, closed_at) VALUES "
                       "(1, 16, 5, '2026-03-09 07:00:00', '2026-03-10 07:00:00'), "
                       "(2, 0, 0, '2026-03-10 07:00:00', NULL)"),
        QStringLiteral("INSERT INTO document (id, type, type_id, number, issue_date, status, customer_id, supplier_id, "
                       "fiscal_id, remote_id, description) VALUES "
                       "(11, 'invoice', 1, 1, '2026-03-10 07:00:00', 'ok', NULL, 1, NULL, NULL, 'prvi'), "
                       "(12, 'invoice', 1, 2, '2026-03-10 09:00:00', 'ok', NULL, 1, 501, 7, 'drugi'), "
                       "(13, 'invoice', 1, 3, '2026-03-10 10:00:00', 'ok', NULL, 2, 502, NULL, 'tuzi'), "
                       "(14, 'transfer', 2, 4, '2026-03-10 11:00:00', 'ok', NULL, 1, NULL, NULL, 'nefiskalni'), "
                       "(15, 'invoice', 1, 5, '2026-03-10 12:00:00', 'deleted', NULL, 1, NULL, NULL, 'obrisan'), "
                       "(16, 'invoice', 1, 6, '2026-03-09 08:00:00', 'ok', NULL, 1, 400, 5, 'juce'), "
                       "(21, 'invoice', 1, 7, '2026-03-12 10:00:00', 'ok', NULL, 1, 600, 9, 'sitno'), "
                       "(22, 'transfer', 2, 8, '2026-03-12 11:00:00', 'ok', 1, 2, NULL, NULL, 'prenos')"),
        QStringLiteral("INSERT INTO document_item (id, document_id, item_id, description, quantity, price, discount) "
                       "VALUES (31, 11, 1, 'Majica', 2, 5, 1), (32, 11, 2, 'Kapa', 1, 3.5, 0), "
                       "(33, 12, 1, 'Majica', 1, 5, 0), (34, 13, 2, 'Kapa', 1, 3.5, 0), "
                       "(35, 14, 1, 'Majica', 1, 5, 0), (36, 15, 1, 'Majica', 1, 5, 0), "
                       "(37, 16, 1, 'Majica', 1, 5, 0), (38, 21, 3, 'Sal', 1, 0.3, 0), "
                       "(39, 22, 1, 'Majica', 4, 2, 0), (40, 22, 2, 'Kapa', 0, 3.5, 0)"),
        QStringLiteral("INSERT INTO payment (id, document_id, payment_type_id, type, received, price) VALUES "
                       "(51, 11, 1, 0, 10, 10), (52, 12, 2, 1, 5, 5), (53, 13, 1, 0, 3.5, 3.5), "
                       "(54, 14, 1, 0, 5, 5), (55, 15, 1, 0, 5, 5), (56, 16, 1, 0, 5, 5), "
                       "(57, 21, 1, 0, 0.1, 0.1), (58, 21, 1, 0, 0.2, 0.2)"),
    };
    for (const QString &statement : statements) {
        if (!TestDatabase::exec(statement))
            return false;
    }
    return true;
}

// The database of one test function.
class BackOfficeFixture
{
public:
    std::unique_ptr<TestDatabase> database;

    bool open()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver)) {
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        resetBackOfficeTables();
        TestDatabase::closeAll();
        database = std::make_unique<TestDatabase>(driver);
        if (!database->open() || !storeSales()) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        return true;
    }
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Clock::reset();
        resetBackOfficeTables();
        database.reset();
        TestDatabase::closeAll();
    }
};
