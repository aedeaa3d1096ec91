#pragma once

#include "catalogue/item.h"
#include "core/workerthread.h"
#include "fiscal/articlecheck.h"
#include "fiscal/fiscalprintercommand.h"
#include "fiscal/fiscaltaxmodel.h"
#include "fiscal/fpitem.h"
#include "fiscal/fppayment.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/fpsale.h"
#include "fiscal/printerwork.h"
#include "fiscal/receiptlayout.h"
#include "fiscal/receiptqueue.h"
#include "fiscal/receiptrecord.h"
#include "fiscal/unresolvedreceipts.h"
#include "io/commandprocessor.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>

class QThread;
class QTimer;

Q_DECLARE_METATYPE(Item *)

// The contract of every fiscal printer driver: configuration, the operations callers invoke, the signals that
// report progress, the driver's command list, the status rows and the last error. A driver derives from it
// and from IODevice and implements the pure operations.
// Its configured properties, slots and signals stay as wide as the configuration, the forms and every driver
// use them by name, each operation with its hop to the printer's thread and its default; the work sits behind
// it: the receipt's text and limits (ReceiptLayout), the receipts from hand-off to end (ReceiptQueue), those that
// may have been printed (UnresolvedReceipts), the article checks (ArticleCheck) and each tick's step
// (PrinterWork).
class FiscalPrinter : public CommandProcessor
{
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)
    Q_PROPERTY(int receiptTimeout READ receiptTimeout WRITE setReceiptTimeout NOTIFY receiptTimeoutChanged)
    Q_PROPERTY(bool confirm READ confirm WRITE setConfirm NOTIFY confirmChanged)
    Q_PROPERTY(int confirmTimeout READ confirmTimeout WRITE setConfirmTimeout NOTIFY confirmTimeoutChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(bool verifyItems READ verifyItems WRITE setVerifyItems NOTIFY verifyItemsChanged)
    Q_PROPERTY(bool printEmpty READ printEmpty WRITE setPrintEmpty NOTIFY printEmptyChanged)
    Q_PROPERTY(int printBarCode READ printBarCode WRITE setPrintBarCode NOTIFY printBarCodeChanged)
    Q_PROPERTY(int textSize READ textSize WRITE setTextSize NOTIFY textSizeChanged)
    Q_PROPERTY(int itemSize READ itemSize WRITE setItemSize NOTIFY itemSizeChanged)
    Q_PROPERTY(int itemCount READ itemCount WRITE setItemCount NOTIFY itemCountChanged)
    Q_PROPERTY(int displaySize READ displaySize WRITE setDisplaySize NOTIFY displaySizeChanged)
    Q_PROPERTY(bool waitingResponse READ waitingResponse WRITE setWaitingResponse NOTIFY waitingResponseChanged)
    Q_PROPERTY(QString serialNumber READ serialNumber WRITE setSerialNumber NOTIFY serialNumberChanged)
    Q_PROPERTY(QString vatNumber READ vatNumber WRITE setVatNumber NOTIFY vatNumberChanged)
    Q_PROPERTY(int lastReceiptId READ lastReceiptId WRITE setLastReceiptId NOTIFY lastReceiptIdChanged)
    Q_PROPERTY(bool canChangePrice READ canChangePrice WRITE setCanChangePrice NOTIFY canChangePriceChanged)
    Q_PROPERTY(QString header READ header WRITE setHeader NOTIFY headerChanged)
    Q_PROPERTY(QString footer READ footer WRITE setFooter NOTIFY footerChanged)
    Q_PROPERTY(int discountFormat READ discountFormat WRITE setDiscountFormat NOTIFY discountFormatChanged)
    // A file that keeps, across a stop of the program, the receipts that may have been printed without their
    // number reaching the program; empty: the file defaultReceiptStateFile() names, taken at start().
    Q_PROPERTY(QString receiptStateFile READ receiptStateFile WRITE setReceiptStateFile NOTIFY receiptStateFileChanged)

public:
    explicit FiscalPrinter(QObject *parent = nullptr);
    ~FiscalPrinter() override;

    QString lastError() const { return m_lastError; }
    int receiptTimeout() const { return m_receiptTimeout; }
    bool confirm() const { return m_confirm; }
    int confirmTimeout() const { return m_confirmTimeout; }
    bool busy() const { return m_busy; }
    bool paused() const { return m_paused; }
    bool verifyItems() const { return m_verifyItems; }
    bool printEmpty() const { return m_printEmpty; }
    int printBarCode() const { return m_printBarCode; }
    int textSize() const { return m_textSize; }
    int itemSize() const { return m_itemSize; }
    int itemCount() const { return m_itemCount; }
    int displaySize() const { return m_displaySize; }
    bool waitingResponse() const { return m_waitingResponse; }
    QString serialNumber() const { return m_serialNumber; }
    QString vatNumber() const { return m_vatNumber; }
    int lastReceiptId() const { return m_lastReceiptId; }
    bool canChangePrice() const { return m_canChangePrice; }
    QString header() const { return m_header; }
    QString footer() const { return m_footer; }
    int discountFormat() const { return m_discountFormat; }
    QString receiptStateFile() const { return m_unresolved.file(); }
    // From the first request of an electronic journal read until its end; receipts handed over meanwhile wait.
    bool readingJournal() const { return m_readingJournal.load(); }
    // In the working directory (the program's data folder), named from the printer's path and the database,
    // so that the record never meets the documents of another database.
    QString defaultReceiptStateFile() const;
    // A driver calls it just before the closing command of the current fiscal receipt goes out.
    void noteClosing();
    // A driver calls it when the printer refused the closing command with an error: the receipt was not printed.
    void noteNotClosed();

    // What the printers print at most: a line's quantity, and a price, line or receipt amount.
    static constexpr double maxQuantity = ReceiptLayout::maxQuantity;
    // Known outcomes kept for whoever stores the numbers.
    static constexpr int maxKeptOutcomes = ReceiptRecord::maxKeptOutcomes;
    static constexpr double maxAmount = ReceiptLayout::maxAmount;
    // Why the lines cannot be printed (a value past the printer's limits, a fiscal receipt below zero); empty
    // when they can.
    static QString limitError(const QList<FPSale> &sales, bool fiscal);

    // Receipts that failed while the printer may have printed them, oldest first, by document id.
    QList<uint> unresolvedReceipts() const;
    bool isUnresolved(uint id) const;
    // Outcomes announced with receiptResolved and not yet acknowledged by whoever stores them: id to fiscal id.
    QMap<uint, int> resolvedOutcomes() const;
    void acknowledgeOutcome(uint id);
    // A receipt that may have been printed before the program stopped: checked before anything else prints.
    // expectedNumber is the number the printer gave it when it was opened, 0 when not known.
    void addUnresolved(uint id, int expectedNumber);

    // Sets a status row's value and name, creating the row; emits nothing.
    void defineStatus(int id, const QString &name, const QVariant &value);

    // The drivers' working state, reached by name from every driver (and the lock also by whoever reads the
    // receipt queue), so public.
    // The driver's command list: the head is sent next. Hides the base queue of Command objects.
    QList<FiscalPrinterCommand> commands;
    FiscalPrinterCommand command;
    FiscalPrinterCommand currentCommand;
    QByteArray txFrame;
    QByteArray rxFrame;
    quint8 sequence = 0;
    QDateTime receivedAt;
    QDateTime deadline;
    FPReceipt *currentReceipt = nullptr;
    QList<FPReceipt *> receiptQueue;
    QMap<int, FPItem> verifiedItems;
    QMap<int, Item *> itemsToProgram;
    QMap<int, Item *> itemsToRead;
    int verifyErrors = 0;
    QMap<int, QString> statusNames;
    QMap<int, QVariant> statusValues;
    QMap<int, QString> errorTexts;
    // Without parent: it stays in the thread that created the printer, beside its views; drivers change it only
    // through replace().
    FiscalTaxModel *taxModel = nullptr;
    QString ticketText;
    QTimer *receiptTimer = nullptr;
    QTimer *workTimer = nullptr;
    // The printer lock: guards receiptQueue, currentReceipt, both command lists, the three article maps and
    // verifyErrors. Held only around those accesses, never while a dialog is open or a signal is emitted.
    QRecursiveMutex printerLock;
    // Set by a driver once the closing command of the current fiscal receipt went out: from then on a receipt
    // that fails may have been printed, and the printer is asked before anything else prints.
    bool receiptMayBePrinted = false;
    // The number the printer gave the current receipt when it was opened; 0 when not known.
    int receiptNumber = 0;

signals:
    void timeoutStarted();
    void itemVerified(Item *item);
    void itemFailed(Item *item);
    void fastRollCall();
    void posaljiPaket(QByteArray data);
    void statusChanged();
    void lastErrorChanged(QString lastError);
    void lastErrorRepeted(QString lastError);
    void receiptTimeoutChanged(int receiptTimeout);
    void confirmChanged(bool confirm);
    void busyChanged(bool busy);
    void working();
    void ready();
    void error();
    void confirmTimeoutChanged(int confirmTimeout);
    void receivedKlen(QString text);
    void textSizeChanged(int textSize);
    void pausedChanged(bool paused);
    void verifyItemsChanged(bool verifyItems);
    void printEmptyChanged(bool printEmpty);
    void itemCountChanged(int itemCount);
    void itemSizeChanged(int itemSize);
    void printBarCodeChanged(int printBarCode);
    void displaySizeChanged(int displaySize);
    void waitingResponseChanged(bool waitingResponse);
    void serialNumberChanged(QString serialNumber);
    void vatNumberChanged(QString vatNumber);
    void zReportCompleted(double total, int number);
    void xReportCompleted(double total);
    void lastReceiptIdChanged(int lastReceiptId);
    void canChangePriceChanged(bool canChangePrice);
    void headerChanged(QString header);
    void footerChanged(QString footer);
    void discountFormatChanged(int discountFormat);
    // The printer told what became of a receipt that failed unresolved: its number, -1 printed without a
    // known number, 0 not printed.
    void receiptResolved(uint id, int fiscalId);
    void unresolvedCountChanged(int count);
    void receiptStateFileChanged(QString receiptStateFile);

public slots:
    void startTimeout();
    void clearStatusValues();
    // One work step of the driver, run by the work tick in the printer's thread.
    virtual void rollCall() = 0;
    // The printer operations: callable from any thread, each runs its driver's operation (below) in the
    // printer's thread, at once when the caller is there already, else queued in call order.
    void zReport();
    void xReportInfo();
    void xReport();
    void lastReceiptCopy();
    void deposit(double amount);
    void openDrawer();
    void test();
    void setDateTime();
    void sumReportByDate(QDateTime from, QDateTime to);
    void detailReportByDate(QDateTime from, QDateTime to);
    void sumReportByNumber(uint from, uint to);
    void detailReportByNumber(uint from, uint to);
    void displayFPSale(FPSale sale, double total = 0);
    void clearDisplay();
    void loadReceipt(FPReceipt *receipt);
    void deleteAllItems();
    void getItem(uint id);
    void setItem(FPItem fpitem);
    void openReceipt();
    // A sale that totals 0 is logged and not registered.
    void registerFPSale(FPSale fps);
    void registerSale(int item, double quantity, double price, double discountPrice = 0, double discountPercent = 0);
    void registerFPPayment(FPPayment fpp);
    void registerPayment(double received = 0, int type = 0);
    void cancelReceipt();
    void closeReceipt();
    void openTicket();
    void printTicketText(QString tekst);
    // Logs the collected text; prints nothing.
    void closeTicket();
    void writeKlenCommand(QString command);
    void printKlen(QDateTime from, QDateTime to);
    void readKlen(QDateTime from, QDateTime to);
    void getFiscalModuleNumber();
    void getSerialNumber();
    void getVatNumber();
    void getTaxRates();
    void getPayments();
    void setTaxRate(int id, double value);
    void setTaxRates();
    void setLogo();
    void cancelAll();
    void verifyItemId(int id);
    void verifyItem(Item *item);
    void verifyAllItems();
    void printReceipt(FPReceipt *receipt);
    void loadReceiptEstimate(FPReceipt *receipt);
    void fiscalClosure(double total, int number);
    void setLastError(QString arg);
    // A code of errorTexts gives "<code> - <text>", another "<code> (nepoznata greska)", 0 clears the error.
    void setLastErrorCode(int code);
    void setReceiptTimeout(int receiptTimeout);
    void setConfirm(bool confirm);
    void setBusy(bool busy);
    void setConfirmTimeout(int confirmTimeout);
    void createForm();
    void prependLastCommand();
    void setTextSize(int textSize);
    void setPaused(bool paused);
    // Ends the current receipt: printed, with the last receipt number as its fiscal id, or failed.
    void completeReceipt(bool success);
    // Ends the current fiscal receipt as printed when the printer gave no number for it: fiscal id -1.
    void completeReceiptWithoutNumber();
    // Asks the printer what became of the oldest unresolved receipt; the driver answers with resolveReceipt.
    // The default cannot ask: the receipt counts as printed without a known number.
    void checkUnresolved(uint id, int expectedNumber);
    // The driver's answer for the oldest unresolved receipt (number, -1 or 0 as receiptResolved says).
    void resolveReceipt(int fiscalId);
    void setVerifyItems(bool verifyItems);
    void setPrintEmpty(bool printEmpty);
    void setItemCount(int itemCount);
    void setItemSize(int itemSize);
    void setPrintBarCode(int printBarCode);
    void setDisplaySize(int displaySize);
    void setWaitingResponse(bool waitingResponse);
    void setSerialNumber(QString serialNumber);
    void setVatNumber(QString vatNumber);
    void onTimer();
    void setLastReceiptId(int lastReceiptId);
    // The printer article of a catalogue item: fiscal id, fiscal name cut to itemSize, price and tax group.
    virtual FPItem fpItem(Item *item);
    // The bytes up to the first zero byte, as UTF-8.
    QString translate(QByteArray data);
    QByteArray translate(QString text);
    void itemReceived(FPItem fpitem);
    void itemProgrammed(int fpid, bool success);
    void zReportUser();
    void xReportUser();
    void notifyItemVerified(Item *item, bool success);
    QString receiptPreview(FPReceipt *r);
    void setCanChangePrice(bool canChangePrice);
    void verifyItemsFromFile();
    void sendHeader(QString text);
    void sendFooter(QString text);
    // A header of nothing but line breaks is refused.
    void setHeader(QString header);
    void setFooter(QString footer);
    void getHeader();
    void getFooter();
    void setDiscountFormat(int discountFormat);
    // Reads the receipts the file keeps: each is checked on the printer before anything else prints.
    void setReceiptStateFile(QString receiptStateFile);
    void selfInit();
    // Moves the printer into its own thread and starts its timers there.
    void start();
    // Ends the printer's thread within ms and brings the printer back to the calling thread; its owner calls it
    // before deleting it. False when the thread did not end in time: it is logged and left with the printer.
    bool stop(int ms = WorkerThread::defaultStopMs);

protected:
    // The driver's side of the operations above: each public operation hands its call to the printer's thread
    // once and runs the one of these named after it there, so a driver never checks threads itself. An
    // operation a model lacks is refused with a warning that names it; the ones the base gives a body to do
    // as the base says.
    virtual void doZReport();
    virtual void doXReportInfo();
    virtual void doXReport();
    virtual void doLastReceiptCopy();
    virtual void doDeposit(double amount);
    virtual void doOpenDrawer();
    virtual void doTest();
    virtual void doSetDateTime();
    virtual void doSumReportByDate(QDateTime from, QDateTime to);
    virtual void doDetailReportByDate(QDateTime from, QDateTime to);
    virtual void doSumReportByNumber(uint from, uint to);
    virtual void doDetailReportByNumber(uint from, uint to);
    virtual void doDisplayFPSale(FPSale sale, double total);
    virtual void doClearDisplay();
    virtual void doLoadReceipt(FPReceipt *receipt) = 0;
    virtual void doDeleteAllItems();
    virtual void doGetItem(uint id);
    virtual void doSetItem(FPItem fpitem);
    virtual void doOpenReceipt();
    virtual void doRegisterSale(int item, double quantity, double price, double discountPrice, double discountPercent);
    virtual void doRegisterPayment(double received, int type);
    virtual void doCancelReceipt();
    virtual void doCloseReceipt();
    virtual void doOpenTicket();
    virtual void doPrintTicketText(QString tekst);
    virtual void doCloseTicket();
    virtual void doWriteKlenCommand(QString command);
    virtual void doPrintKlen(QDateTime from, QDateTime to);
    virtual void doReadKlen(QDateTime from, QDateTime to);
    virtual void doGetFiscalModuleNumber();
    virtual void doGetSerialNumber();
    virtual void doGetVatNumber();
    virtual void doGetTaxRates();
    virtual void doGetPayments();
    virtual void doSetTaxRate(int id, double value);
    virtual void doSetTaxRates();
    virtual void doSetLogo();
    virtual void doCheckUnresolved(uint id, int expectedNumber);
    virtual void doSendHeader(QString text);
    virtual void doSendFooter(QString text);
    virtual void doGetHeader();
    virtual void doGetFooter();

    // The text of an operation this model does not have.
    void notImplemented();
    // The warning of an operation this model does not have.
    void unsupported(const char *operation);

    // A driver that could not learn what became of the oldest unresolved receipt: it is asked about again a
    // little later, and nothing else prints meanwhile.
    void keepUnresolved();

    // A driver's journal read has begun or gone on a line (reading), or has ended. While lines come, the
    // receipts waiting behind the read keep waiting.
    void setReadingJournal(bool reading);

private:
    friend class ReceiptQueue;
    friend class PrinterWork;
    PrinterWork m_work { *this };
    ReceiptQueue m_queue { *this };
    friend class UnresolvedReceipts;
    UnresolvedReceipts m_unresolved { *this };
    std::atomic<bool> m_readingJournal { false };
    ArticleCheck m_articles { *this };
    QString m_lastError;
    int m_receiptTimeout = 60000;
    bool m_confirm = false;
    int m_confirmTimeout = 20000;
    bool m_busy = false;
    bool m_paused = false;
    bool m_verifyItems = true;
    bool m_printEmpty = true;
    int m_printBarCode = 0;
    int m_textSize = 30;
    int m_itemSize = 26;
    int m_itemCount = 20000;
    int m_displaySize = 20;
    bool m_waitingResponse = false;
    QString m_serialNumber;
    QString m_vatNumber;
    int m_lastReceiptId = 1;
    bool m_canChangePrice = true;
    QString m_header;
    QString m_footer;
    int m_discountFormat = 1;
    // Last: it stops the thread before any other member goes.
    WorkerThread m_worker { this };
};
