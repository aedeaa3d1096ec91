#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class Stock;

namespace Ui {
class StockForm;
}

// One-line panel showing how full a capacity counter is; the spin box corrects its occupancy.
class StockForm : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit StockForm(QWidget *parent = nullptr);
    ~StockForm() override;

public slots:
    void setViewee(QString viewee);
    void onCapacityChanged(int c);
    void onOccupiedChanged(int o);

private:
    Ui::StockForm *ui;
    QPointer<Stock> m_stock;
    // The occupancy last reported, kept while the capacity is below it.
    int m_occupied = 0;
};
