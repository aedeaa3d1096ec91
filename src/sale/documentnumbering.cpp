/*
 * Gives a document its number and code, then saves it. The type decides the way: code 0 turns
 * numbering off, code 2 builds an EAN-13 from store and time, and other codes draw from a named
 * counter. A document that already has a number or whose status is not ok is refused with false,
 * while a missing type or switched-off numbering returns true without saving.
 */
#include "documentnumbering.h"

#include "core/clock.h"
#include "database/sequence.h"
#include "documents/document.h"
#include "documents/documenttype.h"
#include "sale/salelog.h"

#include <QObject>

DocumentNumbering::DocumentNumbering(const QObject *owner)
    : m_owner(owner)
{
}

QString DocumentNumbering::ownerName() const
{
    return m_owner ? m_owner->objectName() : QString();
}

int DocumentNumbering::eanCheckDigit(const QString &digits)
{
    // Weights alternate 1 and 3 from the left: 123456789012 sums to 92 and gives 8. The outer
    // modulo turns 10 into 0; a character that is no digit counts as 0.
    int sum = 0;
    for (int i = 0; i < 12 && i < digits.size(); ++i) {
        const QChar c = digits.at(i);
        const int digit = c.isDigit() ? c.digitValue() : 0;
        sum += (i % 2) ? 3 * digit : digit;
    }
    return (10 - sum % 10) % 10;
}

bool DocumentNumbering::number(Document *d, const QString &storeCode) const
{
    DocumentType *type = d->documentType();
    if (!type) {
        qCCritical(lcSale) << ownerName() << "Nepoznat tip dokumenta, generisanje broja nije izvrseno";
        return true;
    }
    if (type->code() == 0) {
        qCDebug(lcSale) << ownerName() << "Generisanje sifre za dokument je iskljuceno";
        return true;
    }
    if (d->number() >= 1) {
        qCCritical(lcSale).noquote()
            << ownerName() << QStringLiteral("Dokument %1 ima generisan broj %2").arg(d->id()).arg(d->number());
        return false;
    }
    if (d->status() != QLatin1String("ok")) {
        qCCritical(lcSale).noquote()
            << ownerName() << QStringLiteral("Dokument %1 nema ispravan status (ok), broj nije generisan").arg(d->id());
        return false;
    }
    if (type->code() == 2) {
        // Two characters of the store code and ten digits of seconds make the 12 needed: store 12
        // at 1700000000 gives 121700000000, check digit 1 and number 1700000000. A one-character
        // store code gives only 11, and no number is set.
        const QString candidate = storeCode.right(2) + QString::number(Clock::now().toSecsSinceEpoch());
        if (candidate.size() != 12) {
            qCCritical(lcSale) << ownerName() << "Ne moze se generisati ean kod " << candidate;
        } else {
            d->insert(QStringLiteral("code"), candidate + QString::number(eanCheckDigit(candidate)));
            d->insert(QStringLiteral("number"), candidate.mid(2, 10).toLongLong());
        }
    } else {
        // Type R, year 2031 and payment type K use the counter R.2031K; with store 03 and n = 15
        // the code is 2031K.03-15. Without a payment type the counter name carries no year, and
        // the year stands only in the code.
        QString name = d->type() + QLatin1Char('.');
        QString prefix = d->issueDate().toString(QStringLiteral("yyyy"));
        const QString letter = d->paymentType();
        if (!letter.isEmpty()) {
            prefix += letter;
            name += prefix;
        }
        qCDebug(lcSale) << ownerName() << "Generisanje sekvence za dokument iz " << name;
        const int n = Sequence::instance(name)->next();
        if (n <= 0) {
            // The counter gave nothing: no made-up number, the document is saved without one.
            qCCritical(lcSale) << ownerName() << "Sekvenca nije dala broj " << name;
        } else {
            d->insert(QStringLiteral("number"), n);
            if (!storeCode.isEmpty())
                prefix += QLatin1Char('.') + storeCode + QLatin1Char('-');
            d->insert(QStringLiteral("code"), prefix + QString::number(n));
        }
    }
    return d->dbSave();
}
