/*
 * Writes an article to the debug stream on one line, its tax group as a letter: 2 prints as C.
 */
#include "fpitem.h"

#include <QChar>

QDebug operator<<(QDebug debug, const FPItem &item)
{
    // Gives the caller's stream its spacing and quoting back on return.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "FPItem: " << item.id << ' ' << item.name << ' ' << item.price << ' '
                              << QString(QChar(QLatin1Char('A').unicode() + item.taxGroup));
    return debug;
}
