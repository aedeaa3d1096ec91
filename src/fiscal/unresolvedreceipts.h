#pragma once

#include "fiscal/receiptrecord.h"

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QString>

class FiscalPrinter;
class FPReceipt;

// Receipts that may have been printed without their number reaching the program: kept in the printer's state
// file across a stop, asked of the printer before anything else prints, and their outcomes kept until whoever
// stores the numbers acknowledges them. Its state is guarded by the printer's lock.
class UnresolvedReceipts
{
    // The texts belong to the printer that logs them.
    Q_DECLARE_TR_FUNCTIONS(FiscalPrinter)

public:
    explicit UnresolvedReceipts(FiscalPrinter &printer);

    QString file() const { return m_record.file(); }
    // Takes in what the file keeps and writes all there from then on; the old file goes.
    void setFile(QString file);
    QString defaultFile() const;
    // Writes the record, and the fiscal receipt being closed, to the file, synced to disk.
    void save();

    // A fiscal receipt printed after its closing command went out: its number is kept until stored.
    void printed(uint id, int fiscalId);
    // A fiscal receipt that failed after its closing command went out: printed or not, only the printer can tell.
    void failed(FPReceipt *receipt, int number);
    void add(uint id, int expectedNumber);
    // The printer's answer for the oldest one.
    void resolve(int fiscalId);
    QMap<uint, int> outcomes() const;
    void acknowledge(uint id);
    QList<uint> ids() const;

    // With the printer lock held, from the work tick: whether one waits, and whether it is to be asked now.
    bool pending() const { return m_record.hasUnresolved(); }
    bool startCheck(bool waitingResponse, ReceiptRecord::Entry &entry);
    // The question in progress was dropped with the queue: it is asked again a little later.
    void dropCheck();

private:
    // save() with the printer lock held.
    void write();

    FiscalPrinter &m_printer;
    ReceiptRecord m_record;
    bool m_checking = false;
    qint64 m_checkAgainAt = 0;
};
