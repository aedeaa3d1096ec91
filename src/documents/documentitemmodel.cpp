/*
 * Turns one document's lines into a seven-column table, sums them, and changes them by merging or
 * discounting. Lines enter through loadTable or merge, and merge passes its line to appendRow,
 * which also enters it in idMap when it has an id. Views read through data, which hands the texts
 * to display and toolTip, while the stock figures for the tool tip and the warning icon come from
 * stockRow. Those figures depend on stockModel and stockDirection, which are set from outside.
 * Views can edit just the delivery column.
 */
#include "documentitemmodel.h"

#include "catalogue/discount.h"
#include "catalogue/itemstock.h"
#include "catalogue/itemstockmodel.h"
#include "database/columncaptions.h"
#include "documents/childrows.h"
#include "documents/documentslog.h"

#include <QFont>
#include <QIcon>

#include <algorithm>

namespace {

const int columns = 7;

// Format 'g' counts significant digits, not decimals, and drops trailing zeros: 7.256 gives
// "7.26", 33.333 gives "33.33" and 20 gives "20". Negative percents fall under the first case and
// get three digits.
QString percentText(double percent)
{
    return QString::number(percent, 'g', percent < 10 ? 3 : 4);
}

// " (colour size)" after the item code; empty when the line has neither.
QString sizeAndColor(const DocumentItem *line)
{
    const QString size = line->size();
    const QString color = line->color();
    if (size.isEmpty() && color.isEmpty())
        return QString();
    // The colour goes between the brackets at position 2, and the size just before the closing
    // bracket, whose position is the current length less one. Colour "red" and size "M" give "
    // (red M)".
    QString text = QStringLiteral(" ()");
    text.insert(2, color);
    text.insert(text.size() - 1, QLatin1Char(' ') + size);
    return text;
}

} // namespace

DocumentItemModel::DocumentItemModel(QObject *parent)
    : SyncTableTemplate<DocumentItem>(parent)
{
    setObjectName(QStringLiteral("DocumentItemModel"));
}

DocumentItemModel::~DocumentItemModel() = default;

double DocumentItemModel::taxValue() const
{
    double sum = 0;
    // The rows are kept as Record pointers; this cast and those in the other loops rely on the
    // table holding nothing but DocumentItem records.
    for (Record *row : rows)
        sum += static_cast<DocumentItem *>(row)->taxValue();
    return sum;
}

void DocumentItemModel::loadTable(int documentId)
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje stavki za dokument" << documentId;
    // loadTable does not itself set m_documentId, so a caller that needs documentId() to agree
    // with the lines has to use setDocumentId as well.
    if (!loadRows(QStringLiteral("SELECT * FROM document_item where document_id = ") + QString::number(documentId)))
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja stavki za dokument " << documentId;
}

int DocumentItemModel::columnCount(const QModelIndex &) const
{
    return columns;
}

// A look-up by id on every call, with nothing cached, so a changed stock row shows at the next
// paint. An id that is not in the stock model also gives null, and callers have to test for it.
const ItemStock *DocumentItemModel::stockRow(const DocumentItem *line) const
{
    const int id = line->itemStockId();
    if (!stockModel || id == 0)
        return nullptr;
    return static_cast<const ItemStock *>(stockModel->idMap.value(id));
}

QVariant DocumentItemModel::display(const DocumentItem *line, int column) const
{
    switch (column) {
    case 0:
        return line->itemCode() + sizeAndColor(line) + QLatin1Char('\n') + line->description();
    case 1:
        return QString::number(line->quantity(), 'f', 3) + QLatin1Char('\n') + line->measure();
    case 2:
        return QString::number(line->priceTaxFree(), 'f', 2) + QLatin1Char('\n')
            + QString::number(line->price(), 'f', 2);
    case 3:
        // The percent is worked back from the amounts, since the cell shows both: a discount of 5
        // on 40 gives 12.5 and the text "12.5%" over "5.00". A line without a discount leaves the
        // cell empty and skips the division.
        if (line->discount() == 0)
            return QVariant();
        return percentText(100 * line->discount() / line->totalNoDiscount()) + QStringLiteral("%\n")
            + QString::number(line->discount(), 'f', 2);
    case 4:
        return percentText(line->taxPercent()) + QStringLiteral("%\n") + QString::number(line->taxValue(), 'f', 2);
    case 5:
        return QString::number(line->total(), 'f', 2);
    case 6:
        return QString::number(line->delivery(), 'f', 3) + QLatin1Char('\n') + line->measure();
    default:
        return QVariant();
    }
}

QVariant DocumentItemModel::toolTip(const DocumentItem *line, int column) const
{
    if (column == 0)
        return QStringLiteral("Id artikla: ") + QString::number(line->itemId());
    if (column != 1)
        return QString();
    const QString unit = QLatin1Char(' ') + line->measure();
    QString text = QString::number(line->quantity(), 'f', 3) + unit;
    // The delivery and stock parts are added just when they apply, so the tool tip has one to
    // three lines, all in the line's own unit.
    if (line->delivery() != 0)
        text += QStringLiteral("\n(Za isporuku ") + QString::number(line->delivery(), 'f', 3) + unit + QLatin1Char(')');
    if (const ItemStock *stock = stockRow(line))
        text += QStringLiteral("\n(Stanje zaliha ") + QString::number(stock->quantity(), 'f', 3) + unit
            + QLatin1Char(')');
    return text;
}

QVariant DocumentItemModel::data(const QModelIndex &index, int role) const
{
    // The column limit matters for EditRole, whose default branch would otherwise answer a column
    // past the last with the delivery quantity.
    if (!index.isValid() || index.column() >= columns)
        return QVariant();
    const DocumentItem *line = at(index.row());
    if (!line)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return display(line, column);
    // Edit values are the raw numbers without rounding or units. Column 0 gives the item id here,
    // although it displays the code and description.
    case Qt::EditRole:
        switch (column) {
        case 0:
            return line->itemId();
        case 1:
            return line->quantity();
        case 2:
            return line->price();
        case 3:
            return line->discount();
        case 4:
            return line->taxValue();
        case 5:
            return line->total();
        default:
            return line->delivery();
        }
    case Qt::DecorationRole:
        if (column == 1) {
            const ItemStock *stock = stockRow(line);
            // Warns when the document would take the stock below zero. The 0.001 absorbs rounding
            // of fractional quantities, so using up the stock exactly is accepted: with direction
            // -1 and a stock of 5, a quantity of 5 leaves 0.001 and no icon, while 6 leaves -0.999
            // and shows it.
            if (stock && stock->quantity() + stockDirection * line->quantity() + 0.001 <= 0)
                return QIcon(QStringLiteral(":/RES/Error.png"));
        } else if (column == 5) {
            // A negative quantity is tested first, so its icon wins over the delivery icon when a
            // line has both.
            if (line->quantity() < 0)
                return QIcon(QStringLiteral(":/RES/Error.png"));
            if (line->delivery() > 0)
                return QIcon(QStringLiteral(":/RES/Delivery.png"));
        }
        return QVariant();
    case Qt::ToolTipRole:
        return toolTip(line, column);
    case Qt::FontRole: {
        QFont font;
        if (column == 5)
            font.setWeight(QFont::Bold);
        return font;
    }
    case Qt::TextAlignmentRole:
        return column == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

bool DocumentItemModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != 6)
        return false;
    DocumentItem *line = at(index.row());
    if (!line)
        return false;
    // QVariant converts text that is no number to 0, so such input clears the delivery quantity.
    // The value is not compared with the line's quantity.
    line->setDelivery(value.toDouble());
    emit dataChanged(index, index);
    return true;
}

QVariant DocumentItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The captions stand in the column order of display, and their two rows name the two rows of
    // the cells; a column moved there has to move here too.
    return ColumnCaptions::leftAlignedHeader(this, section, orientation, role,
                                             { "šira\nnaziv artikla", "količina\nmjera", "cijena\ncij.+pdv",
                                               "popust %\npopust €", "porez %\nporez €", "ukupno",
                                               "količina\nza dostavu" });
}

Qt::ItemFlags DocumentItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The editable column has to be the one setData accepts, otherwise a view opens an editor
    // whose value is refused.
    return index.column() == 6 ? flags | Qt::ItemIsEditable : flags;
}

double DocumentItemModel::total() const
{
    double sum = 0;
    for (Record *row : rows)
        sum += static_cast<DocumentItem *>(row)->total();
    return sum;
}

double DocumentItemModel::taxBaseSum() const
{
    double sum = 0;
    for (Record *row : rows) {
        const auto *line = static_cast<DocumentItem *>(row);
        // total and taxValue have no such test, so a line without a catalogue item counts in them
        // but not in this sum.
        if (line->item())
            sum += line->taxBase();
    }
    return sum;
}

void DocumentItemModel::setItemPrice(double price, int row)
{
    // A row for which at gives null is ignored without a message, here and in the two setters
    // below.
    if (DocumentItem *line = at(row))
        line->setPrice(price);
}

void DocumentItemModel::setItemTotal(double total, int row)
{
    if (DocumentItem *line = at(row))
        line->setTotal(total);
}

void DocumentItemModel::setItemQuantity(double quantity, int row)
{
    if (DocumentItem *line = at(row))
        line->setQuantity(quantity);
}

void DocumentItemModel::appendRow(DocumentItem *line)
{
    if (lcDatabase().isDebugEnabled())
        qCDebug(lcDatabase) << objectName() << "Add row to model" << *line;
    line->registerObserver(this);
    const int id = line->id();
    // Unsaved lines have id 0 and stay out of the map: under one shared key each would push out
    // the one before. They are marked as not in the database instead.
    if (id != 0)
        idMap.insert(id, line);
    else
        line->setDBState(Record::NotInDatabase);
    rows.append(line);
}

// The incoming line survives a merge, not the held one: it takes over the sum, the held line is
// deleted from the database and the table, and the incoming line is appended. A held quantity of 2
// and an incoming 1 thus leave one line of 3 at the end of the table.
void DocumentItemModel::merge(DocumentItem *item)
{
    if (!item)
        return;
    DocumentItem *match = nullptr;
    if (item->item()) {
        // The item id first: a catalogue look-up for every line would cost more than the comparison.
        const int itemId = item->itemId();
        // Stops at the first fitting line. Prices are compared exactly, so even a tiny difference
        // keeps the lines apart, and a line without a catalogue item is never merged.
        for (Record *record : qAsConst(rows)) {
            auto *row = static_cast<DocumentItem *>(record);
            if (row != item && row->itemId() == itemId && row->item() && row->price() == item->price()
                && row->discount() == 0 && item->discount() == 0 && row->size() == item->size()
                && row->color() == item->color()) {
                match = row;
                break;
            }
        }
    }
    // The rows that go and come are announced one by one: a reset would make every view lay out all lines again.
    if (match) {
        const double own = item->quantity();
        const double sum = match->quantity() + own;
        // With a sum of 0, as for 2 held and -2 incoming, the incoming line keeps its own
        // quantity, because it goes back to the caller unadded.
        if (sum != 0)
            item->setQuantity(sum);
        // The database comes first: if the deletion fails, the rows and the map have not been
        // touched yet. The incoming line already carries the sum by then, which is why the other
        // branch puts its own quantity back.
        if (match->dbDelete()) {
            const int row = rows.indexOf(match);
            beginRemoveRows(QModelIndex(), row, row);
            rows.removeAt(row);
            // A deleted record has lost its id: it is found in the map by its address.
            for (auto it = idMap.begin(); it != idMap.end();) {
                if (it.value() == match)
                    it = idMap.erase(it);
                else
                    ++it;
            }
            // The held line has to be out of the rows, the map and both queues before it is
            // released, or a later save could reach it through a left-over pointer.
            updateQueue.removeAll(match);
            insertQueue.removeAll(match);
            endRemoveRows();
            releaseShared(static_cast<Record *>(match), this);
            if (sum == 0)
                return;
        } else {
            // The held line stays: the incoming one is kept apart with its own quantity, so nothing counts twice.
            qCCritical(lcDocuments) << objectName() << "Stavka nije obrisana iz baze, dodajem novu stavku" << *match;
            item->setQuantity(own);
        }
    }
    // Read after the removal, so that the announced position is the true end of the shortened
    // list. A line whose counterpart could not be deleted arrives here too, even if their sum is
    // 0.
    const int row = rows.size();
    beginInsertRows(QModelIndex(), row, row);
    appendRow(item);
    endInsertRows();
}

void DocumentItemModel::setDocumentId(int documentId)
{
    // The lines get the id even when the model already has it, since a line added meanwhile may
    // carry another one; the signal goes out just for a real change.
    for (Record *row : qAsConst(rows))
        static_cast<DocumentItem *>(row)->setDocumentId(documentId);
    if (documentId == m_documentId)
        return;
    m_documentId = documentId;
    emit documentIdChanged(m_documentId);
}

void DocumentItemModel::addItemId(int itemId, double quantity)
{
    auto *line = new DocumentItem();
    line->setItemId(itemId);
    line->setQuantity(quantity);
    // The id is read back to see whether the line accepted it. A line still at 0 never reaches the
    // table and is destroyed here.
    if (line->itemId() != 0) {
        add(line, false);
        return;
    }
    delete line;
    qCDebug(lcDocuments) << objectName() << "Artikal nije dodat " << itemId;
}

void DocumentItemModel::addItemId(int itemId)
{
    addItemId(itemId, 1);
}

void DocumentItemModel::applyDiscount(Discount *discount, QModelIndexList indexes)
{
    // A selection has an index per cell, so a fully selected line can appear seven times. Without
    // reducing it to distinct rows, its base would count seven times in the sum below.
    QList<int> selected;
    for (const QModelIndex &index : qAsConst(indexes)) {
        if (!selected.contains(index.row()))
            selected.append(index.row());
    }
    std::sort(selected.begin(), selected.end());
    if (selected.isEmpty()) {
        qCWarning(lcDocuments) << objectName() << "Nije odabran artikal za popust";
        return;
    }
    const auto changed = [this](int row) { emit dataChanged(index(row, 0), index(row, columns - 1)); };
    if (!discount) {
        for (int row : qAsConst(selected)) {
            DocumentItem *line = at(row);
            if (!line)
                continue;
            qCDebug(lcDocuments) << "Brisanje popusta" << static_cast<void *>(discount) << " za artikal" << *line;
            line->applyDiscount(nullptr);
            changed(row);
        }
        return;
    }
    qCDebug(lcDocuments) << "Primjena popusta " << *discount << " za redove " << selected;
    const bool onTotal = discount->value(QStringLiteral("apply")).toInt() == 2;
    // bases runs parallel to selected, so a row without a line still adds a 0 to keep the
    // positions aligned. The bases are gathered before any discount is applied, because applying
    // one can change the totals they are read from.
    QList<double> bases;
    double sum = 0;
    for (int row : qAsConst(selected)) {
        const DocumentItem *line = at(row);
        const double base = !line ? 0 : (onTotal ? line->total() : line->totalNoDiscount());
        bases.append(base);
        sum += base;
    }
    // Written as a negation so that NaN is caught along with zero and negative sums. It guards the
    // division below, but stops percent discounts as well, and no line has been changed yet.
    if (!(sum > 0)) {
        qCWarning(lcDocuments) << objectName() << "Ne moze se racunati popust za iznos " << sum;
        return;
    }
    for (int i = 0; i < selected.size(); ++i) {
        const int row = selected.at(i);
        DocumentItem *line = at(row);
        if (!line)
            continue;
        qCDebug(lcDocuments) << "Primjena popusta" << *discount << " za stavku " << row << *line;
        const double amount = discount->value(QStringLiteral("amount")).toDouble();
        // An amount of 0 marks a percent discount, which needs no sharing.
        if (amount == 0) {
            line->applyDiscount(discount);
        } else {
            // Works on a copy, so the caller's discount keeps its full amount. An amount of 4 over
            // bases of 30 and 10 gives 3 and 1. The copy ends with this pass of the loop, so the
            // line must not keep the pointer.
            Discount share(*discount);
            share.insert(QStringLiteral("amount"), amount * bases.at(i) / sum);
            line->applyDiscount(&share);
        }
        changed(row);
    }
}

void DocumentItemModel::dbDetach()
{
    ChildRows::detach(*this, QStringLiteral("document_id"));
}
