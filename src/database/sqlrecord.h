#pragma once

#include "database/sqlwhere.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlDriver;
class QSqlTableModel;

// The driver of the calling thread's connection.
QSqlDriver *driver();

// A QSqlRecord bound to a table: one row read by id, written back by insert or update, deleted by id.
class SqlRecord : public QSqlRecord
{
public:
    explicit SqlRecord(const QString &table);
    SqlRecord(const QString &table, int id);
    explicit SqlRecord(const QSqlTableModel &model);

    bool load(int id);
    void load(const QSqlRecord &record);
    bool loadFirst();

    int id() const { return m_id; }
    QString table() const { return m_table; }
    SqlRecord &where(const SqlWhere &where);
    bool setField(const QString &name, const QVariant &value);
    bool save();
    bool del();

    // The record as compact JSON for log lines: fields named like a secret show only their length.
    QString logJson() const;

private:
    // Values of the fields named like a secret, to be masked wherever a server's error text may quote them.
    QStringList secretValues() const;

    bool checkNames() const;
    bool insert();
    bool update();

    SqlWhere m_where;
    int m_id = 0;
    QString m_table;
    bool m_loaded = false;
};
