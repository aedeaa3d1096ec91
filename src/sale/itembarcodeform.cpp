/*
 * Lets the user pick an item, see the barcodes it already has and add another with a conversion
 * factor. Choosing an item, through the search hook or setItemId, shows its name and fills the
 * table from the database, while typing reaches m_barcode through setBarcode. Insert checks the
 * item, the barcode and the factor in that order, then passes a new record to PosCore. The window
 * closes only after a successful save; a refusal or failure leaves the entered values in place for
 * another try.
 */
#include "itembarcodeform.h"

#include "catalogue/itembarcode.h"
#include "catalogue/itemrowsheading.h"
#include "fiscal/fiscalprinter.h"
#include "gui/numpadlineedit.h"
#include "sale/poscore.h"
#include "sale/salelog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

std::function<ItemBarcodeForm::SearchResult(QWidget *)> ItemBarcodeForm::itemSearch;

namespace {

QToolButton *barcodeButton(QWidget *parent, const char *name, const QString &icon)
{
    auto *button = new QToolButton(parent);
    // connectSlotsByName matches this name against the on_..._clicked slots, so renaming a button
    // here without its slot breaks the click.
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    // A click on the button leaves the keyboard focus in the field being typed in.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

ItemBarcodeForm::ItemBarcodeForm(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Dodavanje/Izmjena barkoda"));
    resize(407, 391);
    // Closing deletes the form, so it has to be created with new, not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);

    m_itemName = new QLabel(this);
    m_itemName->setObjectName(QStringLiteral("itemName"));
    m_itemName->setWordWrap(true);
    m_search = barcodeButton(this, "search", QStringLiteral(":/RES/Search.png"));
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setFocusPolicy(Qt::NoFocus);

    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("groupBox"));
    m_cancel = barcodeButton(group, "cancel", QStringLiteral(":/RES/Back.png"));
    m_cancel->setText(QStringLiteral("[Esc]\nOdustani"));
    m_cancel->setShortcut(QKeySequence(QStringLiteral("Esc")));
    m_barcodeEdit = new QLineEdit(group);
    m_barcodeEdit->setObjectName(QStringLiteral("barcode"));
    m_quantity = new NumpadLineEdit(group);
    m_quantity->setObjectName(QStringLiteral("quantity"));
    // A factor of one passes the check in on_insert_clicked, so a plain barcode needs no entry
    // here.
    m_quantity->setText(QStringLiteral("1.00"));
    m_insert = barcodeButton(group, "insert", QStringLiteral(":/RES/Add.png"));
    m_insert->setText(QStringLiteral("[Enter]\nOdaberi"));
    // Qt reads this as the Enter key of the numeric keypad; the main Return key has a code of its
    // own.
    m_insert->setShortcut(QKeySequence(QStringLiteral("Enter")));
    auto *barcodeLabel = new QLabel(QStringLiteral("barkod"), group);
    barcodeLabel->setBuddy(m_barcodeEdit);
    auto *quantityLabel = new QLabel(QStringLiteral("kolicina"), group);
    quantityLabel->setBuddy(m_quantity);
    auto *fields = new QGridLayout;
    fields->addWidget(barcodeLabel, 0, 0);
    fields->addWidget(m_barcodeEdit, 0, 1);
    fields->addWidget(quantityLabel, 1, 0);
    fields->addWidget(m_quantity, 1, 1);
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(m_cancel);
    groupLayout->addLayout(fields);
    groupLayout->addWidget(m_insert);

    auto *top = new QHBoxLayout;
    top->addWidget(m_itemName, 1);
    top->addWidget(m_search);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addWidget(group);

    // textEdited comes only from the user's typing, so the setText in setBarcode does not call
    // back here.
    connect(m_barcodeEdit, &QLineEdit::textEdited, this, &ItemBarcodeForm::setBarcode);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ItemBarcodeForm"));
    // Has to run after the buttons are created and named, since it looks them up among the
    // existing children.
    QMetaObject::connectSlotsByName(this);
    setWindowFlags(Qt::WindowStaysOnTopHint);

    connect(&m_state, &ActiveIcon::iconChanged, m_insert, &QToolButton::setIcon);
    m_state.setIcon(QIcon(QStringLiteral(":/RES/Add.png")));
}

void ItemBarcodeForm::setBarcode(QString barcode)
{
    if (barcode == m_barcode)
        return;
    // When the change came from typing the texts already match, and skipping setText keeps the
    // cursor where the user has it.
    if (m_barcodeEdit->text() != barcode)
        m_barcodeEdit->setText(barcode);
    m_barcode = barcode;
    emit barcodeChanged(m_barcode);
}

void ItemBarcodeForm::setItemId(int itemId)
{
    // If the heading cannot be shown the method ends before m_itemId changes, so the earlier item
    // and its rows stay.
    if (itemId == m_itemId || !ItemRowsHeading::show(itemId, m_itemName, this, lcSale))
        return;
    m_itemId = itemId;
    emit itemIdChanged(m_itemId);
    ItemRowsHeading::read(m_barcodes,
                          QStringLiteral("select id, quantity as kolicina, barcode from item_barcode where item_id = "),
                          itemId, this, lcSale);
    m_table->setModel(&m_barcodes);
    // A failed query leaves no columns to arrange.
    if (m_barcodes.columnCount() < 3)
        return;
    // Columns follow the select: 0 is the id, 1 the quantity, 2 the barcode. Changing the query
    // means changing these numbers and the count checked above.
    m_table->hideColumn(0);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
}

void ItemBarcodeForm::on_search_clicked()
{
    if (!itemSearch)
        return;
    const SearchResult found = itemSearch(this);
    if (!found.accepted)
        return;
    if (found.itemId != 0)
        setItemId(found.itemId);
    else
        m_itemName->setText(QStringLiteral("Odaberite artikal..."));
}

void ItemBarcodeForm::on_insert_clicked()
{
    if (m_itemId == 0) {
        qCCritical(lcSale).noquote() << objectName() << "Morate odabrati artikal";
        return;
    }
    if (m_barcode.isEmpty()) {
        qCCritical(lcSale).noquote() << objectName() << "Morate unijeti barkod";
        return;
    }
    const double quantity = m_quantity->doubleValue();
    // Refuses 0 and -2, accepts 0.5 and 12. Written as a negation, it also refuses NaN, which a
    // test for quantity <= 0 would let through.
    if (!(quantity > 0)) {
        qCCritical(lcSale).noquote() << objectName() << "Morate unijeti faktor konverzije";
        return;
    }
    m_state.clock();
    auto *record = new ItemBarcode();
    record->insert(QStringLiteral("item_id"), m_itemId);
    record->insert(QStringLiteral("barcode"), m_barcode);
    record->insert(QStringLiteral("quantity"), quantity);
    // Without an engine this is false, so the user gets the error icon and the record is not
    // handed over.
    const bool saved = PosCore::instance() && PosCore::instance()->insertItemBarcode(record);
    // Kept by the engine's barcode model when it took the record in.
    if (record->observerCount() == 0)
        delete record;
    if (saved) {
        m_state.success();
        // Deletion on close is deferred to the event loop, so the form is still valid until this
        // slot returns.
        close();
    } else {
        m_state.error();
    }
}

void ItemBarcodeForm::on_cancel_clicked()
{
    // Nothing is stored before insert, so there is nothing to undo.
    close();
}
