/*
 * Runs the sale: it holds the models, the stock book and the fiscal handoff, and works on the one
 * current document that the open document model chooses. Closing that document goes from
 * completeCurrentDocument through save, stock and numbering to the fiscal receipt, whose outcome
 * comes back by signals to the onFiscalReceipt slots. Store, company, printer, card and last error
 * are state of the engine, announced by signals when they change. The view methods towards the end
 * show the models in table windows.
 */
#include "poscore.h"

#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/collectionmodel.h"
#include "catalogue/discountmodel.h"
#include "catalogue/item.h"
#include "catalogue/itembarcode.h"
#include "catalogue/itembarcodemodel.h"
#include "catalogue/itemmodel.h"
#include "catalogue/itemstock.h"
#include "catalogue/itemstockmodel.h"
#include "catalogue/remotestockmodel.h"
#include "catalogue/subjectmodel.h"
#include "catalogue/taxmodel.h"
#include "database/baza.h"
#include "database/record.h"
#include "database/savesnapshot.h"
#include "database/sqlquery.h"
#include "database/subject.h"
#include "documents/card.h"
#include "documents/cardmodel.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documenttype.h"
#include "documents/opendocumentmodel.h"
#include "documents/paymentterminalmodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/fpsale.h"
#include "sale/documentnumbering.h"
#include "sale/documentreport.h"
#include "sale/fiscalprinterlookup.h"
#include "sale/salelog.h"
#include "sale/stockbook.h"
#include "sale/tablewindow.h"
#include "users/shift.h"
#include "users/shiftusermodel.h"
#include "users/usermodel.h"

#include <QSqlError>
#include <QTableView>

#include <memory>
#include <optional>

PosCore *PosCore::m_instance = nullptr;

PosCore::PosCore(QObject *parent)
    : Object(parent)
{
    if (!m_instance)
        m_instance = this;

    // The models come first: the stock book is built on the item stock model, and the connections
    // below need the open document model.
    m_models = std::make_unique<PosModels>(this);
    m_stock = std::make_unique<StockBook>(itemStockModel(), this);

    // Connected before the load, so that a document becoming current while the model loads already
    // reaches setDocument.
    connect(openDocumentModel(), &OpenDocumentModel::currentChanged, this, &PosCore::setDocument);
    openDocumentModel()->load();

    m_handoff = std::make_unique<FiscalHandoff>(this);
    // Member slots, not lambdas: the slots read the sender, and a subclass's override is reached.
    connect(receipt(), &FPReceipt::completed, this, &PosCore::onFiscalReceiptCompleted);
    connect(receipt(), &FPReceipt::failed, this, &PosCore::onFiscalReceiptFailed);
    connect(receipt(), &FPReceipt::queuedChanged, this, &PosCore::setBusy);

    // autoPrintDocument only emits the signal; this connection is what makes the engine print.
    connect(this, &PosCore::doPrintDocumentId, this, &PosCore::printDocumentId);
}

PosCore::~PosCore()
{
    // A later engine never takes the place; a destroyed first one leaves no dangling instance.
    if (m_instance == this)
        m_instance = nullptr;
    // The pending document is let go while the receipt that holds it still exists.
    m_handoff.reset();
    if (m_currentCard)
        delete m_currentCard;
    // Both are made on the first setStoreId or setCompanyId and may still be null, which delete
    // accepts.
    delete m_store;
    delete m_company;
}

PosCore *PosCore::instance()
{
    return m_instance;
}

Document *PosCore::document() const
{
    // Null while the constructor has not made the models yet, and when no document is current;
    // callers have to check.
    return m_models && openDocumentModel() ? openDocumentModel()->current() : nullptr;
}

void PosCore::onFiscalReceiptCompleted()
{
    // sender() is null when the slot is called directly rather than by a signal; the engine's own
    // receipt is then meant.
    auto *done = qobject_cast<FPReceipt *>(sender());
    m_handoff->completed(done ? done : receipt());
}

void PosCore::onReceiptResolved(uint id, int fiscalId)
{
    m_handoff->resolved(id, fiscalId);
}

void PosCore::onFiscalReceiptFailed()
{
    auto *failed = qobject_cast<FPReceipt *>(sender());
    m_handoff->failed(failed ? failed : receipt());
}

// The subject enters the model only after its save succeeded, so the list shows no subject that
// the database refused.
bool PosCore::insertSubject(Subject *subject)
{
    if (!subject)
        return false;
    if (!subject->dbSave()) {
        qCCritical(lcSale) << "Subjekat nije unesen u bazu " << *subject;
        return false;
    }
    subjectModel()->add(subject, false);
    return true;
}

void PosCore::refreshStock()
{
    // Without a stock server there is only a demonstration row; nothing of it is saved.
    auto *item = new Item();
    item->insert(QStringLiteral("name"), QStringLiteral("TestArtikal 1"));
    item->insert(QStringLiteral("price"), 1);
    auto *store = new Subject();
    store->insert(QStringLiteral("name"), QStringLiteral("Test magacin"));
    auto *row = new ItemStock();
    row->attachedItem = item;
    row->attachedStore = store;
    row->setQuantity(10);
    row->insert(QStringLiteral("price"), 1);
    remoteStockModel()->setStockList({ row });
}

// A code that is not found leaves the current card as it was. A found card passes to the engine,
// which deletes it when another replaces it.
void PosCore::findCard(QString code, QString type)
{
    auto *card = new Card();
    if (!card->dbFind(code, type)) {
        qCDebug(lcSale) << "Kartica nije pronadjena" << type;
        delete card;
        return;
    }
    setCurrentCard(card);
}

void PosCore::findCard(QString code)
{
    findCard(code, QStringLiteral("barcode"));
}

bool PosCore::checkoutDiscountJob(Discount *)
{
    return true;
}

bool PosCore::insertItemBarcode(ItemBarcode *barcode)
{
    if (!barcode)
        return false;
    if (!barcode->dbSave()) {
        qCCritical(lcSale) << "Barkod nije sacuvan " << *barcode;
        return false;
    }
    itemBarcodeModel()->add(barcode, false);
    return true;
}

// Asks for a preview without force, and by id, so the receiver works from the document's number
// and not from this pointer.
void PosCore::autoPrintDocument(Document *document)
{
    if (!document)
        return;
    emit doPrintDocumentId(document->id(), true, false);
}

// Closes the current document in a fixed order: the checks that may refuse it, then save, stock
// and number, then the fiscal receipt and the report, and last a new document in its place. True
// also answers a document that was closed before, without printing it again. After false the
// document is still the current one.
bool PosCore::completeCurrentDocument()
{
    Document *d = document();
    if (!d)
        return false;
    if (d->status() == QLatin1String("ok")) {
        qCWarning(lcSale) << objectName() << "Dokument je vec zakljucen";
        return true;
    }
    DocumentType *type = d->documentType();
    // A document that already has a fiscal id skips these checks, since it is not sent to the
    // printer again further down.
    if (type && type->fiscal() && d->fiscalId() == 0) {
        // Refused before anything is stored: what the printer cannot take stays an open sale.
        QString refusal;
        // The wanted id tells a printer that was asked for but is not bound from a setup where
        // none was asked for. In the second case only the limits of the document can refuse the
        // sale.
        if (!m_fiscalPrinter && !m_wantedPrinterId.isEmpty())
            refusal
                = QStringLiteral("Fiskalni stampac %1 nije dostupan, dokument nije zakljucen").arg(m_wantedPrinterId);
        else
            refusal = FiscalHandoff::limitError(d);
        if (!refusal.isEmpty()) {
            setLastError(refusal);
            qCCritical(lcSale).noquote() << objectName() << refusal;
            return false;
        }
    }
    // Both values are kept from before the close changes them, for the case that the save fails.
    const QVariant status = d->value(QStringLiteral("status"));
    const QVariant closure = d->value(QStringLiteral("fiscal_closure_id"));
    if (type && type->fiscal())
        d->insert(QStringLiteral("fiscal_closure_id"), fiscalClosureModel()->currentId());
    if (m_requireStock && !stockAvailable(d)) {
        qCCritical(lcSale) << objectName() << "Nemate dovoljno zaliha za ovu prodaju...";
        keepLastError(QStringLiteral("Nemate dovoljno zaliha za ovu prodaju..."));
        return false;
    }
    d->insert(QStringLiteral("status"), QStringLiteral("ok"));
    // Save, stock and number in one transaction, so that a file database writes once. A step that fails keeps
    // what the steps before it stored; only a transaction that fails as a whole (a lost link) stores nothing,
    // and then the sale stays open as after a failed save.
    Baza *baza = Baza::instance();
    QSqlDatabase db = baza->threadConnection();
    // Rows an earlier clear could not delete are deleted outside it, as the save would; while some remain, the
    // steps keep transactions of their own.
    const bool grouped = d->deletePending() && baza->beginTransaction(db);
    SaveSnapshot snapshot;
    // Taken when the status is already ok, so restoring the snapshot does not bring back the
    // earlier status; the inserts after a failed save do that.
    if (grouped)
        d->addToSnapshot(snapshot);
    bool saved = false;
    {
        // One prepared statement per table and column list for the whole close.
        std::optional<RecordSaveScope> statements;
        // The scope ends with the enclosing block, before the transaction is committed or rolled
        // back.
        if (grouped)
            statements.emplace();
        // The close's snapshot of the document serves the save as its own.
        saved = grouped ? d->dbSaveWith(snapshot) : d->dbSave();
        if (saved) {
            // Stock moves only for a document that was saved. Inside the shared transaction the
            // snapshot goes along, so that the changed stock rows can be restored together with
            // the document.
            m_stock->update(d, grouped ? &snapshot : nullptr);
            // A type with code 0 gets no document number, and a number assigned earlier is kept
            // rather than replaced.
            if (type && type->code() != 0) {
                if (d->number() != 0) {
                    qCDebug(lcSale) << objectName() << "Dokument ima dodijeljen broj " << d->code();
                } else {
                    // Numbering that fails undoes only its own part.
                    const QString point = QStringLiteral("document_number");
                    const bool undoable = grouped && baza->beginSavepoint(point, db);
                    generateDocumentNumber(d);
                    if (undoable)
                        baza->endSavepoint(point, db);
                }
            }
        }
    }
    if (grouped) {
        if (!saved) {
            // A commit that reports failure is not taken at its word: only when committedAfterAll
            // denies it as well is the close treated as not stored.
            baza->rollbackTransaction(db);
        } else if (!baza->commitTransaction(db) && !snapshot.committedAfterAll(db)) {
            // Nothing of the close is stored: the document and the stock rows go back to what they were.
            m_stock->dropNewRows();
            snapshot.restore();
            saved = false;
        }
        // Runs after either outcome, and so after dropNewRows, which still needs the list of new
        // rows.
        m_stock->forgetNewRows();
    }
    if (!saved) {
        qCCritical(lcSale) << objectName() << "Greska cuvanja dokumenta " << d->id();
        keepLastError(QStringLiteral("Greska cuvanja dokumenta %1").arg(d->id()));
        // Not stored: the sale stays open, so that the next close saves it instead of calling it done.
        d->insert(QStringLiteral("status"), status);
        d->insert(QStringLiteral("fiscal_closure_id"), closure);
        return false;
    }
    // Printing starts only after the save and its commit, so no receipt goes out for a sale that
    // the database did not keep.
    if (type && type->fiscal()) {
        if (d->fiscalId() != 0)
            qCWarning(lcSale) << objectName() << "Fiskalizacija ranije zavrsena, fiskalni id " << d->fiscalId();
        else
            printReceiptFP(d);
    }
    // Report 1 prints only for a known customer, 2 and above for everyone: with report 1, customer
    // 7 gets a print and customer 0 none, while with report 2 both do.
    if (type && ((type->report() == 1 && d->customerId() != 0) || type->report() >= 2)) {
        qCDebug(lcSale) << objectName() << "Automatska stampa nakon zaključenja - dokument: " << d->id();
        autoPrintDocument(d);
    }
    // The last use of the document: its id is read before the model lets it go, and nothing
    // touches the pointer afterwards.
    openDocumentModel()->removeId(d->id());
    openDocumentModel()->newDocument();
    return true;
}

bool PosCore::stockAvailable(Document *d)
{
    return m_stock->available(d);
}

void PosCore::updateStock(Document *d)
{
    m_stock->update(d);
}

void PosCore::returnStock(Document *d)
{
    m_stock->takeBack(d);
}

void PosCore::documentToReceipt(Document *fpDocument, bool fiscal)
{
    m_handoff->fill(fpDocument, fiscal);
}

void PosCore::printReceiptFP(Document *doc)
{
    m_handoff->printReceipt(doc);
}

void PosCore::printTicketFP(Document *doc)
{
    m_handoff->printTicket(doc);
}

void PosCore::fiscalizeCurrentDocument()
{
    printReceiptFP(document());
}

void PosCore::fiscalizeDocumentId(int id)
{
    m_handoff->fiscalizeStored(id);
}

void PosCore::confirmReceipt() { }

// Warns and signals on a change only. Going from 0 to 3 does both, a second count of 3 does
// neither, and going from 3 to 0 signals without a warning. A query that fails leaves the last
// count standing.
void PosCore::countUnfiscalised()
{
    SqlQuery query(Baza::instance()->threadConnection());
    // A missing fiscal id may be stored as NULL or as 0, and both count as not fiscalised.
    if (!query.exec(
            QStringLiteral("SELECT COUNT(*) FROM document d INNER JOIN document_type t ON t.id = d.type_id "
                           "WHERE d.status = 'ok' AND t.fiscal = 1 AND (d.fiscal_id IS NULL OR d.fiscal_id = 0)"))
        || !query.next())
        return;
    const int count = query.value(0).toInt();
    if (count > 0 && count != m_unfiscalisedCount)
        qCWarning(lcSale).noquote()
            << objectName() << QStringLiteral("Zakljuceno %1 fiskalnih dokumenata bez fiskalnog broja").arg(count);
    if (count == m_unfiscalisedCount)
        return;
    m_unfiscalisedCount = count;
    emit unfiscalisedCountChanged(count);
}

void PosCore::load()
{
    m_models->loadCatalogue();
    countUnfiscalised();
}

// The store and its stock are loaded before the signal, so that slots see the new store. The same
// Subject is reused for each store, so a pointer to it stays valid but changes its content. Text
// that is not a number selects id 0.
void PosCore::setStoreId(QString storeId)
{
    if (m_storeId == storeId)
        return;
    const int id = storeId.toInt();
    if (!m_store)
        m_store = new Subject();
    m_store->dbSelect(id);
    itemStockModel()->load(id);
    m_storeId = storeId;
    emit storeIdChanged(m_storeId);
}

// Driven by the receipt's queuedChanged, so the engine is busy while its receipt waits in the
// queue.
void PosCore::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(m_busy);
}

void PosCore::setFiscalPrinterId(QString fiscalPrinterId)
{
    // Kept even when the binding below fails: completeCurrentDocument uses it to refuse a fiscal
    // sale whose printer is not there, and to name that printer.
    m_wantedPrinterId = fiscalPrinterId;
    if (!FiscalPrinterLookup::bind(fiscalPrinterId, m_fiscalPrinter, m_fiscalPrinterId, lcSale))
        return;
    FiscalPrinter *printer = m_fiscalPrinter;
    emit fiscalPrinterIdChanged(m_fiscalPrinterId);
    connect(printer, &FiscalPrinter::itemVerified, this, &PosCore::itemVerified);
    connect(printer, &FiscalPrinter::itemFailed, this, &PosCore::itemFailed);
    connect(printer, &FiscalPrinter::receiptResolved, this, &PosCore::onReceiptResolved, Qt::UniqueConnection);
    m_handoff->adoptPrinter(printer);
    countUnfiscalised();
    // verifyItems does nothing without a printer, so lines entered before this one was bound are
    // caught up on here.
    verifyItems(document());
}

void PosCore::setCompanyId(QString companyId)
{
    if (m_companyId == companyId)
        return;
    if (!m_company)
        m_company = new Subject();
    m_company->dbSelect(companyId.toInt());
    m_companyId = companyId;
    emit companyIdChanged(m_companyId);
}

void PosCore::setCurrentCard(Card *currentCard)
{
    // Without this return, setting the card that is already current would delete it below and
    // leave a dangling pointer.
    if (m_currentCard == currentCard)
        return;
    // The engine owns its current card: the one it replaces goes once the change is announced.
    Card *previous = m_currentCard;
    m_currentCard = currentCard;
    emit currentCardChanged(m_currentCard);
    // Deleted after the signal, so a slot that still holds the old card can let go of it first.
    // Setting null clears the card the same way.
    delete previous;
}

QString PosCore::lastError() const
{
    QMutexLocker lock(&m_lastErrorLock);
    return m_lastError;
}

// An empty text clears the error: it is announced but not logged. The same text twice in a row is
// neither logged nor announced again.
void PosCore::setLastError(QString lastError)
{
    {
        // The lock covers only the member and is released before the signal, so a slot that calls
        // lastError() does not wait for a lock its own thread holds.
        QMutexLocker lock(&m_lastErrorLock);
        if (m_lastError == lastError)
            return;
        m_lastError = lastError;
    }
    if (!lastError.isEmpty())
        qCCritical(lcSale) << objectName() << lastError;
    emit lastErrorChanged(lastError);
}

// Does what setLastError does but writes no log line, for callers that have logged the failure in
// their own words.
void PosCore::keepLastError(const QString &lastError)
{
    {
        QMutexLocker lock(&m_lastErrorLock);
        if (m_lastError == lastError)
            return;
        m_lastError = lastError;
    }
    emit lastErrorChanged(lastError);
}

// Gives the lines their stock model before the change is announced, so views that react to the
// signal can already use it. A null document is announced too.
void PosCore::setDocument(Document *document)
{
    if (document && document->items)
        document->items->stockModel = itemStockModel();
    verifyItems(document);
    emit documentChanged(document);
}

void PosCore::setRequireStock(bool requireStock)
{
    if (m_requireStock == requireStock)
        return;
    m_requireStock = requireStock;
    emit requireStockChanged(m_requireStock);
}

void PosCore::itemVerified(Item *) { }

void PosCore::itemFailed(Item *) { }

void PosCore::verifyItems(Document *document)
{
    if (!document) {
        qCDebug(lcSale) << "Tekuci dokument nije postavljen, preskocena verifikacija";
        return;
    }
    if (!m_fiscalPrinter) {
        if (document->items && document->items->rowCount() > 0)
            qCDebug(lcSale) << "Fiskalni stampac nije postavljen, artikli nisu verifikovani na fiskalnom";
        return;
    }
    if (!document->items)
        return;
    for (int row = 0; row < document->items->rowCount(); ++row) {
        // A row without a line is skipped, and the remaining rows are still verified.
        if (DocumentItem *line = document->items->at(row))
            m_fiscalPrinter->verifyItem(line->item());
    }
}

// A document that fails validation is saved all the same, so work in progress is not lost; the
// result is true only when it is both valid and stored.
bool PosCore::saveCurrent()
{
    Document *current = document();
    if (!current)
        return false;
    // Only a missing status is filled in, so a status set earlier survives the save.
    if (!current->contains(QStringLiteral("status")))
        current->setStatus(QStringLiteral("open"));
    current->setSupplierId(m_store ? m_store->id() : 0);
    // Without a shift the document keeps the shift and user it had.
    if (Shift *shift = Shift::instance()) {
        current->setShiftId(shift->id());
        current->setUserId(shift->value(QStringLiteral("user_id")).toInt());
    }
    const bool valid = current->validate();
    const bool saved = openDocumentModel()->saveCurrent();
    qCDebug(lcSale) << "Sačuvane izmjene za dokument" << current->id();
    return valid && saved;
}

// Merging works without a printer; the printer part only verifies the item and shows the line on
// the customer display.
void PosCore::mergeDocumentItem(DocumentItem *line)
{
    Document *current = document();
    if (!line || !current || !current->items)
        return;
    current->items->merge(line);
    if (!m_fiscalPrinter)
        return;
    // The line stays valid after the merge: it is either a row now or still the caller's.
    FPSale sale;
    sale.id = 0;
    sale.item = line->itemId();
    sale.quantity = line->quantity();
    sale.price = line->price();
    sale.discountPrice = line->discount();
    sale.discountPercent = 0;
    sale.name = line->description();
    Item *item = line->item();
    m_fiscalPrinter->verifyItem(item);
    // The total is read after the merge, so the display already includes this line.
    m_fiscalPrinter->displayFPSale(sale, current->total());
}

void PosCore::loadDocuments()
{
    SqlQuery query(Baza::instance()->threadConnection());
    if (!query.exec(QStringLiteral("select id from document where status != 'ok'"))) {
        qCCritical(lcSale) << "Greska ucitavanja otvorenih dokumenata" << query.lastError().text();
        return;
    }
    // The ids are gathered first, so the loop over the result is finished before each document
    // runs a select of its own.
    QList<int> ids;
    while (query.next())
        ids.append(query.value(0).toInt());
    for (int id : qAsConst(ids)) {
        auto *document = new Document();
        document->dbSelect(id);
        openDocumentModel()->add(document, false);
    }
}

// A document whose id is already open is turned away, so one sale never stands in the list twice.
// It is not deleted here and stays with the caller.
void PosCore::addExternalDocument(Document *document)
{
    if (!document)
        return;
    if (openDocumentModel()->idMap.contains(document->id())) {
        qCDebug(lcSale) << "Dokument vec postoji u otvorenim" << document->id();
        return;
    }
    qCDebug(lcSale) << "Eksterni dokument prihvacen" << document->id();
    openDocumentModel()->add(document, false);
}

std::function<bool(LimeReport::ReportEngine *)> PosCore::reportPrinter;

void PosCore::printDocumentId(int id, bool preview, bool force)
{
    DocumentReport(this).print(id, preview, force);
}

void PosCore::taxView()
{
    TableWindow::show(taxModel(), this);
}

void PosCore::discountView()
{
    TableWindow::show(discountModel(), this);
}

void PosCore::subjectView()
{
    // The cast gives null when the window shows no table view, and sorting is then left alone.
    if (auto *view = qobject_cast<QTableView *>(TableWindow::show(subjectModel(), this)))
        view->setSortingEnabled(true);
}

void PosCore::itemView()
{
    TableWindow::show(itemModel(), this);
}

void PosCore::itemBarcodeView()
{
    TableWindow::show(itemBarcodeModel(), this);
}

void PosCore::collectionView()
{
    TableWindow::show(collectionModel(), this);
}

void PosCore::collectionItemView()
{
    TableWindow::show(collectionItemModel(), this);
}

void PosCore::collectionGraphView()
{
    TableWindow::show(collectionGraphModel(), this);
}

void PosCore::userView()
{
    TableWindow::show(userModel(), this);
}

void PosCore::shiftUserView()
{
    // The staff list belongs to the shift, so there is nothing to show before one is loaded.
    Shift *shift = Shift::instance();
    if (!shift) {
        qCWarning(lcSale) << objectName() << "Smjena nije ucitana, nema korisnika smjene";
        return;
    }
    TableWindow::show(shift->staff(), this);
}

void PosCore::paymentTerminalView()
{
    TableWindow::show(paymentTerminalModel(), this);
}

void PosCore::cardView()
{
    TableWindow::show(cardModel(), this);
}

void PosCore::fiscalClosureView()
{
    TableWindow::show(fiscalClosureModel(), this);
}

void PosCore::stockView()
{
    TableWindow::show(itemStockModel(), this);
}

void PosCore::unfinishedDocumentView()
{
    // Each view opened here gets its own connection, and a double click on a document opens its
    // lines.
    if (auto *view = qobject_cast<QTableView *>(TableWindow::show(openDocumentModel(), this)))
        connect(view, &QTableView::doubleClicked, this, &PosCore::openDocumentLines);
}

void PosCore::openDocumentLines(const QModelIndex &index)
{
    qCWarning(lcSale) << "index" << index;
    if (!index.isValid())
        return;
    // The view's row is used directly as a row of the open document model, so this holds only
    // while no sorting or filtering model stands between them.
    const int row = index.row();
    Document *d = openDocumentModel()->at(row);
    if (!d) {
        qCDebug(lcSale) << "invalid list index " << row;
        return;
    }
    TableWindow::show(d->items, this);
}

void PosCore::paymentView()
{
    TableWindow::showPayments(this);
}

bool PosCore::generateDocumentNumber(Document *d)
{
    // The number is formed with the code of the current store, or with an empty code while no
    // store is set.
    return DocumentNumbering(this).number(d, m_store ? m_store->code() : QString());
}
