#pragma once

#include <QMetaType>
#include <QString>

// One payment of a fiscal receipt; received 0 pays whatever is due.
class FPPayment
{
public:
    // Fiscal payment kind: 0 cash, 1 credit, 2 cheque, 3 card, 4 transfer.
    int type = 0;
    double received = 0;
    double change = 0;
    QString name;
};

Q_DECLARE_METATYPE(FPPayment)
