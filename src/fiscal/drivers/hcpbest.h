#pragma once

#include "fiscal/fiscalprinter.h"
#include "io/iodevice.h"
#include "io/requestengine.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>

class Command;

// HCP fiscal printers: every operation is a Command on the printer's command queue, framed with a one-byte
// length and a 16-bit sum; the printer acknowledges each frame and answers with a status or data frame.
class HCPBest : public FiscalPrinter, public IODevice, public FrameReader
{
    Q_OBJECT
    Q_INTERFACES(IODevice)

public:
    Q_INVOKABLE explicit HCPBest(QObject *parent = nullptr);
    ~HCPBest() override;

    static constexpr char CmdSetDateTime = 0x01;
    static constexpr char CmdSetItem = 0x0C;
    static constexpr char CmdDeleteItems = 0x0E;
    static constexpr char CmdPrintText = 0x1A;
    static constexpr char CmdTaxRates = 0x20;
    static constexpr char CmdUser = 0x24;
    static constexpr char CmdSale = 0x30;
    static constexpr char CmdPayment = 0x33;
    static constexpr char CmdTest = 0x38;
    static constexpr char CmdZReport = 0x58;
    static constexpr char CmdXReport = 0x59;
    static constexpr char CmdPeriodicByDate = 0x5A;
    static constexpr char CmdConfig = 0x70;
    static constexpr uchar Ack = 0x06;
    static constexpr uchar Nak = 0x15;
    static constexpr uchar Wait = 0x08;
    static constexpr uchar StatusReply = 0x7F;
    // The printer's error when no receipt is open.
    static constexpr uchar NoReceiptOpen = 38;
    // The data of the sale command that cancels the open receipt.
    static QByteArray cancelData();

    // The frame the printer reads for a command code and its data.
    static QByteArray frame(char code, const QByteArray &data);
    // Milliseconds from 2000-01-01T00:00:00 local time, little-endian, 8 bytes.
    static QByteArray encodeTime(const QDateTime &moment);
    // The data of the article programming command.
    static QByteArray itemData(const FPItem &item);

    int rxLengthWidth = 0;
    int rxLength = 0;
    int attempts = 0;

    // FrameReader: reply frames start with 0x02 (one-byte length) or 0x01 (two-byte length).
    int frameStart(const char *data, int size) const override;
    Scan scan(const char *data, int size, int &length) const override;
    bool answers(const QByteArray &frame) override;

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void readChar(uchar ch);
    void writeCommand(Command *cmd);
    void rollCall() override;
    void processResponse();
    void decodeReceiptStatus(QByteArray data);
    void decodeTaxRates(QByteArray data);
    QByteArray translateToPrinter(QString text);

    // Its own operations run in the printer's thread: from elsewhere they are reached by a signal or a queued
    // call, as the service form and the configuration do.
    void printConfig();
    void getUser(int id);
    void printText(QString text);
    void writeManualCommand(char waitAck, QByteArray data = QByteArray(), int timeout = 1000, int retry = 5);

protected:
    void doTest() override;
    void doGetTaxRates() override;
    void doZReport() override;
    void doXReportInfo() override;
    void doXReport() override;
    void doSetDateTime() override;
    void doSumReportByDate(QDateTime from, QDateTime to) override;
    void doDetailReportByDate(QDateTime from, QDateTime to) override;
    void doDeleteAllItems() override;
    void doGetItem(uint id) override;
    void doSetItem(FPItem fpitem) override;
    void doRegisterSale(int item, double quantity, double price, double discountPrice, double discountPercent) override;
    void doRegisterPayment(double received, int type) override;
    void doCancelReceipt() override;
    void doLoadReceipt(FPReceipt *receipt) override;
    // The printer cannot be asked: whoever reads its journal answers whether the receipt was printed.
    void doCheckUnresolved(uint id, int expectedNumber) override;

private:
    void queueCommand(char code, const QByteArray &data, int timeout, int retries, const QString &name);
    // The engine's end of one write: a reply frame, a byte other than the acknowledge, or silence.
    void finished(RequestEngine::Outcome outcome, const QByteArray &reply);
    // The time-out of the command in flight: written again, or everything given up.
    void timedOut();
    // The operator's answer (a PrinterQuestions::PrintedChoice) about the unresolved receipt id.
    void operatorAnswered(uint id, int choice);

    RequestEngine m_engine;
    qint64 m_sentAt = 0;
    // Bytes between frames, reported when the next frame starts.
    mutable QByteArray m_stray;
    QPointer<Command> m_lastQueued;
    // The last command of the receipt being printed: its successful status reply completes the receipt.
    QPointer<Command> m_receiptEnd;
    // The operator is being asked about an unresolved receipt.
    bool m_asking = false;
    // Payments of the receipt being printed that the printer accepted.
    int m_paymentsAccepted = 0;
};
