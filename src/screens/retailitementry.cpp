/*
 * Turns typed, scanned or picked input into lines of the current document. A search text goes from
 * searchItem to acceptItem, which checks quantity, price and limits, then through addItem and
 * addPriced to addDocumentItem. The item browser joins this path at addItem and a ready receipt
 * line at addPriced, so both skip the checks of acceptItem but still meet the limits in
 * addDocumentItem, where the stock variant is chosen and the document saved. The search field is
 * shared state: a quantity such as "3*" waiting in it applies to the next scanned code or browsed
 * item, so the moment it is cleared matters.
 */
#include "retailitementry.h"

#include "catalogue/item.h"
#include "catalogue/itembarcode.h"
#include "catalogue/itembarcodemodel.h"
#include "catalogue/itemmodel.h"
#include "catalogue/itemsearch.h"
#include "catalogue/itemstock.h"
#include "catalogue/itemstockmodel.h"
#include "catalogue/sizecolorform.h"
#include "core/money.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "sale/itembarcodeform.h"
#include "sale/poscore.h"
#include "sale/receiptitem.h"
#include "screens/itemsearchform.h"
#include "screens/retail.h"
#include "screens/retailform.h"
#include "screens/retaillimits.h"
#include "screens/retailmessages.h"
#include "screens/screenslog.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>

#include <memory>

namespace {

// A number with a point as decimal separator, whatever the locale; 0 when it is none.
double pointNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

// Null when the catalogue has no item under the id; callers test for that before using the result.
Item *catalogueItem(int id)
{
    return static_cast<Item *>(ItemModel::instance()->idMap.value(id));
}

// The item browser as the catalogue forms open it: modal, with the window's style sheet.
ItemSearch::Result browseItems(QWidget *window, bool priceEditable)
{
    ItemSearchForm form;
    if (window)
        form.setStyleSheet(window->styleSheet());
    form.setModal(true);
    form.setPriceEditable(priceEditable);
    ItemSearch::Result result;
    result.accepted = form.exec() == QDialog::Accepted;
    // The id is filled in whenever the form holds an item, even after a cancel, so callers must
    // look at accepted first; 0 means no item.
    result.itemId = form.item ? form.item->id() : 0;
    return result;
}

} // namespace

// Being a child of the screen, this object is deleted with it. The form, messages and limits are
// only borrowed and must live as long as it is used.
RetailItemEntry::RetailItemEntry(Retail *screen, Ui::Retail *ui, RetailMessages *messages, RetailLimits *limits)
    : QObject(screen)
    , m_screen(screen)
    , m_ui(ui)
    , m_messages(messages)
    , m_limits(limits)
{
}

void RetailItemEntry::installItemBrowser()
{
    // Each hook is set only while empty, so calling this again changes nothing.
    if (!ItemSearch::hook) {
        ItemSearch::hook = [](QWidget *window, ItemSearch::Price price) {
            return browseItems(window, price == ItemSearch::PriceAsDialog);
        };
    }
    // The barcode form has a result type of its own, so the browser's answer is copied field by
    // field. Prices cannot be edited on this way in.
    if (!ItemBarcodeForm::itemSearch) {
        ItemBarcodeForm::itemSearch = [](QWidget *window) {
            const ItemSearch::Result found = browseItems(window, false);
            ItemBarcodeForm::SearchResult result;
            result.accepted = found.accepted;
            result.itemId = found.itemId;
            return result;
        };
    }
}

// Trimming removes the CR or LF a scanner leaves at the end, but keeps a trailing "+", which
// searchItem needs to see.
void RetailItemEntry::searchFieldEntered()
{
    searchItem(m_ui->searchString->text().trimmed());
}

void RetailItemEntry::searchFieldChanged(const QString &text)
{
    // A scanner ends its code with CR or LF, the cashier a quick sale with "+": no Enter needed.
    if (text.endsWith(QLatin1Char('+')))
        searchFieldEntered();
    if (text.endsWith(QLatin1Char('\r')))
        searchFieldEntered();
    if (text.endsWith(QLatin1Char('\n')))
        searchFieldEntered();
}

// Peels the text from the outside in: the "+" at the end, anything from ";" on, then the quantity
// before "*". "3*123+" becomes code 123, quantity 3, quick sale. The code is then tried as
// barcode, weighted barcode, item code and part number, as far as the search type allows, and the
// first hit ends the search.
void RetailItemEntry::searchItem(QString text)
{
    bool quickSale = false;
    if (text.endsWith(QLatin1Char('+'))) {
        text.chop(1);
        quickSale = true;
    }
    if (m_screen->readOnly()) {
        m_ui->searchStringMessage->setText(m_messages->closedText());
        qCCritical(lcScreens).noquote() << m_screen->objectName() << m_ui->searchStringMessage->text();
        m_ui->searchString->clear();
        return;
    }
    m_screen->defaultFocus();
    const int tail = text.indexOf(QLatin1Char(';'));
    if (tail >= 0) {
        qCDebug(lcScreens).noquote() << m_screen->objectName() << "Igrnorisan tekst u pretrazi " + text.mid(tail);
        text = text.left(tail);
    }
    double quantity = 1;
    const QStringList parts = text.split(QLatin1Char('*'));
    // More than one "*" is ambiguous: "2*3*123" is refused rather than guessed at.
    if (parts.size() > 2) {
        m_messages->fail(QStringLiteral("Nepravilan unos ") + text
                         + QStringLiteral(" znak '*' se koristi za kolicinu"));
        return;
    }
    if (parts.size() == 2) {
        quantity = pointNumber(parts.first());
        if (quantity == 0) {
            m_messages->fail(QStringLiteral("Nepravilan unos kolicine ") + parts.first());
            return;
        }
        text = parts.at(1);
    } else {
        // A scanner delivers its code beside the quantity the cashier typed into the field.
        const QString field = m_ui->searchString->text();
        // With "3*" in the field and 123 passed in as text, the item is entered three times over.
        // An unreadable quantity refuses the scan instead of falling back to 1.
        if (field.endsWith(QLatin1Char('*'))) {
            quantity = pointNumber(field.left(field.size() - 1));
            if (quantity == 0) {
                m_messages->fail(field + text + QStringLiteral("; Nepravilan unos kolicine"));
                return;
            }
        }
    }
    // Reached when only the decorations were entered, such as "3*", "+" or ";abc".
    if (text.isEmpty()) {
        m_ui->searchStringMessage->setText(QStringLiteral("Niste unijeli sifru/barkod"));
        qCWarning(lcScreens).noquote() << m_screen->objectName() << m_ui->searchStringMessage->text();
        m_ui->searchString->clear();
        m_screen->errorSound();
        return;
    }
    if (!m_screen->pos()) {
        m_messages->fail(QStringLiteral("PosCore mora biti prethondno definisan "));
        return;
    }
    // One character for each kind of search, "1" meaning on: first barcode, then item code, then
    // part number. "011" skips barcodes, and a shorter string leaves the missing kinds off, which
    // is why the size is tested before each access.
    const QString flags = m_screen->searchType();
    ItemModel *catalogue = ItemModel::instance();
    if (flags.size() > 0 && flags.at(0) == QLatin1Char('1')) {
        qCDebug(lcScreens).noquote() << m_screen->objectName() << "Pretraga po barkodu " + text;
        if (ItemBarcode *barcode = m_screen->pos()->itemBarcodeModel()->findOne(QStringLiteral("barcode"), text)) {
            qCDebug(lcScreens).noquote() << m_screen->objectName() << "Pronadjen barkod "
                                         << QJsonDocument(barcode->toJsonObject()).toJson(QJsonDocument::Compact);
            const int itemId = barcode->value(QStringLiteral("item_id")).toInt();
            if (Item *item = catalogueItem(itemId)) {
                // A barcode can stand for several pieces: with 6 stored on the barcode, "2*"
                // before it enters 12.
                acceptItem(item, quantity * barcode->value(QStringLiteral("quantity")).toDouble(), quickSale);
                return;
            }
            // A known barcode whose item is missing ends the search here; the text is not tried as
            // an item code as well.
            m_messages->fail(QStringLiteral("; Barkod pronadjen, nepoznat artikal ") + QString::number(itemId));
            return;
        }
        // Tried only after the whole text was not found as a barcode, so a barcode stored in full
        // wins over this reading.
        if ((text.startsWith(QLatin1String("29")) || text.startsWith(QLatin1String("28")))
            && (text.size() == 12 || text.size() == 13)) {
            // A weighted-item barcode: the item in characters 1 to 7, the weight in 8 to 12.
            quantity = text.mid(7, 5).toInt();
            if (text.startsWith(QLatin1String("28")))
                quantity /= 1000;
            // Weighted items are stored with the weight zeroed: 2812345015007 is looked up as
            // 281234500000. The quantity stored on that barcode is not multiplied in.
            const QString key = text.left(7) + QStringLiteral("00000");
            if (ItemBarcode *barcode = m_screen->pos()->itemBarcodeModel()->findOne(QStringLiteral("barcode"), key)) {
                qCDebug(lcScreens).noquote() << m_screen->objectName() << "Prepoznat tezinski barkod " + text;
                const int itemId = barcode->value(QStringLiteral("item_id")).toInt();
                if (Item *item = catalogueItem(itemId)) {
                    acceptItem(item, quantity, quickSale);
                    return;
                }
                m_messages->fail(QStringLiteral("Barkod (tezinski) pronadjen, nepoznat artikal ")
                                 + QString::number(itemId));
                return;
            }
            // Without such a barcode, characters 3 to 7 are tried as the item code, 12345 in the
            // example, even when searching by code is switched off.
            const QString code = text.mid(2, 5);
            if (Item *item = catalogue->findOne(QStringLiteral("code"), code)) {
                qCDebug(lcScreens).noquote() << m_screen->objectName() << "Prepoznata šifra artikla iz barkoda " + text;
                acceptItem(item, quantity, quickSale);
                return;
            }
            qCWarning(lcScreens).noquote()
                << m_screen->objectName() << "Za težinski barkod " + text + ", nije pronađena šifra " + code;
        }
    }
    if (flags.size() > 1 && flags.at(1) == QLatin1Char('1')) {
        qCDebug(lcScreens).noquote() << m_screen->objectName() << "Pretraga po šifri " + text;
        if (Item *item = catalogue->findOne(QStringLiteral("code"), text)) {
            acceptItem(item, quantity, quickSale);
            return;
        }
    }
    if (flags.size() > 2 && flags.at(2) == QLatin1Char('1')) {
        qCDebug(lcScreens).noquote() << m_screen->objectName() << "Pretraga po kataloskom broju " + text;
        if (Item *item = catalogue->findOne(QStringLiteral("part_number"), text)) {
            acceptItem(item, quantity, quickSale);
            return;
        }
    }
    m_ui->searchStringMessage->setText(text + QStringLiteral("; Artikal nije pronadjen"));
    qCCritical(lcScreens).noquote() << m_screen->objectName() << m_ui->searchStringMessage->text();
    m_screen->errorSound();
    // Offers the unknown text as a new barcode; item id 0 says that no item is known for it yet.
    addItemBarcode(text, 0);
    m_ui->searchString->clear();
}

// Last step of a successful search. Either the item is added, and a quick sale completed, or a
// refusal is shown; the search field ends up empty in both cases.
void RetailItemEntry::acceptItem(Item *item, double quantity, bool quickSale)
{
    qCDebug(lcScreens).noquote() << m_screen->objectName() << "Pronadjen artikal " << item->id() << item->name();
    m_messages->clear();
    const double price = item->price();
    // Written as a negation so that NaN is refused along with zero and negative quantities.
    if (!(quantity > 0)) {
        m_ui->searchStringMessage->setText(QStringLiteral("Neispravna kolicina ") + RetailMessages::amount(quantity));
        qCCritical(lcScreens).noquote() << m_screen->objectName() << m_ui->searchStringMessage->text();
        m_screen->errorSound();
    } else if ((Money::isPrice(price) || (m_screen->printFreeItem() && Money::isFreePrice(price)))
               && m_limits->refuse(-1, item->id(), quantity, price)) {
        // Nothing added (the refusal shows and sounds): a quick sale stops here too.
    } else if (Money::isPrice(price) || (m_screen->printFreeItem() && Money::isFreePrice(price))) {
        addItem(item, quantity);
        // Emptied before the quick sale is completed, so the code just used is no longer in the
        // field while that runs.
        m_ui->searchString->clear();
        if (quickSale)
            m_screen->completeQuickSale();
    } else {
        m_ui->searchStringMessage->setText(QStringLiteral("Neispravna cijena artikla ")
                                           + RetailMessages::amount(price));
        qCCritical(lcScreens).noquote() << m_screen->objectName() << m_ui->searchStringMessage->text();
        m_screen->errorSound();
    }
    // Needed for the refused cases, which have not cleared the field themselves.
    m_ui->searchString->clear();
}

// Adds the item at its catalogue price. The basket tab comes to the front even if the item then
// turns out to be null.
void RetailItemEntry::addItem(Item *item, double quantity)
{
    if (m_messages->refuseClosed())
        return;
    m_ui->documentTab->setCurrentWidget(m_ui->basket);
    if (!item) {
        qCCritical(lcScreens) << m_screen->objectName() << "Pozvana funkcija dodaj NULL artikal";
        return;
    }
    addPriced(item, quantity, item->price());
}

// The price is passed separately because a receipt line brings its own, which may differ from the
// catalogue's. Refusals here go only to the log, not to the screen.
void RetailItemEntry::addPriced(Item *item, double quantity, double price)
{
    if (!m_screen->isEnabled()) {
        qCCritical(lcScreens) << m_screen->objectName() << "Forma zauzeta, artikal nije dodat" << item->name();
        return;
    }
    if (Money::isNegativePrice(price)) {
        qCCritical(lcScreens) << m_screen->objectName() << "Nije dozvoljena negativna cijena artikla" << price
                              << item->name();
        return;
    }
    if (!(Money::isPrice(price) || m_screen->printFreeItem())) {
        qCCritical(lcScreens) << m_screen->objectName() << "Nije dozvoljena bespatan artikal - " << item->name();
        return;
    }
    auto *line = new DocumentItem();
    line->setItemId(item->id());
    line->setQuantity(quantity);
    line->setPrice(price);
    // Hands over ownership: the line may already be deleted when this returns, so it must not be
    // used afterwards.
    addDocumentItem(line);
}

// Takes ownership of the line: it ends up in the document's list or is deleted here.
void RetailItemEntry::addDocumentItem(DocumentItem *line)
{
    if (!line)
        return;
    if (!m_screen->pos() || !m_screen->document()) {
        qCCritical(lcScreens) << m_screen->objectName() << "Nije postavljen tekuci dokument";
        delete line;
        return;
    }
    const QList<ItemStock *> rows = m_screen->pos()->itemStockModel()->itemStock(line->itemId());
    // A single stock row leaves nothing to choose, so its variant is taken without asking. With no
    // row the line goes on without a stock id, and with several the cashier picks.
    if (rows.size() == 1) {
        qCDebug(lcScreens) << m_screen->objectName() << "Pronadjen 1 zapis zaliha za artikal id:" << line->itemId()
                           << ", postavljam vrijednosti u stavku prodaje";
        line->setItemStockId(rows.first()->id());
        line->setColor(rows.first()->color());
        line->setSize(rows.first()->size());
    } else if (rows.isEmpty()) {
        qCWarning(lcScreens) << m_screen->objectName() << "Nisu pronadjene zalihe za artikal id:" << line->itemId();
    } else {
        qCDebug(lcScreens) << m_screen->objectName()
                           << "Pronadjeno vise zapisa zaliha za artikal id: " << line->itemId()
                           << ", korisniku prikazana forma za izbor boje/velicine";
        selectSizeColor(line);
    }
    // Refused where it is typed: the printer would refuse the whole sale at its close, after the payment.
    if (m_limits->refuse(-1, line->itemId(), line->quantity(), line->price())) {
        delete line;
        return;
    }
    m_messages->clear();
    // The merge may absorb the line into what the document already holds, so whether it was kept
    // is known only from the list afterwards.
    m_screen->pos()->mergeDocumentItem(line);
    // A line that cancelled a held one is not taken by the list.
    if (!m_screen->document()->items->rows.contains(line))
        delete line;
    // Saved only after the merge, so that the stored document includes this change.
    m_screen->saveDocument();
    m_screen->selectLastItem();
}

void RetailItemEntry::selectSizeColor(DocumentItem *line)
{
    if (!line)
        return;
    qCDebug(lcScreens) << m_screen->objectName() << "Izbor boje i veličine";
    SizeColorForm form(m_screen);
    form.setModal(true);
    form.setItemId(line->itemId());
    if (form.exec() != QDialog::Accepted) {
        qCDebug(lcScreens) << m_screen->objectName() << "Otkazan izbor boje/velicine";
        // A cancel leaves the line as it was; addDocumentItem carries on with it, without a chosen
        // variant.
        return;
    }
    qCDebug(lcScreens).noquote() << m_screen->objectName() << "Izabrana boja: " << form.color() << "/"
                                 << "velicina: " << form.size() << ", id:" << form.itemStockId() << " za artikal"
                                 << (line->item() ? line->item()->name() : line->description());
    line->setSize(form.size());
    line->setColor(form.color());
    line->setItemStockId(form.itemStockId().toInt());
}

void RetailItemEntry::addItemBarcode(const QString &barcode, int itemId)
{
    // show() returns at once, so the form has to outlive this method and cannot be a local like
    // the modal dialogs.
    auto *form = new ItemBarcodeForm();
    form->setBarcode(barcode);
    form->setItemId(itemId);
    form->show();
}

// Lets the cashier pick an item from the browser, applying a quantity typed beforehand: "3*" in
// the field adds three of it.
void RetailItemEntry::searchItemForm()
{
    if (m_messages->refuseClosed())
        return;
    qCDebug(lcScreens) << m_screen->objectName() << "Ukljucena napredna pretraga artikala, magacin: " << 0;
    ItemSearchForm form;
    form.setHomeId(0);
    form.setStyleSheet(m_screen->styleSheet());
    form.setModal(true);
    form.setPriceEditable(m_screen->priceEditable());
    double quantity = 1;
    const QString field = m_ui->searchString->text();
    if (field.endsWith(QLatin1Char('*'))) {
        const double typed = pointNumber(field.left(field.indexOf(QLatin1Char('*'))));
        if (typed != 0) {
            qCDebug(lcScreens) << m_screen->objectName() << "Kolicina uzeta iz polja za pretragu " << typed;
            quantity = typed;
        } else {
            // Unlike searchItem, a bad quantity does not stop the entry here: it is logged and 1
            // is used.
            qCCritical(lcScreens).noquote() << m_screen->objectName() << "Neispravna kolicina " << field;
        }
    }
    if (form.exec() == QDialog::Accepted && form.item) {
        addItem(form.item, quantity);
        // Cleared only after a choice, so a cancelled browser leaves the typed quantity in place.
        m_ui->searchString->clear();
    }
}

// Adds a ready line with its own quantity and price; only the item is looked up in the catalogue.
void RetailItemEntry::addReceiptItem(ReceiptItem *line)
{
    // Owned from the first statement on, so each early return below frees the line; a null pointer
    // does no harm.
    const std::unique_ptr<ReceiptItem> owned(line);
    if (!line || m_messages->refuseClosed())
        return;
    m_ui->documentTab->setCurrentWidget(m_ui->basket);
    // A lookup that found nothing hands over an empty line.
    if (line->itemId == 0) {
        qCWarning(lcScreens) << m_screen->objectName() << "Stavka bez artikla nije dodata" << line->name();
        return;
    }
    Item *item = catalogueItem(int(line->itemId));
    if (!item) {
        qCCritical(lcScreens) << m_screen->objectName() << "Pozvana funkcija dodaj NULL artikal" << line->itemId;
        return;
    }
    addPriced(item, line->quantity(), line->price());
}
