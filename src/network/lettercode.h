#pragma once

#include <QString>

// Short letter codes (country codes) as numbers, two decimal digits per character: "ME" is 7769.
QString number2ascii(int number);
int ascii2number(QString text);
