/*
 * Turns clicks and the selection in the item table into changes of the document's lines. Quantity,
 * price, total, discount and deletion first stop at refuseClosed(); a number typed on the keypad
 * then passes RetailLimits before the item model is changed, and saveDocument() follows even when
 * the keypad gave no number. The row-based editors for quantity and discount select their row and
 * hand over to the selection-based ones. Size and colour, barcode and remote stock look for
 * exactly one selected line and pass it or its item id on.
 */
#include "retaillineediting.h"

#include "catalogue/adddiscountform.h"
#include "catalogue/remotestockmodel.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "gui/numpadform.h"
#include "sale/itemstockform.h"
#include "sale/poscore.h"
#include "screens/retail.h"
#include "screens/retailform.h"
#include "screens/retaillimits.h"
#include "screens/retailmessages.h"
#include "screens/screenslog.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QModelIndex>
#include <QPair>
#include <QStringList>
#include <QTableView>

#include <algorithm>

RetailLineEditing::RetailLineEditing(Retail *screen, Ui::Retail *ui, RetailMessages *messages, RetailLimits *limits)
    : QObject(screen)
    , m_screen(screen)
    , m_ui(ui)
    , m_messages(messages)
    , m_limits(limits)
{
}

QList<int> RetailLineEditing::selectedRows() const
{
    QList<int> rows;
    // A table view has no selection model until it is given a model, so this is the case of a
    // table not filled yet.
    if (!m_ui->itemsTable->selectionModel())
        return rows;
    const QModelIndexList cells = m_ui->itemsTable->selectionModel()->selectedIndexes();
    for (const QModelIndex &cell : cells) {
        if (!rows.contains(cell.row()))
            rows.append(cell.row());
    }
    return rows;
}

// Columns 1, 2, 3 and 5 have an editor; a click elsewhere only moves the focus. The editors run
// their dialogs to the end before they return, so the search field gets the focus back after the
// dialog is gone.
void RetailLineEditing::cellClicked(const QModelIndex &index)
{
    switch (index.column()) {
    case 1:
        editItemQuantity(index.row());
        break;
    case 2:
        editItemPrice(index.row());
        break;
    case 3:
        editItemDiscountPercent(index.row());
        break;
    case 5:
        editItemTotal(index.row());
        break;
    default:
        break;
    }
    m_ui->searchString->setFocus();
}

void RetailLineEditing::editItemQuantity(int row)
{
    // editQuantity() takes no row and reads the selection, so the row has to be selected first.
    m_ui->itemsTable->selectRow(row);
    editQuantity();
}

void RetailLineEditing::editItemDiscountPercent(int row)
{
    // selectDiscount() works on the selected cells, so the clicked row must be selected before it
    // opens.
    m_ui->itemsTable->selectRow(row);
    selectDiscount();
}

// The dialog's return code is not read: what counts is whether keypad.value reads as a number once
// the dialog is closed. The value is written in both cases, so callers must go by the returned
// text and use the value only when that text is not empty.
QString RetailLineEditing::askNumber(const QString &title, const QString &preset, double *value)
{
    NumpadForm keypad;
    keypad.setWindowTitle(title);
    keypad.setNumber(preset);
    keypad.exec();
    bool ok = false;
    *value = NumpadForm::toNumber(keypad.value, &ok);
    return ok ? keypad.value : QString();
}

// Gives one typed quantity to all selected rows. The keypad starts from the quantity of the first
// row in selection order, with three decimals, and a quantity of zero or less is taken as a wish
// to delete the lines.
void RetailLineEditing::editQuantity()
{
    if (m_messages->refuseClosed())
        return;
    const QList<int> rows = selectedRows();
    if (rows.isEmpty() || !m_screen->document()) {
        m_screen->saveDocument();
        return;
    }
    DocumentItem *first = m_screen->document()->items->at(rows.first());
    double quantity = 0;
    const QString typed = askNumber(QStringLiteral("Unesite kolicinu"),
                                    QString::number(first ? first->quantity() : 0, 'f', 3), &quantity);
    if (!typed.isEmpty()) {
        bool ok = true;
        if (quantity <= 0) {
            if (m_messages->confirm(QStringLiteral("Količina <= 0\nDa li želite da obrišete stavke"),
                                    QStringLiteral("OBriši"))) {
                // The selection is still the same, so deleteItem() removes these very rows; it
                // saves the document itself, hence the return.
                deleteItem();
                return;
            }
            // Declined: the lines keep their quantities.
            ok = false;
        }
        // All rows are checked before the first one is changed, so a refusal leaves every line as
        // it was: with rows 0 and 2 selected and row 2 refused, row 0 keeps its old quantity too.
        // After the first refusal the remaining rows are passed over, which gives the cashier one
        // message and one error sound instead of several.
        for (int row : rows) {
            const DocumentItem *line = ok ? m_screen->document()->items->at(row) : nullptr;
            if (line && m_limits->refuse(row, line->itemId(), quantity, line->price()))
                ok = false;
        }
        for (int row : rows) {
            if (!ok)
                break;
            m_screen->document()->items->setItemQuantity(quantity, row);
            qCDebug(lcScreens).noquote() << m_screen->objectName()
                                         << "Korisnik promijenio kolicinu u " + typed + " za red "
                    + QString::number(row);
        }
    }
    m_screen->saveDocument();
}

// The new price is checked together with the line's present quantity. Where the price may not be
// edited, or the row has no line, the keypad does not open, but the row is still selected and the
// document saved.
void RetailLineEditing::editItemPrice(int row)
{
    if (m_messages->refuseClosed() || !m_screen->document())
        return;
    DocumentItem *line = m_screen->document()->items->at(row);
    if (m_screen->priceEditable() && line) {
        double price = 0;
        const QString typed
            = askNumber(QStringLiteral("Unesite cijenu"), QString::number(line->price(), 'f', 2), &price);
        if (!typed.isEmpty() && !m_limits->refuse(row, line->itemId(), line->quantity(), price)) {
            m_screen->document()->items->setItemPrice(price, row);
            qCDebug(lcScreens).noquote() << m_screen->objectName()
                                         << "Korisnik promijenio cijenu u " + typed + " za red " + QString::number(row);
        }
    }
    m_ui->itemsTable->selectRow(row);
    m_screen->saveDocument();
}

// The limits know quantities and prices, not totals, so the typed total is first turned into a
// quantity through the line's value per unit. A line of 2 with a total of 10.00 is worth 5.00 per
// unit, so a typed 15.00 is checked as a quantity of 3. The test for quantity 0 comes first
// because the value per unit is a division by it.
void RetailLineEditing::editItemTotal(int row)
{
    if (m_messages->refuseClosed() || !m_screen->document())
        return;
    DocumentItem *line = m_screen->document()->items->at(row);
    if (m_screen->totalEditable() && line) {
        double total = 0;
        const QString typed
            = askNumber(QStringLiteral("Unesite ukupan iznos"), QString::number(line->total(), 'f', 2), &total);
        if (!typed.isEmpty()) {
            // Without a value per unit no quantity gives the total.
            if (line->quantity() == 0 || line->total() / line->quantity() == 0) {
                qCCritical(lcScreens).noquote() << m_screen->objectName()
                                                << "Stavka nema vrijednost po jedinici, iznos " + typed
                        + " nije moguce postici za red " + QString::number(row);
            } else if (!m_limits->refuse(row, line->itemId(), total / (line->total() / line->quantity()),
                                         line->price())) {
                m_screen->document()->items->setItemTotal(total, row);
                qCDebug(lcScreens).noquote()
                    << m_screen->objectName()
                    << "Korisnik promijenio total u " + typed + " za red " + QString::number(row);
            }
        }
    }
    m_ui->itemsTable->selectRow(row);
    m_screen->saveDocument();
}

void RetailLineEditing::selectDiscount()
{
    if (m_messages->refuseClosed() || !m_screen->document())
        return;
    const QModelIndexList cells = m_ui->itemsTable->selectionModel()
        ? m_ui->itemsTable->selectionModel()->selectedIndexes()
        : QModelIndexList();
    // Row and column numbers are kept beside the indexes, because a QModelIndex is only meant for
    // immediate use and need not hold after the model changes.
    QList<QPair<int, int>> remembered;
    for (const QModelIndex &cell : cells)
        remembered.append({ cell.row(), cell.column() });
    auto *dialog = new AddDiscountForm(m_screen);
    dialog->setModal(true);
    if (dialog->exec() == QDialog::Accepted) {
        Discount *discount = dialog->selectedDiscount;
        // An accepted dialog without a discount goes straight to applyDiscount() with null; a
        // chosen discount is applied only if checkoutDiscountJob() agrees. The cells are those
        // selected before the dialog opened.
        if (!discount || m_screen->pos()->checkoutDiscountJob(discount))
            m_screen->document()->items->applyDiscount(discount, cells);
    }
    // The dialog is a child of the screen, so without this each call would leave one more behind
    // until the screen itself goes.
    dialog->deleteLater();
    m_screen->saveDocument();
    // Brings back the selection from before the dialog with fresh indexes, after the save so that
    // nothing the save does to the table can undo it. Select adds each cell to what is selected
    // and clears nothing.
    if (QItemSelectionModel *selection = m_ui->itemsTable->selectionModel()) {
        QAbstractItemModel *model = m_ui->itemsTable->model();
        for (const auto &cell : remembered)
            selection->select(model->index(cell.first, cell.second), QItemSelectionModel::Select);
    }
}

void RetailLineEditing::deleteItem()
{
    if (m_messages->refuseClosed() || !m_screen->document())
        return;
    QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        qCWarning(lcScreens) << m_screen->objectName() << "Nije odabran artikal za brisanje";
        return;
    }
    // Rows come in the order of the selection, for example 3, 1, 2. The walk from the end below
    // relies on them being ascending.
    std::sort(rows.begin(), rows.end());
    QStringList listed;
    for (int row : rows)
        listed.append(QString::number(row));
    qCDebug(lcScreens).noquote() << m_screen->objectName()
                                 << "Brisanje stavki dokumenta, redovi (" + listed.join(QStringLiteral(", "))
            + QLatin1Char(')');
    // From the highest row down, so that the lower rows keep their numbers.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        qCDebug(lcScreens) << m_screen->objectName() << "brisem red " << *it;
        DocumentItem *line = m_screen->document()->items->at(*it);
        // The line leaves the list only once dbDelete() reports success; otherwise it stays and
        // the loop goes on with the next row.
        if (line && line->dbDelete())
            m_screen->document()->items->removeAt(*it);
    }
    m_screen->saveDocument();
    m_screen->selectLastItem();
}

void RetailLineEditing::selectSizeColorStock()
{
    if (!m_screen->pos()) {
        qCCritical(lcScreens) << m_screen->objectName() << "m_screen->pos() model 0";
        return;
    }
    const QList<int> rows = selectedRows();
    // Exactly one selected row gives a line. None, several or a missing document give null, which
    // is logged and changes nothing.
    DocumentItem *line
        = m_screen->document() && rows.size() == 1 ? m_screen->document()->items->at(rows.first()) : nullptr;
    if (!line) {
        qCCritical(lcScreens) << m_screen->objectName() << "Potrebno je odabrati tacno 1 zapis za izmjenu kolicine";
        return;
    }
    m_screen->selectSizeColor(line);
    m_screen->saveDocument();
}

void RetailLineEditing::editBarcode()
{
    // The same rule of exactly one selected row applies here. Only the item id of the line is
    // passed on, so the line itself is not touched.
    const QList<int> rows = selectedRows();
    DocumentItem *line
        = m_screen->document() && rows.size() == 1 ? m_screen->document()->items->at(rows.first()) : nullptr;
    if (!line) {
        qCCritical(lcScreens) << m_screen->objectName() << "Potrebno je odabrati tacno 1 zapis";
        return;
    }
    m_screen->addItemBarcode(QString(), line->itemId());
}

void RetailLineEditing::selectAllItems()
{
    m_ui->itemsTable->selectAll();
}

void RetailLineEditing::showRemoteStock()
{
    if (!m_screen->pos()) {
        qCCritical(lcScreens) << m_screen->objectName() << "m_screen->pos() model 0";
        return;
    }
    RemoteStockModel *stock = m_screen->pos()->remoteStockModel();
    if (!stock) {
        qCCritical(lcScreens) << m_screen->objectName() << "Stock model 0";
        return;
    }
    // The model comes from the engine and not from the form, so it can still carry the item id of
    // an earlier call. It is reset first, and the id stays 0 unless exactly one line is selected.
    stock->clear();
    stock->setItemId(0);
    auto *form = new ItemStockForm();
    const QList<int> rows = selectedRows();
    if (DocumentItem *line
        = m_screen->document() && rows.size() == 1 ? m_screen->document()->items->at(rows.first()) : nullptr)
        stock->setItemId(line->itemId());
    // The form gets its engine before it is shown and refreshed, and the item id above is already
    // set when refresh() runs.
    form->setPos(m_screen->pos());
    form->show();
    form->refresh();
}
