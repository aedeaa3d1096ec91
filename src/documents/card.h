#pragma once

#include "database/record.h"

#include <QDateTime>
#include <QMetaType>

class Subject;

// A card a reader identifies a person or vehicle by (a barcode, a proximity card, a tag): a row of table card,
// one per code and reader kind, with an owner and an issuer.
class Card : public Record
{
public:
    Card();
    ~Card() override;

    int subjectId() const;
    int vendorId() const;
    QString code() const;
    QString type() const;
    QString pin() const;
    QDateTime validFrom() const;
    QDateTime validUntil() const;

    // Valid now, both bounds included; a missing bound does not limit.
    bool active() const;

    // Owner and issuer from the process-wide subject model; null when not there.
    Subject *subject() const;
    Subject *vendor() const;
    // Their names, "?" without one.
    QString subjectName() const;
    QString vendorName() const;

    // An empty text removes the field.
    void setCode(const QString &code);
    void setType(const QString &type);
    void setValidFrom(const QDateTime &from);
    void setValidUntil(const QDateTime &until);
    // 0 stores null.
    void setSubjectId(int id);
    void setVendorId(int id);

    // Loads the one row with this code and type (both bound); false, the record untouched, for none or several.
    bool dbFind(const QString &code, const QString &type);

    // While a card reader holds the card in its field; never stored.
    bool inField = false;
};

// The card's fields with the pin masked.
QDebug operator<<(QDebug debug, const Card &card);
// True when the incoming card a must be written over the held card b of the same id: the versions differ, or
// one of name, code, type, validity, pin or owner does. Issuer and remote id take no part.
bool operator>(const Card &a, const Card &b);

Q_DECLARE_METATYPE(Card *)
