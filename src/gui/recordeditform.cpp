/*
 * Edits the rows of a QSqlRelationalTableModel in a form built from its columns. setModel rebuilds
 * the field panel and maps each column to a line edit, or to a combo box where the column has a
 * relation; setCurrentRow then moves the mapper to a row through currentRowChanged. The insert,
 * save and remove slots switch the model to manual submit for their work, so the database is
 * written when submitAll runs. Errors are logged through errorText, which masks the values of
 * secret columns.
 */
#include "recordeditform.h"

#include "core/prompt.h"
#include "core/secret.h"
#include "database/sqlscript.h"
#include "gui/editbuttonrow.h"
#include "gui/guilog.h"
#include "gui/nullsqlrelationaldelegate.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDebug>
#include <QFormLayout>
#include <QLineEdit>
#include <QMetaProperty>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QVBoxLayout>

namespace {

// Switches the model to manual submit for the life of the guard and restores its strategy after.
class ManualSubmit
{
public:
    explicit ManualSubmit(QSqlTableModel *model)
        : m_model(model)
        , m_strategy(model->editStrategy())
    {
        // Changing the strategy reverts the model's pending changes, here and again in the
        // destructor: whatever has not been submitted when the guard ends is dropped.
        model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    }
    ~ManualSubmit() { m_model->setEditStrategy(m_strategy); }

private:
    QSqlTableModel *m_model;
    QSqlTableModel::EditStrategy m_strategy;
};

} // namespace

RecordEditForm::RecordEditForm(QWidget *parent)
    : QWidget(parent)
    , m_mapper(new QDataWidgetMapper(this))
{
    resize(485, 427);
    QVBoxLayout *layout
        = Gui::addEditButtonRow(this, staticMetaObject, "buttons", { "refresh", "insert", "remove", "save" });
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *contentsLayout = new QVBoxLayout(contents);
    contentsLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    m_fields = new QFormLayout;
    m_fields->setObjectName(QStringLiteral("fields"));
    contentsLayout->addLayout(m_fields);
    scroll->setWidget(contents);
    layout->addWidget(scroll);
    setWindowTitle(tr("Form"));

    m_mapper->setItemDelegate(new NullSqlRelationalDelegate(m_mapper));
    // Typed values stay in the widgets until submit() is called; moving to another row discards
    // them.
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    connect(this, &RecordEditForm::currentRowChanged, m_mapper, &QDataWidgetMapper::setCurrentModelIndex);
    QMetaObject::connectSlotsByName(this);
}

QWidget *RecordEditForm::fieldWidget(int fieldIndex)
{
    // relationModel returns null for a column without a relation, which then gets a line edit.
    if (QSqlTableModel *related = m_model->relationModel(fieldIndex)) {
        auto *combo = new QComboBox(this);
        combo->setModel(related);
        // The combo box lists the display column of the related table, while its rows still hold
        // the key that on_insert_clicked reads.
        combo->setModelColumn(related->fieldIndex(m_model->relation(fieldIndex).displayColumn()));
        m_mapper->addMapping(combo, fieldIndex);
        qCWarning(lcGui) << "kreiran combobox" << fieldIndex;
        return combo;
    }
    auto *edit = new QLineEdit(this);
    m_mapper->addMapping(edit, fieldIndex);
    return edit;
}

QWidget *RecordEditForm::recordWidget()
{
    auto *panel = new QWidget(this);
    auto *form = new QFormLayout(panel);
    const QSqlRecord record = m_model->record();
    // The names come from the table itself, because a relational model can report the display
    // column's name in place of the foreign key's.
    const QSqlRecord columns = m_model->database().record(m_model->tableName());
    for (int column = 0; column < record.count(); ++column) {
        QWidget *field = fieldWidget(column);
        field->setParent(panel);
        field->setObjectName(columns.fieldName(column));
        form->addRow(m_model->headerData(column, Qt::Horizontal).toString(), field);
    }
    return panel;
}

QSqlRelationalTableModel *RecordEditForm::model()
{
    return m_model;
}

void RecordEditForm::setModel(QSqlRelationalTableModel *model)
{
    // Another table replaces the field panel and its mappings.
    m_mapper->clearMapping();
    delete m_panel;
    m_panel = nullptr;
    // Reset without a signal, so that the first row chosen in the new model differs from it and is
    // announced.
    m_currentRow = QModelIndex();
    m_model = model;
    // Has to come before recordWidget: changing the mapper's model clears its mappings, and the
    // new fields would lose theirs.
    m_mapper->setModel(model);
    if (!model)
        return;
    m_panel = recordWidget();
    m_fields->addRow(m_panel);
}

QModelIndex RecordEditForm::currentRow()
{
    return m_currentRow;
}

void RecordEditForm::setCurrentRow(QModelIndex arg)
{
    // Setting the same row again emits nothing, so listeners that set the row back cause no loop.
    if (m_currentRow == arg)
        return;
    m_currentRow = arg;
    emit currentRowChanged(arg);
}

void RecordEditForm::on_refresh_clicked()
{
    // Refills the widgets from the model and loses unsaved input; the database is not read again.
    m_mapper->revert();
}

void RecordEditForm::on_insert_clicked()
{
    if (!m_model)
        return;
    QSqlRecord record = m_model->record();
    // The key is left to the database.
    record.setGenerated(0, false);
    for (int column = 1; column < record.count(); ++column) {
        QWidget *widget = m_mapper->mappedWidgetAt(column);
        // A column without a widget is left out of the INSERT, so the database applies its
        // default.
        if (!widget) {
            record.setGenerated(column, false);
            continue;
        }
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            const QAbstractItemModel *related = combo->model();
            // Stores column 0 of the related row and not the text shown: choosing Milk from a row
            // (7, Milk) writes 7. With nothing selected the index is -1 and the value is invalid.
            record.setValue(column, related->index(combo->currentIndex(), 0).data());
            continue;
        }
        // The user property is the one a widget marks as its edited value, such as text for a
        // QLineEdit.
        const QByteArray property = widget->metaObject()->userProperty().name();
        const QVariant value = widget->property(property.constData());
        // An empty field is stored as NULL, not as an empty string.
        if (value.toString().isEmpty())
            record.setNull(column);
        else
            record.setValue(column, value);
    }
    // With manual submit the new row waits in the model's cache, so insertRows and setRecord reach
    // the database as one INSERT in submitAll.
    ManualSubmit manual(m_model);
    const int row = m_model->rowCount();
    if (!m_model->insertRows(row, 1) || !m_model->setRecord(row, record) || !m_model->submitAll()) {
        qCCritical(lcGui) << errorText();
        // A refused row does not stay behind in the shared model.
        m_model->revertAll();
    }
    // A model already holding data is read again without the filter, so a new row that the filter
    // would have hidden is present before the mapper goes to the last one.
    m_model->setFilter(QString());
    m_mapper->toLast();
}

void RecordEditForm::on_save_clicked()
{
    if (!m_model)
        return;
    ManualSubmit manual(m_model);
    // Copies the widgets into the model's cache; submitAll below writes them to the database.
    if (!m_mapper->submit())
        qCCritical(lcGui) << tr("%1: Error saving record - %2").arg(objectName(), errorText());
    if (!m_model->submitAll())
        qCCritical(lcGui) << errorText();
}

void RecordEditForm::on_remove_clicked()
{
    if (!m_model)
        return;
    Prompt::Question question;
    question.kind = Prompt::Confirm;
    question.title = tr("Delete record?");
    question.label = tr("Are you sure that you want to delete current record");
    question.okText = tr("Delete");
    question.cancelText = tr("Cancel");
    if (!Prompt::ask(question).accepted)
        return;
    {
        // The inner block ends the guard before select(), so a delete the database refused is
        // reverted and the rows are then read afresh under the old strategy.
        ManualSubmit manual(m_model);
        // Without a current row the index is -1, removeRow returns false and the error is logged.
        if (m_model->removeRow(m_mapper->currentIndex()))
            qCDebug(lcGui) << tr("%1: Deleted record from %2").arg(objectName(), m_model->tableName());
        else
            qCCritical(lcGui) << tr("%1: Error deleting record - %2").arg(objectName(), errorText());
        if (!m_model->submitAll())
            qCCritical(lcGui) << errorText();
    }
    m_model->select();
}

QString RecordEditForm::errorText() const
{
    // Database errors can quote the values of a statement, so those of secret columns are
    // collected for masking. Callers check m_model first, as it is used here without a test.
    QStringList secrets;
    const QSqlRecord columns = m_model->database().record(m_model->tableName());
    const int row = m_mapper->currentIndex();
    for (int column = 0; column < columns.count(); ++column) {
        if (!isSecretName(columns.fieldName(column)))
            continue;
        if (row >= 0)
            secrets << m_model->data(m_model->index(row, column), Qt::EditRole).toString();
        // The typed value may differ from the one in the model, and either can appear in the
        // error, so both are collected.
        if (QWidget *widget = m_mapper->mappedWidgetAt(column))
            secrets << widget->property(widget->metaObject()->userProperty().name()).toString();
    }
    secrets.removeAll(QString());
    return SqlScript::masked(m_model->lastError().text(), secrets);
}
