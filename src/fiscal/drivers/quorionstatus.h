#pragma once

#include "core/money.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

// What a Quorion status reply says, read by its byte offsets: the rows it fills (each only when the reply is
// long enough for it), the counters behind byte 52 with the last Z number and the amount they give, the
// receipt number and the error code; and the texts of the printer's error codes.
class QuorionStatus
{
public:
    struct Row
    {
        int id = 0;
        QString name;
        QVariant value;
    };

    explicit QuorionStatus(const QByteArray &reply);

    // The rows known before the first reply, in id order.
    static const QList<QPair<int, QString>> &initialRows();
    // Error code to text, as the printer's manual lists them.
    static const QMap<int, QString> &errorTexts();

    // In the order the reply holds them; decoding stops at the first row that does not fit.
    const QList<Row> &rows() const { return m_rows; }
    // Byte 1; a reply of the ACK byte alone counts as no error.
    int errorCode() const { return m_errorCode; }
    // Bytes 11 to 14 as one big-endian number (0 past the int range); only in a reply of 15 bytes or more.
    bool hasReceiptNumber() const { return m_hasReceiptNumber; }
    int receiptNumber() const { return m_receiptNumber; }
    // The third counter.
    bool hasLastZNumber() const { return m_hasLastZNumber; }
    int lastZNumber() const { return m_lastZNumber; }
    // The sum of the seventh to tenth counters present (taxable amounts and taxes, in hundredths).
    bool hasAmount() const { return m_hasAmount; }
    double amount() const { return m_amount.toDouble(); }

private:
    void readRows(const QByteArray &data);
    void readCounters(const QByteArray &text);

    QList<Row> m_rows;
    int m_errorCode = 0;
    bool m_hasReceiptNumber = false;
    int m_receiptNumber = 0;
    bool m_hasLastZNumber = false;
    int m_lastZNumber = 0;
    bool m_hasAmount = false;
    Money m_amount;
};
