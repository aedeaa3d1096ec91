#pragma once

#include "database/record.h"

#include <QString>

// The change test the item-group records share.
namespace CollectionCompare {

// False for other ids; true for other versions, either way; at one version, whether either column differs.
// Values are compared as variants: a number from JSON equals the same number from the database.
bool changed(const Record &a, const Record &b, const QString &first, const QString &second);

} // namespace CollectionCompare
