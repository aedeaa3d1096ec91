/*
 * Fills the head of an item form in two independent steps. The caption comes from the catalogue in
 * memory, the rows from a query on the default database connection. Both log failures in the
 * category passed in, under the form's object name.
 */
#include "itemrowsheading.h"

#include "catalogue/item.h"
#include "catalogue/itemmodel.h"

#include <QDebug>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>

const Item *ItemRowsHeading::show(int itemId, QLabel *label, const QObject *form,
                                  QMessageLogger::CategoryFunction category)
{
    const auto *item = static_cast<const Item *>(ItemModel::instance()->idMap.value(itemId));
    if (!item) {
        qCCritical(category).noquote() << form->objectName() << "Nije pronadjen artikal id: " << itemId;
        return nullptr;
    }
    label->setText(item->code() + QStringLiteral(" (id: ") + QString::number(itemId) + QStringLiteral(")\n")
                   + item->name());
    // This is the catalogue's own object, not a copy.
    return item;
}

void ItemRowsHeading::read(QSqlQueryModel &rows, const QString &select, int itemId, const QObject *form,
                           QMessageLogger::CategoryFunction category)
{
    // Built from the integer id only.
    rows.setQuery(select + QString::number(itemId), QSqlDatabase::database());
    // setQuery() returns nothing, so a failure has to be read from the model's last error.
    if (rows.lastError().isValid())
        qCWarning(category).noquote() << form->objectName() << rows.lastError().text();
}
