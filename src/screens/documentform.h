#pragma once

#include <QWidget>

class QDataWidgetMapper;
class QSqlRelationalTableModel;

namespace Ui {
class DocumentForm;
}

// Steps through the stored documents one row at a time; edits stay in the model and are never written back.
class DocumentForm : public QWidget
{
    Q_OBJECT

public:
    explicit DocumentForm(QWidget *parent = nullptr);
    ~DocumentForm() override;

private slots:
    void on_print_clicked();

private:
    Ui::DocumentForm *ui;
    QSqlRelationalTableModel *m_model;
    QDataWidgetMapper *m_mapper;
};
