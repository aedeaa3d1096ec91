#pragma once

#include "fiscal/drivers/datecsresponses.h"
#include "fiscal/fiscalprinter.h"
#include "io/iodevice.h"
#include "io/requestengine.h"

#include <QByteArray>
#include <QDateTime>
#include <QPair>
#include <QString>

// Datecs fiscal printers: frames the command list onto the wire, parses the replies byte by byte and turns
// their status bytes and data into completed receipts, reports, articles and error texts.
// Every operation the configuration and the service forms call is one of its slots; the wire format
// (DatecsFrame), the reading of replies (DatecsReply), what each reply does (DatecsResponses) and the commands'
// data (DatecsCommand) sit behind it.
class Datecs : public FiscalPrinter, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(QString operatorPassword READ operatorPassword WRITE setOperatorPassword NOTIFY operatorPasswordChanged)

public:
    Q_INVOKABLE explicit Datecs(QObject *parent = nullptr);
    ~Datecs() override;

    // Command codes.
    static constexpr char CmdOpenTicket = 0x26;
    static constexpr char CmdCloseTicket = 0x27;
    static constexpr char CmdTicketText = 0x2A;
    static constexpr char CmdHeaderLine = 0x2B;
    static constexpr char CmdPaperAdvance = 0x2C;
    static constexpr char CmdPaperCut = 0x2D;
    static constexpr char CmdDisplayUpper = 0x2F;
    static constexpr char CmdDisplayLower = 0x23;
    static constexpr char CmdOpenReceipt = 0x30;
    static constexpr char CmdSale = 0x34;
    static constexpr char CmdPayment = 0x35;
    static constexpr char CmdReceiptText = 0x36;
    static constexpr char CmdCloseReceipt = 0x38;
    static constexpr char CmdCancelReceipt = 0x39;
    static constexpr char CmdDateTime = 0x3D;
    static constexpr char CmdTaxTotals = 0x41;
    static constexpr char CmdReport = 0x45;
    static constexpr char CmdDeposit = 0x46;
    static constexpr char CmdDetailByNumber = 0x49;
    static constexpr char CmdFiscalStatus = 0x4C;
    static constexpr char CmdSumByDate = 0x4F;
    static constexpr char CmdTest = 0x50;
    static constexpr char CmdMonthReport = 0x51;
    static constexpr char CmdBarCode = 0x54;
    static constexpr char CmdDetailByDate = 0x5E;
    static constexpr char CmdSumByNumber = 0x5F;
    static constexpr char CmdSetTaxRates = 0x60;
    static constexpr char CmdGetTaxRates = 0x61;
    static constexpr char CmdWriteUser = 0x66;
    static constexpr char CmdReceiptInfo = 0x67;
    static constexpr char CmdDrawer = 0x6A;
    static constexpr char CmdItem = 0x6B;
    static constexpr char CmdReceiptCopy = 0x6D;
    static constexpr char CmdReadUser = 0x70;
    static constexpr char CmdLogoLine = 0x73;
    static constexpr char CmdKlen = 0x77;

    static constexpr int replyTimeout = 5000;
    static constexpr int synDelay = 1000;
    // Longest frame kept while receiving; the longest valid reply is 229 bytes.
    static constexpr int maxFrame = 256;
    static constexpr int minReply = 17;
    static constexpr int maxNak = 5;
    static const char *const defaultOperatorPassword;

    QString operatorPassword() const { return m_operatorPassword; }

    static QByteArray translateToPrinter(QByteArray data);
    static QByteArray translateFromPrinter(QByteArray data);
    // The frame with the operator password of an open-receipt or operator-write command as "****".
    static QByteArray maskedFrame(const QByteArray &frame);
    // The command as it may be logged: the operator password as "****".
    static FiscalPrinterCommand loggable(const FiscalPrinterCommand &command);

    QDateTime replyDeadline;
    int operatorId = 1;
    QString operatorName;
    int nakCount = 0;
    int rxIndex = 0;
    bool receiving = false;

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void operatorPasswordChanged(QString operatorPassword);
    // The default logo file is missing; setLogo then asks for a file through the prompt layer.
    void logoFileWanted();

public slots:
    void rollCall() override;
    void read(QByteArray data) override;
    void write(QByteArray data) override;

    // Its own operations run in the printer's thread: from elsewhere they are reached by a signal or a queued
    // call, as the service form, the tool bars and the configuration do.
    void writeCommand(char code, QByteArray data);
    void readChar(uchar b);
    void testStatus(QByteArray hex);
    void readResponse(QPair<uchar, QByteArray> reply, QByteArray status);
    void readKlenNext();
    void paperAdvance(int lines);
    void paperCut();
    void monthReport();
    void readUserInfo(int id);
    void writeUserInfo(int id, QString name);
    void readReceiptInfo();
    void fiscalStatus();
    void barCode(QString text, char type);
    void writeLogoLine(int line, QByteArray hex);
    void displayLine(QString text, int line = 0);
    void setBarcodeHeight(int height);
    void sendHeaderFooterLine(int line, QString text);
    void getHeaderFooter();
    void printReceiptText(QString text);
    // Loads a logo from the file given (the printer's thread shows no dialog).
    void setLogoFile(QString path);
    void setOperatorPassword(QString operatorPassword);

protected:
    // The number of tax rates setTaxRates sends.
    virtual int taxRateCount() const { return 8; }
    // The data of the delete-all-articles command.
    virtual QByteArray deleteAllData() const;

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
    void doDisplayFPSale(FPSale sale, double value) override;
    void doClearDisplay() override;
    void doLoadReceipt(FPReceipt *receipt) override;
    // Asks the printer's status: an open receipt is cancelled (not printed), none means the close took.
    void doCheckUnresolved(uint id, int expectedNumber) override;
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
    void doPrintKlen(QDateTime from, QDateTime to) override;
    void doReadKlen(QDateTime from, QDateTime to) override;
    void doGetTaxRates() override;
    void doSetTaxRates() override;
    void doSetLogo() override;
    void doSendHeader(QString text) override;
    void doSendFooter(QString text) override;
    void doGetHeader() override;
    void doGetFooter() override;

private:
    // The printer's frames: 0x01 up to the first 0x03, dropped past maxFrame bytes. The partial frame shows
    // in rxFrame and receiving.
    class Frames : public FrameReader
    {
    public:
        explicit Frames(Datecs *owner)
            : m_owner(owner)
        {
        }
        int frameStart(const char *data, int size) const override;
        Scan scan(const char *data, int size, int &length) const override;
        bool answers(const QByteArray &frame) override;

    private:
        Datecs *m_owner;
    };

    void queue(char code, const QByteArray &data = QByteArray());
    // A NAK or SYN byte from the printer.
    void control(uchar b);
    void nak();
    // The frame the engine wrote again after its deadline passed.
    void resent();
    // A whole frame that answers the frame in flight (logged when it does not).
    bool acceptFrame(const QByteArray &frame);
    void takeReply(const QByteArray &frame);
    void removeHead();
    void sendLogo(const QString &path);

    QString m_operatorPassword;
    // The sequence number went out in a frame that no reply has matched yet.
    bool m_sequenceOpen = false;
    // The frame in flight may be sent again under the same sequence number (only after its deadline).
    bool m_resendable = false;
    bool m_timingOut = false;
    // What each reply does: its status rows, errors, recoveries and results.
    friend class DatecsResponses;
    DatecsResponses m_responses { *this };
    Frames m_frames { this };
    // The link: one frame in flight, its deadline, the resends under the same sequence number.
    RequestEngine *m_link = nullptr;
};

// Datecs FP1000: wide paper, article memory of 11350.
class FP1000 : public Datecs
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit FP1000(QObject *parent = nullptr);

protected:
    QByteArray deleteAllData() const override;
    void doDeleteAllItems() override;
};

// Datecs FP700: as the FP1000.
class FP700 : public FP1000
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit FP700(QObject *parent = nullptr);
};

// Datecs FP550: narrow paper, six tax rates.
class FP550 : public Datecs
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit FP550(QObject *parent = nullptr);

protected:
    int taxRateCount() const override { return 6; }
    void doSetTaxRates() override;
};

// Daisy: as the FP550.
class Daisy : public FP550
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Daisy(QObject *parent = nullptr);
};
