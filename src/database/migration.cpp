/*
 * Reads the version of an applied schema change as text.
 */
#include "migration.h"

Migration::Migration()
    : Record(QStringLiteral("migration"))
{
}

Migration::~Migration() = default;

QString Migration::version() const
{
    return value(QStringLiteral("version")).toString();
}
