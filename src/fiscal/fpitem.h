#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>

// An article as programmed in a fiscal printer; all empty stands for an article the printer does not have.
class FPItem
{
public:
    int id = 0;
    double price = 0;
    // 0 = A ... 7 = H.
    int taxGroup = 0;
    QString name;

    bool isEmpty() const { return name.isEmpty() && price == 0 && taxGroup == 0; }
};

QDebug operator<<(QDebug debug, const FPItem &item);

Q_DECLARE_METATYPE(FPItem)
