/*
 * Hands the parent to QThread; constructing a port starts no thread.
 */
#include "qport.h"

QPort::QPort(QObject *parent)
    : QThread(parent)
{
}
