/*
 * Imitates a pin by storing, logging and signalling its settings. setTrue, setFalse and toggle all
 * go through setValue, so each value change is logged and announced in one place.
 */
#include "singlegpio.h"
#include "parking/parkinglog.h"

#include <QDebug>

namespace {

QString truth(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

SingleGPIO::SingleGPIO(QObject *parent)
    : QObject(parent)
{
}

void SingleGPIO::setGpio(int gpio)
{
    if (gpio == m_gpio)
        return;
    m_gpio = gpio;
    // Logs the direction held at this moment; setDirection logs nothing, so set it first if the
    // line should show it.
    qCWarning(lcParking).noquote() << objectName() + QStringLiteral("GPIO Simulate setPinDir") << gpio
                                   << truth(m_direction);
    emit gpioChanged(gpio);
}

void SingleGPIO::setDirection(bool direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    emit directionChanged(direction);
}

// Has no check for an unchanged value, unlike the other setters: writing true twice logs and
// signals twice.
void SingleGPIO::setValue(bool value)
{
    m_value = value;
    qCWarning(lcParking).noquote() << objectName() + QStringLiteral("GPIO Simulacija") + truth(value);
    emit valueChanged(value);
}

void SingleGPIO::setInverted(bool inverted)
{
    if (inverted == m_inverted)
        return;
    setValue(m_value);
    m_inverted = inverted;
    emit invertedChanged(inverted);
}

void SingleGPIO::setTrue()
{
    setValue(true);
}

void SingleGPIO::setFalse()
{
    setValue(false);
}

void SingleGPIO::toggle()
{
    setValue(!m_value);
}
