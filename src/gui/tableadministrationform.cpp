/*
 * Joins a record list with tabs for one database table, and setTableName drives it all. That
 * method hands one model to both the list and the edit form, keeps just the tabs whose companion
 * tables exist, and then loads the rows. A row change in the list goes straight to the edit form,
 * and as a record id to the properties form. The five tab pages are created once and outlive their
 * removal from the tab widget, so they can be put back for another table.
 */
#include "tableadministrationform.h"

#include "database/baza.h"
#include "gui/guilog.h"
#include "gui/recordeditform.h"
#include "gui/recordpropertiesadministrationform.h"
#include "gui/recordselectform.h"
#include "gui/sqlnames.h"
#include "gui/tablegraphadministrationform.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QSplitter>
#include <QSqlRelationalTableModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The layout and the tab widget take over the content and the page as children, which is why both
// are created without a parent. Without content the tab stays an empty page with no layout.
// Captions are left empty here and filled in by retranslate.
QWidget *page(QTabWidget *tabs, const char *name, QWidget *content, const char *layoutName)
{
    auto *tab = new QWidget;
    tab->setObjectName(QLatin1String(name));
    if (content) {
        auto *layout = new QVBoxLayout(tab);
        layout->setObjectName(QLatin1String(layoutName));
        layout->addWidget(content);
    }
    tabs->addTab(tab, QString());
    return tab;
}

} // namespace

TableAdministrationForm::TableAdministrationForm(QWidget *parent)
    : QWidget(parent)
{
    resize(847, 611);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    layout->addWidget(m_splitter);

    m_recordSelectForm = new RecordSelectForm(m_splitter);
    m_recordSelectForm->setObjectName(QStringLiteral("recordSelectForm"));
    m_tabWidget = new QTabWidget(m_splitter);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    m_splitter->addWidget(m_recordSelectForm);
    m_splitter->addWidget(m_tabWidget);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 2);

    m_recordEditForm = new RecordEditForm;
    m_recordEditForm->setObjectName(QStringLiteral("recordEditForm"));
    m_propertiesForm = new RecordPropertiesAdministrationForm;
    m_propertiesForm->setObjectName(QStringLiteral("recordPropertiesAdministrationForm"));
    m_graphForm = new TableGraphAdministrationForm;
    m_graphForm->setObjectName(QStringLiteral("tableGraphAdministrationForm"));
    m_recordTab = page(m_tabWidget, "recordTab", m_recordEditForm, "verticalLayout_3");
    m_propertyTab = page(m_tabWidget, "propertyTab", m_propertiesForm, "verticalLayout_4");
    m_graphTab = page(m_tabWidget, "graphTab", m_graphForm, "verticalLayout_5");
    m_historyTab = page(m_tabWidget, "historyTab", nullptr, nullptr);
    m_translationTab = page(m_tabWidget, "tab", nullptr, nullptr);
    m_tabWidget->setCurrentIndex(0);
    retranslate();

    // The edit form takes the index itself; the properties form needs an id, which the slot of
    // this class reads from the row.
    connect(m_recordSelectForm, &RecordSelectForm::currentRowChanged, m_recordEditForm, &RecordEditForm::setCurrentRow);
    connect(m_recordSelectForm, &RecordSelectForm::currentRowChanged, this,
            &TableAdministrationForm::currentRowChanged);
}

QString TableAdministrationForm::tableName()
{
    return m_tableName;
}

void TableAdministrationForm::detectHistoryTable()
{
    const QString history = m_tableName + QStringLiteral("_history");
    const bool found = SqlNames::isTable(history);
    if (found)
        qCDebug(lcGui) << tr("%1: Detected history table %2").arg(objectName(), history);
    // Only enables or disables the page; whether the tab is there at all is decided in
    // setTableName.
    m_historyTab->setEnabled(found);
}

void TableAdministrationForm::detectGraphTable() { }

void TableAdministrationForm::setTableName(QString arg)
{
    // The same name again rebuilds nothing and only refreshes the captions.
    if (arg != m_tableName) {
        m_tableName = arg;
        m_model = Baza::instance()->relationalTableModel(arg);
        // List and edit form must get the same model, because the row index sent by one is used by
        // the other.
        m_recordSelectForm->setModel(m_model);
        m_recordEditForm->setModel(m_model);

        // The tabs show the companion tables of this table, in their fixed order, whatever an earlier table had.
        const bool graph = SqlNames::isTable(arg + QStringLiteral("_graph"));
        // Both answers are kept because they are used twice: to set up the form and to decide on
        // its tab.
        const bool property = SqlNames::isTable(arg + QStringLiteral("_property"));
        if (graph)
            m_graphForm->setTableName(arg);
        if (property)
            m_propertiesForm->setTableName(arg);
        const QList<QPair<QWidget *, bool>> pages
            = { { m_recordTab, true },
                { m_propertyTab, property },
                { m_graphTab, graph },
                { m_historyTab, SqlNames::isTable(arg + QStringLiteral("_history")) },
                { m_translationTab, SqlNames::isTable(arg + QStringLiteral("_translation")) } };
        // Counts the pages kept so far, which is the place where the next one belongs. Going from
        // a table with only the General tab to one with graph and history tables, General stays at
        // 0, the missing property page does not advance the count, graph is inserted at 1 and
        // history at 2.
        int position = 0;
        for (const auto &entry : pages) {
            const int index = m_tabWidget->indexOf(entry.first);
            if (!entry.second) {
                // Takes the page out without deleting it, so the member pointer stays valid for a
                // later insertTab.
                if (index >= 0)
                    m_tabWidget->removeTab(index);
                continue;
            }
            if (index < 0)
                m_tabWidget->insertTab(position, entry.first, QString());
            ++position;
        }
        // The id shown so far belongs to the former table; it is cleared before the new rows load.
        m_propertiesForm->setRecordId(QString());
        // Rows are loaded only now, when both views hold the model and the tabs fit the table;
        // listeners to the signal find the form complete.
        m_model->select();
        emit tableNameChanged(arg);
    }
    retranslate();
}

void TableAdministrationForm::currentRowChanged(QModelIndex index)
{
    if (!index.isValid()) {
        m_propertiesForm->setRecordId(QString());
        return;
    }
    // Gives -1 when the table has no id column, and the properties form then gets an empty id.
    const int column = m_model ? m_model->fieldIndex(QStringLiteral("id")) : -1;
    // The id comes from the same row whichever cell is current: with the cell at row 4, column 2
    // and id in column 0, the cell at row 4, column 0 is read.
    m_propertiesForm->setRecordId(column < 0 ? QString() : index.sibling(index.row(), column).data().toString());
}

void TableAdministrationForm::retranslate()
{
    setWindowTitle(tr("Form"));
    const QList<QPair<QWidget *, QString>> captions = { { m_recordTab, tr("General") },
                                                        { m_propertyTab, tr("Properties") },
                                                        { m_graphTab, tr("Graph") },
                                                        { m_historyTab, tr("History") },
                                                        { m_translationTab, tr("Translation") } };
    for (const auto &caption : captions) {
        // The index is -1 for a page that is taken out at the moment. Since the caption belongs to
        // the tab and not to the page, it must be set again after each insertion.
        const int index = m_tabWidget->indexOf(caption.first);
        if (index >= 0)
            m_tabWidget->setTabText(index, caption.second);
    }
}
