/*
 * Turns the arguments of a printer command into the bytes of its data field, without command code
 * or framing. The functions are static and keep no state, so they can be called in any order and
 * the result depends on the arguments alone. Prices, payments, percentages and tax rates share one
 * number format through commandAmount. Text leaves as UTF-8, while the logo is reduced to rows of
 * hexadecimal digits.
 */
#include "datecscommand.h"

#include "core/money.h"

#include <QStringList>
#include <QtGlobal>

namespace {

QString commandAmount(double value)
{
    return Money::fromDecimals(value).toString();
}

} // namespace

QByteArray DatecsCommand::sale(int item, double quantity, double price, double discountPrice, double discountPercent)
{
    QString data;
    if (quantity < 0)
        data += QLatin1Char('-');
    data += QString::number(item) + QLatin1Char('#') + commandAmount(price) + QLatin1Char('*')
        + QString::number(quantity, 'f', 3);
    // Only one reduction fits in a line, so a percentage wins when both are given. The value is
    // negated: a discountPercent of 10 goes out as ",-" and the amount 10, and a negative one
    // becomes a surcharge.
    if (!qFuzzyIsNull(discountPercent))
        data += QLatin1Char(',') + commandAmount(-discountPercent);
    else if (!qFuzzyIsNull(discountPrice))
        data += QLatin1Char(';') + commandAmount(-discountPrice);
    return data.toUtf8();
}

QByteArray DatecsCommand::payment(double received, int type)
{
    static const char letters[] = { 'P', 'N', 'C', 'D', 'V' };
    QByteArray data("\t");
    // A type outside 0 to 4 sends no letter, which also keeps the index inside the array.
    if (type >= 0 && type < 5)
        data += letters[type];
    if (!qFuzzyIsNull(received))
        data += commandAmount(received).toUtf8();
    return data;
}

QByteArray DatecsCommand::article(int id, int taxGroup, double price, const QString &name, int nameSize)
{
    const double programmed = qFuzzyIsNull(price) ? 1.0 : price;
    // Tax group 0 gives 'A', 1 gives 'B'. The name is cut before the UTF-8 conversion, so nameSize
    // counts QChars, not bytes.
    const QString data = QStringLiteral("P") + QChar('A' + taxGroup) + QString::number(id) + QLatin1Char(',')
        + commandAmount(programmed) + QStringLiteral(",1.000,") + name.left(nameSize);
    return data.toUtf8();
}

QByteArray DatecsCommand::openReceipt(int operatorId, const QString &password)
{
    return (QString::number(operatorId) + QLatin1Char(',') + password + ",1").toUtf8();
}

QByteArray DatecsCommand::writeUser(int operatorId, const QString &password, const QString &name)
{
    return (QString::number(operatorId) + QLatin1Char(',') + password + QLatin1Char(',') + name).toUtf8();
}

QByteArray DatecsCommand::dateRange(const QDateTime &from, const QDateTime &to, bool detailed)
{
    return (from.toString(detailed ? QStringLiteral("*ddMMyy") : QStringLiteral("ddMMyy"))
            + to.toString(QStringLiteral(",ddMMyy")))
        .toUtf8();
}

QByteArray DatecsCommand::journalRange(char kind, const QDateTime &from, const QDateTime &to)
{
    return (QString(QLatin1Char(kind)) + QStringLiteral(",A,") + from.toString(QStringLiteral("ddMMyyHHmmss,"))
            + to.toString(QStringLiteral("ddMMyyHHmmss")))
        .toUtf8();
}

QByteArray DatecsCommand::numberRange(uint from, uint to)
{
    return QByteArray::number(from) + ',' + QByteArray::number(to);
}

QByteArray DatecsCommand::dateTime(const QDateTime &now)
{
    return now.toString(QStringLiteral("dd-MM-yy HH:mm:ss")).toUtf8();
}

QByteArray DatecsCommand::taxRates(const QMap<int, double> &rates, int count)
{
    QStringList values;
    // A rate is known only by its position, so a missing group must still fill its place or later
    // rates would shift.
    for (int group = 0; group < count; ++group)
        values.append(rates.contains(group) ? commandAmount(rates.value(group)) : QStringLiteral("0.00"));
    return values.join(QLatin1Char(',')).toUtf8();
}

QByteArray DatecsCommand::barCodeHeight(int height)
{
    const int mm = qBound(3, height, 30);
    // Linear scale: 3 gives 24 dots and 30 gives 240.
    const int dots = int((mm - 3) / 27.0 * 216 + 24);
    return "B" + QByteArray::number(dots);
}

QByteArray DatecsCommand::deposit(double value)
{
    return qFuzzyIsNull(value) ? QByteArray() : commandAmount(value).toUtf8();
}

QList<QByteArray> DatecsCommand::logoRows(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QList<QByteArray> rows;
    for (int y = 0; y < image.height(); ++y) {
        QByteArray row;
        // Only whole groups of eight pixels are sent; a width of 20 gives two bytes and drops the
        // last four columns.
        for (int x = 0; x + 8 <= image.width(); x += 8) {
            uchar byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const QRgb pixel = image.pixel(x + bit, y);
                // The weights add up to 32, so the limit equals a grey level of 201: grey 200
                // gives 6400 and prints dark.
                const bool light = 11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel) >= 6432;
                if (!light)
                    byte |= uchar(0x80 >> bit);
            }
            row.append(char(byte));
        }
        rows.append(row.toHex());
    }
    return rows;
}
