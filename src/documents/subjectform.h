#pragma once
#include <QWidget>

class QListView;
class QSqlTableModel;
class QTableView;

// A list of partners beside the property rows of the chosen one.
class SubjectForm : public QWidget
{
    Q_OBJECT
public:
    explicit SubjectForm(QWidget *parent = nullptr);
    ~SubjectForm() override;

    QListView *subjects;
    QTableView *properties;
    QSqlTableModel *subjectTable;
    QSqlTableModel *propertyTable;

public slots:
    void subjectSelected(const QModelIndex &index);
};
