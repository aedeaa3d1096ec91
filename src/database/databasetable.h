#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// The interface of a table of rows by id; nothing implements it yet.
class DatabaseTable : public QObject
{
    Q_OBJECT

public:
    explicit DatabaseTable(QObject *parent = nullptr);

    virtual bool load() = 0;
    virtual bool save() = 0;
    virtual bool remove(int id) = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int id, const QString &column) const = 0;
    virtual void setValue(int id, const QString &column, const QVariant &value) = 0;

protected:
    QString m_table;
    QMap<int, QVariant> m_rows;
};
