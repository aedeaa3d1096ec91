#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>

// Rows of one table as JSON, each with the rows of its child tables nested under a key.
class TableJSON : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString table READ table WRITE setTable NOTIFY tableChanged)
    Q_PROPERTY(QString childTables READ childTables WRITE setChildTables NOTIFY childTablesChanged)

public:
    Q_INVOKABLE explicit TableJSON(QObject *parent = nullptr);

signals:
    void tableChanged(QString table);
    void childTablesChanged(QString childTables);

public slots:
    void setTable(QString table);
    void setChildTables(QString childTables);
    QString table();
    QString childTables();
    QJsonArray jsonArrayWhere(QString field, int value);
    QString recordToJSON(int id);

private:
    QString m_table;
    QStringList m_childTables;
};
