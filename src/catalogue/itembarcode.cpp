/*
 * Names a barcode record by its saved code and tests whether a server copy differs from the held
 * one.
 */
#include "itembarcode.h"

ItemBarcode::ItemBarcode()
    : Record(QStringLiteral("item_barcode"))
{
}

ItemBarcode::~ItemBarcode() = default;

QString ItemBarcode::name() const
{
    static const QString field = QStringLiteral("barcode");
    if (contains(field)) {
        // Only the stored value counts: a copy without the pending changes reads it.
        Record stored(*this);
        // Reverting the copy leaves this record's own pending changes in place.
        stored.revert();
        const QVariant barcode = stored.value(field);
        if (!barcode.isNull())
            return barcode.toString();
    }
    return Record::name();
}

QDebug operator<<(QDebug debug, const ItemBarcode &barcode)
{
    debug << "ArtikalBarkod: " << barcode.value(QStringLiteral("item_id")) << " - "
          << barcode.value(QStringLiteral("barcode"));
    return debug;
}

bool operator>(const ItemBarcode &a, const ItemBarcode &b)
{
    if (a.value(QStringLiteral("id")).toInt() != b.value(QStringLiteral("id")).toInt())
        return false;
    // A lower incoming version counts as a change too.
    if (a.value(QStringLiteral("version")).toInt() != b.value(QStringLiteral("version")).toInt())
        return true;
    // Compared as text, so 0123 and 123 are different codes.
    if (a.value(QStringLiteral("barcode")).toString() != b.value(QStringLiteral("barcode")).toString())
        return true;
    // A null item_id reads as 0 here, so null and 0 count as equal.
    return a.value(QStringLiteral("item_id")).toInt() != b.value(QStringLiteral("item_id")).toInt();
}
