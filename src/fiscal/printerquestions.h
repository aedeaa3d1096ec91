#pragma once

#include "core/prompt.h"

#include <QString>

// The questions a fiscal printer asks the cashier: whether to print a receipt, and before a Z or X report.
class PrinterQuestions
{
public:
    // The buttons of the X report's question, in order.
    enum XReportChoice { XCancel = 0, XReadOnly = 1, XPrint = 2 };

    // Closes by itself after timeoutMs, which counts as a refusal.
    static Prompt::Question receipt(bool fiscal, double amount, int timeoutMs);
    static Prompt::Question zReport(const QString &printer);
    static Prompt::Question xReport(const QString &printer);
};
