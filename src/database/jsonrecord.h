#pragma once

#include <QJsonObject>
#include <QSqlRecord>
#include <QString>

// A table row as the members of a JSON object, read by id; no state and no writes.
class JsonRecord : public QJsonObject
{
public:
    explicit JsonRecord(const QString &table = QString());
    virtual ~JsonRecord();

    virtual void load(int id);
    virtual void load(const QSqlRecord &record);

    int id() const;
    QString tableName() const { return m_table; }

private:
    QString m_table;
};
