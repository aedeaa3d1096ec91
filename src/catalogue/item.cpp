/*
 * Gives typed access to an article's record and settles its fiscal number. Tax group, percent and
 * net price come from the tax row found through tax_id in the shared tax model, with 0 as group
 * and percent when there is none. The fiscal number is taken late: fiscalId() returns the stored
 * one, or draws the next from the catalogue under the catalogue's lock and writes it back.
 */
#include "item.h"

#include "catalogue/cataloguelog.h"
#include "catalogue/itemmodel.h"
#include "catalogue/recordcompare.h"
#include "catalogue/tax.h"
#include "catalogue/taxmodel.h"

#include <QMutexLocker>

Item::Item()
    : Record(QStringLiteral("item"))
{
}

Item::~Item() = default;

QString Item::code() const
{
    return value(QStringLiteral("code")).toString();
}

QString Item::partNumber() const
{
    return value(QStringLiteral("part_number")).toString();
}

double Item::price() const
{
    return value(QStringLiteral("price")).toDouble();
}

int Item::discountId() const
{
    return value(QStringLiteral("discount_id")).toInt();
}

QString Item::measure() const
{
    const QString text = value(QStringLiteral("measure")).toString();
    return text.isEmpty() ? QStringLiteral("kom") : text;
}

QString Item::fiscalName() const
{
    // Trimmed before the test, so a fiscal name of blanks alone falls back to the item's name.
    const QString text = value(QStringLiteral("fiscal_name")).toString().trimmed();
    return text.isEmpty() ? name() : text;
}

Tax *Item::tax() const
{
    return static_cast<Tax *>(TaxModel::instance()->idMap.value(value(QStringLiteral("tax_id")).toInt()));
}

int Item::taxId() const
{
    const Tax *found = tax();
    if (found)
        return found->fiscalId();
    qCWarning(lcCatalogue) << tableName() << "Nije pronadjena poreska grupa za artikal, koristim podrazumjenvanu"
                           << id() << name();
    return 0;
}

double Item::taxPercent() const
{
    const Tax *found = tax();
    return found ? found->percent() : 0.0;
}

double Item::priceTaxFree() const
{
    // The price includes tax, so the tax is divided out: 121 at 21 percent gives 121 * 100 / 121 =
    // 100. An unknown tax counts as 0 percent and leaves the price unchanged.
    return price() * 100 / (100 + taxPercent());
}

int Item::fiscalId()
{
    // Asked first: the first call loads the catalogue, which reads fiscal ids itself.
    ItemModel *model = ItemModel::instance();
    // One item at a time takes and writes its number, so two readers never take two numbers or the same one.
    QMutexLocker lock(&model->fiscalIdLock);
    // Read under the lock, since another thread may have numbered the item while this one waited.
    const int stored = value(QStringLiteral("fiscal_id")).toInt();
    if (stored != 0)
        return stored;
    // Takes fiscalIdLock a second time on this thread, which is why it is a recursive mutex. With
    // the counter at 41 the item gets 42.
    const int number = model->nextFiscalId();
    setFiscalId(number);
    qCDebug(lcCatalogue) << "Prva prodaja artikla " << id() << name() << "dodijeljen fiskalni id " << number;
    // A row not written yet gets the number with its insert; an update now would find no row and drop the
    // pending values the insert needs.
    if (dbState() == NotInDatabase)
        return number;
    return dbUpdate() ? number : 0;
}

void Item::setFiscalId(int fiscalId)
{
    // A null value reads back as 0 through toInt(), which fiscalId() takes as having no number
    // yet.
    insert(QStringLiteral("fiscal_id"), fiscalId != 0 ? QVariant(fiscalId) : QVariant());
}

QDebug operator<<(QDebug debug, const Item &item)
{
    debug << "Artikal: " << item.id() << " - " << item.name() << QStringLiteral(" (%1%) ").arg(item.price(), 0, 'f', 2);
    return debug;
}

bool operator>(const Item &a, const Item &b)
{
    if (RecordCompare::integerDiffers(a, b, QStringLiteral("id")))
        return false;
    if (RecordCompare::integerDiffers(a, b, QStringLiteral("version")))
        return true;
    // fiscal_id is not among the compared columns, so a different fiscal number alone at an equal
    // version is no change.
    static const QString texts[]
        = { QStringLiteral("name"), QStringLiteral("code"),        QStringLiteral("measure"),
            QStringLiteral("icon"), QStringLiteral("fiscal_name"), QStringLiteral("part_number") };
    for (const QString &column : texts) {
        if (RecordCompare::textDiffers(a, b, column))
            return true;
    }
    return RecordCompare::integerDiffers(a, b, QStringLiteral("tax_id"))
        || RecordCompare::numberDiffers(a, b, QStringLiteral("price"))
        || RecordCompare::integerDiffers(a, b, QStringLiteral("discount_id"));
}
