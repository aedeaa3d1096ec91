#pragma once

#include <QByteArray>

// Bytes written as hex digits, the way a device's manual prints its frames, spaces between them allowed.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
