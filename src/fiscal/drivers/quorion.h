#pragma once

#include "fiscal/fiscalprinter.h"
#include "io/iodevice.h"
#include "io/requestengine.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class Bisync;

// Quorion fiscal printers: text commands of ';'-separated fields in Bisync frames, one command in flight,
// status replies that end it and data packets collected for the read-outs.
class QUORION : public FiscalPrinter, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(int version READ version WRITE setVersion NOTIFY versionChanged)

public:
    Q_INVOKABLE explicit QUORION(QObject *parent = nullptr);
    ~QUORION() override;

    static constexpr char Ack = 0x06;
    static constexpr char Eot = 0x04;
    static constexpr char Nak = 0x15;
    static constexpr char Syn = 0x16;

    int version() const { return m_version; }
    using FiscalPrinter::printBarCode;

    // The framing child: wire frames pass through it both ways.
    Bisync *bisync = nullptr;
    QDateTime replyDeadline;
    int attempts = 0;
    QByteArray bufferData;
    double amount = 0;
    int lastZNumber = 0;
    bool itemsMerged = false;

    // The request in flight on the line (tests step the clock and call rollCall).
    RequestEngine *engine() const { return m_engine; }

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void versionChanged(int version);

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    // Its own operations run in the printer's thread: from elsewhere they are reached by a signal or a queued
    // call, as the service form and the configuration do.
    void appendCommand(QByteArray data, ushort retry, ushort timeout);
    void appendCommand(QByteArray data, ushort retry);
    void ack();
    void rollCall() override;
    void process(QByteArray data);
    void decodeBufferData();

    QString keyPress(QString text);
    QString keyPress(int value);
    QString keyPress(double value, int decimals);
    QString keyPress(double value);

    void setVersion(int version);

    void testExtended();
    void mergeItems();
    void fullPayment();
    void subtotal();
    void paperFeed();
    void paperCut();
    void setUser(FPUser user);
    void printBarCode(QString code);
    void displayLine(QString text, int line = 0);
    void getTaxRate(int index);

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

private:
    // Finds the Bisync frames (and the lone DLE NAK) in the bytes from the line.
    class Frames : public FrameReader
    {
    public:
        explicit Frames(QUORION *driver)
            : m_driver(driver)
        {
        }
        int frameStart(const char *data, int size) const override;
        Scan scan(const char *data, int size, int &length) const override;
        bool answers(const QByteArray &frame) override;

    private:
        QUORION *m_driver;
    };

    // One de-framed frame from the line; true when it ended the wait for the command in flight.
    bool takeFrame(const QByteArray &frame);
    void endWait(bool fast);
    QByteArray field(const QByteArray &data, int index) const;

    Frames m_frames;
    RequestEngine *m_engine = nullptr;
    int m_version = 2;
    bool m_framing = false;
    QByteArray m_framed;
    bool m_inFrame = false;
    bool m_waitEnded = false;
    bool m_fastPending = false;
    // "F0" found a block open: its close is at the head, then in flight.
    bool m_closingLeftover = false;
    bool m_leftoverInFlight = false;
    // The rates read so far, one answer per rate: the model in the other thread gets the whole list each time.
    QList<double> m_taxRates;
};

class QPrintFM : public QUORION
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit QPrintFM(QObject *parent = nullptr);
    ~QPrintFM() override;
};

class CR21 : public QUORION
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit CR21(QObject *parent = nullptr);
    ~CR21() override;
};
