#pragma once

#include "core/money.h"

#include <QMetaType>
#include <QString>

// One sale line of a fiscal receipt; a reduction is a positive amount.
class FPSale
{
public:
    int id = 0;
    // Fiscal id of the article; 0 or less is a text line without article.
    int item = 0;
    double quantity = 0;
    double price = 0;
    double discountPrice = 0;
    double discountPercent = 0;
    QString name;

    double totalNoDiscount() const;
    // The amount plus the percentage of quantity times price, rounded to cents.
    double discount() const;
    // The line amount rounded to cents; the added hundredth of a cent lifts values stored just below a half.
    double total() const;
    // total() in cents.
    Money totalMoney() const;
};

Q_DECLARE_METATYPE(FPSale)
