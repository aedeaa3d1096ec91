/*
 * Runs a gate whose lines sit on a remote peer. rollCall() turns the gate's command into wishes on
 * the output lines and sends them until they are set, read() takes the peer's answer apart into
 * outputs, inputs and status, and processInput() derives the gate's state from the two end inputs.
 * The two directions meet in m_nextRollCall: a roll call moves it one second ahead and received
 * data pulls it back to now, so a prompt answer shortens the wait and silence costs a second.
 */
#include "piparkinggate.h"
#include "parking/parkinglog.h"

#include "core/clock.h"
#include "core/timer.h"
#include "io/digitalinput.h"
#include "io/digitaloutput.h"
#include "registry/objectmodel.h"

#include <QDebug>
#include <QTimer>

namespace {

// A character's number value; anything but a digit counts 0.
int digit(QChar c)
{
    return c.isDigit() ? c.digitValue() : 0;
}

char wish(const DigitalOutput *line)
{
    return line->wanted() ? '1' : '0';
}

} // namespace

PiParkingGate::PiParkingGate(QObject *parent)
    : ParkingGate(parent)
    , m_wake(new QTimer(this))
{
    m_wake->setSingleShot(true);
    connect(m_wake, &QTimer::timeout, this, &PiParkingGate::rollCall);
}

void PiParkingGate::setInputMask(QString inputMask)
{
    if (inputMask == m_inputMask)
        return;
    m_inputMask = inputMask;
    emit inputMaskChanged(inputMask);
}

void PiParkingGate::write(QByteArray data)
{
    emit sent(data);
}

void PiParkingGate::connectIO(QString path)
{
    QObject *other = ObjectModel::instance()->findObject(path);
    if (!other) {
        qCCritical(lcParking).noquote() << objectName() + QStringLiteral(": ") + path
                + QStringLiteral(" nije pronadjen");
        return;
    }
    if (!qobject_cast<IODevice *>(other)) {
        qCCritical(lcParking).noquote() << objectName() + QStringLiteral(": ") + other->objectName()
                + QStringLiteral(" nije klase IODevice,");
        return;
    }
    // IODevice is no QObject, so the signals are matched by their signatures at run time.
    connect(this, SIGNAL(sent(QByteArray)), other, SLOT(write(QByteArray)));
    connect(other, SIGNAL(received(QByteArray)), this, SLOT(read(QByteArray)));
}

void PiParkingGate::ack()
{
    write(QByteArrayLiteral("s0"));
}

void PiParkingGate::read(QByteArray data)
{
    if (data.endsWith('?'))
        ack();
    emit received(data);
    // From "i101u000110s0?" the fields are "101", "000110" and "0"; a letter that is missing
    // leaves its lines as they are.
    const QString payload = QString::fromLatin1(data);
    int at = payload.indexOf(QLatin1Char('i'));
    if (at >= 0)
        receiveOutput(payload.mid(at + 1, 3));
    at = payload.indexOf(QLatin1Char('u'));
    if (at >= 0)
        receiveInput(payload.mid(at + 1, 6));
    at = payload.indexOf(QLatin1Char('s'));
    if (at >= 0)
        receiveStatus(payload.mid(at + 1, 1));
    m_nextRollCall = Clock::now();
    processInput();
    scheduleWake();
}

void PiParkingGate::receiveOutput(QString field)
{
    DigitalOutput *lines[] = { openLine(), closeLine(), semaphore() };
    // A short field sets only the lines it reaches.
    for (int i = 0; i < 3 && i < field.size(); ++i)
        lines[i]->setCharValue(field.at(i).toLatin1());
}

void PiParkingGate::receiveInput(QString field)
{
    const QList<DigitalInput *> &list = inputs();
    for (int i = 0; i < list.size(); ++i) {
        // A position past the end of the field reads as 0 and any digit but 0 as 1; a 1 in the
        // mask then flips it. With mask "000110" the field "000100" gives 0, 0, 0, 0, 1, 0.
        const bool raw = i < field.size() && digit(field.at(i)) != 0;
        const bool inverted = i < m_inputMask.size() && digit(m_inputMask.at(i)) != 0;
        list.at(i)->setValue(raw != inverted);
    }
}

void PiParkingGate::receiveStatus(QString status)
{
    if (status == m_peerStatus)
        return;
    m_peerStatus = status;
    qCWarning(lcParking).noquote() << objectName() + QStringLiteral(" - Poslao status: ") + status;
}

// With exactly one end input on, the state is that end. Otherwise a gate last seen at an end has
// left it and is moving to the other; an unknown or moving state stays.
void PiParkingGate::processInput()
{
    const bool open = gateOpen()->value();
    const bool closed = gateClosed()->value();
    if (open && !closed)
        setState(stOpen);
    else if (!open && closed)
        setState(stClosed);
    else if (state() == stOpen)
        setState(stClosing);
    else if (state() == stClosed)
        setState(stOpening);
    updateCommand();
}

// With a pulseOn() of 500, a line wished on stays on until the first call more than 500 ms later.
void PiParkingGate::drive(DigitalOutput *line, DigitalOutput *other, State end)
{
    const QDateTime now = Clock::now();
    if (state() == end) {
        line->setWanted(false);
        other->setWanted(false);
        return;
    }
    // An opposite line still wished on has not been released yet: the reversal pause starts when it is.
    if (line->wanted()) {
        if (line->lastOnWish.msecsTo(now) > pulseOn())
            line->setWanted(false);
    } else if (line->lastOffWish.msecsTo(now) > pulseOff() && !other->wanted()
               && other->lastOffWish.msecsTo(now) > reversalPause) {
        line->setWanted(true);
    }
    // Released after the test above, which must still see whether the opposite line was wished on
    // when the call began.
    other->setWanted(false);
}

void PiParkingGate::rollCall()
{
    if (m_nextRollCall.isValid() && Clock::now() < m_nextRollCall) {
        scheduleWake();
        return;
    }
    m_rolling = true;
    if (interval() > 0)
        rollCallTimer()->start();

    DigitalOutput *o = openLine();
    DigitalOutput *c = closeLine();
    DigitalOutput *s = semaphore();
    switch (command()) {
    case cmdOpen:
    case cmdPass:
        drive(o, c, stOpen);
        break;
    case cmdClose:
        drive(c, o, stClosed);
        break;
    default:
        o->setWanted(false);
        c->setWanted(false);
        break;
    }

    // When a line is not yet set, all three wishes go out together, such as "i100" for open alone;
    // with the status part the payload becomes "i100s0?". Once the lines are set and the status is
    // "0", only cmdCheck still sends something.
    QByteArray payload;
    if (!o->isSet() || !c->isSet() || !s->isSet())
        payload += 'i' + QByteArray(1, wish(o)) + wish(c) + wish(s);
    if (command() == cmdCheck || m_peerStatus != QLatin1String("0"))
        payload += "s0";
    if (!payload.isEmpty())
        write(payload + '?');
    m_nextRollCall = Clock::now().addMSecs(1000);
    scheduleWake();
}

void PiParkingGate::scheduleWake()
{
    if (interval() > 0 || !m_rolling)
        return;
    // A time already past gives 0, and the wait is capped at one second.
    m_wake->start(int(qBound<qint64>(0, Clock::now().msecsTo(m_nextRollCall), 1000)));
}

void PiParkingGate::red()
{
    semaphore()->setWanted(true);
}

void PiParkingGate::green()
{
    semaphore()->setWanted(false);
}
