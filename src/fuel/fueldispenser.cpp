/*
 * Stores a dispenser's readings and announces changes to them. Each setter returns silently when
 * the given value equals the stored one, and otherwise stores first and emits second, so a slot
 * that reads the property back gets the new value.
 */
#include "fueldispenser.h"

#include "fuel/fuellog.h"

#include <QDebug>
#include <QtGlobal>

FuelDispenser::FuelDispenser(QObject *parent)
    : Object(parent)
{
}

void FuelDispenser::setValve(int valve)
{
    // Compared as integers: 2 on an open valve is a change, and the valve stays open.
    if (valve == int(m_valve))
        return;
    // Every nonzero value opens the valve, and the signal then carries 1 rather than the number
    // passed in.
    m_valve = valve != 0;
    emit valveChanged(int(m_valve));
}

void FuelDispenser::setCurrent(int current)
{
    if (current == m_current)
        return;
    m_current = current;
    emit currentChanged(current);
}

void FuelDispenser::setLast(int last)
{
    if (last == m_last)
        return;
    m_last = last;
    emit lastChanged(last);
}

void FuelDispenser::setTotal(int total)
{
    if (total == m_total)
        return;
    m_total = total;
    emit totalChanged(total);
}

void FuelDispenser::setLastIndex(int lastIndex)
{
    if (lastIndex == m_lastIndex)
        return;
    m_lastIndex = lastIndex;
    emit lastIndexChanged(lastIndex);
}

void FuelDispenser::setFactor(double factor)
{
    qCWarning(lcFuel) << objectName() << "Floating point comparison needs context sanity check";
    // The comparison is relative, so a difference within rounding error counts as no change and
    // emits nothing.
    if (qFuzzyCompare(factor, m_factor))
        return;
    m_factor = factor;
    emit factorChanged(factor);
}
