/*
 * Checks whether the loaded stock rows cover a document's lines, and applies or reverses the
 * document's quantities on those rows. The check only reads. Applying and reversing share one
 * routine that takes a sign, changes the rows in memory and then saves the changed ones. When a
 * close passes its snapshot, rows are recorded there before they change, and rows created on the
 * way are remembered so that they can be taken out of the model again.
 */
#include "stockbook.h"

#include "catalogue/item.h"
#include "catalogue/itemstock.h"
#include "catalogue/itemstockmodel.h"
#include "database/baza.h"
#include "database/record.h"
#include "database/savesnapshot.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documenttype.h"
#include "sale/salelog.h"

#include <QMap>
#include <QObject>
#include <QSet>

StockBook::StockBook(ItemStockModel *model, const QObject *owner)
    : m_model(model)
    , m_owner(owner)
{
}

QString StockBook::ownerName() const
{
    return m_owner ? m_owner->objectName() : QString();
}

bool StockBook::available(Document *d) const
{
    // Needs are summed per stock row: two lines of 3 against a row holding 5 need 6 and fail,
    // though each alone would pass.
    QMap<int, double> needed;
    for (int i = 0; i < d->items->rowCount(); ++i) {
        const DocumentItem *line = d->items->at(i);
        // A line whose row is not loaded is logged and left out of the sum; it does not turn the
        // result false.
        if (!m_model->idMap.contains(line->itemStockId())) {
            qCWarning(lcSale) << ownerName() << "Nije pronadjen zapis zaliha za artikal " << line->itemId()
                              << (line->item() ? line->item()->name() : line->description());
            continue;
        }
        needed[line->itemStockId()] += line->quantity();
    }
    bool result = true;
    for (auto it = needed.constBegin(); it != needed.constEnd(); ++it) {
        const auto *row = static_cast<const ItemStock *>(m_model->idMap.value(it.key()));
        const double available = row->quantity();
        // The tolerance absorbs floating-point rounding: 0.1 + 0.2 needed from 0.3 leaves about
        // -5.6e-17, which still counts as enough.
        if (available - it.value() < -1e-11) {
            qCWarning(lcSale) << ownerName() << "Artikla nema dovoljno na zalihama " << row->itemId() << "Potrebno "
                              << it.value() << "Dostupno" << available;
            // No early return, so that every short row is logged.
            result = false;
        }
    }
    return result;
}

void StockBook::update(Document *d, SaveSnapshot *closeSnapshot)
{
    // Rows remembered from an earlier update must not be dropped with those of this one.
    m_newRows.clear();
    move(d, 1, closeSnapshot);
}

void StockBook::takeBack(Document *d)
{
    DocumentType *type = d ? d->documentType() : nullptr;
    // Only adding and subtracting can be undone by a negated quantity; effects 2 and -2 overwrite
    // the old quantity, which is not kept.
    if (!type || (type->stock() != 1 && type->stock() != -1))
        return;
    move(d, -1, nullptr);
}

void StockBook::dropNewRows()
{
    for (Record *row : qAsConst(m_newRows))
        m_model->removeRecord(row);
    m_newRows.clear();
}

namespace {

// The row of the store for the item without size or colour, as a close makes it for a line without stock row.
ItemStock *plainStoreRow(ItemStockModel *model, int itemId)
{
    for (ItemStock *row : model->itemStock(itemId)) {
        if (row->subjectId() == model->stockId() && row->size().isEmpty() && row->color().isEmpty())
            return row;
    }
    return nullptr;
}

} // namespace

void StockBook::move(Document *d, int sign, SaveSnapshot *closeSnapshot)
{
    DocumentType *type = d->documentType();
    if (!type) {
        qCCritical(lcSale) << ownerName() << "Nepoznata vrsta dokumenta, ne mogu se azurirati zalihe";
        return;
    }
    const int effect = type->stock();
    if (effect == 0) {
        qCDebug(lcSale) << ownerName() << "Dokument ne utice na zalihe" << d->id();
        return;
    }
    // Inside a close's transaction: the rows the save below writes, as they are before this update.
    QSet<Record *> kept;
    // Call before the row changes. The set keeps a second line on the same row from adding it
    // again, already altered.
    const auto keep = [&](Record *row) {
        if (closeSnapshot && !kept.contains(row)) {
            kept.insert(row);
            closeSnapshot->add(row);
        }
    };
    if (closeSnapshot) {
        // Rows with changes still pending are written by the save loop too, even when no line
        // refers to them.
        for (Record *row : qAsConst(m_model->rows)) {
            if (row->isModified() || row->dbState() == Record::NotInDatabase)
                keep(row);
        }
    }
    for (int i = 0; i < d->items->rowCount(); ++i) {
        const DocumentItem *line = d->items->at(i);
        ItemStock *row = nullptr;
        if (line->itemStockId() != 0) {
            row = static_cast<ItemStock *>(m_model->idMap.value(line->itemStockId()));
            if (!row) {
                qCWarning(lcSale) << ownerName() << "Id zaliha postavljen ali ne postoji ucitan zapis u modelu "
                                  << line->itemStockId();
                continue;
            }
            keep(row);
        } else if (sign < 0) {
            // Taken back into the row the close made for the line; without one there is nothing to take back.
            row = plainStoreRow(m_model, line->itemId());
            if (!row) {
                qCWarning(lcSale) << ownerName() << "Nije pronadjen zapis zaliha za artikal " << line->itemId();
                continue;
            }
            keep(row);
        } else {
            qCCritical(lcSale) << ownerName() << "Dokument utice na zalihe ali nije postavljen id zaliha za "
                               << (line->item() ? line->item()->name() : line->description());
            row = new ItemStock();
            row->setSubjectId(m_model->stockId());
            row->setItemId(line->itemId());
            row->setQuantity(0);
            // In the model before the save, because the loop below takes its rows from there.
            m_model->add(row);
            if (closeSnapshot)
                m_newRows.append(row);
        }
        // With effect -1, a line of 3 takes a row from 10 to 7; taken back, q is -3 and the row
        // returns to 10.
        const double q = sign * line->quantity();
        switch (effect) {
        case 1:
            row->setQuantity(row->quantity() + q);
            break;
        case -1:
            row->setQuantity(row->quantity() - q);
            break;
        // Replaces the quantity instead of adjusting it, so the last of several lines on one row
        // decides.
        case 2:
            row->setQuantity(q);
            break;
        case -2:
            row->setQuantity(-q);
            break;
        default:
            qCCritical(lcSale) << ownerName() << "Nepoznata vrijednost za vrstu dokumenta stock = " << effect;
            break;
        }
    }
    // One transaction for the rows, so that a file database writes them at once.
    Baza *baza = Baza::instance();
    const bool grouped = baza->beginTransaction();
    const QList<Record *> rows = m_model->rows;
    if (closeSnapshot)
        closeSnapshot->addQueues(m_model);
    for (Record *row : rows) {
        // A stored row without changes has nothing to write.
        if (!row->isModified() && row->dbState() != Record::NotInDatabase)
            continue;
        const int before = row->id();
        if (!row->dbSave()) {
            if (grouped)
                baza->commitTransaction();
            return;
        }
        // Saving can change a row's id; the map is keyed by id, so the row is filed again for
        // later lookups.
        if (row->id() != before) {
            m_model->idMap.remove(before);
            m_model->idMap.insert(row->id(), row);
        }
    }
    if (grouped)
        baza->commitTransaction();
    m_model->dbSaveErrorCount();
}
