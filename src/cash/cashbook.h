#pragma once

#include "cash/banknote.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

class BanknoteStock;
class Document;

// The book of banknote moves: a move changes its stocks at once and queues its item_log row; the queue, shared by
// every recycler of the process, is written with the rows of the stocks it touched in one transaction, each move once.
class CashBook
{
public:
    // Takes count from the source and adds it to the destination (either may be null, a negative count moves the
    // other way), then writes the queue. alongside runs in the transaction after the move's row; a failure keeps the
    // move unwritten. False (logged after recycler's name) when the queue stays unwritten; the stocks stand.
    static bool move(const QString &recycler, const Document *document, BanknoteStock *source,
                     BanknoteStock *destination, Banknote banknote, int count,
                     std::function<bool(QSqlDatabase &)> alongside = {});
    // Writes the queued moves, oldest first; true when none is left.
    static bool write();
    // Moves queued and not written yet.
    static int unsaved();

private:
    CashBook() = delete;
};
