/*
 * Gives typed access to the columns of an item_log row through the value() and insert() of Record,
 * which hold the data; the class has no fields of its own.
 */
#include "itemlog.h"

ItemLog::ItemLog()
    : Record(QStringLiteral("item_log"))
{
}

ItemLog::~ItemLog() = default;

QDateTime ItemLog::at() const
{
    return value(QStringLiteral("at")).toDateTime();
}

void ItemLog::setAt(const QDateTime &at)
{
    insert(QStringLiteral("at"), at);
}

QVariant ItemLog::document_id() const
{
    // The result is an int even for a NULL column, so isNull() on it is false and a missing
    // document reads as 0.
    return value(QStringLiteral("document_id")).toInt();
}

void ItemLog::setDocument_id(const QVariant &documentId)
{
    // Takes a QVariant, so a null one can be passed for a movement without a document.
    insert(QStringLiteral("document_id"), documentId);
}

int ItemLog::item_id() const
{
    return value(QStringLiteral("item_id")).toInt();
}

void ItemLog::setItem_id(int itemId)
{
    insert(QStringLiteral("item_id"), itemId);
}

int ItemLog::source_id() const
{
    return value(QStringLiteral("source_id")).toInt();
}

void ItemLog::setSource_id(int sourceId)
{
    insert(QStringLiteral("source_id"), sourceId);
}

int ItemLog::destination_id() const
{
    return value(QStringLiteral("destination_id")).toInt();
}

void ItemLog::setDestination_id(int destinationId)
{
    insert(QStringLiteral("destination_id"), destinationId);
}

int ItemLog::count() const
{
    return value(QStringLiteral("count")).toInt();
}

void ItemLog::setCount(int count)
{
    insert(QStringLiteral("count"), count);
}
