/*
 * Property setters that return early on an unchanged value, so a change signal means a real change
 * and two-way bindings settle.
 */
#include "remotewiegand.h"

RemoteWiegand::RemoteWiegand(QObject *parent)
    : QObject(parent)
{
}

void RemoteWiegand::setGpio0(int gpio0)
{
    if (gpio0 == m_gpio0)
        return;
    m_gpio0 = gpio0;
    emit gpio0Changed(gpio0);
}

void RemoteWiegand::setGpio1(int gpio1)
{
    if (gpio1 == m_gpio1)
        return;
    m_gpio1 = gpio1;
    emit gpio1Changed(gpio1);
}

void RemoteWiegand::setIp(QString ip)
{
    if (ip == m_ip)
        return;
    m_ip = ip;
    emit ipChanged(ip);
}
