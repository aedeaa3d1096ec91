#pragma once

#include <QLoggingCategory>
#include <QString>

class Item;
class QLabel;
class QObject;
class QSqlQueryModel;

// The head of a form that lists one item's rows (stock rows, barcodes): the item's caption and its rows read
// straight from the database.
namespace ItemRowsHeading {

// Shows the catalogue's item in the label as "code (id: N)" over its name; null, after a critical line in the
// form's category and with the label unchanged, when the catalogue has no item of that id.
const Item *show(int itemId, QLabel *label, const QObject *form, QMessageLogger::CategoryFunction category);
// Reads the item's rows with the select, which ends in "item_id = ", the id appended; a failed query is a
// warning in the form's category.
void read(QSqlQueryModel &rows, const QString &select, int itemId, const QObject *form,
          QMessageLogger::CategoryFunction category);

} // namespace ItemRowsHeading
