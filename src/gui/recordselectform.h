/*
 * A widget that offers its table, filter text, filter column and current row as properties, each
 * with a change signal. The model can come from a table name or be handed in directly.
 */
#pragma once

#include <QModelIndex>
#include <QString>
#include <QWidget>

class QGroupBox;
class QLineEdit;
class QSqlRelationalTableModel;
class QTableView;
class QToolButton;

// The record list of a table: its key and one name column, filtered by a "contains" match on that column.
class RecordSelectForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString tableName READ tableName WRITE setTableName NOTIFY tableNameChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString filterField READ filterField WRITE setFilterField NOTIFY filterFieldChanged)
    Q_PROPERTY(QModelIndex currentRow READ currentRow WRITE setCurrentRow NOTIFY currentRowChanged)

public:
    explicit RecordSelectForm(QWidget *parent = nullptr);

signals:
    void tableNameChanged(QString arg);
    void filterChanged(QString arg);
    void filterFieldChanged(QString arg);
    // The index is that of the current cell, so its row tells the record while its column can be
    // whichever cell was chosen.
    void currentRowChanged(QModelIndex arg);

public slots:
    QModelIndex currentRow();
    void setCurrentRow(QModelIndex arg);
    void setTableHeader();
    QSqlRelationalTableModel *model();
    // Takes the table name from the model without sending tableNameChanged; a null model empties
    // the name.
    void setModel(QSqlRelationalTableModel *model);
    QString tableName();
    void setTableName(QString arg);
    QString filter();
    void setFilter(QString arg);
    QString filterField();
    void setFilterField(QString arg);

private:
    QString m_tableName;
    QString m_filter;
    QString m_filterField;
    // A plain index, good only until the model resets, as it does on a new filter.
    QModelIndex m_currentRow;
    // Used but not deleted by this form.
    QSqlRelationalTableModel *m_model = nullptr;

    QGroupBox *m_title;
    QLineEdit *m_filterEdit;
    QToolButton *m_toolButton;
    QTableView *m_table;
};
