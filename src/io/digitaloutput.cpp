/*
 * Keeps a wished character beside the input value and compares the two in isSet; turnOn and
 * turnOff store the wish before sendValue, which takes no argument.
 */
#include "digitaloutput.h"

#include "core/clock.h"

DigitalOutput::DigitalOutput(QObject *parent)
    : DigitalInput(parent)
    , lastOnWish(Clock::now())
    , lastOffWish(lastOnWish)
{
}

bool DigitalOutput::wanted() const
{
    if (m_charWanted == 'X')
        return value();
    return m_charWanted == '1';
}

void DigitalOutput::setCharWanted(char charWanted)
{
    if (charWanted == m_charWanted)
        return;
    m_charWanted = charWanted;
    emit charWantedChanged(charWanted);
    if (charWanted != 'X')
        emit requestUpdate();
}

void DigitalOutput::setWanted(bool wanted)
{
    // With no wish, wanted() is the input value, so asking for the state already read leaves 'X'
    // in place.
    if (wanted == this->wanted())
        return;
    if (wanted)
        lastOnWish = Clock::now();
    else
        lastOffWish = Clock::now();
    m_charWanted = wanted ? '1' : '0';
    emit wantedChanged(wanted);
}

bool DigitalOutput::isSet() const
{
    if (m_charWanted == 'X')
        return true;
    return wanted() == value();
}

void DigitalOutput::turnOn()
{
    // sendValue runs even if the wish was already '1', so a repeated call pushes it again.
    setCharWanted('1');
    sendValue();
}

void DigitalOutput::turnOff()
{
    setCharWanted('0');
    sendValue();
}

void DigitalOutput::sendValue() { }
