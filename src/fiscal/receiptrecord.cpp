#include "receiptrecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <unistd.h>

bool ReceiptRecord::addUnresolved(uint id, int number)
{
    for (const Entry &receipt : qAsConst(m_unresolved))
        if (receipt.id == id)
            return false;
    m_unresolved.append({ id, number });
    return true;
}

void ReceiptRecord::keepOutcome(uint id, int fiscalId)
{
    m_outcomes.insert(id, fiscalId);
    // Only the sales engine acknowledges them, at once; printers filled by others would gather them for ever.
    while (m_outcomes.size() > maxKeptOutcomes)
        m_outcomes.erase(m_outcomes.begin());
}

QByteArray ReceiptRecord::text(uint closingId, int closingNumber) const
{
    QByteArray text;
    for (const Entry &receipt : qAsConst(m_unresolved))
        text += QByteArray::number(receipt.id) + ',' + QByteArray::number(receipt.number) + '\n';
    if (closingId != 0)
        text += QByteArray::number(closingId) + ',' + QByteArray::number(closingNumber) + '\n';
    for (auto it = m_outcomes.constBegin(); it != m_outcomes.constEnd(); ++it)
        text += QByteArray::number(it.key()) + ",0," + QByteArray::number(it.value()) + '\n';
    return text;
}

QString ReceiptRecord::save(uint closingId, int closingNumber) const
{
    const QByteArray content = text(closingId, closingNumber);
    if (content.isEmpty()) {
        // Nothing left to check: no file, so that none is left behind to be read against other documents.
        if (QFile::exists(m_file) && !QFile::remove(m_file))
            return tr("Stanje racuna nije upisano u %1").arg(m_file);
        return QString();
    }
    // Written beside and put in place at once: a stop in the middle leaves the old file, never half of one.
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush()
        || ::fsync(file.handle()) != 0 || !file.commit())
        return tr("Stanje racuna nije upisano u %1: %2").arg(m_file, file.errorString());
    return QString();
}

ReceiptRecord::Contents ReceiptRecord::read(const QString &file)
{
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
        return Contents();
    return parse(in.readAll());
}

ReceiptRecord::Contents ReceiptRecord::parse(const QByteArray &text)
{
    Contents contents;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(',');
        const uint id = parts.value(0).toUInt();
        if (id == 0)
            continue;
        if (parts.size() == 2)
            contents.unresolved.append({ id, parts.at(1).toInt() });
        else if (parts.size() == 3)
            // Known outcome whose number was not stored yet.
            contents.outcomes.insert(id, parts.at(2).toInt());
    }
    return contents;
}

QString ReceiptRecord::defaultFile(QString printer, const QByteArray &database)
{
    printer.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]+")), QStringLiteral("-"));
    if (!printer.startsWith(QLatin1Char('-')))
        printer.prepend(QLatin1Char('-'));
    const QByteArray key = QCryptographicHash::hash(database, QCryptographicHash::Sha1).toHex().left(8);
    return QDir::current().filePath(QStringLiteral("fp-racuni") + printer + QLatin1Char('-')
                                    + QString::fromLatin1(key));
}
