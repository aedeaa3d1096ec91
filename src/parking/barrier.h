#pragma once

#include "core/remotedevice.h"

class Timer;

// Mode, command and reported state of a barrier, which commands each mode accepts, and the pass window.
class Barrier : public RemoteDevice
{
    Q_OBJECT
    Q_PROPERTY(Barrier::Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(Barrier::State state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(Barrier::Command command READ command WRITE setCommand NOTIFY commandChanged)
    Q_PROPERTY(int passTimeout READ passTimeout WRITE setPassTimeout NOTIFY passTimeoutChanged)
    Q_PROPERTY(int openTimeout READ openTimeout WRITE setOpenTimeout NOTIFY openTimeoutChanged)

public:
    // A fixed underlying type: values outside an enumeration are stored as they come.
    enum Mode : int { Automatic = 0, HoldOpen = 1, HoldClose = 2, Manual = 3 };
    Q_ENUM(Mode)
    enum State : int { stUnknown = 0, stOpen = 1, stClosed = 2, stOpening = 3, stClosing = 4 };
    Q_ENUM(State)
    enum Command : int { cmdUnknown = 0, cmdOpen = 1, cmdClose = 2, cmdCheck = 3, cmdPass = 4 };
    Q_ENUM(Command)

    explicit Barrier(QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    State state() const { return m_state; }
    Command command() const { return m_command; }
    int passTimeout() const { return m_passTimeout; }
    int openTimeout() const { return m_openTimeout; }
    // The pass window's timer; its dateTime is the window's expiry.
    Timer *passTimer() const { return m_passTimer; }

    // Enumerator names for log lines; a value outside the enumeration as its number.
    static QString modeName(int mode);
    static QString stateName(int state);
    static QString commandName(int command);

signals:
    void passTimeoutChanged(int passTimeout);
    void stateOpen();
    void stateClosed();
    void stateOpening();
    void stateClosing();
    void stateUnknown();
    void stateChanged(Barrier::State state);
    void commandOpen();
    void commandClose();
    void commandCheck();
    void commandPass();
    void commandNone();
    void commandChanged(Barrier::Command command);
    void modeChanged(Barrier::Mode mode);
    void passTimerStarted(int ms);
    void passTimerStopped();
    void openTimeoutChanged(int openTimeout);

public slots:
    virtual void open();
    virtual void close();
    virtual void pass();
    virtual void check();
    void setState(Barrier::State state);
    void setHoldOpen();
    void setHoldClose();
    void setAutomatic();
    void setManual();
    void setMode(Barrier::Mode mode);
    void setModeIndex(int index);
    void setPassTimeout(int passTimeout);
    void setCommand(Barrier::Command command);
    void onPassTimeout();
    void startPassTimeout();
    void stopPassTimeout();
    void setOpenTimeout(int openTimeout);

private:
    void take(Command command);
    // A hold mode puts its own command in place of a refused one.
    void standIn(Command command);
    void extendPass();
    void stopRunningWindow(const char *message);

    Mode m_mode = Automatic;
    State m_state = stUnknown;
    Command m_command = cmdClose;
    int m_passTimeout = 10000;
    int m_openTimeout = 10000;
    Timer *m_passTimer;
};
