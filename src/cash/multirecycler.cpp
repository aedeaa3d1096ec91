/*
 * Constructs the recycler by passing null to the CashRecycler base.
 */
#include "multirecycler.h"

MultiRecycler::MultiRecycler()
    : CashRecycler(nullptr)
{
}
