/*
 * Turns writes of a line character into change signals. Both setters meet in setCharValue, which
 * also marks the line as fresh. When no write came since its previous call, updating sends '?'
 * down the same path.
 */
#include "digitalinput.h"

DigitalInput::DigitalInput(QObject *parent)
    : Object(parent)
{
}

bool DigitalInput::value() const
{
    if (m_charValue == '1')
        return true;
    if (m_charValue == '0')
        return false;
    return m_lastCharValue == '1';
}

void DigitalInput::setValue(bool value)
{
    setCharValue(value ? '1' : '0');
}

void DigitalInput::setCharValue(char charValue)
{
    // Cleared before the equality test, so writing the same value again still counts as a refresh.
    m_stale = false;
    if (charValue == m_charValue)
        return;
    if (m_charValue == '?') {
        // Coming back from unknown: the change is judged against the last known value.
        m_charValue = m_lastCharValue;
    } else if (charValue == '?') {
        m_lastCharValue = m_charValue;
        m_charValue = '?';
        emit charValueChanged('?');
        return;
    }
    // After '1', '?', '1' previous is '1' and valueChanged stays silent; after '1', '?', '0' it
    // announces false. A first '0' on a never known line emits only charValueChanged.
    const char previous = m_charValue;
    // Listeners of valueChanged, onTrue and onFalse still read the previous character.
    if (charValue == '0' && previous == '1') {
        emit valueChanged(false);
        emit onFalse();
    } else if (charValue == '1' && (previous == '0' || previous == '?')) {
        emit valueChanged(true);
        emit onTrue();
    }
    m_charValue = charValue;
    emit charValueChanged(charValue);
}

void DigitalInput::setInverted(bool inverted)
{
    if (inverted == m_inverted)
        return;
    m_inverted = inverted;
    emit invertedChanged(inverted);
}

void DigitalInput::updating()
{
    if (m_stale)
        setCharValue('?');
    m_stale = true;
}
