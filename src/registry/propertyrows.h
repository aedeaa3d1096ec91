#pragma once

#include <QString>
#include <QVariant>

#include <cstddef>
#include <vector>

class QSqlQuery;
class RowPrefetch;

// The rows of table object_property of every object, read at once for a configuration run and kept grouped by
// object, each object's rows in the order they were read.
class PropertyRows
{
public:
    struct Row
    {
        int objectId;
        QString name;
        QVariant value;
    };

    void append(int objectId, const QString &name, const QVariant &value);
    // What the reader read ahead for the statement: object_id, name and value, row after row.
    void take(RowPrefetch *reader, int statement);
    // The rows of a query that selects object_id, name and value.
    void read(QSqlQuery &query);
    // Groups the rows by object; from then on the rows answer for every object.
    void finish();
    bool loaded() const { return m_loaded; }
    void clear();

    // Where the object's rows begin; they run while a row has its id. Indices, not iterators: configuring an
    // object may start a configuration run of its own.
    std::size_t firstOf(int objectId) const;
    std::size_t size() const { return m_rows.size(); }
    const Row &at(std::size_t index) const { return m_rows[index]; }

private:
    std::vector<Row> m_rows;
    bool m_loaded = false;
};
