#pragma once

#include <QString>

// The Montenegrin letters and the euro sign written with the plain letters the printers without them print:
// "č" as "c", "Đ" as "Dj", "€" as "EUR".
QString plainLetters(QString text);
