/*
 * Takes a sale from its document to the fiscal printer and brings the fiscal number back to the
 * database. handOver() refuses what must not be printed, fills the one shared receipt, keeps the
 * document as pending and queues the receipt; completed(), failed() or resolved() then deal with
 * the outcome. The shared receipt may be changed only while it is not queued. An outcome is
 * acknowledged to the printer only after the number is saved or the receipt is known not to have
 * printed. Documents whose printing is in doubt stay in m_unresolvedIds and are not fiscalised
 * again until that is settled.
 */
#include "fiscalhandoff.h"

#include "catalogue/item.h"
#include "core/observable.h"
#include "core/prompt.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/opendocumentmodel.h"
#include "documents/paymenttype.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/fpsale.h"
#include "sale/poscore.h"
#include "sale/salelog.h"
#include "users/shift.h"
#include "users/user.h"
#include "users/usermodel.h"

#include <QJsonDocument>
#include <QMap>
#include <QPointer>

// One receipt object is made here and refilled for each hand-off, which is why two receipts cannot
// be on their way at once.
FiscalHandoff::FiscalHandoff(PosCore *engine)
    : m_engine(engine)
    , m_receipt(new FPReceipt(engine))
{
    m_receipt->clear();
}

// Gives up the hold that handOver() took by registering the receipt as observer of the document;
// nothing is saved here.
FiscalHandoff::~FiscalHandoff()
{
    if (m_pendingDocument)
        releaseShared(m_pendingDocument, m_receipt);
    m_pendingDocument = nullptr;
}

void FiscalHandoff::warn(const QString &text)
{
    m_engine->setLastError(text);
    qCWarning(lcSale).noquote() << m_engine->objectName() << m_engine->lastError();
}

// Tells the printer that its outcome for this document has been dealt with. Callers save the
// number first, so a failed save leaves the outcome unacknowledged.
void FiscalHandoff::acknowledge(uint id)
{
    if (FiscalPrinter *printer = m_engine->fiscalPrinter())
        printer->acknowledgeOutcome(id);
}

// Takes over what the printer knows from earlier: receipts still in doubt are blocked first, then
// outcomes already known are processed as if they had just been reported.
void FiscalHandoff::adoptPrinter(FiscalPrinter *printer)
{
    // Receipts the printer kept from before the start: not fiscalised again until it tells.
    for (uint id : printer->unresolvedReceipts())
        m_unresolvedIds.insert(int(id));
    // Told before this engine listened.
    const QMap<uint, int> outcomes = printer->resolvedOutcomes();
    for (auto it = outcomes.constBegin(); it != outcomes.constEnd(); ++it) {
        // Entered first so that resolved() skips its check for an already stored number and goes
        // through the whole path, signals included.
        m_unresolvedIds.insert(int(it.key()));
        resolved(it.key(), it.value());
    }
}

// Stores the number on the pending document if the ids match, otherwise on the document's row
// loaded from the database. Non-fiscal receipts have no number to store and end here.
void FiscalHandoff::completed(FPReceipt *receipt)
{
    if (!receipt->fiscal) {
        qCDebug(lcSale).noquote() << QStringLiteral("Nefiskalni racun %1 uspjesno zavrsen, dobijen fiskalni id %2 ")
                                         .arg(receipt->id)
                                         .arg(receipt->fiscalId());
        return;
    }
    const int fiscalId = receipt->fiscalId();
    // A negative number means printed with the number unknown. It is stored all the same: being
    // other than 0, it keeps the document from being fiscalised again.
    if (fiscalId < 0)
        warn(QStringLiteral("Dokument %1 je fiskalizovan, fiskalni broj nije poznat").arg(receipt->id));
    if (m_pendingDocument && m_pendingDocument->id() == int(receipt->id)) {
        qCDebug(lcSale).noquote() << QStringLiteral("Fiskalni racun %1 uspjesno zavrsen, dobijen fiskalni id %2 ")
                                         .arg(receipt->id)
                                         .arg(fiscalId);
        if (!storeFiscalId(m_pendingDocument, fiscalId))
            return; // kept pending: the next hand-off stores the number again
        // The order matters: acknowledge after the save, and clear the pending document before the
        // signal, so that a slot starting the next hand-off does not find this one still pending.
        acknowledge(receipt->id);
        shareFiscalId(m_pendingDocument);
        releaseShared(m_pendingDocument, receipt);
        m_pendingDocument = nullptr;
        m_engine->countUnfiscalised();
        emit m_engine->fiscalReceiptCompleted();
        return;
    }
    // The document went away before the printer answered: its stored row takes the number.
    qCCritical(lcSale) << "//TODO Dokument nije pronadjen ni u otvorenim... !!!  Ucitavam iz baze";
    Document stored;
    stored.dbSelect(int(receipt->id));
    // Id 0 is excluded separately, because a document that was not found also has id 0 and the
    // comparison alone would pass.
    if (receipt->id == 0 || stored.id() != int(receipt->id)) {
        m_engine->setLastError(
            QStringLiteral("Dokument %1 nije pronadjen, fiskalni id %2 nije sacuvan").arg(receipt->id).arg(fiscalId));
        return;
    }
    if (!storeFiscalId(&stored, fiscalId))
        return;
    acknowledge(receipt->id);
    shareFiscalId(&stored);
    emit m_engine->fiscalReceiptCompleted();
}

// Settles a receipt that was in doubt. A fiscalId of 0 means it was not printed and frees the
// document for another try; any other value is saved as its fiscal number.
void FiscalHandoff::resolved(uint id, int fiscalId)
{
    // Heard both from the signal and from the printer's list when connected late: stored once.
    if (!m_unresolvedIds.contains(int(id)) && !(m_pendingDocument && m_pendingDocument->id() == int(id))) {
        Document known;
        known.dbSelect(int(id));
        // The 0 is excluded because an unfiscalised document also holds 0: a "not printed" outcome
        // would look already stored, and its warning would be lost.
        if (known.id() == int(id) && known.fiscalId() == fiscalId && fiscalId != 0) {
            acknowledge(id);
            return;
        }
    }
    if (fiscalId == 0) {
        acknowledge(id);
        m_unresolvedIds.remove(int(id));
        // Not printed after all: the sale may be fiscalised again.
        warn(QStringLiteral("Racun dokumenta %1 nije odstampan, dokument mozete ponovo fiskalizovati").arg(id));
        emit m_engine->fiscalReceiptFailed();
        return;
    }
    Document stored;
    // The pending object is preferred to a fresh copy of the row, so that the object in use and
    // the database end up with the same number.
    Document *doc = m_pendingDocument && m_pendingDocument->id() == int(id) ? m_pendingDocument : nullptr;
    if (!doc) {
        stored.dbSelect(int(id));
        if (id == 0 || stored.id() != int(id)) {
            m_engine->setLastError(
                QStringLiteral("Dokument %1 nije pronadjen, fiskalni id %2 nije sacuvan").arg(id).arg(fiscalId));
            return;
        }
        doc = &stored;
    }
    // After a failed save the id stays in m_unresolvedIds and the outcome unacknowledged, so the
    // sale remains blocked against a second receipt.
    if (!storeFiscalId(doc, fiscalId))
        return;
    acknowledge(id);
    m_unresolvedIds.remove(int(id));
    shareFiscalId(doc);
    if (doc == m_pendingDocument) {
        releaseShared(m_pendingDocument, m_receipt);
        m_pendingDocument = nullptr;
    }
    // Only a real number clears the last error; an unknown, negative one leaves it standing.
    if (fiscalId > 0)
        m_engine->setLastError(QString());
    m_engine->countUnfiscalised();
    emit m_engine->fiscalReceiptCompleted();
}

// The open documents may hold another object for the same row. It gets the number in memory only,
// since the row itself was saved by the caller.
void FiscalHandoff::shareFiscalId(Document *doc)
{
    if (!doc)
        return;
    auto *held = static_cast<Document *>(m_engine->openDocumentModel()->idMap.value(doc->id()));
    if (held && held != doc && held->fiscalId() != doc->fiscalId())
        held->setFiscalId(doc->fiscalId());
}

// Separates a receipt that may have printed from one that failed. In both cases the pending
// document is kept, so a new attempt with the same object does not register the receipt on it
// again.
void FiscalHandoff::failed(FPReceipt *receipt)
{
    FiscalPrinter *printer = m_engine->fiscalPrinter();
    const QString id = QString::number(receipt->id);
    // The receipt's own error takes precedence; the printer's last error is used only when the
    // receipt has none.
    const QString printerError
        = !receipt->error.isEmpty() ? receipt->error : (printer ? printer->lastError() : QString());
    // Blocks the document in m_unresolvedIds and returns before the box below, whose text tells
    // the cashier that the document can be fiscalised later.
    if (receipt->unresolved) {
        m_unresolvedIds.insert(int(receipt->id));
        // Perhaps printed: fiscalising it again could print it twice, so the printer is asked first.
        warn(QStringLiteral("Racun dokumenta %1 mozda je odstampan (%2), ceka se provjera fiskalnog "
                            "stampaca; ne fiskalizujte ga ponovo")
                 .arg(id, printerError));
        emit m_engine->fiscalReceiptFailed();
        return;
    }
    if (receipt->fiscal && !printerError.isEmpty())
        m_engine->setLastError(QStringLiteral("Dokument %1 nije fiskalizovan: %2").arg(id, printerError));
    const QString explanation = QStringLiteral("Desila se greška prilikom fiskalizacije dokumenta id: ") + id
        + QStringLiteral("\n\nAko je dokument fiskalizovan možete napraviti novi dokument\n\nDokument je zaključen i "
                         "uračunat u pregled prodaje\nNE PRAVITI NOVI DOKUMENT ZA OVU PRODAJU\n\nAko dokument nije "
                         "fiskalizovan ispunite paragon blok\n\nDokument možete naknadno fiskalizovati preko\nPregled "
                         "prodaje -> Pretraga dokumenata ")
        + id;
    qCWarning(lcSale).noquote() << m_engine->objectName() << explanation;
    Prompt::Question question;
    question.kind = Prompt::Message;
    question.title = QStringLiteral("Štampa fiskalnog računa");
    question.label = printerError;
    question.informativeText = explanation;
    question.okText = QStringLiteral("OK");
    Prompt::ask(question);
    m_engine->countUnfiscalised();
    emit m_engine->fiscalReceiptFailed();
}

// Builds throwaway sales just for the printer's static limit check, so it works without a printer.
// An empty result means no objection; a null document gives an empty list.
QString FiscalHandoff::limitError(Document *doc)
{
    QList<FPSale> sales;
    for (int row = 0; doc && doc->items && row < doc->items->rowCount(); ++row) {
        const DocumentItem *line = doc->items->at(row);
        FPSale sale;
        // Every line gets article 1 here; the real article numbers come from the printer in
        // fill().
        sale.item = 1;
        sale.quantity = line->quantity();
        sale.price = line->price();
        sale.discountPrice = line->discount();
        sale.name
            = !line->description().isEmpty() ? line->description() : (line->item() ? line->item()->name() : QString());
        sales.append(sale);
    }
    return FiscalPrinter::limitError(sales, true);
}

// Returns true when the document must not be sent. The tests run from the firmest reason down: it
// has a number, it may have been printed, or its lines break the printer's limits. Only the second
// opens a box; the others are set as last error and logged.
bool FiscalHandoff::refuseFiscalised(Document *doc)
{
    if (!doc)
        return false;
    FiscalPrinter *printer = m_engine->fiscalPrinter();
    QString text;
    bool mayBePrinted = false;
    if (doc->fiscalId() != 0) {
        text = QStringLiteral("Dokument %1 je vec fiskalizovan, fiskalni broj %2").arg(doc->id()).arg(doc->fiscalId());
    } else if (m_unresolvedIds.contains(doc->id()) || (printer && printer->isUnresolved(uint(doc->id())))) {
        text = QStringLiteral("Racun dokumenta %1 ceka provjeru fiskalnog stampaca, ne fiskalizuje se ponovo")
                   .arg(doc->id());
        mayBePrinted = true;
    } else {
        text = limitError(doc);
    }
    if (text.isEmpty())
        return false;
    m_engine->setLastError(text);
    qCCritical(lcSale).noquote() << m_engine->objectName() << text;
    if (mayBePrinted) {
        // Said in a box: the cashier asked to print it, and a second receipt for the sale is what is refused.
        Prompt::Question question;
        question.kind = Prompt::Message;
        question.title = QStringLiteral("Štampa fiskalnog računa");
        question.label = text;
        question.informativeText = QStringLiteral(
            "Račun je možda odštampan. Dokument se ponovo fiskalizuje tek kad se zna da račun nije odštampan: kad "
            "to kaže fiskalni štampač, ili operater nakon pregleda žurnala štampača.");
        question.okText = QStringLiteral("OK");
        Prompt::ask(question);
    }
    return true;
}

// Guards the shared receipt: true means it is still with the printer and must not be changed. The
// fiscal flag decides only whether the failure signal is sent.
bool FiscalHandoff::refuseWhileQueued(Document *doc, bool fiscal)
{
    if (!m_receipt->isQueued())
        return false;
    const QString text
        = QStringLiteral("Fiskalni racun u toku, dokument %1 nije poslat na stampu").arg(doc ? doc->id() : 0);
    // When the same refusal is already the last error it is written to the log directly instead of
    // being set again.
    if (m_engine->lastError() == text)
        qCCritical(lcSale) << m_engine->objectName() << text;
    else
        m_engine->setLastError(text);
    if (fiscal)
        emit m_engine->fiscalReceiptFailed();
    return true;
}

// Lets go of the document of the previous hand-off so that another can take its place.
void FiscalHandoff::releasePendingDocument()
{
    if (!m_pendingDocument)
        return;
    // A fiscal number that could not be saved is still a pending change of the document: save it now.
    if (m_pendingDocument->fiscalId() != 0 && m_pendingDocument->isModified()) {
        if (!m_pendingDocument->dbSave()) {
            qCCritical(lcSale) << m_engine->objectName() << "Fiskalni id" << m_pendingDocument->fiscalId()
                               << "dokumenta" << m_pendingDocument->id() << "ni sada nije sacuvan";
        }
    }
    releaseShared(m_pendingDocument, m_receipt);
    m_pendingDocument = nullptr;
}

// The number is put on the object before the save and stays there if the save fails.
// releasePendingDocument() relies on that to try again, and refuseFiscalised() to see the document
// as fiscalised.
bool FiscalHandoff::storeFiscalId(Document *doc, int fiscalId)
{
    doc->setFiscalId(fiscalId);
    if (doc->dbSave())
        return true;
    m_engine->setLastError(
        QStringLiteral("Fiskalni id %1 dokumenta %2 nije sacuvan u bazi").arg(fiscalId).arg(doc->id()));
    return false;
}

// Copies the document into the shared receipt. The receipt is cleared before the document and the
// printer are tested, so a failed fill leaves it empty and not with the previous sale.
void FiscalHandoff::fill(Document *doc, bool fiscal)
{
    // The printer's thread reads a queued receipt: it is refilled only once it is back.
    if (refuseWhileQueued(doc, false))
        return;
    m_receipt->clear();
    if (!doc) {
        qCCritical(lcSale) << "Nije odabran tekuci dokument, ne moze se napraviti fiskalni dokument";
        return;
    }
    FiscalPrinter *printer = m_engine->fiscalPrinter();
    if (!printer) {
        qCCritical(lcSale) << m_engine->objectName() << "Fiskalni stampac nije podesen, racun nije popunjen";
        return;
    }
    qCDebug(lcSale).noquote() << QStringLiteral("Konverzija dokumenta u fiskalni racun\n")
            + QString::fromUtf8(QJsonDocument(doc->Record::toJsonObject()).toJson(QJsonDocument::Indented));
    m_receipt->id = doc->id();
    m_receipt->code = doc->code();
    // The operator is the user who made the sale; a document saved before any user was stamped on it takes the
    // shift's.
    User *user = UserModel::instance()->find(doc->value(QStringLiteral("user_id")).toInt());
    if (!user) {
        Shift *shift = Shift::instance();
        user = shift ? shift->user() : nullptr;
    }
    if (user) {
        m_receipt->user.id = user->id();
        m_receipt->user.username = user->username();
        m_receipt->user.name = user->username();
    } else {
        qCCritical(lcSale) << "Nije učitan korisnik/smjena za štampu fiskalnog računa";
    }
    m_receipt->fiscal = fiscal;

    // Keyed by article id, so an article sold on three lines is verified once at the end.
    QMap<int, Item *> articles;
    for (int row = 0; doc->items && row < doc->items->rowCount(); ++row) {
        const DocumentItem *line = doc->items->at(row);
        Item *item = line->item();
        const FPItem article = printer->fpItem(item);
        m_receipt->items.insert(article.id, article);
        if (item)
            articles.insert(item->id(), item);
        FPSale sale;
        sale.id = line->id();
        sale.item = article.id;
        sale.quantity = line->quantity();
        sale.price = line->price();
        // The discount goes over as an amount and the percentage is set to 0, so only one of the
        // two carries it.
        sale.discountPrice = line->discount();
        sale.discountPercent = 0;
        sale.name = article.name;
        m_receipt->sales.append(sale);
    }
    for (int row = 0; doc->payments && row < doc->payments->rowCount(); ++row) {
        const DocumentPayment *payment = doc->payments->at(row);
        FPPayment fp;
        fp.type = payment->fiscalId();
        fp.received = payment->received();
        fp.change = payment->change();
        const PaymentType *type = payment->paymentType();
        fp.name = type ? type->name() : QString();
        m_receipt->payments.append(fp);
    }
    for (Item *item : qAsConst(articles))
        printer->verifyItem(item);
}

void FiscalHandoff::printReceipt(Document *doc)
{
    handOver(doc, true);
}

void FiscalHandoff::printTicket(Document *doc)
{
    handOver(doc, false);
}

// Shared path of receipts and tickets. The queue test comes first because everything after it may
// change the shared receipt; the check for an existing number applies to fiscal receipts only, so
// a ticket can be printed for a fiscalised document.
void FiscalHandoff::handOver(Document *doc, bool fiscal)
{
    FiscalPrinter *printer = m_engine->fiscalPrinter();
    if (!printer) {
        qCCritical(lcSale) << "Preskocen fiskalni racun (0), stampac nije podesen";
        return;
    }
    if (refuseWhileQueued(doc, fiscal))
        return;
    if (!doc) {
        // With no document, fill() only clears the receipt and logs the reason; nothing is sent.
        fill(doc, fiscal);
        return;
    }
    if (fiscal && refuseFiscalised(doc))
        return;
    m_engine->addExternalDocument(doc);
    fill(doc, fiscal);
    // Only a fiscal receipt waits for a number to store on its document.
    if (fiscal && doc != m_pendingDocument) {
        // The previous document is released before the new one takes its place. Registering the
        // receipt as observer is the hold on the new one, and it has to be in place before
        // printing, because the outcome can arrive inside the call below.
        releasePendingDocument();
        m_pendingDocument = doc;
        doc->registerObserver(m_receipt);
    }
    printer->printReceipt(m_receipt);
    tellWhenBehindJournal();
}

// Speaks up only if the receipt is still queued after the hand-off and the printer is busy reading
// its journal; otherwise the cashier is told nothing.
void FiscalHandoff::tellWhenBehindJournal()
{
    FiscalPrinter *printer = m_engine->fiscalPrinter();
    if (!m_receipt->isQueued() || !printer || !printer->readingJournal())
        return;
    const QString text = QStringLiteral("Fiskalni stampac cita elektronski zurnal, racun dokumenta %1 ce se "
                                        "odstampati kad citanje zavrsi")
                             .arg(m_receipt->id);
    qCWarning(lcSale).noquote() << m_engine->objectName() << text;
    m_engine->setLastError(text);
    // Told at once, else the cashier sees a sale that does not print; the box closes by itself.
    Prompt::message(QStringLiteral("Fiskalni stampac"), text, 10000);
}

// Fiscalises a document known only by its id. The object is created on the heap without a parent
// because it has to outlive this call until the printer answers. From then on the receipt
// registered as its observer holds it, and it is deleted here only if nobody took such a hold.
void FiscalHandoff::fiscalizeStored(int id)
{
    if (!m_engine->fiscalPrinter()) {
        qCCritical(lcSale) << "Preskocen fiskalni racun (0), stampac nije podesen";
        return;
    }
    auto *doc = new Document();
    doc->dbSelect(id);
    // An id of 0 is refused outright, since a document that was not found also reports 0 and would
    // seem to match.
    if (id == 0 || doc->id() != id) {
        qCCritical(lcSale) << m_engine->objectName() << "Nije pronadjen dokument " << id;
        delete doc;
        return;
    }
    // A completion inside the call may already have let go of it.
    const QPointer<Document> held(doc);
    m_engine->printReceiptFP(doc);
    // Refused: nobody holds this one.
    if (held && held->observerCount() == 0)
        delete doc;
}
