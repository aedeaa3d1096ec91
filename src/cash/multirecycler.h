#pragma once

#include "cash/cashrecycler.h"

// A recycler without a device of its own that joins child recyclers into one cash point.
class MultiRecycler : public CashRecycler
{
    Q_OBJECT

public:
    Q_INVOKABLE MultiRecycler();
};
