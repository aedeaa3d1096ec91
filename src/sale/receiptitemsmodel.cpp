/*
 * Shows receipt lines to a view and passes edits and discounts on to them. data() formats the
 * amounts that ReceiptItem derives at the time of the call, so nothing is cached here. setData()
 * and applyDiscount() change a line through its own methods, which recalculate its discount, and
 * then announce the row through changedRow(). Code that changes the public list directly bypasses
 * these signals and has to notify the views itself.
 */
#include "receiptitemsmodel.h"

#include "catalogue/discount.h"
#include "catalogue/item.h"
#include "sale/salelog.h"

#include <QCoreApplication>
#include <QFont>

#include <algorithm>

namespace {

// Shared by columnCount(), index(), headerData() and changedRow(); a new column also needs its
// case in data() and headerData().
const int columns = 6;

// The context is part of the lookup key: a translation is found when it is filed under this same
// name.
QString translated(const char *text)
{
    return QCoreApplication::translate("QAbstractItemModel", text);
}

// Three significant digits below 10, four from 10 on.
QString percentText(double value)
{
    // The test uses the signed value, so reductions get three digits whatever their size: 12.34
    // gives "12.34%" and -12.34 gives "-12.3%".
    return QString::number(value, 'g', value < 10 ? 3 : 4) + QLatin1Char('%');
}

} // namespace

ReceiptItemsModel::ReceiptItemsModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

ReceiptItemsModel::~ReceiptItemsModel() = default;

int ReceiptItemsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : lines.size();
}

int ReceiptItemsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QModelIndex ReceiptItemsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= lines.size() || column < 0 || column >= columns)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex ReceiptItemsModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

QVariant ReceiptItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= lines.size())
        return QVariant();
    const int column = index.column();
    // The flags are turned into a plain int, which is what views read for this role.
    if (role == Qt::TextAlignmentRole)
        return int(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::FontRole) {
        QFont font;
        if (column == 5)
            font.setWeight(QFont::Bold);
        return font;
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    const ReceiptItem line = lines.at(index.row());
    const QLatin1Char newLine('\n');
    switch (column) {
    case 0:
        // A line filled by ReceiptItem::load() gets no item pointer there, so the code may be
        // missing and the first text line is then blank.
        return (line.item ? line.item->code() : QString()) + newLine + line.name();
    case 1:
        return QString::number(line.quantity(), 'f', 3) + newLine
            + (line.measure.isEmpty() ? QStringLiteral("kom.") : line.measure);
    case 2:
        return QString::number(line.priceNoTax(), 'f', 2) + newLine + QString::number(line.price(), 'f', 2);
    case 3: {
        const double discount = line.discount();
        // A line without a discount shows an empty cell, which also keeps 0 / 0 out of the percent
        // for a line worth nothing.
        if (discount == 0)
            return QVariant();
        // The percent is worked back from the amount, so stacked discounts show as one figure: -5
        // on a line of 20 gives "-25%" above "-5.00".
        return percentText(discount * 100 / line.totalNoDiscount()) + newLine + QString::number(discount, 'f', 2);
    }
    case 4:
        return percentText(line.taxPercent) + newLine + QString::number(line.taxValue(), 'f', 2);
    case 5:
        return QString::number(line.total(), 'f', 2);
    default:
        return QVariant();
    }
}

QVariant ReceiptItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return translated("šira\nnaziv artikla");
    case 1:
        return translated("količina\nmjera");
    case 2:
        return translated("cijena\ncij.+pdv");
    case 3:
        return translated("popust %\npopust €");
    case 4:
        return translated("porez %\nporez €");
    // Sections outside the table were turned away above, so this is column 5.
    default:
        return translated("ukupno");
    }
}

Qt::ItemFlags ReceiptItemsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QAbstractItemModel::flags(index);
    return QAbstractItemModel::flags(index) | Qt::ItemIsEditable;
}

bool ReceiptItemsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= lines.size())
        return false;
    ReceiptItem &line = lines[index.row()];
    switch (index.column()) {
    case 0:
        line.setName(value.toString());
        break;
    case 1:
        line.setQuantity(value.toDouble());
        break;
    case 2:
        line.setPrice(value.toDouble());
        break;
    default:
        break;
    }
    // The whole row is announced, since a new quantity or price also moves the discount, tax and
    // total cells.
    changedRow(index.row());
    return true;
}

bool ReceiptItemsModel::insertRow(int row, const QModelIndex &parent)
{
    return insertRows(row, 1, parent);
}

bool ReceiptItemsModel::insertRows(int row, int count, const QModelIndex &)
{
    if (row < 0 || row > lines.size() || count < 1)
        return false;
    // The last row is inclusive: 3 lines inserted at row 2 take rows 2 to 4. A row equal to the
    // list size appends.
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i)
        lines.insert(row, ReceiptItem());
    endInsertRows();
    return true;
}

bool ReceiptItemsModel::removeRow(int row, const QModelIndex &parent)
{
    return removeRows(row, 1, parent);
}

bool ReceiptItemsModel::removeRows(int row, int count, const QModelIndex &)
{
    // Only the part of the range that holds lines.
    const int first = std::max(row, 0);
    // With 5 lines, row 3 and count 4 ask for rows 3 to 6 and get 3 and 4. An empty list gives -1
    // here, so there is nothing to remove and the call still succeeds.
    const int last = std::min(row + count - 1, lines.size() - 1);
    if (first > last)
        return true;
    beginRemoveRows(QModelIndex(), first, last);
    // erase() stops before its end iterator, hence the + 1 to take in the last row.
    lines.erase(lines.begin() + first, lines.begin() + last + 1);
    endRemoveRows();
    return true;
}

void ReceiptItemsModel::applyDiscount(Discount *discount, const QModelIndexList &indexes)
{
    QList<int> selected;
    for (const QModelIndex &index : indexes) {
        // A selection can hold an index for several cells of one row. Each row is taken once, or
        // its base would count several times in the sum and the discount would be applied to it
        // repeatedly.
        if (index.row() >= 0 && index.row() < lines.size() && !selected.contains(index.row()))
            selected.append(index.row());
    }
    std::sort(selected.begin(), selected.end());
    if (selected.isEmpty()) {
        qCWarning(lcSale) << objectName() << "Nije odabran artikal za popust";
        return;
    }
    if (!discount) {
        for (int row : qAsConst(selected)) {
            qCDebug(lcSale) << objectName() << "Brisanje popusta" << static_cast<void *>(discount) << " za artikal"
                            << lines.at(row);
            lines[row].applyDiscount(nullptr);
            changedRow(row);
        }
        return;
    }
    // An apply value of 2 bases the shares on what the lines cost after their present discounts,
    // other values on quantity times price.
    const bool onTotal = discount->value(QStringLiteral("apply")).toInt() == 2;
    QList<double> bases;
    double sum = 0;
    // All bases are collected before any line is touched, because applying a discount changes
    // total() and would shift the shares of the lines that follow.
    for (int row : qAsConst(selected)) {
        const ReceiptItem &line = lines.at(row);
        bases.append(onTotal ? line.total() : line.totalNoDiscount());
        sum += bases.last();
    }
    // Written as a negation so that a NaN sum is turned away as well; the shares below divide by
    // this sum.
    if (!(sum > 0)) {
        qCWarning(lcSale) << objectName() << "Ne moze se racunati popust za iznos " << sum;
        return;
    }
    const double amount = discount->value(QStringLiteral("amount")).toDouble();
    for (int i = 0; i < selected.size(); ++i) {
        const int row = selected.at(i);
        qCDebug(lcSale) << objectName() << "Primjena popusta" << *discount << " za stavku " << row << lines.at(row);
        // Without a fixed amount there is nothing to spread, so each selected line gets the
        // discount as it is.
        if (amount == 0) {
            lines[row].applyDiscount(discount);
        } else {
            // The share goes into a copy, so the caller's discount keeps its full amount. The copy
            // may end with this block because the line takes over its values, not its address.
            Discount share(*discount);
            // An amount of 10 over bases of 30 and 70 becomes 3 and 7.
            share.insert(QStringLiteral("amount"), amount * bases.at(i) / sum);
            lines[row].applyDiscount(&share);
        }
        changedRow(row);
    }
}

void ReceiptItemsModel::changedRow(int row)
{
    emit dataChanged(index(row, 0), index(row, columns - 1));
}
