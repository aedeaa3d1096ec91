#pragma once

#include <QString>
#include <QVariant>

// Configuration texts read as values of a type: numbers whole and within their type, anything else by Qt's
// own conversion; and the percent-decoding that lets a value carry ";" and "=".
class TextValue
{
public:
    // The text as a value of the type, or an invalid value when it is not one. Numbers are read whole and
    // must fit the type: "23459x" or 99999999999 for an int do not become 0 or a truncated value.
    static QVariant converted(const QString &text, int typeId);
    static bool isNumberType(int typeId);
    // Every "%" with two hexadecimal digits becomes that byte of the UTF-8 text; "+" stays "+".
    static QString percentDecoded(const QString &text);
};
