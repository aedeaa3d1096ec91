/*
 * Turns the status bytes and comma-separated data of replies into numbers, lists, names and
 * articles, without keeping state or reporting errors. The parsers cut the data with fields() and
 * convert each piece leniently: text that is no number becomes 0, so a caller has to treat 0 as
 * possibly unread. Amounts arrive in hundredths, while tax rates and article prices are read as
 * plain decimals.
 */
#include "datecsreply.h"

#include "core/money.h"

#include <QLatin1String>
#include <QtGlobal>

const QStringList &DatecsReply::statusNames()
{
    // The position in the list is the row id, so the empty strings must stay: they hold the place
    // of unnamed bits. Removing one would shift the names after it against the ids that
    // DatecsResponses tests by number.
    static const QStringList names = {
        QStringLiteral("Pogrešna sintaksa podataka"),
        QStringLiteral("Pogrešna komanda"),
        QStringLiteral("Potrebno je postaviti datum i vrijeme"),
        QStringLiteral("Displej nije povezan"),
        QStringLiteral("Mehanizam za štampanje je u kvaru"),
        QStringLiteral("Opšta greška"),
        QString(),
        QString(),
        QStringLiteral("Prekoračenje u podacima"),
        QStringLiteral("Komanda nije dozvoljena"),
        QStringLiteral("Operativna memorija obrisana"),
        QStringLiteral("Baterija za sat prazna"),
        QStringLiteral("Greška RAM memorije pri uključenju"),
        QStringLiteral("Otvoren poklopac"),
        QString(),
        QString(),
        QStringLiteral("Nema papira"),
        QStringLiteral("Papir pri kraju"),
        QStringLiteral("Nema kontrolnog papira/menorije"),
        QStringLiteral("Otvoren fiskalni račun"),
        QStringLiteral("Kontrolni papir/memorija pri kraju"),
        QStringLiteral("Otvoren nefiskalni račun"),
        QStringLiteral("Otvoren nefiskalni račun 90"),
        QString(),
        QStringLiteral("Switch 1 - baud rate"),
        QStringLiteral("Switch 2 - baud rate"),
        QStringLiteral("Switch 3 - baud rate"),
        QStringLiteral("Switch 4 - Transparentni displej"),
        QStringLiteral("Switch 5 - Displej sa 1251 karakterima"),
        QStringLiteral("Switch 6"),
        QStringLiteral("Switch 7"),
        QStringLiteral("Switch 8 - automatsko rezanje papira"),
        QStringLiteral("Greška upisa u fiskalnu memoriju"),
        QStringLiteral("Greška čitanja iz fiskalne memorije"),
        QStringLiteral("Nedostaje modul fiskalne memorije"),
        QStringLiteral("Fiskalna memorija pri kraju"),
        QStringLiteral("Fiskalna memorija popunjena"),
        QStringLiteral("Opšta greška fiskalne memorije"),
        QString(),
        QString(),
        QStringLiteral("Fiskalna memorija READ ONLY"),
        QStringLiteral("Fiskalna memorija je formatirana"),
        QStringLiteral("Zapis u fiskalnoj memoriji pogrešan"),
        QStringLiteral("Štampač je u fiskalnom modu"),
        QStringLiteral("Zadate su poreske stope"),
        QStringLiteral("Dodijeljen broj fiskalne memorije"),
        QStringLiteral("Dodijeljen poreski broj "),
    };
    return names;
}

bool DatecsReply::statusBit(const QByteArray &status, int row)
{
    // Row 19 is byte 2, bit 3: 19 / 8 = 2 and 19 % 8 = 3.
    const int index = row / 8;
    const uchar byte = row >= 0 && index < status.size() ? uchar(status.at(index)) : 0;
    return (byte >> (row % 8)) & 1;
}

int DatecsReply::closeNumber(const QByteArray &data)
{
    const QList<QByteArray> list = fields(data);
    // The number is the second field: "12,345" gives 345, while "12" or a second field that is not
    // a number gives 0.
    return list.size() >= 2 ? list.at(1).trimmed().toInt() : 0;
}

qint64 DatecsReply::receiptInfoHundredths(const QByteArray &data)
{
    // The flag and its comma come first. Fields too large for their sum saturate rather than wrap.
    Money total;
    // Each field after the flag is added, whatever its place: "1,100,250" gives 350. Data of two
    // bytes or fewer leave one empty field, which counts as 0.
    for (const QByteArray &part : fields(data.mid(2)))
        total += Money::fromCents(part.trimmed().toLongLong());
    return total.cents();
}

QList<double> DatecsReply::taxTotals(const QByteArray &data)
{
    QList<QByteArray> list = fields(data);
    // Only a list of exactly nine loses its first field; with another size the first field is
    // taken as group A.
    if (list.size() == 9)
        list.removeFirst();
    QList<double> totals;
    for (const QByteArray &part : qAsConst(list))
        totals.append(Money::fromCents(part.trimmed().toLongLong()).toDouble());
    return totals;
}

QList<double> DatecsReply::taxRates(const QByteArray &data)
{
    QList<double> rates;
    // An empty or unreadable field becomes 0 instead of being skipped, so later rates keep their
    // position. Empty data still give one rate of 0.
    for (const QByteArray &part : fields(data))
        rates.append(part.trimmed().toDouble());
    return rates;
}

FPItem DatecsReply::article(int id, const QByteArray &data, int nameSize, bool *missing)
{
    FPItem item;
    item.id = id;
    const QString text = QString::fromUtf8(data);
    const bool none = text == QLatin1String("N") || text == QLatin1String("F");
    if (missing)
        *missing = none;
    // A longer reply starting with F also gives a blank item carrying just the id, but missing
    // stays false for it.
    if (none || data.startsWith('F'))
        return item;
    QString rest = text;
    // Two reply shapes are brought to one. "P,42,B,1.50,0,Kafa" becomes "P42,B,1.50,0,Kafa", which
    // gives group 1, price 1.5 and name "Kafa"; a reply already in the second shape is left as it
    // is.
    if (rest.size() > 1 && rest.at(1) == QLatin1Char(','))
        rest.remove(1, 1);
    const QStringList list = rest.split(QLatin1Char(','));
    // Field 2 the tax letter, 3 the price, 5 and after the name (which may hold commas itself).
    const QString group = list.value(1);
    // Letters A to H map to 0 to 7; other characters are clamped into that range, and an empty
    // field gives 0.
    item.taxGroup = group.isEmpty() ? 0 : qBound(0, group.at(0).unicode() - 'A', 7);
    item.price = list.value(2).toDouble();
    item.name = list.mid(4).join(QLatin1Char(',')).left(nameSize);
    return item;
}

QString DatecsReply::operatorName(const QByteArray &data)
{
    // The name is what follows the last semicolon of the last field, up to the first zero byte:
    // "4,120,x;Ana" followed by zeros gives "Ana". Without a semicolon lastIndexOf gives -1, and
    // the whole field is taken.
    QByteArray last = fields(data).constLast();
    const int zero = last.indexOf('\0');
    if (zero >= 0)
        last.truncate(zero);
    return QString::fromUtf8(last.mid(last.lastIndexOf(';') + 1));
}
