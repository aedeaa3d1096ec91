#pragma once

// The shop of the sales screen tests: store 2 of company 1, a few items, three document types, cash and card,
// an engine that counts its closes and may refuse discounts, and the running of modal dialogs by a timer.

#include "../documents/documentlists.h"
#include "catalogue/discount.h"
#include "core/serviceowner.h"
#include "database/sequence.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "keptdatabase.h"
#include "sale/poscore.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QApplication>
#include <QPointer>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace retailshop {

inline void resetTables()
{
    resetCatalogue();
    resetDocumentLists();
    ServiceOwner::resetTables();
    qDeleteAll(Sequence::map);
    Sequence::map.clear();
}

// Adds the columns ("table", "column", "type") that the server schema gets from migrations, where missing.
inline bool addMigratedColumns(const QList<QStringList> &columns)
{
    const QSqlDatabase db = Baza::instance()->threadConnection();
    for (const QStringList &column : columns) {
        if (!db.record(column.at(0)).contains(column.at(1))
            && !TestDatabase::exec(
                QStringLiteral("ALTER TABLE %1 ADD %2 %3 NULL").arg(column.at(0), column.at(1), column.at(2))))
            return false;
    }
    return true;
}

// The migrated columns the sales screen reads.
inline QList<QStringList> shopColumns()
{
    return { { "document_item", "item_stock_id", "INT" }, { "document", "fiscal_closure_id", "BIGINT" },
             { "payment", "guarantor_id", "INT" },        { "item", "part_number", "VARCHAR(50)" },
             { "document_item", "size", "VARCHAR(20)" },  { "document_item", "color", "VARCHAR(50)" } };
}

// Opens a fresh database of the driver in the current row's column "driver", fills it with store and loads an
// engine on store 2, its first shift made (and logged) before a test looks at the log. False when the row is
// skipped (no MariaDB test server) or has failed; the test then returns.
template<typename Engine>
bool open(std::unique_ptr<TestDatabase> &database, std::unique_ptr<Engine> &engine, const std::function<bool()> &store)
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
    engine = std::make_unique<Engine>();
    engine->setStoreId(QStringLiteral("2"));
    engine->load();
    Shift::instance();
    return true;
}

// As open(), on the driver's database that the class keeps, put back as store filled it.
template<typename Engine>
bool open(KeptDatabases &databases, TestDatabase *&database, std::unique_ptr<Engine> &engine,
          const std::function<bool()> &store)
{
    QFETCH(QString, driver);
    if (!TestDatabase::available(driver)) {
        QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
        return false;
    }
    resetTables();
    database = databases.take(driver, store);
    if (!database) {
        QTest::qFail("the test database did not open", __FILE__, __LINE__);
        return false;
    }
    engine = std::make_unique<Engine>();
    engine->setStoreId(QStringLiteral("2"));
    engine->load();
    Shift::instance();
    return true;
}

// The shop, with user 1 ("ana") and, unless told otherwise, an open shift of hers.
inline bool storeShop(bool openShift = true)
{
    if (!addMigratedColumns(shopColumns()))
        return false;
    if (!TestDatabase::exec(QStringLiteral("INSERT INTO user (id, username, password_hash) VALUES (1, 'ana', 'x')")))
        return false;
    if (openShift
        && !TestDatabase::exec(
            QStringLiteral("INSERT INTO shift (id, user_id, `start`) VALUES (3, 1, '2026-12-01 08:00:00')")))
        return false;
    return TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type, code, status) VALUES "
                                             "(1, 'Preduzece', 'company', NULL, 'aktivan'), "
                                             "(2, 'Prodavnica', 'store', '01', 'aktivan'), "
                                             "(8, 'Kupac', 'partner', 'K8', 'aktivan'), "
                                             "(9, 'Dužnik', 'partner', 'K9', 'aktivan B'), "
                                             "(10, 'Bivši', 'partner', 'K10', 'bivsi')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price, tax_id) VALUES "
                                             "(1, '101', 'Voda', 2.5, 1), (2, '102', 'Sok', 2.5, 1), "
                                             "(3, '103', 'Kafa', 2, 1), (4, '104', 'Poklon', 0, 1), "
                                             "(13, '513', 'Kapa', 6, 1)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item_barcode (id, item_id, barcode, quantity) VALUES "
                                             "(1, 1, '3800000000010', 1)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, subject_id, item_id, size, color, quantity) "
                                             "VALUES (1, 2, 13, 'S', 'crvena', 4), (2, 2, 13, 'M', 'plava', 2)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal, reference) "
                                             "VALUES (1, 'Gotovina', 0, 0, 0), (3, 'Kartica', 3, 1, 1)"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO discount (id, name, type, edit, percent, amount, valid_from, valid_until, "
                              "reference, deleted) VALUES (2, 'Penzioneri', 'O', 0, 10, 0, NULL, NULL, NULL, 0)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync, active) VALUES "
                                             "(1, 'Fiskalni račun', 'invoice', 0, -1, 1, 0, 1, 1, 1, 1), "
                                             "(2, 'Račun bez PDV-a', 'invoice', 1, -1, 1, 0, 1, 1, 1, 1), "
                                             "(3, 'Povrat', 'return', 0, 1, -1, 0, 1, 0, 1, 1)")
                                  .arg(customerColumn()));
}

// Counts its closes; refuses discounts when told to.
class CountingPos : public PosCore
{
public:
    int completes = 0;
    bool refuseDiscounts = false;

    bool completeCurrentDocument() override
    {
        ++completes;
        return PosCore::completeCurrentDocument();
    }
    bool checkoutDiscountJob(Discount *discount) override
    {
        return !refuseDiscounts && PosCore::checkoutDiscountJob(discount);
    }
};

// A test's own shop database with an engine on store 2; close() after each test.
struct Shop
{
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<CountingPos> engine;

    // As open(), with the shop stored.
    bool open()
    {
        qRegisterMetaType<Document *>();
        return retailshop::open(database, engine, [] { return storeShop(); });
    }
    void close()
    {
        engine.reset();
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }
};

// The databases a sales screen test class keeps, the one the running test uses (or has of its own) and the
// engine on it; a test class takes them as members by deriving from this beside QObject.
template<typename Engine> struct ShopFixture
{
    KeptDatabases databases;
    TestDatabase *database = nullptr;
    // A database of a test's own.
    std::unique_ptr<TestDatabase> own;
    std::unique_ptr<Engine> engine;

    // The end of a test: the engine before the tables it read, then the databases, the kept ones put back.
    void releaseShop()
    {
        engine.reset();
        resetTables();
        database = nullptr;
        own.reset();
        databases.release();
        TestDatabase::closeAll();
    }
};

inline DocumentItem *line(int itemId, double quantity, double price)
{
    auto *item = new DocumentItem();
    item->setItemId(itemId);
    item->setQuantity(quantity);
    item->setPrice(price);
    item->setDescription(QStringLiteral("Stavka %1").arg(itemId));
    return item;
}

inline int count(const QString &table)
{
    return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

inline QVariant documentValue(int id, const QString &column)
{
    return TestDatabase::value(QStringLiteral("SELECT %1 FROM document WHERE id = %2").arg(column).arg(id));
}

template<typename T> T *child(QWidget &screen, const char *name)
{
    return screen.findChild<T *>(QLatin1String(name));
}

// Runs the action on the first modal dialog of type T that becomes active; gives up after 20 s, so that a
// dialog that never opens leaves no timer behind. The dialog must be closed by the action.
template<typename T> QPointer<QTimer> whenShown(std::function<void(T *)> action)
{
    auto *timer = new QTimer();
    timer->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, tries]() {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
            return;
        }
        if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return timer;
}

} // namespace retailshop
