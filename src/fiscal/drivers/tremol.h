#pragma once

#include "fiscal/fiscalprinter.h"
#include "io/iodevice.h"
#include "io/requestengine.h"
#include "tremolframe.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

// Tremol fiscal printers: short ASCII commands in STX frames with a sequence byte (NBL) and an XOR checksum;
// the printer answers with ACK packets or data packets, NAK or RETRY.
class Tremol : public FiscalPrinter, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString operatorPassword READ operatorPassword WRITE setOperatorPassword NOTIFY operatorPasswordChanged)
    Q_PROPERTY(int checkItemPrice READ checkItemPrice WRITE setCheckItemPrice NOTIFY checkItemPriceChanged)

public:
    // Its own setItem would hide the operation.
    using FiscalPrinter::setItem;
    Q_INVOKABLE explicit Tremol(QObject *parent = nullptr);
    ~Tremol() override;

    static constexpr char Stx = 0x02;
    static constexpr char Ack = 0x06;
    static constexpr char Nak = 0x15;
    static constexpr char Retry = 0x0E;
    static constexpr char Lf = 0x0A;
    // Voids the open fiscal receipt.
    static constexpr char CmdVoidReceipt = '9';
    static constexpr int retryDelay = 5000;
    static constexpr int maxNak = 5;
    static const char *const defaultPassword;
    static const char *const defaultOperatorPassword;

    // The frame of a command under a sequence byte.
    static QByteArray frame(quint8 nbl, char command, const QByteArray &data)
    {
        return TremolFrame::request(nbl, command, data);
    }
    // A reply packet's checksum holds.
    static bool checksumOk(const QByteArray &packet) { return TremolFrame::checksumOk(packet); }
    // The printer's operator number of an application user id: 1 to 20.
    static int operatorNumber(int userId);

    QString password() const { return m_password; }
    QString operatorPassword() const { return m_operatorPassword; }
    int checkItemPrice() const { return m_checkItemPrice; }

    quint8 nbl = 0x1F;
    int nakCount = 0;
    int resendCount = 0;
    QDateTime replyDeadline;
    double dayTotal = 0;
    int zNumber = 0;
    QMap<int, QString> operatorPasswords;

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void passwordChanged(QString password);
    void operatorPasswordChanged(QString operatorPassword);
    void checkItemPriceChanged(int checkItemPrice);

public slots:
    void rollCall() override;
    FPItem fpItem(Item *item) override;
    void read(QByteArray data) override;
    void write(QByteArray data) override;

    // Its own operations run in the printer's thread: from elsewhere they are reached by a signal or a queued
    // call, as the service form and the configuration do.
    void writeCommand(char command, QByteArray data = QByteArray(), bool increment = true, int timeout = 1000);
    void writeHexCommand(QString command, QString data);
    void readChar(uchar c);
    QString translate(QString text);
    void printDiagnostic();
    void displayLine(QString text, int line = 0);
    void openReceiptUser(int userId = 1);
    void sellPosItem(QString name, int tax_group, double price, double quantity, double discount = 0);
    void registerCashPayment(double amount);
    void registerFullCashPayment();
    void setUser(int fpid, QString name, QString pass);
    void setUser(FPUser user);
    void setItem(int id, QString name, int tax_group = 0, double price = 1.0);
    void setItemPrice(int id, double price);
    void printBarcode(QString code);
    void getPaymentTypes();
    void getUser(int id);
    void xReportSumByTax();
    void zReportInfo();
    void getReceiptNumber();
    void readKlenNumber(int first, int last);
    void decode(uchar command, QByteArray data);
    void decodeErrorStatus(uchar errorFPR, uchar errorCMD);
    void decodeStatus(QByteArray status);
    void decodeItem(QByteArray data);
    void decodeTaxRates(QByteArray data);
    void decodeXReportSumByTax(QByteArray data);
    void decodeZReportInfo(QByteArray data);
    void decodeFiscalReport(QByteArray data);
    void setPassword(QString password);
    void setOperatorPassword(QString operatorPassword);
    void setCheckItemPrice(int checkItemPrice);

protected:
    void doZReport() override;
    void doXReportInfo() override;
    void doXReport() override;
    void doLastReceiptCopy() override;
    void doDeposit(double value) override;
    void doOpenDrawer() override;
    void doTest() override;
    void doSetDateTime() override;
    void doSumReportByDate(QDateTime from, QDateTime to) override;
    void doDetailReportByDate(QDateTime from, QDateTime to) override;
    void doSumReportByNumber(uint first, uint last) override;
    void doDetailReportByNumber(uint first, uint last) override;
    void doDisplayFPSale(FPSale sale, double total) override;
    void doClearDisplay() override;
    void doLoadReceipt(FPReceipt *receipt) override;
    void doDeleteAllItems() override;
    void doGetItem(uint id) override;
    void doSetItem(FPItem item) override;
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

private:
    void queue(char code, const QByteArray &data, int retries, int timeout, bool head = false);
    // A whole packet with a right checksum.
    void handlePacket(const QByteArray &packet);
    void commonEnding();

    TremolPackets m_packets;
    RequestEngine *m_engine = nullptr;
    QString m_password;
    QString m_operatorPassword;
    int m_checkItemPrice = 2;
};

// Tremol FP03: narrow paper, short article names.
class TremolFP03 : public Tremol
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TremolFP03(QObject *parent = nullptr);
    ~TremolFP03() override;
};

// Tremol FP05: as the FP03, article prices written for the whole receipt before it opens.
class TremolFP05 : public Tremol
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TremolFP05(QObject *parent = nullptr);
    ~TremolFP05() override;
};

// Tremol FP15: as the FP03.
class TremolFP15 : public Tremol
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TremolFP15(QObject *parent = nullptr);
    ~TremolFP15() override;
};
