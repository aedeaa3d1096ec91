/*
 * Keeps a stock row that ties an item to a store with a quantity, size and colour. Item and store
 * are found in two ways: a non-zero id is looked up in the shared models, while id 0 gives the
 * attached object. Attached objects belong to the record, which clones them on copying and deletes
 * them at its end.
 */
#include "itemstock.h"

#include "catalogue/cataloguelog.h"
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "catalogue/subjectmodel.h"
#include "database/subject.h"

ItemStock::ItemStock()
    : Record(QStringLiteral("item_stock"))
{
}

// The attached objects are cloned, as two records sharing them would delete them twice.
ItemStock::ItemStock(const ItemStock &other)
    : Record(other)
    , attachedStore(other.attachedStore ? new Subject(*other.attachedStore) : nullptr)
    , attachedItem(other.attachedItem ? new Item(*other.attachedItem) : nullptr)
{
}

ItemStock &ItemStock::operator=(const ItemStock &other)
{
    // Without this test a self-assignment would clone from objects it had just deleted.
    if (this == &other)
        return *this;
    Record::operator=(other);
    delete attachedStore;
    attachedStore = other.attachedStore ? new Subject(*other.attachedStore) : nullptr;
    delete attachedItem;
    attachedItem = other.attachedItem ? new Item(*other.attachedItem) : nullptr;
    return *this;
}

ItemStock::~ItemStock()
{
    delete attachedStore;
    delete attachedItem;
}

int ItemStock::itemId() const
{
    return value(QStringLiteral("item_id")).toInt();
}

int ItemStock::subjectId() const
{
    return value(QStringLiteral("subject_id")).toInt();
}

double ItemStock::quantity() const
{
    return value(QStringLiteral("quantity")).toDouble();
}

QString ItemStock::size() const
{
    return value(QStringLiteral("size")).toString();
}

QString ItemStock::color() const
{
    return value(QStringLiteral("color")).toString();
}

void ItemStock::setItemId(int itemId)
{
    // 0 is stored as null, and item() then turns to the attached item.
    insert(QStringLiteral("item_id"), itemId ? QVariant(itemId) : QVariant());
}

void ItemStock::setSubjectId(int subjectId)
{
    insert(QStringLiteral("subject_id"), subjectId ? QVariant(subjectId) : QVariant());
}

void ItemStock::setQuantity(double quantity)
{
    insert(QStringLiteral("quantity"), quantity);
}

Item *ItemStock::item() const
{
    const int id = itemId();
    // An id the catalogue does not hold gives null; the attached item is not used in its place.
    if (id == 0)
        return attachedItem;
    return static_cast<Item *>(ItemModel::instance()->idMap.value(id));
}

Subject *ItemStock::stock() const
{
    const int id = subjectId();
    if (id == 0)
        return attachedStore;
    return static_cast<Subject *>(SubjectModel::instance()->idMap.value(id));
}

QDebug operator<<(QDebug debug, const ItemStock &stock)
{
    debug.nospace() << "Stanje zaliha: " << stock.id() << " - " << stock.name();
    return debug;
}

bool operator>(const ItemStock &a, const ItemStock &b)
{
    if (a.id() != b.id()) {
        qCWarning(lcCatalogue) << "Poredjenje zapisa koji imaju razlicit ID";
        return false;
    }
    // No version is compared here; item, store and quantity decide.
    if (a.itemId() != b.itemId())
        return true;
    if (a.subjectId() != b.subjectId())
        return true;
    // Whole thousandths are compared with the rest cut off: 2.5 and 2.5004 both become 2500 and
    // count as equal.
    const auto thousandths = [](double quantity) { return qint64(quantity * 1000.0); };
    return thousandths(a.quantity()) != thousandths(b.quantity());
}
