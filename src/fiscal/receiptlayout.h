#pragma once

#include "fiscal/fpsale.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

class FPReceipt;

// A receipt as the printers lay it out in a non-fiscal block, and the limits its lines must keep to be printed.
class ReceiptLayout
{
    // The texts belong to the printer that shows them.
    Q_DECLARE_TR_FUNCTIONS(FiscalPrinter)

public:
    // What the printers print at most: a line's quantity, and a price, line or receipt amount.
    static constexpr double maxQuantity = 99999.999;
    static constexpr double maxAmount = 9999999.99;

    // One entry per line of width characters, without line ends; none for no receipt.
    static QStringList lines(const FPReceipt *receipt, int width);
    // The same lines, each ended by "\n".
    static QString preview(const FPReceipt *receipt, int width);
    // Why the lines cannot be printed (a value past the printer's limits, a fiscal receipt below zero); empty
    // when they can.
    static QString limitError(const QList<FPSale> &sales, bool fiscal);
};
