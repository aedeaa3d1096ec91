#include "legacy.h"

void Legacy::registerObjects()
{
    // The older ports and devices are built and wired in code from their own tables: no class is creatable
    // from the object table.
}
