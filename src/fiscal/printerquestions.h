#pragma once

#include "core/prompt.h"

#include <QString>

// The questions a fiscal printer asks the cashier: whether to print a receipt, before a Z or X report, and
// whether a receipt the printer did not confirm was printed.
class PrinterQuestions
{
public:
    // The buttons of the X report's question, in order.
    enum XReportChoice { XCancel = 0, XReadOnly = 1, XPrint = 2 };
    // The buttons of the question about a receipt that may have been printed, in order.
    enum PrintedChoice { PrintedLater = 0, PrintedNo = 1, PrintedYes = 2 };

    // Closes by itself after timeoutMs, which counts as a refusal.
    static Prompt::Question receipt(bool fiscal, double amount, int timeoutMs);
    static Prompt::Question zReport(const QString &printer);
    static Prompt::Question xReport(const QString &printer);
    // A printer that cannot be asked what became of a receipt: whoever reads its journal answers.
    static Prompt::Question printed(const QString &printer, uint id);
};
