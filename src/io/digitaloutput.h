#pragma once

#include "io/digitalinput.h"

#include <QDateTime>

// An output line: its input value plus the wished value that a driver pushes to the hardware.
class DigitalOutput : public DigitalInput
{
    Q_OBJECT
    Q_PROPERTY(char charWanted READ charWanted WRITE setCharWanted NOTIFY charWantedChanged)
    Q_PROPERTY(bool wanted READ wanted WRITE setWanted NOTIFY wantedChanged)

public:
    explicit DigitalOutput(QObject *parent);

    char charWanted() const { return m_charWanted; }
    // With no wish ('X') the output follows its input value.
    bool wanted() const;

    // When setWanted last changed the wish to on and to off.
    QDateTime lastOnWish;
    QDateTime lastOffWish;

signals:
    void charWantedChanged(char charWanted);
    void wantedChanged(bool wanted);

public slots:
    void setCharWanted(char charWanted);
    void setWanted(bool wanted);
    bool isSet() const;
    void turnOn();
    void turnOff();
    // Writes the wish to the hardware; a driver reports the result through setValue.
    virtual void sendValue();

private:
    char m_charWanted = 'X';
};
