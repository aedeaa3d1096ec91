/*
 * Shows two filtered lists, the users in the current shift and those outside it, and moves the
 * selected ones between them. A move goes through Shift, which changes the staff rows; then the
 * shift is marked for sending and both queries run again, so the lists show what the table holds.
 * Filtering happens in proxy models on top and leaves the queries alone.
 */
#include "shiftform.h"
#include "ui_shiftform.h"

#include "users/shift.h"

#include <QSortFilterProxyModel>
#include <QSqlQueryModel>

namespace {

// %1 takes IN or NOT IN and %2 the shift id: IN with shift 12 lists the users who have a row in
// shift_user for shift 12.
const char *const usersOf = "SELECT u.id, u.username from user u WHERE u.id %1 (select user_id from shift_user su "
                            "where su.shift_id = %2)";

} // namespace

ShiftForm::ShiftForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ShiftForm)
    , m_inShift(new QSqlQueryModel(this))
    , m_outOfShift(new QSqlQueryModel(this))
    , m_outFilter(new QSortFilterProxyModel(this))
    , m_inFilter(new QSortFilterProxyModel(this))
{
    ui->setupUi(this);
    Shift::instance()->dbSelectLast();
    for (QSortFilterProxyModel *filter : { m_outFilter, m_inFilter }) {
        // Column 1 of the query is the user name, the text being filtered; column 0 is the id.
        filter->setFilterKeyColumn(1);
        filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    }
    m_outFilter->setSourceModel(m_outOfShift);
    m_inFilter->setSourceModel(m_inShift);
    ui->out->setModel(m_outFilter);
    ui->in->setModel(m_inFilter);
    refresh();
    // A view takes a column only once its model has it.
    ui->out->setModelColumn(1);
    ui->in->setModelColumn(1);
}

ShiftForm::~ShiftForm()
{
    delete ui;
}

void ShiftForm::refresh()
{
    const QString shiftId = QString::number(Shift::instance()->id());
    m_inShift->setQuery(QString::fromLatin1(usersOf).arg(QStringLiteral("IN"), shiftId));
    m_outOfShift->setQuery(QString::fromLatin1(usersOf).arg(QStringLiteral("NOT IN"), shiftId));
}

// Any name other than "in" means the list of users outside the shift.
QList<int> ShiftForm::selectedUsers(const QString &list) const
{
    QListView *view = list == QLatin1String("in") ? ui->in : ui->out;
    QSortFilterProxyModel *filter = list == QLatin1String("in") ? m_inFilter : m_outFilter;
    QList<int> ids;
    const QModelIndexList rows = view->selectionModel()->selectedIndexes();
    // The selected rows are those of the filtered list, so the id is read through the same filter:
    // row 0 there may be row 5 of the query.
    for (const QModelIndex &index : rows)
        ids.append(filter->index(index.row(), 0).data().toInt());
    return ids;
}

void ShiftForm::on_join_clicked()
{
    const QList<int> users = selectedUsers(QStringLiteral("out"));
    Shift *shift = Shift::instance();
    for (int user : users)
        shift->userJoin(user);
    if (!users.isEmpty())
        shift->markForSync();
    refresh();
}

void ShiftForm::on_leave_clicked()
{
    const QList<int> users = selectedUsers(QStringLiteral("in"));
    Shift *shift = Shift::instance();
    for (int user : users)
        shift->userLeave(user);
    if (!users.isEmpty())
        shift->markForSync();
    refresh();
}

void ShiftForm::on_outFilter_textChanged(const QString &text)
{
    m_outFilter->setFilterFixedString(text);
}

void ShiftForm::on_inFilter_textChanged(const QString &text)
{
    m_inFilter->setFilterFixedString(text);
}

void ShiftForm::on_out_doubleClicked(const QModelIndex &) { }

void ShiftForm::on_in_doubleClicked(const QModelIndex &) { }

void ShiftForm::on_close_clicked()
{
    close();
}
