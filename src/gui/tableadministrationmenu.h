#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>

class QSignalMapper;
class TableAdministrationForm;

// A menu of database tables ("*" for all of them, or names separated by ","); each entry opens an administration
// window of its table.
class TableAdministrationMenu : public QMenu
{
    Q_OBJECT
    Q_PROPERTY(QString tables READ tables WRITE setTables NOTIFY tablesChanged)

public:
    Q_INVOKABLE explicit TableAdministrationMenu(QWidget *parent = nullptr);
    ~TableAdministrationMenu() override;

signals:
    void tablesChanged(QString arg);

public slots:
    QString tables();
    void setTables(QString arg);
    void createTableForm(QString table);

private:
    QString m_tables;
    QSignalMapper *m_mapper;
    // The windows it opened: top-level, hidden on close, deleted with the menu.
    QList<QPointer<TableAdministrationForm>> m_forms;
};
