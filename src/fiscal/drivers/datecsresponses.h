#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QPair>

class Datecs;

// What a Datecs reply means: its status bytes become the status rows and error texts, and its data completes
// the command at the head of the driver's list, repairs what the printer left open, or yields a receipt number,
// report totals, an article, an operator name or a journal line.
class DatecsResponses
{
    // The texts belong to the driver that logs them.
    Q_DECLARE_TR_FUNCTIONS(Datecs)

public:
    explicit DatecsResponses(Datecs &driver);

    // One reply: its command code and data (already in the program's code page) and its six status bytes.
    void read(QPair<uchar, QByteArray> reply, QByteArray status);
    // The next test reply answers whether the receipt that may have been printed is still open.
    void startCheck(int expectedNumber);
    // A receipt is being loaded: its operator's name may be written once.
    void newReceipt() { m_userWritten = false; }

private:
    // The head command is done: error cleared, head removed, the next one at once.
    void commonEnding();
    void handleTest(const QByteArray &status);
    void handleReceiptInfo(const QByteArray &data);
    void handleItem(const QByteArray &data);
    void handleUser(const QByteArray &data);
    void handleKlen(const QByteArray &data);
    void handlePayment(const QByteArray &data);
    void handleClose(const QByteArray &data);
    void handleTaxTotals(const QByteArray &data);
    void handleReport(const QByteArray &data);
    void handleDeposit(const QByteArray &data);
    void handleTaxRates(const QByteArray &data);

    Datecs &m_driver;
    // The operator's name was written for the receipt being loaded.
    bool m_userWritten = false;
    // The check of an unresolved receipt under way, and the number it was opened with.
    bool m_checkActive = false;
    int m_checkNumber = 0;
};
