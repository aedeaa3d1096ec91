/*
 * Prints a command as one log line; the saver restores the caller's stream settings, which nospace
 * and noquote change.
 */
#include "fiscalprintercommand.h"

QDebug operator<<(QDebug debug, const FiscalPrinterCommand &command)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Cmd: " << command.code << " (0x" << QByteArray::number(command.code, 16) << ") "
                              << " Podaci: " << command.data.toPercentEncoding(QByteArrayLiteral(":;, #*+/?"));
    return debug;
}
