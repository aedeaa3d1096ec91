#pragma once

#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QVariant>

// The codes a reader handed on, one per emitted signal, in order.
inline QStringList detectedCodes(const QSignalSpy &spy)
{
    QStringList found;
    for (const QList<QVariant> &call : spy)
        found.append(call.at(0).toString());
    return found;
}
