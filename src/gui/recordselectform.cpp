/*
 * Lists the records of one table and narrows them as the user types. setTableName fetches a model
 * and passes it to setModel, which ties the view's selection to the current row. Typed text goes
 * to setFilter, which turns it into a LIKE condition on the model. A new table or filter field
 * leads to setTableHeader, which picks the visible columns and empties the filter box.
 */
#include "recordselectform.h"

#include "database/baza.h"
#include "gui/guilog.h"
#include "gui/nullsqlrelationaldelegate.h"
#include "gui/sqlnames.h"

#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSqlRelationalTableModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

RecordSelectForm::RecordSelectForm(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("RecordSelectForm"));
    resize(481, 368);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_title = new QGroupBox(this);
    m_title->setObjectName(QStringLiteral("title"));
    outer->addWidget(m_title);
    auto *inner = new QVBoxLayout(m_title);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_filterEdit = new QLineEdit(m_title);
    m_filterEdit->setObjectName(QStringLiteral("filter"));
    m_toolButton = new QToolButton(m_title);
    m_toolButton->setObjectName(QStringLiteral("toolButton"));
    row->addWidget(m_filterEdit);
    row->addWidget(m_toolButton);
    inner->addLayout(row);
    m_table = new QTableView(m_title);
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setDragEnabled(true);
    m_table->setDragDropMode(QAbstractItemView::DragOnly);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    // The view does not take ownership of a delegate, so the table is made its parent to free it.
    m_table->setItemDelegate(new NullSqlRelationalDelegate(m_table));
    inner->addWidget(m_table);

    setWindowTitle(tr("Form"));
    m_title->setTitle(tr("Tabela"));
    m_toolButton->setText(QStringLiteral("*"));

    m_filterField = QStringLiteral("name");
    connect(m_filterEdit, &QLineEdit::textChanged, this, &RecordSelectForm::setFilter);
    // Enter selects the whole filter text, so the next typing replaces it.
    connect(m_filterEdit, &QLineEdit::returnPressed, m_filterEdit, &QLineEdit::selectAll);
    connect(this, &RecordSelectForm::tableNameChanged, m_table, &QTableView::resizeColumnsToContents);
    connect(this, &RecordSelectForm::tableNameChanged, this, &RecordSelectForm::setTableHeader);
    connect(this, &RecordSelectForm::filterFieldChanged, this, &RecordSelectForm::setTableHeader);
}

QModelIndex RecordSelectForm::currentRow()
{
    return m_currentRow;
}

void RecordSelectForm::setCurrentRow(QModelIndex arg)
{
    if (m_currentRow == arg)
        return;
    // Stored before the view is told: setCurrentIndex raises currentChanged, which calls back here
    // with the same index, and the comparison above then ends the loop.
    m_currentRow = arg;
    m_table->setCurrentIndex(arg);
    emit currentRowChanged(arg);
}

void RecordSelectForm::setTableHeader()
{
    if (m_model) {
        for (int column = 0; column < m_model->columnCount(); ++column)
            m_table->setColumnHidden(column, true);
        for (const QString &field : { QStringLiteral("id"), m_filterField }) {
            const int column = m_model->fieldIndex(field);
            if (column >= 0)
                m_table->setColumnHidden(column, false);
        }
    }
    // Clearing a non-empty box emits textChanged, so setFilter runs from here with an empty text
    // and lifts the old condition.
    m_filterEdit->clear();
}

QSqlRelationalTableModel *RecordSelectForm::model()
{
    return m_model;
}

void RecordSelectForm::setModel(QSqlRelationalTableModel *model)
{
    // A view gets a new selection model with each setModel and does not delete the old one, so the
    // old one's connections to the filter box and to this form are cut first.
    if (QItemSelectionModel *old = m_table->selectionModel()) {
        disconnect(m_filterEdit, nullptr, old, nullptr);
        disconnect(old, nullptr, this, nullptr);
    }
    m_model = model;
    m_table->setModel(model);
    if (QItemSelectionModel *selection = m_table->selectionModel()) {
        // Typing drops the highlight left from the earlier result; clearSelection does not change
        // the current index.
        connect(m_filterEdit, &QLineEdit::textChanged, selection, &QItemSelectionModel::clearSelection);
        connect(selection, &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current) { setCurrentRow(current); });
    }
    // Set before setTableHeader, because clearing the filter box there can run setFilter, which
    // checks the column against this name and the new model.
    m_tableName = model ? model->tableName() : QString();
    setTableHeader();
}

QString RecordSelectForm::tableName()
{
    return m_tableName;
}

void RecordSelectForm::setTableName(QString arg)
{
    if (m_tableName == arg)
        return;
    setModel(Baza::instance()->relationalTableModel(arg));
    if (!m_model->select()) {
        qCCritical(lcGui) << objectName() << "Greska izbora tabele" << arg;
        return;
    }
    // The name is announced only after a successful select, so listeners find the rows loaded.
    m_tableName = arg;
    emit tableNameChanged(arg);
}

QString RecordSelectForm::filter()
{
    return m_filter;
}

void RecordSelectForm::setFilter(QString arg)
{
    if (m_filter == arg)
        return;
    // Without a model the text is just kept and announced.
    m_filter = arg;
    if (m_model) {
        // The column stands in the statement only when the table has it; otherwise the list shows no row.
        const QSqlDatabase db = m_model->database();
        if (SqlNames::isColumn(db, m_tableName, m_filterField)) {
            // "an" becomes the pattern %an%, which finds "Banana". The column carries its table's
            // name because a relational model joins other tables, where a bare "name" could be
            // ambiguous.
            m_model->setFilter(QStringLiteral("%1.%2 LIKE %3")
                                   .arg(SqlNames::table(db, m_tableName), SqlNames::field(db, m_filterField),
                                        SqlNames::text(db, QLatin1Char('%') + arg + QLatin1Char('%'))));
        } else {
            qCWarning(lcGui) << objectName() << "Tabela" << m_tableName << "nema kolonu" << m_filterField;
            m_model->setFilter(QStringLiteral("1 = 0"));
        }
    }
    emit filterChanged(arg);
}

QString RecordSelectForm::filterField()
{
    return m_filterField;
}

void RecordSelectForm::setFilterField(QString arg)
{
    if (m_filterField == arg)
        return;
    // Stored before the signal, since setTableHeader answers it by showing the column named here
    // and clearing the filter box.
    m_filterField = arg;
    emit filterFieldChanged(arg);
}
