/*
 * Presents the printer's statusValues map as a two-column table: each entry is a row, with its
 * value in column 0 and the name found under the same key in statusNames in column 1. The model
 * keeps no copy, so data() reads the printer's maps at every call. The printer's statusChanged
 * signal runs notifyStatusChanged, which has the views either re-read the cells or start over.
 */
#include "fiscalprinterstatemodel.h"

#include "fiscal/fiscalprinter.h"

FiscalPrinterStateModel::FiscalPrinterStateModel(FiscalPrinter *printer)
    : QAbstractTableModel(nullptr)
    , m_printer(printer)
{
    // The row count last announced to the views; notifyStatusChanged compares the current count
    // with it.
    m_rows = rowCount();
    if (printer)
        connect(printer, &FiscalPrinter::statusChanged, this, &FiscalPrinterStateModel::notifyStatusChanged);
}

int FiscalPrinterStateModel::rowCount(const QModelIndex &parent) const
{
    // The QPointer turns null when the printer is destroyed, and the table then counts as empty.
    if (parent.isValid() || !m_printer)
        return 0;
    return m_printer->statusValues.size();
}

int FiscalPrinterStateModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant FiscalPrinterStateModel::data(const QModelIndex &index, int role) const
{
    if (!m_printer || index.row() < 0 || index.row() >= m_printer->statusValues.size())
        return QVariant();
    const int row = index.row();
    if (index.column() == 0) {
        const QVariant value = (m_printer->statusValues.cbegin() + row).value();
        if (role == Qt::DisplayRole)
            return value;
        if (role == Qt::CheckStateRole)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }
    if (index.column() == 1 && role == Qt::DisplayRole) {
        const int id = (m_printer->statusValues.cbegin() + row).key();
        return m_printer->statusNames.value(id);
    }
    return QVariant();
}

QVariant FiscalPrinterStateModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("vrijednost");
    case 1:
        return tr("naziv");
    default:
        return QVariant();
    }
}

void FiscalPrinterStateModel::notifyStatusChanged()
{
    const int rows = rowCount();
    // Rows the driver declared since the last notice need a reset; views would not see them otherwise.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    // Without rows the lower corner would be row -1, which is no valid index; with 5 rows the
    // range runs from (0, 0) to (4, 1).
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 1));
}
