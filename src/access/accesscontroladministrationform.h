#pragma once

#include <QModelIndex>
#include <QString>
#include <QWidget>

class QSqlRelationalTableModel;
class QSqlTableModel;
class QTableView;

// The subjects that hold cards, their properties and access records; a card presented while the window is open
// selects its owner or is given to the selected subject.
class AccessControlAdministrationForm : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit AccessControlAdministrationForm(QWidget *parent = nullptr);
    ~AccessControlAdministrationForm() override;

    QTableView *subjectView() const { return m_subjects; }
    QTableView *propertyView() const { return m_properties; }
    QSqlTableModel *propertyModel() const { return m_propertyModel; }
    QSqlRelationalTableModel *recordModel() const { return m_recordModel; }

public slots:
    void subjectSelected(QModelIndex index);
    void cardRead(QString code);

private slots:
    void on_btnNewSubject_clicked();
    void on_btnDeleteSubject_clicked();

private:
    QTableView *m_subjects = nullptr;
    QTableView *m_properties = nullptr;
    QTableView *m_records = nullptr;
    QSqlTableModel *m_propertyModel = nullptr;
    QSqlRelationalTableModel *m_recordModel = nullptr;
};
