#pragma once

#include "fiscal/fpitem.h"

#include <QByteArray>

// What the data packets collected for a Quorion read-out say: the tax rate and its position, the article,
// and the turnover of a system report line.
class QuorionReadout
{
public:
    struct TaxRate
    {
        // Where the rate goes in the list: byte 5 less 1, -1 when the buffer is shorter.
        int index = -1;
        double rate = 0;
    };
    // Bytes 33 to 35, lowest first, in hundredths; the bytes that did not arrive count as 0.
    static TaxRate taxRate(const QByteArray &buffer);

    // An article record of the article layout; false when it holds fewer than the eight fields it needs.
    static bool article(const QByteArray &buffer, FPItem *item);

    enum Line {
        OtherLine,
        // A turnover line without its ninth field.
        ShortTurnover,
        Turnover
    };
    // A system report line; for a turnover line its ninth field, the day's turnover, in amount.
    static Line turnover(const QByteArray &line, double *amount);
};
