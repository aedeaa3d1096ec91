/*
 * Turns a comma-separated list of table names, or a single asterisk for all tables of the
 * connection, into menu entries that open administration windows. Each action passes through the
 * signal mapper, which replaces the click with the table's name for createTableForm.
 */
#include "tableadministrationmenu.h"

#include "database/baza.h"
#include "gui/tableadministrationform.h"

#include <QAction>
#include <QSignalMapper>
#include <QStringList>

TableAdministrationMenu::TableAdministrationMenu(QWidget *parent)
    : QMenu(parent)
    , m_mapper(new QSignalMapper(this))
{
    setObjectName(QStringLiteral("tableAdministrationMenu"));
    connect(m_mapper, &QSignalMapper::mappedString, this, &TableAdministrationMenu::createTableForm);
}

TableAdministrationMenu::~TableAdministrationMenu()
{
    // The forms have no parent, so the menu has to delete them; entries already destroyed are null
    // and do no harm.
    for (const QPointer<TableAdministrationForm> &form : qAsConst(m_forms))
        delete form.data();
}

QString TableAdministrationMenu::tables()
{
    return m_tables;
}

void TableAdministrationMenu::setTables(QString arg)
{
    if (arg == m_tables)
        return;
    m_tables = arg;
    // The parts are used as they stand, blanks included, so names are written without spaces after
    // the commas.
    QStringList names = arg.split(QLatin1Char(','));
    Baza *baza = Baza::instance();
    if (arg == QLatin1String("*"))
        names = baza->threadConnection().tables(QSql::Tables);
    for (const QString &name : qAsConst(names)) {
        auto *action = new QAction(baza->trTableName(name), this);
        action->setObjectName(QStringLiteral("tableAdministrationMenu_") + name);
        connect(action, &QAction::triggered, m_mapper, qOverload<>(&QSignalMapper::map));
        // The entry shows the translated name, while the mapper keeps the real one for the
        // database.
        m_mapper->setMapping(action, name);
        addAction(action);
    }
    emit tablesChanged(arg);
}

void TableAdministrationMenu::createTableForm(QString table)
{
    // Each trigger opens a further window, also for a table that already has one.
    auto *form = new TableAdministrationForm;
    form->setObjectName(QStringLiteral("tableAdministrationForm_") + table);
    form->setTableName(table);
    form->show();
    m_forms.append(form);
}
