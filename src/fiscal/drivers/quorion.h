#pragma once

#include "fiscal/fiscalprinter.h"
#include "fiscal/fpuser.h"
#include "io/iodevice.h"
#include "io/requestengine.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QThread>

class Bisync;

// Quorion fiscal printers: a text command language of ';' fields in DLE STX ... DLE ETX frames of the Bisync
// child; a status reply ends each command, data packets before it are collected and decoded.
class QUORION : public FiscalPrinter, public IODevice, public FrameReader
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(int version READ version WRITE setVersion NOTIFY versionChanged)

public:
    Q_INVOKABLE explicit QUORION(QObject *parent = nullptr);
    ~QUORION() override;

    int version() const { return m_version; }

    Bisync *bisync = nullptr;
    QDateTime replyDeadline;
    int attempts = 0;
    QByteArray bufferData;
    double amount = 0;
    int lastZNumber = 0;
    bool itemsMerged = false;

    // FrameReader: DLE STX ... DLE ETX and two CRC bytes, DLE doubled inside.
    int frameStart(const char *data, int size) const override;
    Scan scan(const char *data, int size, int &length) const override;
    // De-frames through the child: a status reply, EOT or NAK ends the command in flight, data packets and SYN
    // are handled at once and the wait goes on.
    bool answers(const QByteArray &frame) override;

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
    QString keyPress(QString text);
    QString keyPress(int value);
    QString keyPress(double value, int decimals);
    QString keyPress(double value);
    void setVersion(int version);
    void process(QByteArray data);
    void decodeBufferData();

    void test() override;
    void testExtended();
    void openDrawer() override;
    void openReceipt() override;
    void fullPayment();
    void subtotal();
    void cancelReceipt() override;
    void paperFeed();
    void paperCut();
    void mergeItems();
    void xReportInfo() override;
    void zReport() override;
    void xReport() override;
    void sumReportByDate(QDateTime from, QDateTime to) override;
    void detailReportByDate(QDateTime from, QDateTime to) override;
    void sumReportByNumber(uint from, uint to) override;
    void detailReportByNumber(uint from, uint to) override;
    void printKlen(QDateTime from, QDateTime to) override;
    void readKlen(QDateTime from, QDateTime to) override;
    void writeKlenCommand(QString command) override;
    void deposit(double amount) override;
    void setDateTime() override;
    void setItem(FPItem fpitem) override;
    void getItem(uint id) override;
    void deleteAllItems() override;
    void registerSale(int item, double quantity, double price, double discountPrice = 0,
                      double discountPercent = 0) override;
    void registerPayment(double received = 0, int type = 0) override;
    void closeReceipt() override;
    void openTicket() override;
    void printTicketText(QString text) override;
    void closeTicket() override;
    void setUser(FPUser user);
    void printBarCode(QString code);
    void displayLine(QString text, int line);
    void displayFPSale(FPSale sale, double total = 0) override;
    void clearDisplay() override;
    void getTaxRate(int index);
    void getTaxRates() override;
    void lastReceiptCopy() override;
    void loadReceipt(FPReceipt *receipt) override;

private:
    // Calls from another thread are handed to the printer's thread.
    template<typename F> bool elsewhere(F call)
    {
        if (QThread::currentThread() == thread())
            return false;
        QMetaObject::invokeMethod(this, call, Qt::QueuedConnection);
        return true;
    }
    void append(const QByteArray &data, int retry, int timeout, char code = 'C');
    // Writes the command in flight through the child and hands the frame to the engine.
    void send();
    // A payload of the child: kept while a frame is being classified, else processed.
    void payload(const QByteArray &data);
    void decodeStatus(const QByteArray &data);

    RequestEngine m_engine;
    // The child's output is the frame of the command being sent.
    bool m_framing = false;
    QByteArray m_framed;
    bool m_classifying = false;
    QList<QByteArray> m_payloads;
    // The payload that ended the command in flight, processed once the engine is free for the next one.
    QByteArray m_ending;
    int m_version = 2;
    // The "F1;2" at the head closes a block left open before the receipt: its reply does not end the receipt.
    bool m_closingLeftover = false;
};

// Quorion QPrintFM: 42 characters a line.
class QPrintFM : public QUORION
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit QPrintFM(QObject *parent = nullptr);
    ~QPrintFM() override;
};

// Quorion CR21: 24 characters a line.
class CR21 : public QUORION
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit CR21(QObject *parent = nullptr);
    ~CR21() override;
};
