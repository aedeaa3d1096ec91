/*
 * Turns the raw parts of a printer reply into names, error texts and records. The error digits
 * pick a text by position through errorText(), while article() and user() split the data at ';'
 * and read the fields by index. A short reply is no failure here: field() hands out an empty value
 * for what is missing, and the number conversions make that 0.
 */
#include "tremolreply.h"

#include <QStringList>

const QList<QPair<int, QString>> &TremolReply::statusRows()
{
    // Built once and then shared, so the returned reference stays valid. The numbering has gaps,
    // and each id follows from its place in the status: bit 1 of byte 2 is 8 × 2 + 1 = 17, the
    // opened fiscal receipt.
    static const QList<QPair<int, QString>> rows = {
        { 0, QStringLiteral("FM Read only ( ST3.0 or ST3.1 or ST3.2 )") },
        { 1, QStringLiteral("Power down in opened fiscal receipt") },
        { 2, QStringLiteral("Printer not ready - overheat") },
        { 3, QStringLiteral("Date&time not set") },
        { 4, QStringLiteral("Date&time wrong") },
        { 5, QStringLiteral("RAM reset") },
        { 6, QStringLiteral("Date&time - hardware error") },
        { 8, QStringLiteral("Printer not ready - no paper") },
        { 9, QStringLiteral("Reports registers Overflow") },
        { 10, QStringLiteral("24 hours blocking") },
        { 11, QStringLiteral("Daily report is not zero") },
        { 12, QStringLiteral("Article report is not zero") },
        { 13, QStringLiteral("Operator report is not zero") },
        { 14, QStringLiteral("Duplicate printed") },
        { 16, QStringLiteral("Opened Non-fiscal Receipt") },
        { 17, QStringLiteral("Opened Fiscal Receipt") },
        { 18, QStringLiteral("fiscal receipt type 1") },
        { 19, QStringLiteral("fiscal receipt type 2") },
        { 20, QStringLiteral("fiscal receipt type 3") },
        { 21, QStringLiteral("SD card near full") },
        { 22, QStringLiteral("SD card full") },
        { 24, QStringLiteral("No FM module") },
        { 25, QStringLiteral("FM error") },
        { 26, QStringLiteral("FM full") },
        { 27, QStringLiteral("FM near full") },
        { 28, QStringLiteral("Decimal point (1=fract, 0=whole)") },
        { 29, QStringLiteral("FM fiscalized") },
        { 30, QStringLiteral("FM produced") },
        { 31, QStringLiteral("1ST4") },
        { 32, QStringLiteral("Printer: automatic cutting") },
        { 33, QStringLiteral("External display: transparent display") },
        { 36, QStringLiteral("Drawer: automatic opening") },
        { 37, QStringLiteral("Customer logo included in the receipt") },
    };
    return rows;
}

// Codes count from 1 and the list from 0, so code 4 takes texts.at(3). Zero gets the unknown text
// too, so a caller has to test for "no error" before asking.
QString TremolReply::errorText(const QStringList &texts, int code)
{
    // The table text itself is the key for tr(): rewording an entry, odd spelling included, loses
    // a translation filed under it.
    return code >= 1 && code <= texts.size() ? tr(qPrintable(texts.at(code - 1))) : tr("FPR error: ?");
}

QString TremolReply::fprText(int code)
{
    // The position is the code, so entries must not be moved or dropped: the ninth is the
    // incorrect password.
    static const QStringList texts = {
        QStringLiteral("FPR error: Out of paper, printer failure"),
        QStringLiteral("FPR error: Registers overflow"),
        QStringLiteral("FPR error: Clock failure or incorrect date&time"),
        QStringLiteral("FPR error: Opened fiscal receipt"),
        QStringLiteral("FPR error: Payment residue account"),
        QStringLiteral("FPR error: Opened non-fiscal receipt"),
        QStringLiteral("FPR error: Registered payment but receipt is not closed"),
        QStringLiteral("FPR error: Fiscal memory failure"),
        QStringLiteral("FPR error: Incorrect password"),
        QStringLiteral("FPR error: Missing external display"),
        QStringLiteral("FPR error: 24hours block – missing Z report"),
        QStringLiteral("FPR error: Overheated printer thermal head."),
        QStringLiteral("FPR error: Interrupt power supply in fiscal receipt (one time until status is read)"),
        QStringLiteral("FPR error: Overflow EJ"),
        QStringLiteral("FPR error: Insufficient conditions"),
    };
    return errorText(texts, code);
}

QString TremolReply::cmdText(int code)
{
    // Ordered by code as well; the fourth is the syntax error.
    static const QStringList texts = {
        QStringLiteral("CMD error: Invalid command"),
        QStringLiteral("CMD error: Illegal command"),
        QStringLiteral("CMD error: Z daily report is not zero"),
        QStringLiteral("CMD error: Syntax error"),
        QStringLiteral("CMD error: Input registers overflow"),
        QStringLiteral("CMD error: Zero input registers"),
        QStringLiteral("CMD error: Unavailable transaction for correnction"),
        QStringLiteral("CMD error: Insufficient amount on hand"),
    };
    return errorText(texts, code);
}

FPItem TremolReply::article(const QByteArray &data)
{
    const QList<QByteArray> list = fields(data);
    FPItem item;
    item.id = field(list, 0).trimmed().toInt();
    // Trimmed after joining, so that blanks where the two parts meet stay in the name.
    item.name = (QString::fromUtf8(field(list, 1)) + QString::fromUtf8(field(list, 10))).trimmed();
    item.price = field(list, 2).trimmed().toDouble();
    const QString letter = QString::fromUtf8(field(list, 3));
    // 'A' gives 0 and 'B' 1; a missing letter also gives 0. A character beyond Latin-1 counts as
    // character 0, and 0 - 65 is -65.
    item.taxGroup = letter.isEmpty() ? 0 : letter.at(0).unicode() > 0xFF ? -65 : letter.at(0).unicode() - 'A';
    return item;
}

TremolReply::Operator TremolReply::user(const QByteArray &data, const QString &defaultPassword)
{
    const QList<QByteArray> list = fields(data);
    Operator user;
    user.number = field(list, 0).toInt();
    user.name = list.size() < 2 ? QStringLiteral("?") : QString::fromUtf8(field(list, 1)).trimmed();
    // The number of fields decides, not their content: an empty third field is an empty password
    // and does not bring in the default.
    user.password = list.size() < 3 ? defaultPassword : QString::fromUtf8(field(list, 2)).trimmed();
    return user;
}
