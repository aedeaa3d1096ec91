/*
 * Ties the record to table contact and prints its id and name for debugging.
 */
#include "contact.h"

Contact::Contact()
    : Record(QStringLiteral("contact"))
{
}

Contact::~Contact() = default;

QDebug operator<<(QDebug debug, const Contact &contact)
{
    debug.nospace() << "Kontakt: " << contact.id() << " - " << contact.name();
    return debug;
}
