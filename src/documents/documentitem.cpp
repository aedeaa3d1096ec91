/*
 * Holds the figures of one document line and keeps its stored discount and tax in step with item,
 * quantity and price. Setters that affect the value write their column and then run
 * setCalculatedValues, which sums up the discount rows first and derives the tax from the
 * discounted total. Catalogue data is looked up by item id on each call, while price, tax percent
 * and description are copied into the line when the item is set. Prices include tax, so tax-free
 * figures are worked out backwards from them.
 */
#include "documentitem.h"

#include "catalogue/discount.h"
#include "catalogue/discountmodel.h"
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "catalogue/tax.h"
#include "core/money.h"
#include "documents/documentitemdiscountmodel.h"
#include "documents/documentslog.h"
#include "documents/linediscounts.h"

#include <QJsonArray>
#include <QtGlobal>

#include <cmath>

namespace {

// Id columns store NULL for no reference rather than 0; reading such a column back with toInt
// gives 0 again.
QVariant nullForZero(int id)
{
    return id == 0 ? QVariant(QVariant::Int) : QVariant(id);
}

} // namespace

DocumentItem::DocumentItem()
    : Record(QStringLiteral("document_item"))
    , m_discounts(new DocumentItemDiscountModel())
{
}

DocumentItem::~DocumentItem()
{
    // The model was created without a QObject parent, so nothing else deletes it.
    delete m_discounts;
}

bool DocumentItem::isModified() const
{
    // A change in a discount row makes the line modified even when its own columns are untouched.
    for (const Record *row : qAsConst(m_discounts->rows)) {
        if (row->isModified())
            return true;
    }
    return Record::isModified();
}

void DocumentItem::loadRecord(const QSqlRecord &record)
{
    Record::loadRecord(record);
    // Needs the id that loadRecord has just read, so the line's own row comes first.
    m_discounts->load(id());
}

bool DocumentItem::dbSave()
{
    if (!Record::dbSave())
        return false;
    // A new line has its database id only after its own row is saved, so the discount rows are
    // stamped with it here and saved last.
    m_discounts->setDocumentItemId(id());
    return m_discounts->dbSave();
}

void DocumentItem::dbDetach()
{
    Record::dbDetach();
    m_discounts->dbDetach();
}

QJsonObject DocumentItem::toJsonObject() const
{
    QJsonObject object = Record::toJsonObject();
    object.insert(QStringLiteral("documentItemDiscount"), m_discounts->toJsonArray());
    return object;
}

int DocumentItem::itemId() const
{
    return value(QStringLiteral("item_id")).toInt();
}

int DocumentItem::itemStockId() const
{
    return value(QStringLiteral("item_stock_id")).toInt();
}

QString DocumentItem::size() const
{
    return value(QStringLiteral("size")).toString();
}

QString DocumentItem::color() const
{
    return value(QStringLiteral("color")).toString();
}

QString DocumentItem::description() const
{
    const QString text = value(QStringLiteral("description")).toString();
    if (!text.isEmpty())
        return text;
    const Item *found = item();
    return found ? found->name() : QString();
}

double DocumentItem::quantity() const
{
    return value(QStringLiteral("quantity")).toDouble();
}

double DocumentItem::price() const
{
    return value(QStringLiteral("price")).toDouble();
}

double DocumentItem::discount() const
{
    return value(QStringLiteral("discount")).toDouble();
}

double DocumentItem::delivery() const
{
    return value(QStringLiteral("delivery")).toDouble();
}

Item *DocumentItem::item() const
{
    const int id = itemId();
    if (id == 0)
        return nullptr;
    // An id that the catalogue model does not know also gives null, so callers have to check the
    // result even when itemId() is not 0.
    return static_cast<Item *>(ItemModel::instance()->idMap.value(id));
}

QString DocumentItem::itemCode() const
{
    const Item *found = item();
    return found ? found->code() : QString();
}

QString DocumentItem::measure() const
{
    const Item *found = item();
    return found ? found->measure() : QStringLiteral("kom");
}

double DocumentItem::taxPercent() const
{
    const Item *found = item();
    return found ? found->taxPercent() : 0.0;
}

double DocumentItem::totalNoDiscount() const
{
    return quantity() * price();
}

double DocumentItem::total() const
{
    // The discount is an amount for the whole line, not per unit: 2 pieces at 10.00 with a
    // discount of 1.50 give 18.50.
    return Money::documentLine(quantity() * price() - discount());
}

double DocumentItem::priceTaxFree() const
{
    return price() * 100 / (100 + taxPercent());
}

double DocumentItem::taxBase() const
{
    // Takes the tax out of a total that includes it: 117 at 17 percent gives 117 * 100 / 117 =
    // 100, which leaves 17 for taxValue. The base itself is not rounded.
    return total() * 100 / (100 + taxPercent());
}

double DocumentItem::taxValue() const
{
    return Money::documentLine(total() - taxBase());
}

double DocumentItem::discountTaxFree() const
{
    // Uses the percent stored on the line, unlike taxBase, which asks the catalogue item for its
    // current one.
    return discount() * 100 / (value(QStringLiteral("tax_percent")).toDouble() + 100);
}

double DocumentItem::totalTaxFree() const
{
    // Relies on the stored tax_amount, so it is right only after calculateTax has run on the
    // current values.
    return quantity() * price() - discount() - value(QStringLiteral("tax_amount")).toDouble();
}

void DocumentItem::setItemId(int itemId)
{
    // Must be written before the lookup, because item() reads this column.
    insert(QStringLiteral("item_id"), nullForZero(itemId));
    const Item *found = item();
    if (found) {
        setDescription(found->name());
        insert(QStringLiteral("price"), found->price());
        if (const Tax *tax = found->tax()) {
            insert(QStringLiteral("tax_id"), tax->id());
            insert(QStringLiteral("tax_percent"), tax->percent());
        }
        const int discountId = found->discountId();
        if (discountId != 0) {
            auto *discount = static_cast<Discount *>(DiscountModel::instance()->idMap.value(discountId));
            if (discount)
                applyDiscount(discount);
            else
                qCCritical(lcDocuments) << tableName() << "Nije pronadjen popust " << discountId
                                        << "za primjenu na artiklu " << itemId << found->name();
        }
    } else {
        // Also reached with id 0. The line stays but loses its price and tax, and the discount
        // rows are deleted; a NULL price then reads as 0 in the calculations.
        qCCritical(lcDocuments) << tableName() << "Artikal nije pronadjen " << itemId
                                << "Ne mogu da postavim cijenu, porez....";
        setDescription(QString());
        insert(QStringLiteral("price"), QVariant(QVariant::Double));
        insert(QStringLiteral("tax_id"), QVariant(QVariant::Int));
        insert(QStringLiteral("tax_percent"), QVariant(QVariant::Int));
        applyDiscount(nullptr);
    }
    // An item without a default discount never gets to applyDiscount, so the recalculation there
    // cannot replace this one.
    setCalculatedValues();
}

void DocumentItem::setQuantity(double quantity)
{
    insert(QStringLiteral("quantity"), Money::documentDecimals(quantity, 3));
    setCalculatedValues();
}

void DocumentItem::setPrice(double price)
{
    insert(QStringLiteral("price"), price);
    setCalculatedValues();
}

void DocumentItem::setTotal(double total)
{
    const double current = this->total();
    const double count = quantity();
    // Without a unit value there is no quantity that reaches the total.
    if (current == 0 || count == 0 || !std::isfinite(total)) {
        qCWarning(lcDocuments) << tableName() << "Ne mogu da izracunam kolicinu za iznos " << total << "stavka vrijedi"
                               << current;
        return;
    }
    // Divides by the value of one unit after discount: 2 pieces worth 20 make 10 each, so a total
    // of 35 asks for 3.5. From 100 upwards two decimals are kept, so 123.456 becomes 123.46.
    double wanted = Money::documentDecimals(total / (current / count), 3);
    if (wanted >= 100)
        wanted = Money::documentDecimals(wanted, 2);
    insert(QStringLiteral("quantity"), wanted);
    setCalculatedValues();
}

void DocumentItem::setDelivery(double delivery)
{
    // With a quantity of 5, a delivery of 7 becomes 5 and -1 becomes 0. Delivery enters none of
    // the totals, so nothing is recalculated.
    double value = Money::documentDecimals(delivery, 3);
    if (value < 0)
        value = 0;
    const double count = quantity();
    if (value > count)
        value = count;
    insert(QStringLiteral("delivery"), value);
}

void DocumentItem::setDocumentId(int documentId)
{
    insert(QStringLiteral("document_id"), nullForZero(documentId));
}

void DocumentItem::setItemStockId(int itemStockId)
{
    insert(QStringLiteral("item_stock_id"), nullForZero(itemStockId));
}

void DocumentItem::setDescription(const QString &description)
{
    insert(QStringLiteral("description"), description);
}

void DocumentItem::setSize(const QString &size)
{
    insert(QStringLiteral("size"), size);
}

void DocumentItem::setColor(const QString &color)
{
    insert(QStringLiteral("color"), color);
}

void DocumentItem::setDiscount(double discount)
{
    // Must not call setCalculatedValues, which comes back here through calculateDiscount and would
    // recurse without end. A value set from outside lasts until the next recalculation replaces
    // it.
    insert(QStringLiteral("discount"), discount);
}

void DocumentItem::applyDiscount(Discount *discount)
{
    // A discount with a nonzero apply is added on top of the rows already there; with 0 it
    // replaces them.
    if (!discount || discount->value(QStringLiteral("apply")).toInt() == 0)
        m_discounts->deleteRows();
    if (discount) {
        // The values are copied from the catalogue, so a later change to the discount there does
        // not alter this line.
        auto *row = new DocumentItemDiscount();
        row->insert(QStringLiteral("name"), discount->name());
        row->insert(QStringLiteral("discount_id"), discount->id());
        // A catalogue discount of a fixed amount may have no percent; the row's column needs one.
        const QVariant percent = discount->value(QStringLiteral("percent"));
        row->insert(QStringLiteral("percent"), percent.isNull() ? QVariant(0.0) : percent);
        row->insert(QStringLiteral("amount"), discount->value(QStringLiteral("amount")));
        row->insert(QStringLiteral("apply"), discount->value(QStringLiteral("apply")));
        row->insert(QStringLiteral("reference"), discount->value(QStringLiteral("reference")));
        m_discounts->add(row);
    }
    setCalculatedValues();
}

void DocumentItem::calculateDiscount()
{
    const LineDiscounts::Rules rules { Money::documentLine, Money::documentShare, [this](double percent) {
                                          qCWarning(lcDocuments)
                                              << tableName() << "Neispravan procenat popusta" << percent;
                                      } };
    // The base is the full line value before discount, and the result overwrites the stored
    // discount. The rules supply the rounding functions and log a percent that the calculation
    // rejects.
    setDiscount(LineDiscounts::calculate(m_discounts->rows, quantity() * price(), id(), rules));
}

void DocumentItem::calculateTax()
{
    insert(QStringLiteral("tax_amount"), taxValue());
}

void DocumentItem::setCalculatedValues()
{
    // The discount has to come first, since the tax is taken from the discounted total. For 1
    // piece at 117 with 17 percent tax and a discount of 11.70, the total is 105.30 and the tax
    // 15.30; computed before the discount it would be 17.
    calculateDiscount();
    calculateTax();
}

QDebug operator<<(QDebug debug, const DocumentItem &item)
{
    QDebugStateSaver saver(debug);
    debug << "StavkaDokumenta: " << item.id() << item.description() << item.quantity() << " * " << item.price() << " - "
          << item.discount();
    return debug;
}
