/*
 * Signals changes of occupancy; starting from None, the first report signals even for an empty
 * loop.
 */
#include "inductionloop.h"

InductionLoop::InductionLoop(const QString &name, QObject *parent)
    : QObject(parent)
{
    setObjectName(name);
}

void InductionLoop::report(bool occupied)
{
    const Occupancy now = occupied ? In : Out;
    if (now == m_occupancy)
        return;
    m_occupancy = now;
    if (occupied)
        emit objectIn();
    else
        emit objectOut();
}
