#pragma once

#include <QString>

class Document;
class QObject;

// Gives a closed document its number and code by the scheme of its type: an EAN-13 code from the store code and
// the time, or the next value of a counter named by the document's kind, year and payment letter.
class DocumentNumbering
{
public:
    // Log lines start with the owner's name, read when they are written.
    explicit DocumentNumbering(const QObject *owner);

    // True when the type does not number or cannot be found, else the result of saving the document; false for a
    // document that has a number or is not closed.
    bool number(Document *d, const QString &storeCode) const;

    // The EAN-13 check digit of twelve characters; a character that is not a digit counts as 0.
    static int eanCheckDigit(const QString &digits);

private:
    QString ownerName() const;

    const QObject *m_owner = nullptr;
};
