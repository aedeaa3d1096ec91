#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QString>

// The receipts that may have been printed without their number reaching the program, and the outcomes the
// printer told for them until whoever stores the numbers acknowledges them; kept in a file across a stop.
// It takes no lock: its printer's lock guards it.
class ReceiptRecord
{
    // The texts belong to the printer that logs them.
    Q_DECLARE_TR_FUNCTIONS(FiscalPrinter)

public:
    struct Entry
    {
        uint id = 0;
        // The number the printer gave the receipt when it was opened; 0 when not known.
        int number = 0;
    };
    // What a file keeps: the receipts to check in file order, and the outcomes not yet stored.
    struct Contents
    {
        QList<Entry> unresolved;
        QMap<uint, int> outcomes;
    };
    // Known outcomes kept for whoever stores the numbers.
    static constexpr int maxKeptOutcomes = 100;

    // Oldest first.
    QList<Entry> unresolved() const { return m_unresolved; }
    bool hasUnresolved() const { return !m_unresolved.isEmpty(); }
    int unresolvedCount() const { return m_unresolved.size(); }
    Entry firstUnresolved() const { return m_unresolved.value(0); }
    Entry takeFirstUnresolved() { return m_unresolved.isEmpty() ? Entry() : m_unresolved.takeFirst(); }
    // False when the receipt is in the record already.
    bool addUnresolved(uint id, int number);

    // Receipt id to fiscal id (-1 printed without a known number, 0 not printed); the newest maxKeptOutcomes
    // by receipt id.
    QMap<uint, int> outcomes() const { return m_outcomes; }
    void keepOutcome(uint id, int fiscalId);
    // False when no outcome was kept for the receipt.
    bool acknowledge(uint id) { return m_outcomes.remove(id) > 0; }

    QString file() const { return m_file; }
    void setFile(const QString &file) { m_file = file; }

    // The file's text: one line per receipt to check ("id,number"), the receipt being closed among them when
    // closingId is not 0, and one per outcome ("id,0,fiscalId").
    QByteArray text(uint closingId = 0, int closingNumber = 0) const;
    // Writes the text to the file, synced to disk, or removes the file when there is nothing to keep. The
    // reason when it failed, empty when it did not; with no file named, a failure when there is something to keep.
    QString save(uint closingId = 0, int closingNumber = 0) const;
    // What a file of the form text() writes holds; lines it cannot read are skipped.
    static Contents read(const QString &file);
    static Contents parse(const QByteArray &text);
    // The file of a printer, in the working directory: named from the printer and a digest of the database,
    // so that a record never meets the documents of another database.
    static QString defaultFile(QString printer, const QByteArray &database);

private:
    QList<Entry> m_unresolved;
    QMap<uint, int> m_outcomes;
    QString m_file;
};
