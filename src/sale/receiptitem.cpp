/*
 * Fills a receipt line from the catalogue or from a stored row and derives its amounts on request.
 * Price, quantity and the discount rows are the inputs: calculateDiscount() turns the rows into
 * discountAmount, and discount(), total(), taxBase() and taxValue() build on one another from
 * there without storing a result. setQuantity() and setPrice() run calculateDiscount() again,
 * while code that changes the rows through discounts() has to call it itself. Both load paths
 * resolve the tax first, since a line without a known tax is not filled.
 */
#include "receiptitem.h"

#include "catalogue/discount.h"
#include "catalogue/discountmodel.h"
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "catalogue/tax.h"
#include "catalogue/taxmodel.h"
#include "core/money.h"
#include "documents/documentitemdiscountmodel.h"
#include "documents/linediscounts.h"
#include "sale/salelog.h"

#include "database/sqlquery.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>

#include <cmath>

namespace {

// MySQL's if() is not SQLite's: the same sum with CASE WHEN there.
const char *const stockStatement
    = "SELECT sum(if(customer_id = :pHome, quantity, 0) - if(supplier_id = :pHome, quantity, 0)) as stock FROM "
      "`document` d INNER JOIN `document_item` di ON  d.id = di.document_id WHERE item_id = :pItem and d.status = "
      "'ok'";
const char *const stockStatementSqlite
    = "SELECT sum(CASE WHEN customer_id = :pHome THEN quantity ELSE 0 END - CASE WHEN supplier_id = :pHome THEN "
      "quantity ELSE 0 END) as stock FROM `document` d INNER JOIN `document_item` di ON  d.id = di.document_id WHERE "
      "item_id = :pItem and d.status = 'ok'";

} // namespace

ReceiptItem::ReceiptItem()
{
    clear();
}

ReceiptItem::ReceiptItem(const ReceiptItem &other) = default;

ReceiptItem &ReceiptItem::operator=(const ReceiptItem &other) = default;

ReceiptItem::~ReceiptItem() = default;

double ReceiptItem::round(double value)
{
    return Money::receiptRound(value);
}

void ReceiptItem::clear()
{
    itemId = 0;
    m_price = 0;
    m_quantity = 1;
    discountPercent = 0;
    discountAmount = 0;
    stock = 0;
    taxGroup = 0;
    taxPercent = 0;
    measure.clear();
    m_name = QStringLiteral("?");
    m_fiscalName.clear();
    // Drops this line's reference to the rows list; copies that share the list keep their rows.
    m_discounts.reset();
}

QString ReceiptItem::fiscalName() const
{
    return m_fiscalName.isEmpty() ? m_name : m_fiscalName;
}

// A copy taken after the first call shares the list, while a copy taken before it gets a list of
// its own when it first asks.
DocumentItemDiscountModel *ReceiptItem::discounts()
{
    if (!m_discounts)
        m_discounts.reset(new DocumentItemDiscountModel());
    return m_discounts.data();
}

double ReceiptItem::totalNoDiscount() const
{
    return m_quantity * m_price;
}

double ReceiptItem::discount() const
{
    // Both parts carry a sign and add up: discountAmount from the rows or the stored row, and the
    // share for discountPercent, where a negative percent lowers the line.
    double value = discountAmount;
    if (discountPercent != 0)
        value += Money::receiptShare(m_price * m_quantity * discountPercent);
    return value;
}

double ReceiptItem::total() const
{
    // The discount is added because a reduction is already negative: 2 pieces at 10 with a
    // discount of -5 give receiptLine(15).
    return Money::receiptLine(discount() + m_quantity * m_price);
}

double ReceiptItem::taxBase() const
{
    // Prices include tax, so the base is taken out of the total: 121 at 21 percent gives 121 * 100
    // / 121 = 100.
    return total() * 100 / (100 + taxPercent);
}

double ReceiptItem::taxValue() const
{
    // Taken as the difference, not from the percent, so that base and tax add up to the total.
    return total() - taxBase();
}

double ReceiptItem::priceNoTax() const
{
    return m_price * 100 / (100 + taxPercent);
}

void ReceiptItem::setQuantity(double quantity)
{
    m_quantity = quantity;
    // The rows are worked out on quantity times price and have to follow a change of either. While
    // one of the two is 0 the calculation waits, so they can be set in any order and the later one
    // triggers it.
    if (m_price != 0 && quantity != 0)
        calculateDiscount();
}

void ReceiptItem::setPrice(double price)
{
    m_price = price;
    if (m_quantity != 0 && price != 0)
        calculateDiscount();
}

void ReceiptItem::setTotal(double total)
{
    // Solves total = quantity * price * (1 + percent / 100) + amount for the quantity. With a
    // total of 18, a price of 10, a percent of -10 and no amount, 18 / 10 / 0.9 gives 2.
    const double quantity = ((total - discountAmount) / m_price) / (discountPercent / 100 + 1);
    // A price of 0 or a discount of the whole price has no quantity that reaches the total.
    if (!std::isfinite(quantity)) {
        qCWarning(lcSale) << "Ne mogu da izracunam kolicinu za iznos " << total << m_name;
        return;
    }
    setQuantity(quantity);
}

void ReceiptItem::calculateDiscount()
{
    // Without a rows list an empty one is used, and discountPercent then stays as it is. With rows
    // it is set to 0, otherwise discount() would count the percent on top of the amount made from
    // the rows.
    const QList<Record *> rows = m_discounts ? m_discounts->rows : QList<Record *>();
    // The rows replace a percent of the line's own.
    if (!rows.isEmpty())
        discountPercent = 0;
    const LineDiscounts::Rules rules { Money::receiptLine, Money::receiptShare, [](double percent) {
                                          qCWarning(lcSale) << "Neispravan procenat popusta" << percent;
                                      } };
    // Stored as a negative amount: what the line is lowered by.
    discountAmount = 0 - LineDiscounts::calculate(rows, totalNoDiscount(), lineId, rules);
}

void ReceiptItem::applyDiscount(Discount *discount)
{
    if (!discount) {
        discountAmount = 0;
        // The list is emptied, not replaced, so copies that share it lose their rows too.
        if (m_discounts)
            m_discounts->deleteRows();
        return;
    }
    // The values are copied into a row, so the line keeps no pointer to the discount and the
    // caller may pass a temporary one.
    auto *row = new DocumentItemDiscount();
    row->insert(QStringLiteral("name"), discount->name());
    row->insert(QStringLiteral("discount_id"), discount->id());
    // A fixed-amount discount may have no percent; the row counts it as 0 and its column needs a value.
    const QVariant percent = discount->value(QStringLiteral("percent"));
    row->insert(QStringLiteral("percent"), percent.isNull() ? QVariant(0.0) : percent);
    for (const char *field : { "amount", "apply", "reference" }) {
        const QString name = QLatin1String(field);
        row->insert(name, discount->value(name));
    }
    // The old rows go before the new one is added, or it would be deleted with them. Any other
    // apply value stacks the row on those already there.
    if (discount->value(QStringLiteral("apply")).toInt() == 0)
        discounts()->deleteRows();
    discounts()->add(row);
    calculateDiscount();
}

// An unknown id resets all four tax fields; callers test tax for null to see whether the lookup
// worked.
void ReceiptItem::loadTax(int id)
{
    auto *found = static_cast<Tax *>(TaxModel::instance()->idMap.value(id));
    if (!found) {
        taxId = 0;
        taxPercent = 0;
        taxGroup = 0;
        tax = nullptr;
        return;
    }
    taxId = quint8(found->id());
    taxPercent = quint8(int(found->percent()));
    tax = found;
    taxGroup = qint8(found->fiscalId());
}

void ReceiptItem::loadItem(int id)
{
    auto *found = static_cast<Item *>(ItemModel::instance()->idMap.value(id));
    item = found;
    if (!found) {
        qCWarning(lcSale) << "Artikal nije pronadjen" << id;
        clear();
        return;
    }
    const int wantedTax = found->value(QStringLiteral("tax_id")).toInt();
    loadTax(wantedTax);
    if (!tax) {
        qCWarning(lcSale) << "Porez nije pronadjen" << wantedTax;
        clear();
        return;
    }
    itemId = quint32(found->id());
    m_name = found->name();
    m_fiscalName = found->value(QStringLiteral("fiscal_name")).toString();
    discountAmount = 0;
    discountPercent = 0;
    // The price has to be in place before applyDiscount(), which calculates on quantity times
    // price. The quantity is left alone: 3 pieces at 2 are discounted on a base of 6.
    m_price = found->price();
    const int discountId = found->discountId();
    if (discountId != 0)
        applyDiscount(static_cast<Discount *>(DiscountModel::instance()->idMap.value(discountId)));
    qCDebug(lcSale) << "pronadjen artikal: " << itemId << m_name;
}

bool ReceiptItem::queryStock(quint32 item, int storeId)
{
    QSqlDatabase db = QSqlDatabase::database();
    SqlQuery query(db);
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    if (!query.prepare(QLatin1String(sqlite ? stockStatementSqlite : stockStatement)))
        return false;
    query.bindValue(QStringLiteral(":pHome"), storeId);
    query.bindValue(QStringLiteral(":pItem"), item);
    if (!query.exec())
        return false;
    stock = query.next() ? query.value(0).toDouble() : 0;
    return true;
}

void ReceiptItem::loadStock(int storeId)
{
    if (!queryStock(itemId, storeId))
        qCCritical(lcSale) << "greska ucitavanja kolicine za artikal" << itemId << m_name;
}

void ReceiptItem::load(const QSqlRecord &row)
{
    record = row;
    if (row.isEmpty()) {
        clear();
        qCWarning(lcSale) << "zapis artikla je prazan";
        return;
    }
    loadTax(row.value(QStringLiteral("tax_id")).toInt());
    if (!tax) {
        qCCritical(lcSale) << "nije pronadjen odgovarajuci porez" << taxId << " za artikal "
                           << row.value(QStringLiteral("id")).toString();
        return;
    }
    itemId = row.value(QStringLiteral("id")).toUInt();
    remoteId = double(row.value(QStringLiteral("remote_id")).toLongLong());
    m_name = row.value(QStringLiteral("name")).toString();
    m_fiscalName = row.value(QStringLiteral("fiscal_name")).toString();
    m_price = row.value(QStringLiteral("price")).toDouble();
    discountPercent = 0;
    // A row without a quantity counts as one piece. This has to run before discountAmount is read,
    // because setQuantity() may recalculate that amount from the rows and would overwrite the
    // stored one.
    setQuantity(row.contains(QStringLiteral("quantity")) ? row.value(QStringLiteral("quantity")).toDouble() : 1.0);
    discountAmount = row.contains(QStringLiteral("discount")) ? row.value(QStringLiteral("discount")).toDouble() : 0;
    // A row names no store, so there is no stock to count for it: stock stays as it is.
    qCDebug(lcSale) << "pronadjen artikal: " << itemId << m_name;
}

QDebug operator<<(QDebug debug, const ReceiptItem &line)
{
    // Restores the stream's formatting for whatever the caller prints next.
    QDebugStateSaver saver(debug);
    debug << line.name() << line.itemId << line.price() << line.discount();
    return debug;
}
