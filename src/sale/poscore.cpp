#include "poscore.h"

#include "core/clock.h"
#include "database/sequence.h"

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
#include "documents/citymodel.h"
#include "documents/countrymodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documenttype.h"
#include "documents/documenttypemodel.h"
#include "documents/opendocumentmodel.h"
#include "documents/paymentterminalmodel.h"
#include "documents/paymenttypemodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/fpsale.h"
#include "registry/objectmodel.h"
#include "sale/salelog.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include "core/prompt.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/paymentsmodel.h"
#include "documents/paymenttype.h"
#include "gui/report/datamanager.h"
#include "gui/report/reportengine.h"
#include "gui/resourcebrowser.h"
#include "users/shiftusermodel.h"
#include "users/user.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QListView>
#include <QRegularExpression>
#include <QSet>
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

    userModel = UserModel::instance();
    taxModel = TaxModel::instance();
    cityModel = CityModel::instance();
    deliveryTypeModel = DeliveryTypeModel::instance();
    countryModel = CountryModel::instance();
    paymentTerminalModel = PaymentTerminalModel::instance();
    paymentTypeModel = PaymentTypeModel::instance();
    discountModel = DiscountModel::instance();
    subjectModel = SubjectModel::instance();
    cardModel = CardModel::instance();
    fiscalClosureModel = FiscalClosureModel::instance();
    documentTypeModel = DocumentTypeModel::instance();

    collectionModel = new CollectionModel(this);
    collectionGraphModel = new CollectionGraphModel(this);
    itemModel = ItemModel::instance();
    itemBarcodeModel = new ItemBarcodeModel(this);
    collectionItemModel = new CollectionItemModel(this);
    collectionModel->setLinkModels(collectionGraphModel, collectionItemModel);
    itemStockModel = new ItemStockModel(this);
    remoteStockModel = new RemoteStockModel(this);
    openDocumentModel = new OpenDocumentModel(this);

    connect(openDocumentModel, &OpenDocumentModel::currentChanged, this, &PosCore::setDocument);
    openDocumentModel->load();

    m_receipt = new FPReceipt(this);
    m_receipt->clear();
    // Member slots, not lambdas: the slots read the sender, and a subclass's override is reached.
    connect(m_receipt, &FPReceipt::completed, this, &PosCore::onFiscalReceiptCompleted);
    connect(m_receipt, &FPReceipt::failed, this, &PosCore::onFiscalReceiptFailed);
    connect(m_receipt, &FPReceipt::queuedChanged, this, &PosCore::setBusy);

    connect(this, &PosCore::doPrintDocumentId, this, &PosCore::printDocumentId);
}

PosCore::~PosCore()
{
    // A later engine never takes the place; a destroyed first one leaves no dangling instance.
    if (m_instance == this)
        m_instance = nullptr;
    if (m_pendingDocument)
        releaseShared(m_pendingDocument, m_receipt);
    m_pendingDocument = nullptr;
    if (m_currentCard)
        delete m_currentCard;
    delete m_store;
    delete m_company;
}

PosCore *PosCore::instance()
{
    return m_instance;
}

Document *PosCore::document() const
{
    return openDocumentModel ? openDocumentModel->current() : nullptr;
}

void PosCore::onFiscalReceiptCompleted()
{
    auto *receipt = qobject_cast<FPReceipt *>(sender());
    if (!receipt)
        receipt = m_receipt;
    if (!receipt->fiscal) {
        qCDebug(lcSale).noquote() << QStringLiteral("Nefiskalni racun %1 uspjesno zavrsen, dobijen fiskalni id %2 ")
                                         .arg(receipt->id)
                                         .arg(receipt->fiscalId());
        return;
    }
    const int fiscalId = receipt->fiscalId();
    if (fiscalId < 0) {
        setLastError(QStringLiteral("Dokument %1 je fiskalizovan, fiskalni broj nije poznat").arg(receipt->id));
        qCWarning(lcSale).noquote() << objectName() << lastError();
    }
    if (m_pendingDocument && m_pendingDocument->id() == int(receipt->id)) {
        qCDebug(lcSale).noquote() << QStringLiteral("Fiskalni racun %1 uspjesno zavrsen, dobijen fiskalni id %2 ")
                                         .arg(receipt->id)
                                         .arg(fiscalId);
        if (!storeFiscalId(m_pendingDocument, fiscalId))
            return; // kept pending: the next hand-off stores the number again
        if (m_fiscalPrinter)
            m_fiscalPrinter->acknowledgeOutcome(receipt->id);
        shareFiscalId(m_pendingDocument);
        releaseShared(m_pendingDocument, receipt);
        m_pendingDocument = nullptr;
        countUnfiscalised();
        emit fiscalReceiptCompleted();
        return;
    }
    // The document went away before the printer answered: its stored row takes the number.
    qCCritical(lcSale) << "//TODO Dokument nije pronadjen ni u otvorenim... !!!  Ucitavam iz baze";
    Document stored;
    stored.dbSelect(int(receipt->id));
    if (receipt->id == 0 || stored.id() != int(receipt->id)) {
        setLastError(
            QStringLiteral("Dokument %1 nije pronadjen, fiskalni id %2 nije sacuvan").arg(receipt->id).arg(fiscalId));
        return;
    }
    if (!storeFiscalId(&stored, fiscalId))
        return;
    if (m_fiscalPrinter)
        m_fiscalPrinter->acknowledgeOutcome(receipt->id);
    shareFiscalId(&stored);
    emit fiscalReceiptCompleted();
}

void PosCore::onReceiptResolved(uint id, int fiscalId)
{
    // Heard both from the signal and from the printer's list when connected late: stored once.
    if (!m_unresolvedIds.contains(int(id)) && !(m_pendingDocument && m_pendingDocument->id() == int(id))) {
        Document known;
        known.dbSelect(int(id));
        if (known.id() == int(id) && known.fiscalId() == fiscalId && fiscalId != 0) {
            if (m_fiscalPrinter)
                m_fiscalPrinter->acknowledgeOutcome(id);
            return;
        }
    }
    if (fiscalId == 0) {
        if (m_fiscalPrinter)
            m_fiscalPrinter->acknowledgeOutcome(id);
        m_unresolvedIds.remove(int(id));
        // Not printed after all: the sale may be fiscalised again.
        setLastError(QStringLiteral("Racun dokumenta %1 nije odstampan, dokument mozete ponovo fiskalizovati").arg(id));
        qCWarning(lcSale).noquote() << objectName() << lastError();
        emit fiscalReceiptFailed();
        return;
    }
    Document stored;
    Document *doc = m_pendingDocument && m_pendingDocument->id() == int(id) ? m_pendingDocument : nullptr;
    if (!doc) {
        stored.dbSelect(int(id));
        if (id == 0 || stored.id() != int(id)) {
            setLastError(
                QStringLiteral("Dokument %1 nije pronadjen, fiskalni id %2 nije sacuvan").arg(id).arg(fiscalId));
            return;
        }
        doc = &stored;
    }
    if (!storeFiscalId(doc, fiscalId))
        return;
    if (m_fiscalPrinter)
        m_fiscalPrinter->acknowledgeOutcome(id);
    m_unresolvedIds.remove(int(id));
    shareFiscalId(doc);
    if (doc == m_pendingDocument) {
        releaseShared(m_pendingDocument, m_receipt);
        m_pendingDocument = nullptr;
    }
    if (fiscalId > 0)
        setLastError(QString());
    countUnfiscalised();
    emit fiscalReceiptCompleted();
}

void PosCore::shareFiscalId(Document *doc)
{
    if (!doc)
        return;
    auto *held = static_cast<Document *>(openDocumentModel->idMap.value(doc->id()));
    if (held && held != doc && held->fiscalId() != doc->fiscalId())
        held->setFiscalId(doc->fiscalId());
}

void PosCore::onFiscalReceiptFailed()
{
    auto *receipt = qobject_cast<FPReceipt *>(sender());
    if (!receipt)
        receipt = m_receipt;
    const QString id = QString::number(receipt->id);
    const QString printerError
        = !receipt->error.isEmpty() ? receipt->error : (m_fiscalPrinter ? m_fiscalPrinter->lastError() : QString());
    if (receipt->unresolved) {
        m_unresolvedIds.insert(int(receipt->id));
        // Perhaps printed: fiscalising it again could print it twice, so the printer is asked first.
        setLastError(QStringLiteral("Racun dokumenta %1 mozda je odstampan (%2), ceka se provjera fiskalnog "
                                    "stampaca; ne fiskalizujte ga ponovo")
                         .arg(id, printerError));
        qCWarning(lcSale).noquote() << objectName() << lastError();
        emit fiscalReceiptFailed();
        return;
    }
    if (receipt->fiscal && !printerError.isEmpty())
        setLastError(QStringLiteral("Dokument %1 nije fiskalizovan: %2").arg(id, printerError));
    const QString explanation = QStringLiteral("Desila se greška prilikom fiskalizacije dokumenta id: ") + id
        + QStringLiteral("\n\nAko je dokument fiskalizovan možete napraviti novi dokument\n\nDokument je zaključen i "
                         "uračunat u pregled prodaje\nNE PRAVITI NOVI DOKUMENT ZA OVU PRODAJU\n\nAko dokument nije "
                         "fiskalizovan ispunite paragon blok\n\nDokument možete naknadno fiskalizovati preko\nPregled "
                         "prodaje -> Pretraga dokumenata ")
        + id;
    qCWarning(lcSale).noquote() << objectName() << explanation;
    Prompt::Question question;
    question.kind = Prompt::Message;
    question.title = QStringLiteral("Štampa fiskalnog računa");
    question.label = printerError;
    question.informativeText = explanation;
    question.okText = QStringLiteral("OK");
    Prompt::ask(question);
    countUnfiscalised();
    emit fiscalReceiptFailed();
}

bool PosCore::insertSubject(Subject *subject)
{
    if (!subject)
        return false;
    if (!subject->dbSave()) {
        qCCritical(lcSale) << "Subjekat nije unesen u bazu " << *subject;
        return false;
    }
    subjectModel->add(subject, false);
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
    remoteStockModel->setStockList({ row });
}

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
    itemBarcodeModel->add(barcode, false);
    return true;
}

void PosCore::autoPrintDocument(Document *document)
{
    if (!document)
        return;
    emit doPrintDocumentId(document->id(), true, false);
}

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
    if (type && type->fiscal() && d->fiscalId() == 0) {
        // Refused before anything is stored: what the printer cannot take stays an open sale.
        QString refusal;
        if (!m_fiscalPrinter && !m_wantedPrinterId.isEmpty())
            refusal
                = QStringLiteral("Fiskalni stampac %1 nije dostupan, dokument nije zakljucen").arg(m_wantedPrinterId);
        else
            refusal = documentLimitError(d);
        if (!refusal.isEmpty()) {
            setLastError(refusal);
            qCCritical(lcSale).noquote() << objectName() << refusal;
            return false;
        }
    }
    const QVariant status = d->value(QStringLiteral("status"));
    const QVariant closure = d->value(QStringLiteral("fiscal_closure_id"));
    if (type && type->fiscal())
        d->insert(QStringLiteral("fiscal_closure_id"), fiscalClosureModel->currentId());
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
    if (grouped)
        d->addToSnapshot(snapshot);
    bool saved = false;
    {
        // One prepared statement per table and column list for the whole close.
        std::optional<RecordSaveScope> statements;
        if (grouped)
            statements.emplace();
        // The close's snapshot of the document serves the save as its own.
        saved = grouped ? d->dbSaveWith(snapshot) : d->dbSave();
        if (saved) {
            m_closeSnapshot = grouped ? &snapshot : nullptr;
            m_newStockRows.clear();
            updateStock(d);
            m_closeSnapshot = nullptr;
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
            baza->rollbackTransaction(db);
        } else if (!baza->commitTransaction(db) && !snapshot.committedAfterAll(db)) {
            // Nothing of the close is stored: the document and the stock rows go back to what they were.
            for (Record *row : qAsConst(m_newStockRows))
                itemStockModel->removeRecord(row);
            snapshot.restore();
            saved = false;
        }
        m_newStockRows.clear();
    }
    if (!saved) {
        qCCritical(lcSale) << objectName() << "Greska cuvanja dokumenta " << d->id();
        keepLastError(QStringLiteral("Greska cuvanja dokumenta %1").arg(d->id()));
        // Not stored: the sale stays open, so that the next close saves it instead of calling it done.
        d->insert(QStringLiteral("status"), status);
        d->insert(QStringLiteral("fiscal_closure_id"), closure);
        return false;
    }
    if (type && type->fiscal()) {
        if (d->fiscalId() != 0)
            qCWarning(lcSale) << objectName() << "Fiskalizacija ranije zavrsena, fiskalni id " << d->fiscalId();
        else
            printReceiptFP(d);
    }
    if (type && ((type->report() == 1 && d->customerId() != 0) || type->report() >= 2)) {
        qCDebug(lcSale) << objectName() << "Automatska stampa nakon zaključenja - dokument: " << d->id();
        autoPrintDocument(d);
    }
    openDocumentModel->removeId(d->id());
    openDocumentModel->newDocument();
    return true;
}

bool PosCore::stockAvailable(Document *d)
{
    QMap<int, double> needed;
    for (int i = 0; i < d->items->rowCount(); ++i) {
        const DocumentItem *line = d->items->at(i);
        if (!itemStockModel->idMap.contains(line->itemStockId())) {
            qCWarning(lcSale) << objectName() << "Nije pronadjen zapis zaliha za artikal " << line->itemId()
                              << (line->item() ? line->item()->name() : line->description());
            continue;
        }
        needed[line->itemStockId()] += line->quantity();
    }
    bool result = true;
    for (auto it = needed.constBegin(); it != needed.constEnd(); ++it) {
        const auto *row = static_cast<const ItemStock *>(itemStockModel->idMap.value(it.key()));
        const double available = row->quantity();
        if (available - it.value() < -1e-11) {
            qCWarning(lcSale) << objectName() << "Artikla nema dovoljno na zalihama " << row->itemId() << "Potrebno "
                              << it.value() << "Dostupno" << available;
            result = false;
        }
    }
    return result;
}

namespace {

// The row of the store for the item without size or colour, as a close makes it for a line without stock row.
ItemStock *plainStoreRow(ItemStockModel *model, int itemId)
{
    for (ItemStock *row : model->itemStock(itemId)) {
        if (row->subjectId() == model->stockId() && row->size().isEmpty() && row->color().isEmpty())
            return row;
    }
    return nullptr;
}

} // namespace

void PosCore::updateStock(Document *d)
{
    DocumentType *type = d->documentType();
    if (!type) {
        qCCritical(lcSale) << objectName() << "Nepoznata vrsta dokumenta, ne mogu se azurirati zalihe";
        return;
    }
    const int effect = type->stock();
    if (effect == 0) {
        qCDebug(lcSale) << objectName() << "Dokument ne utice na zalihe" << d->id();
        return;
    }
    // Inside a close's transaction: the rows the save below writes, as they are before this update.
    QSet<Record *> kept;
    const auto keep = [&](Record *row) {
        if (m_closeSnapshot && !kept.contains(row)) {
            kept.insert(row);
            m_closeSnapshot->add(row);
        }
    };
    if (m_closeSnapshot) {
        for (Record *row : qAsConst(itemStockModel->rows)) {
            if (row->isModified() || row->dbState() == Record::NotInDatabase)
                keep(row);
        }
    }
    for (int i = 0; i < d->items->rowCount(); ++i) {
        const DocumentItem *line = d->items->at(i);
        ItemStock *row = nullptr;
        if (line->itemStockId() != 0) {
            row = static_cast<ItemStock *>(itemStockModel->idMap.value(line->itemStockId()));
            if (!row) {
                qCWarning(lcSale) << objectName() << "Id zaliha postavljen ali ne postoji ucitan zapis u modelu "
                                  << line->itemStockId();
                continue;
            }
            keep(row);
        } else if (m_stockSign < 0) {
            // Taken back into the row the close made for the line; without one there is nothing to take back.
            row = plainStoreRow(itemStockModel, line->itemId());
            if (!row) {
                qCWarning(lcSale) << objectName() << "Nije pronadjen zapis zaliha za artikal " << line->itemId();
                continue;
            }
            keep(row);
        } else {
            qCCritical(lcSale) << objectName() << "Dokument utice na zalihe ali nije postavljen id zaliha za "
                               << (line->item() ? line->item()->name() : line->description());
            row = new ItemStock();
            row->setSubjectId(itemStockModel->stockId());
            row->setItemId(line->itemId());
            row->setQuantity(0);
            itemStockModel->add(row);
            if (m_closeSnapshot)
                m_newStockRows.append(row);
        }
        const double q = m_stockSign * line->quantity();
        switch (effect) {
        case 1:
            row->setQuantity(row->quantity() + q);
            break;
        case -1:
            row->setQuantity(row->quantity() - q);
            break;
        case 2:
            row->setQuantity(q);
            break;
        case -2:
            row->setQuantity(-q);
            break;
        default:
            qCCritical(lcSale) << objectName() << "Nepoznata vrijednost za vrstu dokumenta stock = " << effect;
            break;
        }
    }
    // One transaction for the rows, so that a file database writes them at once.
    Baza *baza = Baza::instance();
    const bool grouped = baza->beginTransaction();
    const QList<Record *> rows = itemStockModel->rows;
    if (m_closeSnapshot)
        m_closeSnapshot->addQueues(itemStockModel);
    for (Record *row : rows) {
        // A stored row without changes has nothing to write.
        if (!row->isModified() && row->dbState() != Record::NotInDatabase)
            continue;
        const int before = row->id();
        if (!row->dbSave()) {
            if (grouped)
                baza->commitTransaction();
            return;
        }
        if (row->id() != before) {
            itemStockModel->idMap.remove(before);
            itemStockModel->idMap.insert(row->id(), row);
        }
    }
    if (grouped)
        baza->commitTransaction();
    itemStockModel->dbSaveErrorCount();
}

void PosCore::returnStock(Document *d)
{
    DocumentType *type = d ? d->documentType() : nullptr;
    if (!type || (type->stock() != 1 && type->stock() != -1))
        return;
    m_stockSign = -1;
    updateStock(d);
    m_stockSign = 1;
}

QString PosCore::documentLimitError(Document *doc) const
{
    QList<FPSale> sales;
    for (int row = 0; doc && doc->items && row < doc->items->rowCount(); ++row) {
        const DocumentItem *line = doc->items->at(row);
        FPSale sale;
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

bool PosCore::refuseFiscalised(Document *doc)
{
    if (!doc)
        return false;
    QString text;
    if (doc->fiscalId() != 0)
        text = QStringLiteral("Dokument %1 je vec fiskalizovan, fiskalni broj %2").arg(doc->id()).arg(doc->fiscalId());
    else if (m_unresolvedIds.contains(doc->id()) || (m_fiscalPrinter && m_fiscalPrinter->isUnresolved(uint(doc->id()))))
        text = QStringLiteral("Racun dokumenta %1 ceka provjeru fiskalnog stampaca, ne fiskalizuje se ponovo")
                   .arg(doc->id());
    else
        text = documentLimitError(doc);
    if (text.isEmpty())
        return false;
    setLastError(text);
    qCCritical(lcSale).noquote() << objectName() << text;
    return true;
}

bool PosCore::refuseWhileQueued(Document *doc, bool fiscal)
{
    if (!m_receipt->isQueued())
        return false;
    const QString text
        = QStringLiteral("Fiskalni racun u toku, dokument %1 nije poslat na stampu").arg(doc ? doc->id() : 0);
    if (m_lastError == text)
        qCCritical(lcSale) << objectName() << text;
    else
        setLastError(text);
    if (fiscal)
        emit fiscalReceiptFailed();
    return true;
}

void PosCore::releasePendingDocument()
{
    if (!m_pendingDocument)
        return;
    // A fiscal number that could not be saved is still a pending change of the document: save it now.
    if (m_pendingDocument->fiscalId() != 0 && m_pendingDocument->isModified()) {
        if (!m_pendingDocument->dbSave()) {
            qCCritical(lcSale) << objectName() << "Fiskalni id" << m_pendingDocument->fiscalId() << "dokumenta"
                               << m_pendingDocument->id() << "ni sada nije sacuvan";
        }
    }
    releaseShared(m_pendingDocument, m_receipt);
    m_pendingDocument = nullptr;
}

bool PosCore::storeFiscalId(Document *doc, int fiscalId)
{
    doc->setFiscalId(fiscalId);
    if (doc->dbSave())
        return true;
    setLastError(QStringLiteral("Fiskalni id %1 dokumenta %2 nije sacuvan u bazi").arg(fiscalId).arg(doc->id()));
    return false;
}

void PosCore::documentToReceipt(Document *fpDocument, bool fiscal)
{
    // The printer's thread reads a queued receipt: it is refilled only once it is back.
    if (refuseWhileQueued(fpDocument, false))
        return;
    m_receipt->clear();
    if (!fpDocument) {
        qCCritical(lcSale) << "Nije odabran tekuci dokument, ne moze se napraviti fiskalni dokument";
        return;
    }
    if (!m_fiscalPrinter) {
        qCCritical(lcSale) << objectName() << "Fiskalni stampac nije podesen, racun nije popunjen";
        return;
    }
    qCDebug(lcSale).noquote() << QStringLiteral("Konverzija dokumenta u fiskalni racun\n")
            + QString::fromUtf8(QJsonDocument(fpDocument->Record::toJsonObject()).toJson(QJsonDocument::Indented));
    m_receipt->id = fpDocument->id();
    m_receipt->code = fpDocument->code();
    // The operator is the user who made the sale; a document saved before any user was stamped on it takes the
    // shift's.
    User *user = UserModel::instance()->find(fpDocument->value(QStringLiteral("user_id")).toInt());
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

    QMap<int, Item *> articles;
    for (int row = 0; fpDocument->items && row < fpDocument->items->rowCount(); ++row) {
        const DocumentItem *line = fpDocument->items->at(row);
        Item *item = line->item();
        const FPItem article = m_fiscalPrinter->fpItem(item);
        m_receipt->items.insert(article.id, article);
        if (item)
            articles.insert(item->id(), item);
        FPSale sale;
        sale.id = line->id();
        sale.item = article.id;
        sale.quantity = line->quantity();
        sale.price = line->price();
        sale.discountPrice = line->discount();
        sale.discountPercent = 0;
        sale.name = article.name;
        m_receipt->sales.append(sale);
    }
    for (int row = 0; fpDocument->payments && row < fpDocument->payments->rowCount(); ++row) {
        const DocumentPayment *payment = fpDocument->payments->at(row);
        FPPayment fp;
        fp.type = payment->fiscalId();
        fp.received = payment->received();
        fp.change = payment->change();
        const PaymentType *type = payment->paymentType();
        fp.name = type ? type->name() : QString();
        m_receipt->payments.append(fp);
    }
    for (Item *item : qAsConst(articles))
        m_fiscalPrinter->verifyItem(item);
}

void PosCore::printReceiptFP(Document *doc)
{
    if (!m_fiscalPrinter) {
        qCCritical(lcSale) << "Preskocen fiskalni racun (0), stampac nije podesen";
        return;
    }
    if (refuseWhileQueued(doc, true))
        return;
    if (!doc) {
        documentToReceipt(doc, true);
        return;
    }
    if (refuseFiscalised(doc))
        return;
    addExternalDocument(doc);
    documentToReceipt(doc, true);
    if (doc != m_pendingDocument) {
        releasePendingDocument();
        m_pendingDocument = doc;
        doc->registerObserver(m_receipt);
    }
    m_fiscalPrinter->printReceipt(m_receipt);
    tellWhenBehindJournal();
}

void PosCore::tellWhenBehindJournal()
{
    if (!m_receipt->isQueued() || !m_fiscalPrinter->readingJournal())
        return;
    const QString text = QStringLiteral("Fiskalni stampac cita elektronski zurnal, racun dokumenta %1 ce se "
                                        "odstampati kad citanje zavrsi")
                             .arg(m_receipt->id);
    qCWarning(lcSale).noquote() << objectName() << text;
    setLastError(text);
    // Told at once, else the cashier sees a sale that does not print; the box closes by itself.
    Prompt::message(QStringLiteral("Fiskalni stampac"), text, 10000);
}

void PosCore::printTicketFP(Document *doc)
{
    if (!m_fiscalPrinter) {
        qCCritical(lcSale) << "Preskocen fiskalni racun (0), stampac nije podesen";
        return;
    }
    if (refuseWhileQueued(doc, false))
        return;
    if (!doc) {
        documentToReceipt(doc, false);
        return;
    }
    addExternalDocument(doc);
    documentToReceipt(doc, false);
    m_fiscalPrinter->printReceipt(m_receipt);
    tellWhenBehindJournal();
}

void PosCore::fiscalizeCurrentDocument()
{
    printReceiptFP(document());
}

void PosCore::fiscalizeDocumentId(int id)
{
    if (!m_fiscalPrinter) {
        qCCritical(lcSale) << "Preskocen fiskalni racun (0), stampac nije podesen";
        return;
    }
    auto *doc = new Document();
    doc->dbSelect(id);
    if (id == 0 || doc->id() != id) {
        qCCritical(lcSale) << objectName() << "Nije pronadjen dokument " << id;
        delete doc;
        return;
    }
    // A completion inside the call may already have let go of it.
    const QPointer<Document> held(doc);
    printReceiptFP(doc);
    // Refused: nobody holds this one.
    if (held && held->observerCount() == 0)
        delete doc;
}

void PosCore::confirmReceipt() { }

void PosCore::countUnfiscalised()
{
    SqlQuery query(Baza::instance()->threadConnection());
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
    collectionGraphModel->load();
    collectionModel->load();
    collectionItemModel->load();
    collectionModel->loadTree();
    itemBarcodeModel->load();
    countUnfiscalised();
}

void PosCore::setStoreId(QString storeId)
{
    if (m_storeId == storeId)
        return;
    const int id = storeId.toInt();
    if (!m_store)
        m_store = new Subject();
    m_store->dbSelect(id);
    itemStockModel->load(id);
    m_storeId = storeId;
    emit storeIdChanged(m_storeId);
}

void PosCore::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(m_busy);
}

void PosCore::setFiscalPrinterId(QString fiscalPrinterId)
{
    m_wantedPrinterId = fiscalPrinterId;
    auto *printer = ObjectModel::instance()->findAs<FiscalPrinter>(fiscalPrinterId, [&](QObject *found) {
        if (!found)
            qCCritical(lcSale) << "Nije pronadjen uredjaj id = " << fiscalPrinterId;
        else
            qCCritical(lcSale) << found->objectName() << "nije fiskalni stampac";
    });
    if (!printer)
        return;
    m_fiscalPrinterId = fiscalPrinterId;
    m_fiscalPrinter = printer;
    emit fiscalPrinterIdChanged(m_fiscalPrinterId);
    connect(printer, &FiscalPrinter::itemVerified, this, &PosCore::itemVerified);
    connect(printer, &FiscalPrinter::itemFailed, this, &PosCore::itemFailed);
    connect(printer, &FiscalPrinter::receiptResolved, this, &PosCore::onReceiptResolved, Qt::UniqueConnection);
    // Receipts the printer kept from before the start: not fiscalised again until it tells.
    for (uint id : printer->unresolvedReceipts())
        m_unresolvedIds.insert(int(id));
    // Told before this engine listened.
    const QMap<uint, int> outcomes = printer->resolvedOutcomes();
    for (auto it = outcomes.constBegin(); it != outcomes.constEnd(); ++it) {
        m_unresolvedIds.insert(int(it.key()));
        onReceiptResolved(it.key(), it.value());
    }
    countUnfiscalised();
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
    if (m_currentCard == currentCard)
        return;
    // The engine owns its current card: the one it replaces goes once the change is announced.
    Card *previous = m_currentCard;
    m_currentCard = currentCard;
    emit currentCardChanged(m_currentCard);
    delete previous;
}

QString PosCore::lastError() const
{
    QMutexLocker lock(&m_lastErrorLock);
    return m_lastError;
}

void PosCore::setLastError(QString lastError)
{
    {
        QMutexLocker lock(&m_lastErrorLock);
        if (m_lastError == lastError)
            return;
        m_lastError = lastError;
    }
    if (!lastError.isEmpty())
        qCCritical(lcSale) << objectName() << lastError;
    emit lastErrorChanged(lastError);
}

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

void PosCore::setDocument(Document *document)
{
    if (document && document->items)
        document->items->stockModel = itemStockModel;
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
        if (DocumentItem *line = document->items->at(row))
            m_fiscalPrinter->verifyItem(line->item());
    }
}

bool PosCore::saveCurrent()
{
    Document *current = document();
    if (!current)
        return false;
    if (!current->contains(QStringLiteral("status")))
        current->setStatus(QStringLiteral("open"));
    current->setSupplierId(m_store ? m_store->id() : 0);
    if (Shift *shift = Shift::instance()) {
        current->setShiftId(shift->id());
        current->setUserId(shift->value(QStringLiteral("user_id")).toInt());
    }
    const bool valid = current->validate();
    const bool saved = openDocumentModel->saveCurrent();
    qCDebug(lcSale) << "Sačuvane izmjene za dokument" << current->id();
    return valid && saved;
}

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
    m_fiscalPrinter->displayFPSale(sale, current->total());
}

void PosCore::loadDocuments()
{
    SqlQuery query(Baza::instance()->threadConnection());
    if (!query.exec(QStringLiteral("select id from document where status != 'ok'"))) {
        qCCritical(lcSale) << "Greska ucitavanja otvorenih dokumenata" << query.lastError().text();
        return;
    }
    QList<int> ids;
    while (query.next())
        ids.append(query.value(0).toInt());
    for (int id : qAsConst(ids)) {
        auto *document = new Document();
        document->dbSelect(id);
        openDocumentModel->add(document, false);
    }
}

void PosCore::addExternalDocument(Document *document)
{
    if (!document)
        return;
    if (openDocumentModel->idMap.contains(document->id())) {
        qCDebug(lcSale) << "Dokument vec postoji u otvorenim" << document->id();
        return;
    }
    qCDebug(lcSale) << "Eksterni dokument prihvacen" << document->id();
    openDocumentModel->add(document, false);
}

std::function<bool(LimeReport::ReportEngine *)> PosCore::reportPrinter;

namespace {

bool hasWidgets()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->inherits("QApplication");
}

} // namespace

void PosCore::printDocumentId(int id, bool preview, bool force)
{
    qCDebug(lcSale) << objectName() << "Printing document " << id;
    Document d;
    d.dbSelect(id);
    if (!force && d.number() == 0) {
        qCWarning(lcSale) << "Dokument bez broja se ne može odštampati";
        return;
    }
    // The kind names a file: only a plain name, whatever the row holds.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QString fileName = d.type() + QStringLiteral(".lrxml");
    const bool plain = plainName.match(d.type()).hasMatch();
    if (preview ? !hasWidgets() : !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qCWarning(lcSale) << objectName() << "Izvjestaj se ne moze prikazati bez grafickog okruzenja" << fileName;
        return;
    }
    // Released after use: nothing waits on it once the preview is closed or the pages are out.
    const std::unique_ptr<LimeReport::ReportEngine> report(new LimeReport::ReportEngine(this));
    if (plain)
        ResourceBrowser::requireFile(QStringLiteral("/data/report/"), fileName);
    if (!plain || !report->loadFromFile(QDir::currentPath() + QStringLiteral("/data/report/") + fileName)) {
        qCWarning(lcSale) << "greska ucitavanja definicije izvjestaja" << fileName;
        return;
    }
    report->dataManager()->setReportVariable(QStringLiteral("id"), id);
    const bool done = preview ? report->previewReport()
        : reportPrinter       ? reportPrinter(report.get())
                              : report->printReport();
    if (!done)
        qCWarning(lcSale) << objectName() << "Dokument nije odstampan" << id << report->lastError();
}

QWidget *PosCore::showTable(QAbstractItemModel *model)
{
    if (!hasWidgets()) {
        qCWarning(lcSale) << objectName() << "Tabela se ne moze prikazati bez grafickog okruzenja";
        return nullptr;
    }
    // The window does not own the model; closing it leaves the model as it is.
    auto *view = new QTableView();
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setModel(model);
    view->show();
    return view;
}

void PosCore::taxView()
{
    showTable(taxModel);
}

void PosCore::discountView()
{
    showTable(discountModel);
}

void PosCore::subjectView()
{
    if (auto *view = qobject_cast<QTableView *>(showTable(subjectModel)))
        view->setSortingEnabled(true);
}

void PosCore::itemView()
{
    showTable(itemModel);
}

void PosCore::itemBarcodeView()
{
    showTable(itemBarcodeModel);
}

void PosCore::collectionView()
{
    showTable(collectionModel);
}

void PosCore::collectionItemView()
{
    showTable(collectionItemModel);
}

void PosCore::collectionGraphView()
{
    showTable(collectionGraphModel);
}

void PosCore::userView()
{
    showTable(userModel);
}

void PosCore::shiftUserView()
{
    Shift *shift = Shift::instance();
    if (!shift) {
        qCWarning(lcSale) << objectName() << "Smjena nije ucitana, nema korisnika smjene";
        return;
    }
    showTable(shift->staff());
}

void PosCore::paymentTerminalView()
{
    showTable(paymentTerminalModel);
}

void PosCore::cardView()
{
    showTable(cardModel);
}

void PosCore::fiscalClosureView()
{
    showTable(fiscalClosureModel);
}

void PosCore::stockView()
{
    showTable(itemStockModel);
}

void PosCore::unfinishedDocumentView()
{
    if (auto *view = qobject_cast<QTableView *>(showTable(openDocumentModel)))
        connect(view, &QTableView::doubleClicked, this, &PosCore::openDocumentLines);
}

void PosCore::openDocumentLines(const QModelIndex &index)
{
    qCWarning(lcSale) << "index" << index;
    if (!index.isValid())
        return;
    const int row = index.row();
    Document *d = openDocumentModel->at(row);
    if (!d) {
        qCDebug(lcSale) << "invalid list index " << row;
        return;
    }
    showTable(d->items);
}

void PosCore::paymentView()
{
    if (!hasWidgets()) {
        qCWarning(lcSale) << objectName() << "Tabela se ne moze prikazati bez grafickog okruzenja";
        return;
    }
    auto *view = new QListView();
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setViewMode(QListView::IconMode);
    view->setIconSize(QSize(64, 64));
    view->setResizeMode(QListView::Adjust);
    // The fixed list of the payment kinds is one process-wide model; the window only shows it.
    view->setModel(PaymentsModel::instance());
    view->setStyleSheet(QStringLiteral("QListView::item, QLabel { color: white; background-color: black; font: bold "
                                       "8pt; border: 1px solid black; border-radius: 8px; padding: 3px; }"));
    view->show();
}

namespace {

// The EAN-13 check digit of twelve characters; a character that is not a digit counts as 0.
int eanCheckDigit(const QString &digits)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const QChar c = digits.at(i);
        const int digit = c.isDigit() ? c.digitValue() : 0;
        sum += (i % 2) ? 3 * digit : digit;
    }
    return (10 - sum % 10) % 10;
}

} // namespace

bool PosCore::generateDocumentNumber(Document *d)
{
    DocumentType *type = d->documentType();
    if (!type) {
        qCCritical(lcSale) << objectName() << "Nepoznat tip dokumenta, generisanje broja nije izvrseno";
        return true;
    }
    if (type->code() == 0) {
        qCDebug(lcSale) << objectName() << "Generisanje sifre za dokument je iskljuceno";
        return true;
    }
    if (d->number() >= 1) {
        qCCritical(lcSale).noquote()
            << objectName() << QStringLiteral("Dokument %1 ima generisan broj %2").arg(d->id()).arg(d->number());
        return false;
    }
    if (d->status() != QLatin1String("ok")) {
        qCCritical(lcSale).noquote()
            << objectName()
            << QStringLiteral("Dokument %1 nema ispravan status (ok), broj nije generisan").arg(d->id());
        return false;
    }
    const QString storeCode = m_store ? m_store->code() : QString();
    if (type->code() == 2) {
        const QString candidate = storeCode.right(2) + QString::number(Clock::now().toSecsSinceEpoch());
        if (candidate.size() != 12) {
            qCCritical(lcSale) << objectName() << "Ne moze se generisati ean kod " << candidate;
        } else {
            d->insert(QStringLiteral("code"), candidate + QString::number(eanCheckDigit(candidate)));
            d->insert(QStringLiteral("number"), candidate.mid(2, 10).toLongLong());
        }
    } else {
        QString name = d->type() + QLatin1Char('.');
        QString prefix = d->issueDate().toString(QStringLiteral("yyyy"));
        const QString letter = d->paymentType();
        if (!letter.isEmpty()) {
            prefix += letter;
            name += prefix;
        }
        qCDebug(lcSale) << objectName() << "Generisanje sekvence za dokument iz " << name;
        const int n = Sequence::instance(name)->next();
        if (n <= 0) {
            // The counter gave nothing: no made-up number, the document is saved without one.
            qCCritical(lcSale) << objectName() << "Sekvenca nije dala broj " << name;
        } else {
            d->insert(QStringLiteral("number"), n);
            if (!storeCode.isEmpty())
                prefix += QLatin1Char('.') + storeCode + QLatin1Char('-');
            d->insert(QStringLiteral("code"), prefix + QString::number(n));
        }
    }
    return d->dbSave();
}
