/*
 * Holds a list of rates and shows it as a table in which the row number is the tax group. New
 * rates arrive through replace(), which runs setTaxList in the model's thread; the reset there
 * makes the views read everything again.
 */
#include "fiscaltaxmodel.h"

#include <QChar>
#include <QMetaObject>
#include <QString>

FiscalTaxModel::FiscalTaxModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int FiscalTaxModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_taxes.size();
}

int FiscalTaxModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant FiscalTaxModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (role != Qt::DisplayRole || row < 0 || row >= m_taxes.size())
        return QVariant();
    switch (index.column()) {
    case 0:
        return row;
    case 1:
        // Row 0 gives A, row 1 gives B.
        return QString(QChar(65 + row)) + QLatin1Char(' ');
    case 2:
        return QString::number(m_taxes.at(row), 'f', 2);
    default:
        return QVariant();
    }
}

void FiscalTaxModel::setTaxList(QList<double> taxes)
{
    beginResetModel();
    m_taxes = taxes;
    endResetModel();
}

// The lambda carries its own copy of the rates, because a queued call runs after the caller has
// returned and its list may be gone.
void FiscalTaxModel::replace(const QList<double> &taxes)
{
    // A call still queued when the model goes is dropped with it.
    QMetaObject::invokeMethod(
        this, [this, taxes]() { setTaxList(taxes); }, Qt::AutoConnection);
}

void FiscalTaxModel::resetModel()
{
    beginResetModel();
    endResetModel();
}
