#pragma once

#include "fiscal/drivers/epsontmt81fframes.h"
#include "fiscal/drivers/epsontmt81fresponses.h"
#include "fiscal/fiscalprinter.h"
#include "io/iodevice.h"
#include "io/requestengine.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Epson TM-T81F fiscal printer with the Montenegrin firmware: the command list framed onto the wire, the
// reply frames split from the electronic journal text and turned into receipts, reports and articles.
// Every operation the configuration and the service form call is one of its slots; the wire format
// (EpsonTMT81FFrames), the commands' data (EpsonTMT81FCommand), the reading of replies (EpsonTMT81FReply), what
// each reply does (EpsonTMT81FResponses) and a receipt's payments (EpsonTMT81FPayments) sit behind it.
class EpsonTMT81F : public FiscalPrinter, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(int ignoreChecksum READ ignoreChecksum WRITE setIgnoreChecksum NOTIFY ignoreChecksumChanged)

public:
    Q_INVOKABLE explicit EpsonTMT81F(QObject *parent = nullptr);
    ~EpsonTMT81F() override;

    // Whole seconds between two chunks past which a partial frame is dropped.
    static constexpr int maxGapSeconds = 5;
    static constexpr int defaultTimeout = 2000;
    static constexpr int busyDelay = 200;
    static constexpr int errorDelay = 5000;

    int ignoreChecksum() const { return m_ignoreChecksum; }

    void addCommand(const FiscalPrinterCommand &command, bool prepend = false);
    void brojacSledeci();
    void obradiPaket(const QByteArray &frame);
    void popustIznos(double amount);
    void popustPosto(double percent);

    int retriesLeft = 3;
    int operatorLine = 3;
    QByteArray operatorRecord;
    QByteArray loginRecord;
    QByteArray lastReply;
    QByteArray journalText;
    QDateTime replyDeadline;
    bool printerBusy = false;
    QString pib;
    double reportTotal = 0;
    int lastZNumber = 0;
    int badFrames = 0;
    QByteArray commandHistory;

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void ignoreChecksumChanged(int ignoreChecksum);

public slots:
    void rollCall() override;
    FPItem fpItem(Item *item) override;
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    // Its own operations run in the printer's thread: from elsewhere they are reached by a signal or a queued
    // call, as the service form and the configuration do.

    void getStatus();
    void logoutOperater();
    void loginOperater(uint id, QString name);
    void setOperater(uint id, QString name);
    void getDatum();
    void getItemGlobal(uint id);
    void getOperater();
    void getReceiptInfo();
    void displayText(QString text);
    void setDST(bool summer);
    void printLogo();
    void printReceiptText(QString text);
    void getPrinterModel();
    void getId();
    void getPIB();
    void writeCommand(uchar code, QByteArray data);
    void depositPayment(double amount, int kind);
    void emptyRX();
    QString translate(QString text);
    void setIgnoreChecksum(int ignoreChecksum);

protected:
    void doZReport() override;
    void doXReportInfo() override;
    void doXReport() override;
    void doLastReceiptCopy() override;
    void doDeposit(double amount) override;
    void doOpenDrawer() override;
    void doTest() override;
    void doSetDateTime() override;
    void doSumReportByDate(QDateTime from, QDateTime to) override;
    void doDetailReportByDate(QDateTime from, QDateTime to) override;
    void doSumReportByNumber(uint from, uint to) override;
    void doDetailReportByNumber(uint from, uint to) override;
    void doDisplayFPSale(FPSale sale, double total) override;
    void doClearDisplay() override;
    void doLoadReceipt(FPReceipt *receipt) override;
    void doDeleteAllItems() override;
    void doGetItem(uint id) override;
    void doSetItem(FPItem fpitem) override;
    void doOpenReceipt() override;
    void doRegisterSale(int item, double quantity, double price, double discountPrice, double discountPercent) override;
    void doRegisterPayment(double received, int type) override;
    void doCancelReceipt() override;
    void doCloseReceipt() override;
    void doOpenTicket() override;
    void doPrintTicketText(QString text) override;
    void doCloseTicket() override;
    void doWriteKlenCommand(QString command) override;
    void doPrintKlen(QDateTime from, QDateTime to) override;
    void doReadKlen(QDateTime from, QDateTime to) override;
    void doGetTaxRates() override;
    void doSetTaxRates() override;

private:
    void queue(quint8 code, const QByteArray &data, int timeoutMs, int retries, bool prepend = false);
    void send();

    friend class EpsonTMT81FResponses;
    EpsonTMT81FResponses m_responses { *this };
    EpsonTMT81FFrames m_frames;
    RequestEngine *m_engine = nullptr;
    int m_ignoreChecksum = 0;
};
