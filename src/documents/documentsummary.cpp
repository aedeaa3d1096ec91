/*
 * Builds the short display texts of a document from values the caller passes in. The functions are
 * static, share no state and can be called in any order. Where there is nothing to describe they
 * return an empty string, so a caller can test the result instead of the input.
 */
#include "documentsummary.h"

#include "database/record.h"

#include <QPair>

QString DocumentSummary::paymentLetter(const QList<int> &fiscalKinds)
{
    if (fiscalKinds.isEmpty())
        return QString();
    // Starting from the first kind, not from 0, lets a list of negative kinds stay negative: {-1}
    // ends empty rather than as "G", while {0, 2, 1} gives "C".
    int highest = fiscalKinds.first();
    for (int kind : fiscalKinds)
        highest = qMax(highest, kind);
    if (highest < 0)
        return QString();
    static const char *const letters[] = { "G", "O", "C", "K", "V" };
    return highest <= 4 ? QString::fromLatin1(letters[highest]) : QStringLiteral("?");
}

QString DocumentSummary::contactText(const Record *contact)
{
    if (!contact)
        return QString();
    const QString end = QStringLiteral("\r\n");
    QString text = contact->value(QStringLiteral("name")).toString() + end;
    // Skips an empty field together with its label; the name line above is written even when the
    // name is empty.
    const auto line = [&](const char *label, const char *field) {
        const QString value = contact->value(QLatin1String(field)).toString();
        if (!value.isEmpty())
            text += QLatin1String(label) + value + end;
    };
    line("Adresa: ", "address");
    line("JMBG: ", "identity_number");
    line("Telefon: ", "phone");
    line("ID Broj: ", "approval_number");
    return text;
}

QString DocumentSummary::installmentText(const QList<double> &amounts)
{
    if (amounts.isEmpty())
        return QString();
    // Only neighbours are merged, which keeps the order of the plan: 50, 50, 40 gives "2 rata" and
    // "1 rata", while 50, 40, 50 stays three groups.
    QList<QPair<QString, int>> groups;
    for (double value : amounts) {
        const QString amount = QString::number(value, 'f', 2);
        if (!groups.isEmpty() && groups.last().first == amount)
            ++groups.last().second;
        else
            groups.append({ amount, 1 });
    }
    QString text = QStringLiteral("Odloženo plaćanje:\r\n");
    for (int i = 0; i < groups.size(); ++i) {
        text += QString::number(groups.at(i).second) + QStringLiteral(" rata u iznosu od ") + groups.at(i).first
            + QStringLiteral("€");
        if (i + 1 < groups.size())
            text += QStringLiteral("\r\n");
    }
    return text;
}

QString DocumentSummary::shortDescription(const QString &own, int lineCount, const QString &firstLine)
{
    if (!own.isEmpty())
        return own;
    if (lineCount <= 0)
        return QString();
    if (lineCount == 1)
        return firstLine;
    // The first line is already named, so three lines show as "(+2 artikala)".
    return firstLine + QStringLiteral(" (+") + QString::number(lineCount - 1) + QStringLiteral(" artikala)");
}
