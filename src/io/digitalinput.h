#pragma once

#include "core/object.h"

// One binary line: '0', '1' or unknown '?', keeping its last known value while unknown.
class DigitalInput : public Object
{
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(char charValue READ charValue WRITE setCharValue NOTIFY charValueChanged)
    Q_PROPERTY(bool inverted READ inverted WRITE setInverted NOTIFY invertedChanged)

public:
    explicit DigitalInput(QObject *parent);

    bool value() const;
    char charValue() const { return m_charValue; }
    char lastCharValue() const { return m_lastCharValue; }
    // Stored and announced only; the driver of the physical line applies it.
    bool inverted() const { return m_inverted; }

    // Refresh watchdog: a line not set since the previous call becomes unknown.
    void updating();

signals:
    void requestUpdate();
    void valueChanged(bool value);
    void charValueChanged(char charValue);
    void onTrue();
    void onFalse();
    void onNull();
    void invertedChanged(bool inverted);

public slots:
    void setValue(bool value);
    void setCharValue(char charValue);
    void setInverted(bool inverted);

private:
    char m_lastCharValue = '?';
    char m_charValue = '?';
    bool m_stale = false;
    bool m_inverted = false;
};
