#pragma once

#include "core/object.h"
#include "fiscal/fiscalprinter.h"

#include <QModelIndex>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

namespace LimeReport {
class ReportEngine;
}

class QAbstractItemModel;
class QWidget;
class Card;
class CardModel;
class CityModel;
class CollectionGraphModel;
class CollectionItemModel;
class CollectionModel;
class CountryModel;
class DeliveryTypeModel;
class Discount;
class DiscountModel;
class Document;
class DocumentItem;
class DocumentTypeModel;
class FiscalClosureModel;
class FiscalPrinter;
class FPReceipt;
class Item;
class ItemBarcode;
class ItemBarcodeModel;
class ItemModel;
class ItemStockModel;
class OpenDocumentModel;
class PaymentTerminalModel;
class Record;
class SaveSnapshot;
class PaymentTypeModel;
class RemoteStockModel;
class Subject;
class SubjectModel;
class TaxModel;
class UserModel;

// The point of sale: the current document, the tables the sales screens use, the fiscal printer's customer
// display and item checks. Lives on the main thread and takes no lock.
class PosCore : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString storeId READ storeId WRITE setStoreId NOTIFY storeIdChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(QString fiscalPrinterId READ fiscalPrinterId WRITE setFiscalPrinterId NOTIFY fiscalPrinterIdChanged)
    Q_PROPERTY(QString companyId READ companyId WRITE setCompanyId NOTIFY companyIdChanged)
    Q_PROPERTY(Card *currentCard READ currentCard WRITE setCurrentCard NOTIFY currentCardChanged)
    Q_PROPERTY(QString lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)
    Q_PROPERTY(Document *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(bool requireStock READ requireStock WRITE setRequireStock NOTIFY requireStockChanged)
    // Closed documents of fiscal types that have no fiscal number, as counted last.
    Q_PROPERTY(int unfiscalisedCount READ unfiscalisedCount NOTIFY unfiscalisedCountChanged)

public:
    Q_INVOKABLE explicit PosCore(QObject *parent = nullptr);
    ~PosCore() override;

    // The first engine made in the process; never replaced by a later one.
    static PosCore *instance();

    QString storeId() const { return m_storeId; }
    bool busy() const { return m_busy; }
    QString fiscalPrinterId() const { return m_fiscalPrinterId; }
    QString companyId() const { return m_companyId; }
    Card *currentCard() const { return m_currentCard; }
    // Guarded: the synchronising engine's jobs set it from pool threads.
    QString lastError() const;
    Document *document() const;
    bool requireStock() const { return m_requireStock; }
    int unfiscalisedCount() const { return m_unfiscalisedCount; }

    FiscalPrinter *fiscalPrinter() const { return m_fiscalPrinter; }
    Subject *store() const { return m_store; }
    Subject *company() const { return m_company; }
    FPReceipt *receipt() const { return m_receipt; }
    // The document whose fiscal receipt is in progress or failed last; null when none.
    Document *pendingDocument() const { return m_pendingDocument; }

    // Process-wide tables, gathered so that the screens find them in one place.
    UserModel *userModel = nullptr;
    TaxModel *taxModel = nullptr;
    ItemModel *itemModel = nullptr;
    DiscountModel *discountModel = nullptr;
    CityModel *cityModel = nullptr;
    CountryModel *countryModel = nullptr;
    DeliveryTypeModel *deliveryTypeModel = nullptr;
    SubjectModel *subjectModel = nullptr;
    PaymentTerminalModel *paymentTerminalModel = nullptr;
    PaymentTypeModel *paymentTypeModel = nullptr;
    CardModel *cardModel = nullptr;
    FiscalClosureModel *fiscalClosureModel = nullptr;
    DocumentTypeModel *documentTypeModel = nullptr;

    // The engine's own models.
    CollectionModel *collectionModel = nullptr;
    CollectionGraphModel *collectionGraphModel = nullptr;
    ItemBarcodeModel *itemBarcodeModel = nullptr;
    CollectionItemModel *collectionItemModel = nullptr;
    ItemStockModel *itemStockModel = nullptr;
    RemoteStockModel *remoteStockModel = nullptr;
    OpenDocumentModel *openDocumentModel = nullptr;

signals:
    void storeIdChanged(QString storeId);
    void busyChanged(bool busy);
    void fiscalPrinterIdChanged(QString fiscalPrinterId);
    void companyIdChanged(QString companyId);
    void currentCardChanged(Card *currentCard);
    void lastErrorChanged(QString lastError);
    void documentChanged(Document *document);
    void fiscalReceiptCompleted();
    void fiscalReceiptFailed();
    void requireStockChanged(bool requireStock);
    void unfiscalisedCountChanged(int count);
    void doPrintDocumentId(int id, bool preview, bool force);

public slots:
    virtual void onFiscalReceiptCompleted();
    virtual void onFiscalReceiptFailed();
    // The printer found out what became of a receipt that failed while it may have been printed.
    void onReceiptResolved(uint id, int fiscalId);
    virtual bool insertSubject(Subject *subject);
    virtual void refreshStock();
    virtual void findCard(QString code, QString type);
    virtual bool checkoutDiscountJob(Discount *discount);
    virtual bool insertItemBarcode(ItemBarcode *barcode);
    virtual void autoPrintDocument(Document *document);
    virtual bool completeCurrentDocument();

    void findCard(QString code);

    // Reads the groups, their links and the barcodes; called by the configuration.
    void load();
    // Counts the closed fiscal documents without fiscal number; more than none is logged as a warning.
    void countUnfiscalised();

    void setStoreId(QString storeId);
    void setBusy(bool busy);
    void setFiscalPrinterId(QString fiscalPrinterId);
    void setCompanyId(QString companyId);
    void setCurrentCard(Card *currentCard);
    void setLastError(QString lastError);
    void setDocument(Document *document);
    void setRequireStock(bool requireStock);

    void itemVerified(Item *item);
    void itemFailed(Item *item);

    void verifyItems(Document *document);
    // Stamps store, shift and user, validates and saves the current document; a document that fails
    // validation is saved all the same. True only when both succeed.
    bool saveCurrent();
    // Adds the line to the current document and shows it on the customer display.
    void mergeDocumentItem(DocumentItem *line);
    // Puts every stored document that is not finished into the open-documents list.
    void loadDocuments();
    void addExternalDocument(Document *document);
    // A stored document through the report template of its kind: previewed, or printed on the default printer.
    // A document without number is refused unless forced.
    void printDocumentId(int id, bool preview = true, bool force = false);
    // Gives a closed document its number and code by the type's scheme and saves it.
    bool generateDocumentNumber(Document *d);
    // True when the stock rows of the engine's model hold what the document's lines need.
    bool stockAvailable(Document *d);
    // Moves the stock of the document's lines by its type and saves the stock rows.
    void updateStock(Document *d);
    // Takes back what closing the document moved (goods out come back, goods in go out); a stock count, which
    // sets quantities, is not taken back.
    void returnStock(Document *d);
    // Fills the engine's receipt from the document: lines, payments, operator and the printer's articles.
    void documentToReceipt(Document *fpDocument, bool fiscal = true);
    // Queues the document as a fiscal receipt; its completion stores the fiscal number on it.
    void printReceiptFP(Document *doc);
    // Queues the document as a non-fiscal ticket.
    void printTicketFP(Document *doc);
    void fiscalizeCurrentDocument();
    // Loads the stored document and queues its fiscal receipt.
    void fiscalizeDocumentId(int id);
    void confirmReceipt();

    // Table windows on the engine's models, for inspection.
    void taxView();
    void discountView();
    void subjectView();
    void itemView();
    void itemBarcodeView();
    void collectionView();
    void collectionItemView();
    void collectionGraphView();
    void userView();
    void shiftUserView();
    void paymentTerminalView();
    void cardView();
    void fiscalClosureView();
    void stockView();
    void unfinishedDocumentView();
    void paymentView();

public:
    // How a report goes to paper; the default prints on the default printer. Tests put a file in its place.
    static std::function<bool(LimeReport::ReportEngine *)> reportPrinter;

private:
    static PosCore *m_instance;

    // Why the document's lines cannot go to the fiscal printer; empty when they can.
    QString documentLimitError(Document *doc) const;
    // Refuses a document that has its fiscal number or whose receipt the printer still has to account for.
    bool refuseFiscalised(Document *doc);
    // The receipt just handed over waits behind a journal read of the printer: the cashier is told.
    void tellWhenBehindJournal();
    // A document of the open-documents list that is another copy of doc takes its fiscal number too.
    void shareFiscalId(Document *doc);
    // The receipt waits in the printer's queue: nothing may refill it. Says so and reports the refusal.
    bool refuseWhileQueued(Document *doc, bool fiscal);
    // Lets go of the pending fiscal document, first retrying a fiscal number it could not store.
    void releasePendingDocument();
    // Stores the printed receipt's fiscal number on the document; false when the save failed.
    bool storeFiscalId(Document *doc, int fiscalId);
    // A top-level table window on the model; null without a graphical application.
    QWidget *showTable(QAbstractItemModel *model);
    void openDocumentLines(const QModelIndex &index);

    QString m_storeId;
    bool m_busy = false;
    QString m_fiscalPrinterId;
    // Documents whose receipt may have been printed, until the printer's answer is stored.
    QSet<int> m_unresolvedIds;
    int m_unfiscalisedCount = 0;
    // The printer the configuration asked for, also when it was not found.
    QString m_wantedPrinterId;
    QString m_companyId;
    Card *m_currentCard = nullptr;
    mutable QMutex m_lastErrorLock;
    QString m_lastError;
    bool m_requireStock = false;

    Subject *m_store = nullptr;
    Subject *m_company = nullptr;
    QPointer<FiscalPrinter> m_fiscalPrinter;
    Document *m_pendingDocument = nullptr;
    FPReceipt *m_receipt = nullptr;
    // While a close runs in one transaction: what its stock update changes in memory, and the rows it creates.
    SaveSnapshot *m_closeSnapshot = nullptr;
    // The last error of a failure already logged in its own words.
    void keepLastError(const QString &lastError);
    // -1 while updateStock takes a document's stock back.
    int m_stockSign = 1;
    QList<Record *> m_newStockRows;
};
