// Table display names and the shared relational models of the database manager.
#include "baza.h"
#include "database/databaselog.h"

#include "database/sqlquery.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QtGlobal>

namespace {

struct Name
{
    const char *key;
    const char *source;
};

// Compared as whole names by trTableName, so the order is free. QT_TRANSLATE_NOOP only marks the
// text for the translation tools; the lookup happens in tr() at run time, in the language then
// installed.
const Name tableNames[] = {
    { "access_record", QT_TRANSLATE_NOOP("Baza", "Access Record") },
    { "document", QT_TRANSLATE_NOOP("Baza", "Document") },
    { "document_item", QT_TRANSLATE_NOOP("Baza", "Document Item") },
    { "fiscal_closure", QT_TRANSLATE_NOOP("Baza", "Fiscal Closure") },
    { "item", QT_TRANSLATE_NOOP("Baza", "Item") },
    { "collection", QT_TRANSLATE_NOOP("Baza", "Item Group") },
    { "language", QT_TRANSLATE_NOOP("Baza", "Language") },
    { "object", QT_TRANSLATE_NOOP("Baza", "Object") },
    { "payment", QT_TRANSLATE_NOOP("Baza", "Payment") },
    { "property", QT_TRANSLATE_NOOP("Baza", "Property") },
    { "script", QT_TRANSLATE_NOOP("Baza", "Script") },
    { "sequence", QT_TRANSLATE_NOOP("Baza", "Sequence") },
    { "subject", QT_TRANSLATE_NOOP("Baza", "Subject") },
    { "tax", QT_TRANSLATE_NOOP("Baza", "Tax") },
    { "translation", QT_TRANSLATE_NOOP("Baza", "Translation") },
    { "user", QT_TRANSLATE_NOOP("Baza", "User") },
    { "shift", QT_TRANSLATE_NOOP("Baza", "Shift") },
    { "variable", QT_TRANSLATE_NOOP("Baza", "Variable") },
};

// The leading underscore keeps the tables property and translation themselves from matching. No
// entry is the ending of another, so at most one fits a name.
const Name suffixes[] = {
    { "_graph", QT_TRANSLATE_NOOP("Baza", " [Graph]") },
    { "_history", QT_TRANSLATE_NOOP("Baza", " [History]") },
    { "_property", QT_TRANSLATE_NOOP("Baza", " [Property]") },
    { "_translation", QT_TRANSLATE_NOOP("Baza", " [Translation]") },
};

struct FieldName
{
    const char *table;
    const char *field;
    const char *source;
};

// Searched by table and field together, since the same column name occurs in several tables. A
// column not listed here is shown under its database name.
const FieldName fieldNames[] = {
    { "document", "type", "Type" },
    { "document", "customer_id", "Customer ID" },
    { "document", "supplier_id", "Supplier ID" },
    { "document", "description", "Decription" },
    { "document", "issue_date", "Issue Date" },
    { "document", "receipt_date", "Receipt Date" },
    { "document", "due_date", "Due Date" },
    { "document", "payment_date", "Payment Date" },
    { "document", "status", "Status" },
    { "document_item", "document_id", "Document ID" },
    { "document_item", "item_id", "Item ID" },
    { "document_item", "description", "Decription" },
    { "document_item", "quantity", "Quantity" },
    { "document_item", "price", "Price" },
    { "document_item", "discount", "Discount" },
    { "fiscal_closure", "closure", "Closure seq" },
    { "fiscal_closure", "total", "Total" },
    { "fiscal_closure", "closed_at", "Close Date" },
    { "fiscal_closure", "started_at", "Start Date" },
    { "item", "collection_id", "Collection ID" },
    { "item", "tax_id", "Tax ID" },
    { "item", "type", "Type" },
    { "item", "name", "Name" },
    { "item", "measure", "Measure" },
    { "item", "price", "Price" },
    { "language", "code", "Code" },
    { "language", "name", "Name" },
    { "object", "class", "Class" },
    { "object", "name", "Name" },
    { "object", "config", "Config" },
    { "object", "active", "Active" },
    { "subject", "address", "Address" },
    { "subject", "code", "Code" },
    { "subject", "vat", "VAT" },
    { "subject", "type", "Type" },
    { "subject", "name", "Name" },
    { "subject", "status", "Status" },
    { "tax", "name", "Name" },
    { "tax", "percent", "Percent" },
    { "tax", "tax_group", "Tax Group" },
    { "translation", "language_code", "language Code" },
    { "translation", "context", "Context" },
    { "translation", "text", "Text" },
    { "translation", "translation", "Translation" },
    { "user", "name", "Name" },
    { "user", "password", "Password" },
    { "user", "username", "Username" },
    { "user", "email", "e-mail" },
    { "user", "visible", "Visible" },
    { "user", "active", "Active" },
    { "user", "flags", "Flags" },
    { "shift", "end", "End" },
    { "shift", "start", "Start" },
    { "shift", "user_id", "User ID" },
};

const Name itemTypes[] = {
    { "service", "Service" },
    { "money", "Money" },
    { "good", "Good" },
};

} // namespace

// Holds one model per table name, shared by its callers and kept without a parent: a filter or
// unsaved edit set by one caller is seen by the others, and deleting a returned model would leave
// a dangling pointer here.
QMap<QString, QSqlRelationalTableModel *> Baza::relationalTableModelMap;

// A full name wins; otherwise one suffix is cut off and the rest is looked up by the same method,
// so document_item_history gives Document Item [History]. Each call gets a shorter name, so the
// recursion ends. An unknown rest stays as it is: foo_graph gives foo [Graph].
QString Baza::trTableName(QString table)
{
    for (const Name &name : tableNames) {
        if (table == QLatin1String(name.key))
            return tr(name.source);
    }
    for (const Name &suffix : suffixes) {
        const QLatin1String ending(suffix.key);
        if (table.endsWith(ending))
            return trTableName(table.left(table.size() - ending.size())) + tr(suffix.source);
    }
    return table;
}

// The table name goes to tr() as the disambiguation, so a translator can render Name or Type
// differently for each table.
QString Baza::trFieldName(QString table, QString field)
{
    for (const FieldName &name : fieldNames) {
        if (table == QLatin1String(name.table) && field == QLatin1String(name.field))
            return tr(name.source, table.toUtf8().constData());
    }
    return field;
}

// Only item.type has values with display texts; for other columns, and for a type that itemTypes
// lacks, the stored value is returned as it is.
QString Baza::trFieldValue(QString table, QString field, QString value)
{
    if (table != QLatin1String("item") || field != QLatin1String("type"))
        return value;
    for (const Name &name : itemTypes) {
        if (value == QLatin1String(name.key))
            return tr(name.source, "Item.Type");
    }
    return value;
}

// Builds the model on the first request for a table and later returns the same one without
// selecting again, so a caller that needs fresh rows selects itself. The result is never null: a
// refused name yields a model without a table, which is cached as well.
QSqlRelationalTableModel *Baza::relationalTableModel(QString table)
{
    if (QSqlRelationalTableModel *cached = relationalTableModelMap.value(table))
        return cached;
    auto *model = new QSqlRelationalTableModel(nullptr, QSqlDatabase());
    // The model quotes the name itself, but not every driver escapes a quote inside it: only plain names get a table.
    if (!isPlainName(table)) {
        qCCritical(lcDatabase) << objectName() << "Ime tabele nije dozvoljeno" << table;
    } else {
        model->setTable(table);
        // A left join keeps rows whose foreign key is NULL or points to no row; the default inner
        // join would drop them from the model.
        model->setJoinMode(QSqlRelationalTableModel::LeftJoin);
        // Read before the relations are set and the rows selected, while the record still names
        // the table's own columns, which trFieldName needs for its lookup.
        const QSqlRecord record = model->record();
        for (int column = 0; column < record.count(); ++column)
            model->setHeaderData(column, Qt::Horizontal, trFieldName(table, record.fieldName(column)), Qt::EditRole);
        detectRelations(model);
        model->select();
    }
    relationalTableModelMap.insert(table, model);
    return model;
}

// Makes foreign key columns show the name of the row they point to. MySQL is asked for its
// declared foreign keys; other drivers go by naming, where tax_id refers to the id of a table tax.
// Must run before select(), which builds the join from the relations set here.
void Baza::detectRelations(QSqlRelationalTableModel *m_table)
{
    QSqlDatabase db = threadConnection();
    const QSqlRecord record = m_table->record();
    // A referenced table without a "name" column would make the whole select fail: its key stays a plain value.
    auto relate = [&](int column, const QString &table, const QString &key) {
        if (column < 0)
            return;
        if (!db.record(table).contains(QStringLiteral("name"))) {
            qCDebug(lcDatabase) << objectName() << "Tabela" << table << "nema kolonu name, polje ostaje vrijednost"
                                << record.fieldName(column);
            return;
        }
        m_table->setRelation(column, QSqlRelation(table, key, QStringLiteral("name")));
        const QSqlRelation relation = m_table->relation(column);
        qCDebug(lcDatabase) << column << table << key << (relation.isValid() ? "true" : "false")
                            << m_table->relationModel(column);
    };

    if (db.driverName() == QLatin1String("QMYSQL")) {
        SqlQuery query(db);
        // The view lists primary and unique keys too, with NULL as the referenced schema; the last
        // condition leaves those out, as well as keys into another database.
        query.prepare(QStringLiteral("SELECT COLUMN_NAME, REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME "
                                     "FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = ? "
                                     "AND TABLE_NAME = ? AND REFERENCED_TABLE_SCHEMA = ?"));
        query.addBindValue(dbName);
        query.addBindValue(m_table->tableName());
        query.addBindValue(dbName);
        if (!query.exec()) {
            qCCritical(lcDatabase) << "detect relations error " << query.lastError().text();
            return;
        }
        while (query.next())
            relate(record.indexOf(query.value(0).toString()), query.value(1).toString(), query.value(2).toString());
        // Naming is not consulted on MySQL, even when no foreign key was found.
        return;
    }

    const QStringList tables = db.tables(QSql::Tables);
    for (int column = 0; column < record.count(); ++column) {
        const QString field = record.fieldName(column);
        if (!field.endsWith(QLatin1String("_id")))
            continue;
        // Three is the length of _id: collection_id gives collection. If no table has the
        // resulting name, the column keeps its plain value.
        const QString base = field.left(field.size() - 3);
        if (!tables.contains(base))
            continue;
        qCDebug(lcDatabase) << " Podesavam relaciju za polje " << m_table->tableName() + QLatin1Char('.') + field;
        relate(column, base, QStringLiteral("id"));
    }
}
