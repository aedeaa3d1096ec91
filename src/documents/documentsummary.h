#pragma once

#include <QList>
#include <QString>

class Record;

// The short texts a document is printed, numbered and listed with: its payment letter, the buyer's contact
// block, the instalment plan and a description for document lists.
class DocumentSummary
{
public:
    // The letter of the highest fiscal payment kind: "G", "O", "C", "K", "V", "?" past them; empty without
    // payments or when the highest is below 0.
    static QString paymentLetter(const QList<int> &fiscalKinds);
    // The contact's name and each of its address, identity number, phone and approval number that is set, one a
    // line; empty without a contact.
    static QString contactText(const Record *contact);
    // The instalments grouped by runs of equal amounts (to cents); empty without instalments.
    static QString installmentText(const QList<double> &amounts);
    // The document's own description, else the first line's, with the number of the other lines when there are.
    static QString shortDescription(const QString &own, int lineCount, const QString &firstLine);
};
