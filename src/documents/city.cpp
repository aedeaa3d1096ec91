/*
 * Binds a city record to table city, leaving the rest to Record.
 */
#include "city.h"

City::City()
    : Record(QStringLiteral("city"))
{
}

City::~City() = default;
