#pragma once

#include "testdatabase.h"

#include <QTest>

#include <memory>

// The banknote catalogue and the stock subjects the cash tests book on.
namespace cashfixture {

// A fresh, open database of the driver in the current row's column "driver", with one catalogue item per
// denomination (its value in cents as id) and the subjects 3 to 6. Null when the row is skipped or failed.
inline std::unique_ptr<TestDatabase> openDatabase()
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
    QStringList items;
    for (int cents : { 5, 10, 20, 50, 100, 200, 250, 500, 1000, 2000, 2050, 5000, 12000 })
        items.append(QStringLiteral("(%1, 'novcanica %1', %2)").arg(cents).arg(cents / 100.0));
    if (!TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, price) VALUES ") + items.join(QLatin1Char(',')))
        || !TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type) VALUES (3, 'Escrow', 'escrow'), "
                                              "(4, 'Kasa', 'cashbox'), (5, 'Recycler', 'stock'), "
                                              "(6, 'Kupac', 'customer')"))) {
        QTest::qFail("the catalogue was not stored", __FILE__, __LINE__);
        return nullptr;
    }
    return database;
}

// The subject's rows as "item_id:quantity", by item id; quantities as whole numbers.
inline QStringList rows(int subject)
{
    return TestDatabase::column(QStringLiteral("SELECT %1 FROM item_stock WHERE subject_id = %2 ORDER BY item_id")
                                    .arg(Baza::dbType == QLatin1String("QMYSQL")
                                             ? QStringLiteral("CONCAT(item_id, ':', CAST(quantity AS SIGNED))")
                                             : QStringLiteral("item_id || ':' || CAST(quantity AS INTEGER)"))
                                    .arg(subject));
}

} // namespace cashfixture
