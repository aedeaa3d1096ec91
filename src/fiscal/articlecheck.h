#pragma once

#include "fiscal/fpitem.h"

class FiscalPrinter;
class Item;

// Articles checked against the printer's memory: read back when unknown, programmed when they differ, and one
// summary once nothing is left. Works on the printer's article maps, under its lock.
class ArticleCheck
{
public:
    // What of an article the printer remembers no longer matches the catalogue.
    enum Difference { Same = 0, Name = 1, TaxGroup = 2, Price = 4 };

    explicit ArticleCheck(FiscalPrinter &printer);

    // Queues a read-back or a programming when needed; an article known to match is verified at once.
    void verify(Item *item);
    // The catalogue item of that id; a missing one is logged and skipped.
    void verifyId(int id);
    void verifyAll();
    // The printer's answer to the last read-back or programming.
    void received(FPItem fpitem);
    void programmed(int fpid, bool success);
    // Announces one article's outcome and, when none is left, the summary.
    void notify(Item *item, bool success);
    // The article the next read-back asks for.
    void reading(int id) { m_readingId = id; }

    // The differences of a remembered article (flags of Difference). A price counts only when the printer takes
    // no other price than the programmed one, and only from half a cent.
    static int differences(const FPItem &catalogue, const FPItem &stored, bool canChangePrice);

private:
    FiscalPrinter &m_printer;
    // The article of the last read-back: a printer without it may answer without its number.
    int m_readingId = 0;
};
