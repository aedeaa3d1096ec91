/*
 * Shows the subject table as a list and, beside it, the property table narrowed to the clicked
 * subject. Both views sit directly on SQL table models owned by the form. A click leads to
 * subjectSelected, which turns the row into the subject's id and puts that id into the property
 * filter.
 */
#include "subjectform.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

SubjectForm::SubjectForm(QWidget *parent)
    : QWidget(parent)
    , subjectTable(new QSqlTableModel(this))
    , propertyTable(new QSqlTableModel(this))
{
    setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    auto *groupBox = new QGroupBox(QStringLiteral("Subjekti"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    subjects = new QListView(groupBox);
    subjects->setObjectName(QStringLiteral("subjects"));
    (new QVBoxLayout(groupBox))->addWidget(subjects);
    auto *groupBox2 = new QGroupBox(QStringLiteral("Osobine"), this);
    groupBox2->setObjectName(QStringLiteral("groupBox_2"));
    properties = new QTableView(groupBox2);
    properties->setObjectName(QStringLiteral("properties"));
    properties->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(groupBox2))->addWidget(properties);
    layout->addWidget(groupBox, 2);
    layout->addWidget(groupBox2, 3);

    subjectTable->setTable(QStringLiteral("subject"));
    subjects->setModel(subjectTable);
    propertyTable->setTable(QStringLiteral("property"));
    // Until a subject is clicked the filter asks for key 0. The backticks are needed because table
    // and key are SQL keywords.
    propertyTable->setFilter(QStringLiteral("`table` = 'subject' and `key` = 0"));
    properties->setModel(propertyTable);
    subjectTable->select();
    propertyTable->select();
    // indexOf gives -1 when there is no name column; the list then falls back to column 0.
    subjects->setModelColumn(qMax(subjectTable->record().indexOf(QStringLiteral("name")), 0));
    // These columns repeat what the filter already fixes or serve as row identity, so they are
    // kept out of view. A column the table lacks gives -1 and is skipped.
    for (const char *hidden : { "id", "table", "key" }) {
        const int column = propertyTable->record().indexOf(QLatin1String(hidden));
        if (column >= 0)
            properties->setColumnHidden(column, true);
    }
    connect(subjects, &QListView::clicked, this, &SubjectForm::subjectSelected);
}

SubjectForm::~SubjectForm() = default;

// The clicked index lies in the list's display column, so the id is read from the sibling cell in
// the same row. For example, a click on a row whose id is 17 sets the filter to key = 17. An
// invalid index or a table without an id column leaves the shown properties as they were.
void SubjectForm::subjectSelected(const QModelIndex &index)
{
    const int idColumn = subjectTable->record().indexOf(QStringLiteral("id"));
    if (!index.isValid() || idColumn < 0)
        return;
    const QModelIndex idIndex = index.column() == idColumn ? index : index.sibling(index.row(), idColumn);
    // Only an integer reaches the filter text.
    const int id = subjectTable->data(idIndex).toInt();
    propertyTable->setFilter(QStringLiteral("`table` = 'subject' and `key` = %1").arg(id));
    propertyTable->select();
}
