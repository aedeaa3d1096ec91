#pragma once

#include "core/object.h"
#include "fiscal/fiscalprinter.h"
#include "sale/fiscalhandoff.h"
#include "sale/posmodels.h"

#include <QModelIndex>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace LimeReport {
class ReportEngine;
}

class Card;
class Discount;
class Document;
class DocumentItem;
class FiscalPrinter;
class FPReceipt;
class Item;
class ItemBarcode;
class StockBook;
class Subject;

// The point of sale: the current document, the tables the sales screens use, the fiscal printer's customer
// display and item checks, and the close of a sale. The interface the screens and the synchronising engine call;
// the tables, the stock, the numbering, the fiscal hand-off and the printing each have a class of their own
// behind it. Lives on the main thread and takes no lock.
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
    FPReceipt *receipt() const { return m_handoff->receipt(); }
    // The document whose fiscal receipt is in progress or failed last; null when none.
    Document *pendingDocument() const { return m_handoff->pendingDocument(); }

    // Process-wide tables, gathered so that the screens find them in one place.
    UserModel *userModel() const { return m_models->userModel(); }
    TaxModel *taxModel() const { return m_models->taxModel(); }
    ItemModel *itemModel() const { return m_models->itemModel(); }
    DiscountModel *discountModel() const { return m_models->discountModel(); }
    CityModel *cityModel() const { return m_models->cityModel(); }
    CountryModel *countryModel() const { return m_models->countryModel(); }
    DeliveryTypeModel *deliveryTypeModel() const { return m_models->deliveryTypeModel(); }
    SubjectModel *subjectModel() const { return m_models->subjectModel(); }
    PaymentTerminalModel *paymentTerminalModel() const { return m_models->paymentTerminalModel(); }
    PaymentTypeModel *paymentTypeModel() const { return m_models->paymentTypeModel(); }
    CardModel *cardModel() const { return m_models->cardModel(); }
    FiscalClosureModel *fiscalClosureModel() const { return m_models->fiscalClosureModel(); }
    DocumentTypeModel *documentTypeModel() const { return m_models->documentTypeModel(); }

    // The engine's own models.
    CollectionModel *collectionModel() const { return m_models->collectionModel(); }
    CollectionGraphModel *collectionGraphModel() const { return m_models->collectionGraphModel(); }
    ItemBarcodeModel *itemBarcodeModel() const { return m_models->itemBarcodeModel(); }
    CollectionItemModel *collectionItemModel() const { return m_models->collectionItemModel(); }
    ItemStockModel *itemStockModel() const { return m_models->itemStockModel(); }
    RemoteStockModel *remoteStockModel() const { return m_models->remoteStockModel(); }
    OpenDocumentModel *openDocumentModel() const { return m_models->openDocumentModel(); }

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

    void openDocumentLines(const QModelIndex &index);
    // The last error of a failure already logged in its own words.
    void keepLastError(const QString &lastError);

    QString m_storeId;
    bool m_busy = false;
    QString m_fiscalPrinterId;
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

    std::unique_ptr<PosModels> m_models;
    std::unique_ptr<StockBook> m_stock;
    std::unique_ptr<FiscalHandoff> m_handoff;
};
