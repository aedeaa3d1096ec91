#pragma once

#include <QByteArray>

// Bytes written as hex digits, the way a device's manual prints its frames.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}
