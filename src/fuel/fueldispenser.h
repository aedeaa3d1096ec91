/*
 * Declares a plain holder of dispenser readings: values enter through the slots, are read through
 * the getters and are announced by the change signals. The quantities are independent of each
 * other: setting current or last adds nothing to total, and factor is stored without being applied
 * to them.
 */
#pragma once

#include "core/object.h"

// The observable state of one fuel dispenser: valve, current, last and total quantities, the index of the last
// sale and a conversion factor.
class FuelDispenser : public Object
{
    Q_OBJECT
    Q_PROPERTY(bool valve READ valve WRITE setValve NOTIFY valveChanged)
    Q_PROPERTY(int total READ total WRITE setTotal NOTIFY totalChanged)
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(int last READ last WRITE setLast NOTIFY lastChanged)
    Q_PROPERTY(double factor READ factor WRITE setFactor NOTIFY factorChanged)
    Q_PROPERTY(int lastIndex READ lastIndex WRITE setLastIndex NOTIFY lastIndexChanged)

public:
    // Invokable so that an instance can be created through the meta-object.
    Q_INVOKABLE explicit FuelDispenser(QObject *parent = nullptr);

    bool valve() const { return m_valve; }
    int total() const { return m_total; }
    int current() const { return m_current; }
    int last() const { return m_last; }
    double factor() const { return m_factor; }
    int lastIndex() const { return m_lastIndex; }

signals:
    // Carries 0 or 1 as an int, although the property itself is a bool.
    void valveChanged(int valve);
    void totalChanged(int total);
    void currentChanged(int current);
    void lastChanged(int last);
    void factorChanged(double factor);
    void lastIndexChanged(int lastIndex);

public slots:
    void setValve(int valve);
    void setCurrent(int current);
    void setLast(int last);
    void setTotal(int total);
    void setLastIndex(int lastIndex);
    void setFactor(double factor);

private:
    bool m_valve = false;
    int m_total = 0;
    int m_current = 0;
    int m_last = 0;
    double m_factor = 1.0;
    int m_lastIndex = 0;
};
