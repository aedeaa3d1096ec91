#pragma once

#include "database/record.h"

#include <QMetaType>

// A customer or loyalty card: a row of table card.
class Card : public Record
{
public:
    Card();
    ~Card() override;

    // Loads the card with this code and type (both bound); true when found.
    bool dbFind(const QString &code, const QString &type);
};

QDebug operator<<(QDebug debug, const Card &card);
// True when the incoming card a must be written over the held card b of the same id: the versions differ, or
// at equal versions one of the card's own fields does.
bool operator>(const Card &a, const Card &b);

Q_DECLARE_METATYPE(Card *)
