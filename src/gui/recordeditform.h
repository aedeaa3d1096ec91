#pragma once

#include <QModelIndex>
#include <QWidget>

class QDataWidgetMapper;
class QFormLayout;
class QSqlRelationalTableModel;

// The fields of one row of a table, bound to the current row: a combo box per relation column, a line edit per other
// column, with buttons to reload, insert the edited values as a new row, delete the row and save the edits.
class RecordEditForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QModelIndex currentRow READ currentRow WRITE setCurrentRow NOTIFY currentRowChanged)

public:
    explicit RecordEditForm(QWidget *parent = nullptr);

signals:
    void currentRowChanged(QModelIndex arg);

public slots:
    QWidget *fieldWidget(int fieldIndex);
    QWidget *recordWidget();
    QSqlRelationalTableModel *model();
    void setModel(QSqlRelationalTableModel *model);
    QModelIndex currentRow();
    void setCurrentRow(QModelIndex arg);

private slots:
    void on_refresh_clicked();
    void on_insert_clicked();
    void on_remove_clicked();
    void on_save_clicked();

private:
    // The error text with the values of secret-named columns (editors and current row) masked.
    QString errorText() const;

    QModelIndex m_currentRow;
    QSqlRelationalTableModel *m_model = nullptr;
    QDataWidgetMapper *m_mapper;
    QFormLayout *m_fields;
    QWidget *m_panel = nullptr;
};
