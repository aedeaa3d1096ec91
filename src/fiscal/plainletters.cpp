/*
 * Runs through a fixed table and replaces each listed character throughout the text; other
 * characters pass unchanged. No replacement contains a character that another pair looks for, so
 * the order of the pairs does not matter.
 */
#include "fiscal/plainletters.h"

#include <QList>
#include <QPair>

QString plainLetters(QString text)
{
    static const QList<QPair<QString, QString>> table = {
        { QStringLiteral("č"), QStringLiteral("c") },   { QStringLiteral("ć"), QStringLiteral("c") },
        { QStringLiteral("€"), QStringLiteral("EUR") }, { QStringLiteral("Č"), QStringLiteral("C") },
        { QStringLiteral("Ć"), QStringLiteral("C") },   { QStringLiteral("Đ"), QStringLiteral("Dj") },
        { QStringLiteral("đ"), QStringLiteral("dj") },  { QStringLiteral("Ž"), QStringLiteral("Z") },
        { QStringLiteral("ž"), QStringLiteral("z") },   { QStringLiteral("Š"), QStringLiteral("S") },
        { QStringLiteral("š"), QStringLiteral("s") },
    };
    for (const auto &pair : table)
        text.replace(pair.first, pair.second);
    // The text can grow, as € becomes three letters, so a column width has to be measured on the
    // result.
    return text;
}
