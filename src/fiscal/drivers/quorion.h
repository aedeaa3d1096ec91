#pragma once

#include "fiscal/fiscalprinter.h"
#include "io/iodevice.h"
#include "io/requestengine.h"

#include <QByteArray>
#include <QDateTime>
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

    void zReport() override;
    void xReportInfo() override;
    void xReport() override;
    void lastReceiptCopy() override;
    void deposit(double amount) override;
    void openDrawer() override;
    void test() override;
    void testExtended();
    void setDateTime() override;
    void sumReportByDate(QDateTime from, QDateTime to) override;
    void detailReportByDate(QDateTime from, QDateTime to) override;
    void sumReportByNumber(uint from, uint to) override;
    void detailReportByNumber(uint from, uint to) override;
    void displayFPSale(FPSale sale, double total = 0) override;
    void clearDisplay() override;
    void loadReceipt(FPReceipt *receipt) override;
    void deleteAllItems() override;
    void getItem(uint id) override;
    void setItem(FPItem fpitem) override;
    void mergeItems();
    void openReceipt() override;
    void registerSale(int item, double quantity, double price, double discountPrice = 0,
                      double discountPercent = 0) override;
    void registerPayment(double received = 0, int type = 0) override;
    void fullPayment();
    void subtotal();
    void cancelReceipt() override;
    void closeReceipt() override;
    void openTicket() override;
    void printTicketText(QString text) override;
    void closeTicket() override;
    void paperFeed();
    void paperCut();
    void writeKlenCommand(QString command) override;
    void printKlen(QDateTime from, QDateTime to) override;
    void readKlen(QDateTime from, QDateTime to) override;
    void setUser(FPUser user);
    void printBarCode(QString code);
    void displayLine(QString text, int line = 0);
    void getTaxRate(int index);
    void getTaxRates() override;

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
    void decodeStatus(const QByteArray &data);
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
