#pragma once

#include "core/money.h"
#include "fiscal/fpitem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// What an Epson TM-T81F reply says: its unsigned big-endian fields, the three ways a reply tells success, the
// texts of the receipt and printer error codes, and the PIB, tax rates, article and date it carries.
class EpsonTMT81FReply
{
public:
    // A field of size bytes; bytes past the end count as 0 and a value past a 32-bit int gives 0.
    static int field(const QByteArray &data, int offset, int size);
    // A 5-byte amount in hundredths.
    static Money amount(const QByteArray &data, int offset) { return Money::fromCents(field(data, offset, 5)); }
    // An amount with two decimals, as the log lines show it.
    static QString decimals(double value) { return QString::number(value, 'f', 2); }
    static QByteArray hex(const QByteArray &bytes) { return bytes.toHex(' '); }

    // Success is exactly FF FF.
    static bool allSet(const QByteArray &payload);
    // Failure is exactly 00 00.
    static bool zeroWord(const QByteArray &payload);
    // Failure is a payload starting with 00 00.
    static bool startsWithZeroWord(const QByteArray &payload);

    // The error of a receipt status reply; past the table "Nepoznata greska" and the code.
    static QString receiptErrorText(int code);
    // The error of an error status reply; past the table "Nepoznata greska kod: " and the code.
    static QString printerErrorText(int code);

    // The tax number: the first 13 bytes up to a zero byte, trimmed.
    static QString pib(const QByteArray &payload);
    // The six rates of a tax rates reply in percent; none when the reply is not 18 bytes long.
    static QList<double> taxRates(const QByteArray &payload);
    // The article record the printer holds under the id asked for; of a record cut short the missing numbers
    // count as 0 and a missing tax byte gives the group 255.
    static FPItem article(int id, const QByteArray &payload, int nameSize);
    // The sum of the six tax-group turnovers of a report information reply.
    static double reportTotal(const QByteArray &payload);
    // The printer's clock of a date reply, and whether it keeps summer time.
    static QDateTime date(const QByteArray &payload);
    static bool summerTime(const QByteArray &payload) { return field(payload, 6, 2) != 0; }
};
