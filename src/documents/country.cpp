/*
 * Binds a country record to table country, leaving the rest to Record.
 */
#include "country.h"

Country::Country()
    : Record(QStringLiteral("country"))
{
}

Country::~Country() = default;
