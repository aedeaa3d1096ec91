#include "stockform.h"

#include "io/forms/viewee.h"
#include "io/stock.h"
#include "ui_stockform.h"

#include <QSignalBlocker>

StockForm::StockForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::StockForm)
{
    ui->setupUi(this);
}

StockForm::~StockForm()
{
    delete ui;
}

void StockForm::setViewee(QString viewee)
{
    auto *stock = qobject_cast<Stock *>(findViewee(this, viewee, "Stock"));
    if (!stock)
        return;
    m_stock = stock;
    connect(stock, &Stock::occupiedChanged, this, &StockForm::onOccupiedChanged);
    connect(stock, &Stock::capacityChanged, this, &StockForm::onCapacityChanged);
    connect(ui->occupied, QOverload<int>::of(&QSpinBox::valueChanged), stock, &Stock::setOccupied);
    ui->group->setTitle(stock->objectName());
    onCapacityChanged(stock->capacity());
    onOccupiedChanged(stock->occupied());
}

void StockForm::onCapacityChanged(int c)
{
    // The spin box clamps to its new range: the clamp must not reach the counter, and the occupancy shown
    // comes back once the range holds it again.
    const QSignalBlocker blocker(ui->occupied);
    ui->stock->setMaximum(c);
    ui->occupied->setMaximum(c);
    if (m_stock)
        onOccupiedChanged(m_occupied);
}

void StockForm::onOccupiedChanged(int o)
{
    m_occupied = o;
    const QSignalBlocker blocker(ui->occupied);
    ui->stock->setValue(o);
    ui->occupied->setValue(o);
}
