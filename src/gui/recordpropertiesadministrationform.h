/*
 * A widget whose state is a table name, a record id and one model, which is replaced whenever a
 * different table is accepted.
 */
#pragma once

#include <QString>
#include <QWidget>

class QSqlTableModel;
class QTableView;

// The name and value rows of one record of a table, kept in the table's companion table "<table>_property".
class RecordPropertiesAdministrationForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString tableName READ tableName WRITE setTableName NOTIFY tableNameChanged)
    Q_PROPERTY(QString recordId READ recordId WRITE setRecordId NOTIFY recordIdChanged)

public:
    explicit RecordPropertiesAdministrationForm(QWidget *parent = nullptr);

signals:
    // Sent only after the new model is in place; a refused table name sends nothing.
    void tableNameChanged(QString arg);
    void recordIdChanged(QString arg);

public slots:
    QString tableName();
    QString recordId();
    void setTableHeader();
    void setTableName(QString arg);
    void setRecordId(QString arg);

private slots:
    void on_refresh_clicked();
    void on_insert_clicked();
    void on_remove_clicked();
    void on_save_clicked();

private:
    void warnQuery();

    QString m_tableName;
    QString m_recordId;
    // Null until the first table is accepted; afterwards a child of this form.
    QSqlTableModel *m_model = nullptr;
    QTableView *m_table;
};
