#pragma once

#include "database/sqlquery.h"

#include <QWidget>

class Item;
class QDateTimeEdit;
class QLabel;
class QSortFilterProxyModel;
class QSqlQueryModel;
class QTableView;

// The item card: the document lines of one item, or of all items, that a store took part in over a date range.
// Reads only; deleted when closed.
class ItemHistoryForm : public QWidget
{
    Q_OBJECT

public:
    explicit ItemHistoryForm(int homeId, QWidget *parent = nullptr);
    ~ItemHistoryForm() override;

    // The statement as the default connection's driver reads it.
    static QString historyStatement();

    int homeId() const { return m_homeId; }

    // A record of the catalogue, not owned; null lists all items.
    Item *selectedItem = nullptr;
    SqlQuery historyQuery;
    QSqlQueryModel *historyModel = nullptr;

private slots:
    void on_itemSearch_clicked();
    void on_showHistory_clicked();

private:
    int m_homeId = 0;
    QSortFilterProxyModel *m_proxy = nullptr;
    QLabel *m_item = nullptr;
    QDateTimeEdit *m_dtStart = nullptr;
    QDateTimeEdit *m_dtEnd = nullptr;
    QTableView *m_tableView = nullptr;
};
