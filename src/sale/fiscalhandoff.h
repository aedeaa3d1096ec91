#pragma once

#include <QSet>
#include <QString>

class Document;
class FiscalPrinter;
class FPReceipt;
class PosCore;

// Hands documents to the engine's fiscal printer as receipts or tickets through the engine's one receipt, and
// stores a printed receipt's fiscal number on its document. Also keeps, per document, whether the printer still
// has to say if a failed receipt was printed, so that no sale is fiscalised twice.
class FiscalHandoff
{
public:
    // The engine's receipt is made here as the engine's child; errors and signals are the engine's.
    explicit FiscalHandoff(PosCore *engine);
    ~FiscalHandoff();
    FiscalHandoff(const FiscalHandoff &) = delete;
    FiscalHandoff &operator=(const FiscalHandoff &) = delete;

    FPReceipt *receipt() const { return m_receipt; }
    // The document whose fiscal receipt is in progress or failed last; null when none.
    Document *pendingDocument() const { return m_pendingDocument; }

    // Takes over what the printer kept from before this engine listened: receipts still unresolved, and outcomes
    // it already knows.
    void adoptPrinter(FiscalPrinter *printer);

    // Fills the receipt from the document: lines, payments, operator and the printer's articles.
    void fill(Document *doc, bool fiscal);
    void printReceipt(Document *doc);
    void printTicket(Document *doc);
    // Loads the stored document and queues its fiscal receipt.
    void fiscalizeStored(int id);

    void completed(FPReceipt *receipt);
    void failed(FPReceipt *receipt);
    // The printer found out what became of a receipt that failed while it may have been printed.
    void resolved(uint id, int fiscalId);

    // Why the document's lines cannot go to a fiscal printer; empty when they can.
    static QString limitError(Document *doc);

private:
    // A fiscal receipt is remembered as the pending document's; a ticket is not.
    void handOver(Document *doc, bool fiscal);
    // Refuses a document that has its fiscal number or whose receipt the printer still has to account for.
    bool refuseFiscalised(Document *doc);
    // The receipt waits in the printer's queue: nothing may refill it. Says so and reports the refusal.
    bool refuseWhileQueued(Document *doc, bool fiscal);
    // The receipt just handed over waits behind a journal read of the printer: the cashier is told.
    void tellWhenBehindJournal();
    // A document of the open-documents list that is another copy of doc takes its fiscal number too.
    void shareFiscalId(Document *doc);
    // Lets go of the pending document, first retrying a fiscal number it could not store.
    void releasePendingDocument();
    // Stores the printed receipt's fiscal number on the document; false when the save failed.
    bool storeFiscalId(Document *doc, int fiscalId);
    void acknowledge(uint id);
    // Says a failure after the engine's name, as the engine's error.
    void warn(const QString &text);

    PosCore *m_engine = nullptr;
    FPReceipt *m_receipt = nullptr;
    Document *m_pendingDocument = nullptr;
    // Documents whose receipt may have been printed, until the printer's answer is stored.
    QSet<int> m_unresolvedIds;
};
