/*
 * Decodes collected data packets without keeping any state: taxRate picks bytes at fixed
 * positions, while article and turnover split text at semicolons.
 */
#include "quorionreadout.h"

#include <QList>
#include <QString>

QuorionReadout::TaxRate QuorionReadout::taxRate(const QByteArray &buffer)
{
    TaxRate read;
    const int m = buffer.size();
    read.index = m > 5 ? int(qint8(buffer.at(5))) - 1 : -1;
    int raw = 0;
    for (int i = 0; i < 3; ++i)
        if (33 + i < m)
            raw += int(uchar(buffer.at(33 + i))) << (8 * i);
    // Bytes D0 07 00 give raw 2000, a rate of 20.0.
    read.rate = raw / 100.0;
    return read;
}

bool QuorionReadout::article(const QByteArray &buffer, FPItem *item)
{
    const QList<QByteArray> fields = buffer.split(';');
    // Tested before the item is touched, so a false return leaves it unchanged.
    if (fields.size() < 8)
        return false;
    item->id = fields.at(1).trimmed().toInt();
    // The name between its quotes, as the programming command wrote it, up to the printer's padding.
    QByteArray name = fields.at(2).mid(1);
    const int nul = name.indexOf('\0');
    if (nul >= 0)
        name.truncate(nul);
    // The padding has to go first: only then is the last character the closing quote.
    name.chop(1);
    item->name = QString::fromUtf8(name);
    // Group 1 becomes 0; text that is no number becomes -1.
    item->taxGroup = fields.at(4).trimmed().toInt() - 1;
    item->price = fields.at(7).trimmed().replace(',', '.').toDouble();
    return true;
}

QuorionReadout::Line QuorionReadout::turnover(const QByteArray &line, double *amount)
{
    if (!line.startsWith("1;1;1;1;1;"))
        return OtherLine;
    const QList<QByteArray> fields = line.split(';');
    if (fields.size() <= 8)
        return ShortTurnover;
    *amount = fields.at(8).trimmed().replace(',', '.').toDouble();
    return Turnover;
}
