#pragma once

#include <QModelIndex>
#include <QWidget>

class QSortFilterProxyModel;
class QSqlQueryModel;
class Shift;
namespace Ui {
class ShiftForm;
}

// Moves users into and out of the current shift: the users outside it on the left, those in it on the right.
// It asks for the current shift at each use, so a shift started while it is open is the one it changes.
class ShiftForm : public QWidget
{
    Q_OBJECT

public:
    explicit ShiftForm(QWidget *parent = nullptr);
    ~ShiftForm() override;

public slots:
    void refresh();

private slots:
    void on_close_clicked();
    void on_join_clicked();
    void on_leave_clicked();
    void on_outFilter_textChanged(const QString &text);
    void on_inFilter_textChanged(const QString &text);
    void on_out_doubleClicked(const QModelIndex &index);
    void on_in_doubleClicked(const QModelIndex &index);

private:
    // The selected user ids of a list, in the order the selection gives them.
    QList<int> selectedUsers(const QString &list) const;

    Ui::ShiftForm *ui;
    QSqlQueryModel *m_inShift;
    QSqlQueryModel *m_outOfShift;
    QSortFilterProxyModel *m_outFilter;
    QSortFilterProxyModel *m_inFilter;
};
