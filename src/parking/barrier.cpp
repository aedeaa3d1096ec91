/*
 * Filters the requested commands by mode, announces those taken through signals and limits a pass
 * in time. The named slots lead to setMode or setCommand; a new mode itself issues a command, and
 * take stores the command and emits its signals. The state is set separately through setState and
 * affects nothing here but the length of the pass window. When that window ends, the barrier gives
 * itself the close command.
 */
#include "barrier.h"
#include "parking/parkinglog.h"

#include "core/clock.h"
#include "core/timer.h"

#include <QDebug>
#include <QMetaEnum>

namespace {

QString enumName(const QMetaEnum &meta, int value)
{
    const char *key = meta.valueToKey(value);
    // A value outside the enumeration is shown as its number, for example 99 as "99".
    return key ? QString::fromLatin1(key) : QString::number(value);
}

} // namespace

Barrier::Barrier(QObject *parent)
    : RemoteDevice(parent)
    , m_passTimer(new Timer(this))
{
    // Queued connections and signal spies find the enumerations by their qualified names.
    static const bool registered = [] {
        qRegisterMetaType<Barrier::Mode>("Barrier::Mode");
        qRegisterMetaType<Barrier::State>("Barrier::State");
        qRegisterMetaType<Barrier::Command>("Barrier::Command");
        return true;
    }();
    Q_UNUSED(registered)
    m_passTimer->setProperty("path", QStringLiteral("passTimer"));
    m_passTimer->setSingleShot(true);
    m_passTimer->setInterval(m_passTimeout);
    connect(m_passTimer, &QTimer::timeout, this, &Barrier::onPassTimeout);
}

QString Barrier::modeName(int mode)
{
    return enumName(QMetaEnum::fromType<Mode>(), mode);
}

QString Barrier::stateName(int state)
{
    return enumName(QMetaEnum::fromType<State>(), state);
}

QString Barrier::commandName(int command)
{
    return enumName(QMetaEnum::fromType<Command>(), command);
}

void Barrier::open()
{
    setCommand(cmdOpen);
}

void Barrier::close()
{
    setCommand(cmdClose);
}

void Barrier::pass()
{
    setCommand(cmdPass);
}

void Barrier::check()
{
    setCommand(cmdCheck);
}

void Barrier::setHoldOpen()
{
    setMode(HoldOpen);
}

void Barrier::setHoldClose()
{
    setMode(HoldClose);
}

void Barrier::setAutomatic()
{
    setMode(Automatic);
}

void Barrier::setManual()
{
    setMode(Manual);
}

void Barrier::setModeIndex(int index)
{
    setMode(Mode(index));
}

// The mode decides first. The hold modes accept one command and put it in place of the others,
// Manual refuses a pass, and the rest take what differs from the current command. A repeated
// command is not sent again, but a repeated pass extends the window.
void Barrier::setCommand(Barrier::Command command)
{
    switch (m_mode) {
    case HoldOpen:
        if (command == cmdOpen) {
            if (command != m_command)
                take(command);
            return;
        }
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral(" Komanda ") + commandName(command)
                + QStringLiteral("odbijena, (DRZI OTVORENO)");
        standIn(cmdOpen);
        return;
    case HoldClose:
        if (command == cmdClose) {
            if (command != m_command)
                take(command);
            return;
        }
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral(" Komanda ") + commandName(command)
                + QStringLiteral("Odbijena, (DRZI ZATVORENO)");
        standIn(cmdClose);
        return;
    case Manual:
        if (command == cmdPass) {
            qCWarning(lcParking).noquote() << objectName() + QStringLiteral(" Komanda ") + commandName(cmdPass)
                    + QStringLiteral("odbijena, (Rucni rezim)");
            // Repeats the command in force, so that listeners can drop the refused one.
            emit commandChanged(m_command);
            if (m_command == cmdPass && m_passTimeout != 0)
                extendPass();
            return;
        }
        if (command != m_command)
            take(command);
        return;
    default:
        // Automatic, and a mode outside the enumeration.
        if (command != m_command) {
            take(command);
            return;
        }
        // A pass timeout of 0 means a pass without a limit, so there is nothing to extend.
        if (command == cmdPass && m_passTimeout != 0)
            extendPass();
        return;
    }
}

// Emits commandChanged even if the command stays the same, because whoever asked for the refused
// one needs to learn what really applies.
void Barrier::standIn(Command command)
{
    if (command != m_command)
        take(command);
    else
        emit commandChanged(command);
}

void Barrier::extendPass()
{
    qCDebug(lcParking).noquote() << objectName() + QStringLiteral("Prolaz produzen ") + QString::number(m_passTimeout)
            + QStringLiteral("ms");
    startPassTimeout();
}

void Barrier::take(Command command)
{
    // Stored before the signals, so a receiver that reads the command or sets another one already
    // works with the new value.
    m_command = command;
    qCDebug(lcParking).noquote() << objectName() + QStringLiteral("Komanda:") + commandName(command);
    emit commandChanged(command);
    switch (command) {
    case cmdOpen:
        emit commandOpen();
        stopRunningWindow("Tajmer za prolaz zaustavljen... komanda otvori");
        break;
    case cmdClose:
        emit commandClose();
        stopRunningWindow("Tajmer za prolaz zaustavljen... komanda zatvori");
        break;
    case cmdCheck:
        emit commandCheck();
        stopRunningWindow("Tajmer za prolaz zaustavljen... komanda procitaj");
        break;
    case cmdPass:
        // A pass also emits commandOpen, while the stored command stays cmdPass. A later cmdOpen
        // therefore counts as a change, is taken and stops the window, which leaves the barrier
        // open.
        emit commandPass();
        if (m_passTimeout != 0) {
            qCDebug(lcParking).noquote() << objectName() + QStringLiteral("Prolaz ogranicen na ")
                    + QString::number(m_passTimeout) + QStringLiteral("ms");
            startPassTimeout();
        }
        emit commandOpen();
        break;
    // This branch does not touch the timer, so a window already running goes on.
    default:
        emit commandNone();
        break;
    }
}

void Barrier::stopRunningWindow(const char *message)
{
    if (!m_passTimer->isActive())
        return;
    qCDebug(lcParking).noquote() << QString::fromLatin1(message);
    stopPassTimeout();
}

void Barrier::startPassTimeout()
{
    const QDateTime now = Clock::now();
    const qint64 remaining = now.msecsTo(m_passTimer->dateTime);
    qint64 length = 0;
    // Chooses the length by state. With a pass timeout of 5000 and an open timeout of 3000, a
    // closed barrier gets 8000 ms, since it must open first, and an open one 5000. In other states
    // a window with 7000 ms left is kept and one with 4000 left is restarted at 5000. An end
    // already past counts as 0 left.
    if (m_state == stClosed)
        length = qint64(m_passTimeout) + m_openTimeout;
    else if (m_state == stOpen)
        length = m_passTimeout;
    else if (qMax<qint64>(remaining, 0) < m_passTimeout)
        length = m_passTimeout;
    if (length == 0) {
        qCDebug(lcParking).noquote() << objectName() + QStringLiteral("Nema izmjene pass timeout");
        return;
    }
    qCDebug(lcParking).noquote() << objectName() + QStringLiteral("Prolaz timeout ") + QString::number(length);
    // The sum is made in 64 bits and bounded here because the timer takes an int.
    m_passTimer->setInterval(int(qBound<qint64>(0, length, INT_MAX)));
    m_passTimer->start();
    // Records when the window ends; the next call works out the remaining time from it.
    m_passTimer->dateTime = now.addMSecs(length);
}

void Barrier::stopPassTimeout()
{
    m_passTimer->stop();
    // Resets the recorded end as well. Otherwise a cancelled window with 7000 ms left would look
    // long enough to a new pass while the barrier is opening, and no timer would start.
    m_passTimer->dateTime = Clock::now();
}

void Barrier::onPassTimeout()
{
    qCDebug(lcParking).noquote() << objectName() + QStringLiteral("Vrijeme za prolaz isteklo");
    // Manual is included because a window begun in Automatic survives the switch: the cmdUnknown
    // sent then does not stop it.
    if (m_mode == Automatic || m_mode == Manual)
        setCommand(cmdClose);
}

void Barrier::setMode(Barrier::Mode mode)
{
    if (mode == m_mode)
        return;
    // Must be set before the command below, which setCommand judges by the new mode.
    m_mode = mode;
    qCDebug(lcParking).noquote() << objectName() + QStringLiteral("Režim rada: ") + modeName(mode);
    emit modeChanged(mode);
    switch (mode) {
    case Automatic:
    case HoldClose:
        setCommand(cmdClose);
        break;
    case HoldOpen:
        setCommand(cmdOpen);
        break;
    case Manual:
        // Clears the last command, so that the first open, close or check in Manual differs from
        // it and is taken, even if it repeats what was in force before.
        setCommand(cmdUnknown);
        break;
    default:
        break;
    }
}

// Records the reported position; it gives no command and leaves a running window as it is. The
// specific signal comes before stateChanged.
void Barrier::setState(Barrier::State state)
{
    if (state == m_state)
        return;
    m_state = state;
    switch (state) {
    case stOpen:
        emit stateOpen();
        break;
    case stClosed:
        emit stateClosed();
        break;
    case stOpening:
        emit stateOpening();
        break;
    case stClosing:
        emit stateClosing();
        break;
    default:
        emit stateUnknown();
        break;
    }
    qCDebug(lcParking).noquote() << objectName() + QStringLiteral("Stanje: ") + stateName(state);
    emit stateChanged(state);
}

void Barrier::setPassTimeout(int passTimeout)
{
    if (passTimeout == m_passTimeout)
        return;
    // Counts from the next start or extension of a window; a running timer keeps its length.
    m_passTimeout = passTimeout;
    emit passTimeoutChanged(passTimeout);
}

void Barrier::setOpenTimeout(int openTimeout)
{
    if (openTimeout == m_openTimeout)
        return;
    // Added to the window just when a pass starts from the closed state.
    m_openTimeout = openTimeout;
    emit openTimeoutChanged(openTimeout);
}
