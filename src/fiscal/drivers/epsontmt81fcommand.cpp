/*
 * Turns the values of the driver's operations into the data bytes of its commands. The functions
 * keep no state: the record builders put together fields made by flag, number, long32 and long40,
 * and the driver adds the code and the frame around the result. Lengths are mostly not checked, so
 * names and texts should arrive in a size that fits their field.
 */
#include "epsontmt81fcommand.h"

#include "core/money.h"
#include "fiscal/plainletters.h"

#include <QLatin1Char>
#include <QStringList>

#include <utility>

QByteArray EpsonTMT81FCommand::flag(bool on)
{
    return QByteArray(2, on ? '\xFF' : '\0');
}

QByteArray EpsonTMT81FCommand::number(qint64 value, int bytes)
{
    QByteArray out(bytes, '\0');
    // Filled from the last byte backwards: 1000 in two bytes gives 03 E8. Higher bytes that don't
    // fit are lost, and a negative value fills the front with FF.
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = char(value & 0xFF);
        value >>= 8;
    }
    return out;
}

QByteArray EpsonTMT81FCommand::long32(qint64 value)
{
    return number(qint64(qint32(quint32(quint64(value) & 0xFFFFFFFFu))), 4);
}

QByteArray EpsonTMT81FCommand::long40(qint64 value)
{
    return number(qint64(qint32(quint32(quint64(value) & 0xFFFFFFFFu))), 5);
}

QByteArray EpsonTMT81FCommand::date(const QDateTime &moment)
{
    // The decimal digits are read as hex, so each takes half a byte: day 31 becomes the byte 31
    // hex.
    return QByteArray::fromHex(moment.toString(QStringLiteral("ddMMyy")).toLatin1()) + '\0';
}

QByteArray EpsonTMT81FCommand::dateTime(const QDateTime &now)
{
    QByteArray data = QByteArray::fromHex(now.toString(QStringLiteral("ddMMyy")).toLatin1());
    // Qt counts Monday as 1 and Sunday as 7; this makes Sunday 1, Monday 2 and Saturday 7.
    data.append(char(now.date().dayOfWeek() % 7 + 1));
    data.append(QByteArray::fromHex(now.toString(QStringLiteral("mmHH")).toLatin1()));
    return data;
}

QByteArray EpsonTMT81FCommand::sale(int item, double quantity, double price)
{
    QByteArray data(1, '\x02');
    data.append(long32(item));
    // A quantity of 1.5 is sent as 1500, bytes 00 00 05 DC.
    data.append(long32(Money::halfUp(quantity * 1000)));
    if (price != 0) {
        data.append(flag(false));
        data.append(long32(Money::fromPrinterAmount(price).cents()));
    }
    return data;
}

QByteArray EpsonTMT81FCommand::amountDiscount(double amount)
{
    // The sign picks the kind and the amount itself goes out without one: 2 gives kind 04 and 200,
    // -2 gives kind 03 and 200.
    if (amount > 0)
        return QByteArray(1, '\x04') + long32(Money::fromPrinterAmount(amount).cents());
    return QByteArray(1, '\x03') + long32(Money::fromPrinterAmount(-amount).cents());
}

QByteArray EpsonTMT81FCommand::percentDiscount(double percent)
{
    // Unlike the amounts, the number is never positive here: 10 gives kind 05 and -1000, -10 gives
    // kind 06 and -1000. The kind byte alone tells them apart.
    if (percent < 0)
        return QByteArray(1, '\x06') + long32(Money::halfUp(percent * 100));
    return QByteArray(1, '\x05') + long32(Money::halfUp(-percent * 100));
}

QByteArray EpsonTMT81FCommand::payment(double received, int type)
{
    // Types 0 to 7 become 9 to 16. rollCall recognises payments by this first byte being 9 or
    // more.
    return QByteArray(1, char(9 + (type & 7))) + long40(Money::fromPrinterAmount(received).cents());
}

QByteArray EpsonTMT81FCommand::textLine(const QString &text, int width)
{
    return QByteArray(1, '\x01') + text.leftJustified(width, QLatin1Char(' ')).toUtf8();
}

QByteArray EpsonTMT81FCommand::deposit(double amount, int kind)
{
    return QByteArray(1, char(kind & 7)) + long40(Money::fromPrinterAmount(amount).cents());
}

QByteArray EpsonTMT81FCommand::article(uint id, double price, int taxGroup, const QString &name)
{
    QByteArray data = long32(id) + long32(Money::fromPrinterAmount(price).cents());
    // Groups count from 0 in the program and from 1 in this record.
    data.append(char(taxGroup + 1));
    data.append(name.leftJustified(40, QLatin1Char(' ')).toUtf8());
    // Fixed by the printer; sent as it is.
    data.append(long32(1000));
    return data;
}

QByteArray EpsonTMT81FCommand::taxTable(const QMap<int, double> &rates, const QString &pib)
{
    // A rate of 21 is sent as 2100, bytes 08 34. With a PIB of up to 13 digits the table is 2 + 12
    // + 6 + 13 = 33 bytes long.
    QByteArray data = flag(true);
    for (int group = 0; group < 6; ++group)
        data.append(rates.contains(group) ? word(Money::halfUp(rates.value(group) * 100)) : flag(false));
    data.append(QByteArray(6, '\xFF'));
    data.append(pib.rightJustified(13, QLatin1Char(' ')).toUtf8());
    return data;
}

QByteArray EpsonTMT81FCommand::operatorRecord(int line, uint id, QString name)
{
    // The first names shrink to initials before the last one is cut.
    while (name.size() > 16) {
        // Each round folds the word before the last into an initial: "Aaaaaa Bbbbbb Cccccc" (20)
        // becomes "Aaaaaa B.Cccccc" (15). One word fewer each time, so the loop ends, at the
        // latest with a single word cut to 16.
        QStringList parts = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2) {
            name = name.left(16);
            break;
        }
        const int at = parts.size() - 2;
        parts.last().prepend(parts.at(at).left(1) + QLatin1Char('.'));
        parts.removeAt(at);
        name = parts.join(QLatin1Char(' '));
    }
    QByteArray record = word(line) + name.toUtf8();
    if (name.size() < 16)
        record.append(QByteArray(16 - name.size(), ' '));
    record.append(word(id & 0xFFFF));
    return record;
}

QString EpsonTMT81FCommand::displayLine(const QString &name, double price, int width)
{
    QString line(width, QLatin1Char(' '));
    const QString start = name.left(width);
    line.replace(0, start.size(), start);
    // Written after the name, so the price stays whole and a long name loses its end. At width 20,
    // a price of 1.5 covers the last five columns.
    const QString end = (QLatin1Char(' ') + QString::number(price, 'f', 2)).right(width);
    line.replace(width - end.size(), end.size(), end);
    return line;
}

QString EpsonTMT81FCommand::plainLetters(QString text)
{
    return ::plainLetters(std::move(text));
}
