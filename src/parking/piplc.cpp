/*
 * Stores the address and signals when it changes; start() and the pin and port setters accept
 * their arguments and leave the object as it is.
 */
#include "piplc.h"

PiPLC::PiPLC(QObject *parent)
    : Object(parent)
{
}

void PiPLC::setAddress(QString address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged(address);
}

void PiPLC::setPin(int gpio, bool pullUp)
{
    Q_UNUSED(gpio)
    Q_UNUSED(pullUp)
}

void PiPLC::setPin(int gpio)
{
    Q_UNUSED(gpio)
}

void PiPLC::setPort(int gpio, bool value)
{
    Q_UNUSED(gpio)
    Q_UNUSED(value)
}

void PiPLC::setPort(int gpio)
{
    Q_UNUSED(gpio)
}

void PiPLC::start() { }
