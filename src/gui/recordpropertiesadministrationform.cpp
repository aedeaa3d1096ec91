/*
 * Edits the property rows of one record through a single table model. setTableName swaps in a
 * model for the companion table, and setRecordId then filters that model to one owner and loads
 * it, so the table name has to be set first. The button slots work on the same model and do
 * nothing until a table has been accepted.
 */
#include "recordpropertiesadministrationform.h"

#include "core/secret.h"
#include "database/sqlscript.h"
#include "gui/editbuttonrow.h"
#include "gui/guilog.h"
#include "gui/sqlnames.h"

#include <QDebug>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

RecordPropertiesAdministrationForm::RecordPropertiesAdministrationForm(QWidget *parent)
    : QWidget(parent)
{
    resize(473, 392);
    QVBoxLayout *layout
        = Gui::addEditButtonRow(this, staticMetaObject, "buttons", { "refresh", "insert", "remove", "save" });
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("table"));
    layout->addWidget(m_table);
    setWindowTitle(tr("Form"));
    // Slots are matched to children by object name, so this runs after the buttons and the table
    // exist.
    QMetaObject::connectSlotsByName(this);
}

QString RecordPropertiesAdministrationForm::tableName()
{
    return m_tableName;
}

QString RecordPropertiesAdministrationForm::recordId()
{
    return m_recordId;
}

void RecordPropertiesAdministrationForm::setTableHeader()
{
    if (!m_model)
        return;
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_table->setColumnHidden(column, true);
    // fieldIndex gives -1 for a column the table lacks, and such a column is skipped.
    for (const char *field : { "id", "name", "value" }) {
        const int column = m_model->fieldIndex(QLatin1String(field));
        if (column >= 0)
            m_table->setColumnHidden(column, false);
    }
    m_table->horizontalHeader()->setStretchLastSection(true);
}

void RecordPropertiesAdministrationForm::setTableName(QString arg)
{
    qCWarning(lcGui) << "set tbl" << arg;
    if (arg == m_tableName)
        return;
    const QString properties = arg + QStringLiteral("_property");
    // For "item" the companion is "item_property". When it is missing, the form is disabled and
    // the earlier name, model and record id stay, because nothing has been assigned yet.
    if (!SqlNames::isTable(properties)) {
        setEnabled(false);
        qCWarning(lcGui) << tr("%1: table `%2` not found").arg(objectName(), properties);
        return;
    }
    m_tableName = arg;
    setEnabled(true);
    QSqlTableModel *old = m_model;
    m_model = new QSqlTableModel(this, QSqlDatabase());
    m_model->setTable(properties);
    // The view moves to the new model before the old one is deleted, so it never points at a dead
    // model.
    m_table->setModel(m_model);
    delete old;
    // Forgetting the id lets the same id be set again and filtered against the new table.
    m_recordId.clear();
    setTableHeader();
    setRecordId(QString());
    emit tableNameChanged(arg);
}

void RecordPropertiesAdministrationForm::setRecordId(QString arg)
{
    // A non-empty table name also guarantees a model, since setTableName sets both together.
    if (m_tableName.isEmpty() || arg == m_recordId)
        return;
    m_recordId = arg;
    // The owner column stands in the statement only when the table has it; the id is the driver's literal.
    const QSqlDatabase db = m_model->database();
    const QString owner = m_tableName + QStringLiteral("_id");
    if (SqlNames::isColumn(db, m_model->tableName(), owner))
        m_model->setFilter(QStringLiteral("%1 = %2").arg(SqlNames::field(db, owner), SqlNames::text(db, arg)));
    else
        m_model->setFilter(QStringLiteral("1 = 0"));
    // setFilter re-queries only a model that already holds rows, so the first load needs this
    // call.
    m_model->select();
    emit recordIdChanged(arg);
}

// The database's reason goes with the statement; values of properties named like a secret are masked in it.
void RecordPropertiesAdministrationForm::warnQuery()
{
    QStringList secrets;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QSqlRecord record = m_model->record(row);
        if (isSecretName(record.value(QStringLiteral("name")).toString()))
            secrets << record.value(QStringLiteral("value")).toString();
    }
    secrets.removeAll(QString());
    qCWarning(lcGui) << m_model->query().executedQuery() << SqlScript::masked(m_model->lastError().text(), secrets);
}

void RecordPropertiesAdministrationForm::on_insert_clicked()
{
    if (!m_model)
        return;
    QSqlRecord record = m_model->record();
    record.setValue(m_tableName + QStringLiteral("_id"), m_recordId.isNull() ? QString::fromLatin1("") : m_recordId);
    record.setNull(QStringLiteral("id"));
    // Leaves the key out of the INSERT, so the database assigns it.
    record.setGenerated(QStringLiteral("id"), false);
    record.setValue(QStringLiteral("name"), QString::fromLatin1(""));
    record.setValue(QStringLiteral("value"), QStringLiteral("?"));
    if (!m_model->insertRecord(-1, record))
        warnQuery();
    if (!m_model->submitAll())
        warnQuery();
    if (!m_model->select())
        warnQuery();
}

void RecordPropertiesAdministrationForm::on_remove_clicked()
{
    if (!m_model)
        return;
    // Without a current cell the row is -1, which removeRow refuses.
    m_model->removeRow(m_table->currentIndex().row());
    m_model->submitAll();
}

void RecordPropertiesAdministrationForm::on_save_clicked()
{
    if (!m_model)
        return;
    // The edits are written before the reload, because select() discards whatever is still
    // pending.
    m_model->submitAll();
    m_model->select();
}

void RecordPropertiesAdministrationForm::on_refresh_clicked()
{
    if (!m_model)
        return;
    m_model->revertAll();
    m_model->select();
}
