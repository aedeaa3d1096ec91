#pragma once

#include "cash/banknote.h"

// A denomination with the series text under which a device names it, in the text form "0.1 EUR AAA".
class BanknoteExtended : public Banknote
{
public:
    BanknoteExtended() = default;
    // Takes value, currency and series as written; fewer than three parts are logged and leave the default.
    explicit BanknoteExtended(const QString &text);

    QString banknoteExtended() const;

    QString series;
};

Q_DECLARE_METATYPE(BanknoteExtended)
