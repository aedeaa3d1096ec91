#pragma once

#include "catalogue/discountmodel.h"
#include "catalogue/itemmodel.h"
#include "catalogue/subjectmodel.h"
#include "catalogue/taxmodel.h"
#include "core/serviceowner.h"
#include "testdatabase.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTest>

#include <memory>

// Forgets the process-wide catalogue models, so that the next instance() makes and loads a new one.
inline void resetCatalogue()
{
    ServiceOwner::resetTables();
}

// A fresh, open database of the driver in the current row's column "driver". Null when the row is skipped
// (no MariaDB test server) or has failed; the test then returns.
inline std::unique_ptr<TestDatabase> openCatalogueDatabase()
{
    return TestDatabase::openForRow([] {
        resetCatalogue();
        TestDatabase::closeAll();
    });
}

// Items 10 Voda, 11 Sok and 12 Pivo, the items the link and barcode tables point at.
inline bool storeDrinks()
{
    return TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, price) VALUES (10, 'Voda', 1), "
                                             "(11, 'Sok', 2), (12, 'Pivo', 3)"));
}

// A tax model installed as the process-wide one, with the given taxes as rows; nothing is read from a database.
inline TaxModel *installTaxes(const QList<Tax *> &taxes)
{
    ServiceOwner::install(TaxModel::one, new TaxModel(), ServiceOwner::Table);
    QMap<int, Record *> map;
    for (Tax *tax : taxes)
        map.insert(tax->id(), tax);
    TaxModel::one->setMap(map);
    return TaxModel::one;
}

// Stored stock rows as "id store item quantity", in id order.
inline QStringList storedStock()
{
    QSqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT id, subject_id, item_id, quantity FROM item_stock ORDER BY id"));
    QStringList list;
    while (query.next())
        list.append(QStringLiteral("%1 %2 %3 %4")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toInt())
                        .arg(query.value(2).toInt())
                        .arg(query.value(3).toDouble()));
    return list;
}

// A model of the type installed as the process-wide one, with the records as rows; nothing is read from a database.
template<typename Model, typename T> Model *installRows(Model *&one, const QList<T *> &records)
{
    ServiceOwner::install(one, new Model(), ServiceOwner::Table);
    QMap<int, Record *> map;
    for (T *record : records)
        map.insert(record->id(), record);
    one->setMap(map);
    return one;
}

// A record of the type filled from JSON, as the server's rows arrive.
template<typename T> T *fromJson(const QJsonObject &object)
{
    auto *record = new T();
    record->loadJsonObject(object);
    return record;
}

// A record of the type filled as from a result row: every member a stored value, in the database.
template<typename T> T *fromRow(const QJsonObject &object)
{
    QSqlRecord row;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QVariant value = it.value().toVariant();
        QSqlField field(it.key(), value.type());
        field.setValue(value);
        row.append(field);
    }
    auto *record = new T();
    record->loadRecord(row);
    return record;
}

// The debug form of a value as a log line shows it.
template<typename T> QString debugText(const T &value)
{
    QString text;
    QDebug(&text) << value;
    return text;
}
