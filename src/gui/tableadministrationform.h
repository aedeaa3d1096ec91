#pragma once

#include <QModelIndex>
#include <QString>
#include <QWidget>

class QSplitter;
class QSqlRelationalTableModel;
class QTabWidget;
class RecordEditForm;
class RecordPropertiesAdministrationForm;
class RecordSelectForm;
class TableGraphAdministrationForm;

// Administration of one database table: the filtered record list beside tabs for the selected row's fields and
// for each companion table the database holds ("_property", "_graph", "_history", "_translation").
class TableAdministrationForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString tableName READ tableName WRITE setTableName NOTIFY tableNameChanged)

public:
    Q_INVOKABLE explicit TableAdministrationForm(QWidget *parent = nullptr);

signals:
    void tableNameChanged(QString arg);

public slots:
    QString tableName();
    void detectHistoryTable();
    void detectGraphTable();
    void setTableName(QString arg);
    void currentRowChanged(QModelIndex index);

private:
    void retranslate();

    QString m_tableName;
    QSqlRelationalTableModel *m_model = nullptr;
    QSplitter *m_splitter;
    RecordSelectForm *m_recordSelectForm;
    QTabWidget *m_tabWidget;
    RecordEditForm *m_recordEditForm;
    RecordPropertiesAdministrationForm *m_propertiesForm;
    TableGraphAdministrationForm *m_graphForm;
    QWidget *m_recordTab;
    QWidget *m_propertyTab;
    QWidget *m_graphTab;
    QWidget *m_historyTab;
    QWidget *m_translationTab;
};
