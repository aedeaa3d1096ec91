#pragma once

#include "database/record.h"

#include <QDateTime>

// One movement of counted items from one subject to another, maybe tied to a document: a row of item_log.
class ItemLog : public Record
{
public:
    ItemLog();
    ~ItemLog() override;

    QDateTime at() const;
    void setAt(const QDateTime &at);
    // The column as an int; 0 when NULL.
    QVariant document_id() const;
    void setDocument_id(const QVariant &documentId);
    int item_id() const;
    void setItem_id(int itemId);
    int source_id() const;
    void setSource_id(int sourceId);
    int destination_id() const;
    void setDestination_id(int destinationId);
    // The column count; Record::count() is the number of fields.
    int count() const;
    void setCount(int count);
};
