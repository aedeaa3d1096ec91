/*
 * Turns the raw payload bytes of printer replies into numbers, texts, dates and articles. The
 * functions are static and keep no state between calls, so they can be used in any order. Numbers
 * go through field, which tolerates short payloads, and the error texts are looked up in tables
 * built on first use.
 */
#include "epsontmt81freply.h"

#include <QMap>
#include <QStringList>

#include <climits>

int EpsonTMT81FReply::field(const QByteArray &data, int offset, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i) {
        // The shift comes before the bounds check, so a missing byte still takes its place as
        // zero: 01 2C reads 300, and 01 alone in a 2-byte field reads 256.
        value <<= 8;
        if (offset + i < data.size())
            value |= uchar(data.at(offset + i));
    }
    // A 5-byte amount can exceed an int, so the range is tested while the value is still 64 bits
    // wide.
    return value > quint64(INT_MAX) ? 0 : int(value);
}

bool EpsonTMT81FReply::allSet(const QByteArray &payload)
{
    // The comparison includes the length: FF FF 00 does not match.
    return payload == QByteArray(2, '\xFF');
}

bool EpsonTMT81FReply::zeroWord(const QByteArray &payload)
{
    return payload == QByteArray(2, '\0');
}

bool EpsonTMT81FReply::startsWithZeroWord(const QByteArray &payload)
{
    // A payload shorter than two bytes stays short after left and so does not count as a failure.
    return zeroWord(payload.left(2));
}

QString EpsonTMT81FReply::receiptErrorText(int code)
{
    // The code is the index into this list, so an entry put in the middle would shift the meaning
    // of every code after it.
    static const QStringList texts = {
        QStringLiteral("Nema greške"),
        QStringLiteral("Nema starta računa"),
        QStringLiteral("Kod transakcije nije prepoznat (vidi komandu 2Eh)"),
        QStringLiteral("Transaction buffer is overflowed"),
        QStringLiteral("Greška u redosledu transakcije"),
        QStringLiteral("Prekoračenje u množenju"),
        QStringLiteral("Prekoračenje u računu"),
        QStringLiteral("PDV grupa neaktivna"),
        QStringLiteral("Negativni rezultat"),
        QStringLiteral("Preplaćen rezultat"),
        QStringLiteral("Parameter van dozvoljenog opsega ( Količina)"),
        QStringLiteral("Račun nije plaćen"),
        QStringLiteral("Rezultat je = 0"),
        QStringLiteral("PLU nije programiran"),
        QStringLiteral("Dnevni izveštaj je prekoračen"),
    };
    if (code >= 0 && code < texts.size())
        return texts.at(code);
    return QStringLiteral("Nepoznata greska") + QString::number(code);
}

QString EpsonTMT81FReply::printerErrorText(int code)
{
    // The codes have gaps, hence a map; value falls back to the text with the number for a code
    // that is not in it.
    static const QMap<int, QString> texts = {
        { 1, QStringLiteral("Rezervisano") },
        { 34, QStringLiteral("Rezervisano") },
        { 2, QStringLiteral("Nema papira") },
        { 5, QStringLiteral("Displej nije prikljucen") },
        { 15, QStringLiteral("Startovanje nije zavrseno") },
        { 16, QStringLiteral("Fiskalna greška 0. Error recording in fiscal memory") },
        { 17, QStringLiteral("Fiskalna greška 1. Record attempt in overflowed memory") },
        { 18, QStringLiteral("Fiskalna greška 2. Incorrect structure of fiscal unit 1") },
        { 19, QStringLiteral("Fiskalna greška 3. Incorrect check sum") },
        { 20, QStringLiteral("Fiskalna greška 4. Incorrect structure of fiscal unit 2") },
        { 21, QStringLiteral("Fiskalna greška 5. No connection to fiscal unit") },
        { 22, QStringLiteral("Fiskalna greška 6. Incorrect frame structure") },
        { 23, QStringLiteral("Fiskalna greška 7. Fiscal memory overfilled") },
        { 24, QStringLiteral("Fiskalna greška 7. Error in index") },
        { 32, QStringLiteral("Nema konekcije sa terminalom") },
        { 37, QStringLiteral("GSM module data reading error") },
        { 38, QStringLiteral("Greska  u memoriji terminala") },
        { 39, QStringLiteral("Ostecena memorija terminala") },
        { 41, QStringLiteral("Neispravna SD kartica") },
        { 42, QStringLiteral("Nedostaje SD kartica") },
        { 43, QStringLiteral("Greska u podacima na SD kartici") },
        { 44, QStringLiteral("Nova SD kartica stavljena, a nije uradjen dnevni fiskalni izvjestaj") },
        { 45, QStringLiteral("Nova SD kartica nije registrovana (fiskalni parametri se ne mogu mijenjati)") },
        { 46, QStringLiteral("Nova SD kartica stavljena, neophodna fiskalnizacija") },
        { 47, QStringLiteral("Stavljena SD kartica sa drugog FP, dozvoljeno samo citanje") },
    };
    return texts.value(code, QStringLiteral("Nepoznata greska kod: ") + QString::number(code));
}

QString EpsonTMT81FReply::pib(const QByteArray &payload)
{
    QByteArray text = payload.left(13);
    // Cut before decoding, because fromUtf8 would keep the bytes behind the zero as part of the
    // text.
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    return QString::fromUtf8(text).trimmed();
}

QList<double> EpsonTMT81FReply::taxRates(const QByteArray &payload)
{
    QList<double> rates;
    if (payload.size() != 18)
        return rates;
    // Six 2-byte rates in hundredths of a percent fill bytes 0 to 11: 08 34 is 2100 and gives
    // 21.0.
    for (int i = 0; i < 6; ++i)
        rates.append(field(payload, 2 * i, 2) / 100.0);
    return rates;
}

FPItem EpsonTMT81FReply::article(int id, const QByteArray &payload, int nameSize)
{
    FPItem item;
    item.id = id;
    item.price = Money::fromCents(field(payload, 12, 4)).toDouble();
    // The printer counts tax groups from 1 and the item from 0, so byte 1 becomes group 0.
    item.taxGroup = payload.size() > 16 ? int(uchar(payload.at(16))) - 1 : 255;
    item.name = QString::fromUtf8(payload.mid(17, nameSize)).trimmed();
    return item;
}

double EpsonTMT81FReply::reportTotal(const QByteArray &payload)
{
    Money total;
    // The amounts lie at 81, 86 and so on up to 106; they are added as Money and turned into a
    // double once, at the end.
    for (int k = 0; k < 6; ++k)
        total += amount(payload, 81 + 5 * k);
    return total.toDouble();
}

QDateTime EpsonTMT81FReply::date(const QByteArray &payload)
{
    // Minute, hour, day, month and year in packed BCD, the century left out.
    QString digits = QString::fromLatin1(payload.left(5).toHex());
    // Five bytes give ten digits, and the century goes in before the last two. Digits starting
    // with 0514 read as 14:05; a shorter payload does not fit the format and gives an invalid
    // QDateTime.
    digits.insert(digits.size() - 2, QStringLiteral("20"));
    return QDateTime::fromString(digits, QStringLiteral("mmHHddMMyyyy"));
}
