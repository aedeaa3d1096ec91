/*
 * Gives typed access to the columns of one document type row. Each getter reads its field from the
 * record at the moment of the call and keeps no copy, so a changed field shows at once. A null
 * value reads as 0, false or an empty text.
 */
#include "documenttype.h"

DocumentType::DocumentType()
    : Record(QStringLiteral("document_type"))
{
}

DocumentType::~DocumentType() = default;

int DocumentType::code() const
{
    return value(QStringLiteral("code")).toInt();
}

int DocumentType::report() const
{
    return value(QStringLiteral("report")).toInt();
}

bool DocumentType::fiscal() const
{
    // Any value other than 0 counts as set, a negative one too.
    return value(QStringLiteral("fiscal")).toInt() != 0;
}

int DocumentType::sync() const
{
    return value(QStringLiteral("sync")).toInt();
}

bool DocumentType::payment() const
{
    return value(QStringLiteral("payment")).toInt() != 0;
}

bool DocumentType::customer() const
{
    return value(QStringLiteral("customer")).toInt() != 0;
}

bool DocumentType::contact() const
{
    return value(QStringLiteral("contact")).toInt() != 0;
}

QString DocumentType::type() const
{
    return value(QStringLiteral("type")).toString();
}

QString DocumentType::note() const
{
    return value(QStringLiteral("note")).toString();
}

int DocumentType::stock() const
{
    return value(QStringLiteral("stock")).toInt();
}

QDebug operator<<(QDebug debug, const DocumentType &type)
{
    // Puts the caller's spacing and quoting settings back when the operator returns.
    const QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Vrsta dokumenta: " << type.id() << " - " << type.name();
    return debug;
}
