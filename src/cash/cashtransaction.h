#pragma once

#include <QString>

class CashRecycler;
class Document;
class Timer;

// A recycler's own cash transaction (charge, return, fill or cashout): its document, opened pending with its
// parties, watched every 100 ms while the money moves, and closed ok with the charge and the unpaid remain as lines.
class CashTransaction
{
public:
    explicit CashTransaction(CashRecycler &recycler);
    ~CashTransaction();
    CashTransaction(const CashTransaction &) = delete;
    CashTransaction &operator=(const CashTransaction &) = delete;

    // Null before the first transaction; the last one's, closed, after it.
    Document *document() const { return m_document; }

    // Why a charge or payout of the amount (in currency units) cannot be taken: past what a document line stores
    // and a printer prints, or not a number; empty when it can.
    static QString amountError(double value);
    // Each refuses while a transaction up the chain is still open.
    bool startCharge(double value);
    bool startReturn(double value);
    bool startFill();
    bool startCashout();
    // Replaces the document by a new one of the type and starts watching it.
    void open(const QString &type);
    // Pays out, stores the escrow or closes, whichever the transaction is waiting for.
    void check();
    void close();

private:
    // A transaction of this recycler or of a master above it is still open.
    bool busy() const;

    CashRecycler &m_recycler;
    Document *m_document = nullptr;
    Timer *m_timer = nullptr;
};
