#pragma once

#include <QList>
#include <QPair>
#include <QString>

class FPReceipt;

// The payments of a fiscal receipt as the Epson TM-T81F takes them: collected per payment type until the
// total is covered, a later one dropped, a non-cash one above the rest counted with the rest only, and the
// lowest type sent as 0 when there is no change (the printer pays it out as the remainder).
class EpsonTMT81FPayments
{
public:
    // The payment type and amount to register, highest type first; warnings start with name.
    static QList<QPair<int, double>> registered(const FPReceipt &receipt, const QString &name);
};
