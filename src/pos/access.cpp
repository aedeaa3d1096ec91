/*
 * Ties the inherited record handling to the rows of table access.
 */
#include "access.h"

Access::Access()
    : Record(QStringLiteral("access"))
{
}

Access::~Access() = default;
