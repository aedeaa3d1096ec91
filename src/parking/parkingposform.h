#pragma once

#include <QWidget>

class QTableView;

// The older parking form of one read-only table of whole rows.
class ParkingPOSForm : public QWidget
{
    Q_OBJECT

public:
    explicit ParkingPOSForm(QWidget *parent = nullptr);

    QTableView *tableView() const { return m_tableView; }

private:
    QTableView *m_tableView = nullptr;
};
