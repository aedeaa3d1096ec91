/*
 * Owns the lines of a barrier and turns their changes into signals: the button goes through the
 * ticket checks, and the pass loop going false reports a car gone by. The roll call runs on the
 * timer and on each command change. sendOpen, sendClose and processInput only log an error here,
 * so a subclass has to override them, while sendCheck may stay empty. Bytes pass through read and
 * write unchanged, as signals.
 */
#include "parkinggate.h"
#include "parking/parkinglog.h"

#include "core/timer.h"
#include "io/digitalinput.h"
#include "io/digitaloutput.h"

#include <QDebug>
#include <QStringList>

// m_inputs copies the line pointers, so it must stay declared after them in the class: members are
// initialised in declaration order.
ParkingGate::ParkingGate(QObject *parent)
    : Barrier(parent)
    , m_button(input(QStringLiteral("button")))
    , m_frontLoop(input(QStringLiteral("frontLoop")))
    , m_passLoop(input(QStringLiteral("passLoop")))
    , m_gateSafety(input(QStringLiteral("gateSafety")))
    , m_gateOpen(input(QStringLiteral("gateOpen")))
    , m_gateClosed(input(QStringLiteral("gateClosed")))
    , m_semaphore(output(QStringLiteral("semaphore")))
    , m_open(output(QStringLiteral("open")))
    , m_close(output(QStringLiteral("close")))
    , m_status(output(QStringLiteral("status")))
    , m_inputs({ m_button, m_frontLoop, m_passLoop, m_gateOpen, m_gateClosed, m_gateSafety })
    , m_rollCallTimer(new Timer(this))
{
    m_rollCallTimer->setObjectName(QStringLiteral("ParkingGate::RollCallTimer"));
    m_rollCallTimer->setSingleShot(false);
    // The timer is not started here; the roll call becomes periodic once setInterval gets a value
    // other than 0.
    m_rollCallTimer->setInterval(0);
    connect(m_rollCallTimer, &QTimer::timeout, this, &ParkingGate::rollCall);
    connect(m_button, &DigitalInput::onTrue, this, &ParkingGate::checkTicketRequest);
    connect(m_passLoop, &DigitalInput::onFalse, this, &ParkingGate::carPassed);
    // A new command is acted on at once instead of waiting for the next tick.
    connect(this, &Barrier::commandChanged, this, &ParkingGate::rollCall);
}

DigitalInput *ParkingGate::input(const QString &path)
{
    // The gate is the parent, so the line is deleted with it.
    auto *line = new DigitalInput(this);
    line->setPath(path);
    return line;
}

DigitalOutput *ParkingGate::output(const QString &path)
{
    auto *line = new DigitalOutput(this);
    line->setPath(path);
    return line;
}

int ParkingGate::interval() const
{
    return m_rollCallTimer->interval();
}

QString ParkingGate::pwm() const
{
    if (m_pulseOn == m_pulseOff)
        return QString::number(m_pulseOn);
    return QString::number(m_pulseOn) + QLatin1Char(':') + QString::number(m_pulseOff);
}

void ParkingGate::read(QByteArray data)
{
    emit received(data);
}

void ParkingGate::write(QByteArray data)
{
    emit sent(data);
}

void ParkingGate::receive(QByteArray message)
{
    read(message);
}

// Clears a manual command once the barrier has reached the state it asked for, so that it is not
// repeated. A check has no state to wait for and is done at once.
void ParkingGate::updateCommand()
{
    if (mode() != Manual)
        return;
    bool done = false;
    switch (command()) {
    case cmdOpen:
    case cmdPass:
        done = state() == stOpen;
        break;
    case cmdClose:
        done = state() == stClosed;
        break;
    case cmdCheck:
        done = true;
        break;
    default:
        break;
    }
    if (done)
        setCommand(cmdUnknown);
}

void ParkingGate::setSafeTicket(bool safeTicket)
{
    if (safeTicket == m_safeTicket)
        return;
    m_safeTicket = safeTicket;
    emit safeTicketChanged(safeTicket);
}

void ParkingGate::checkTicketRequest()
{
    if (mode() != Automatic) {
        qCWarning(lcParking).noquote() << objectName()
                + QStringLiteral("Odbijen zahtjev za ulaznicu, rampa nije u redovnom rezimu rada");
        return;
    }
    // cmdClose is the resting command here: under any other one the gate is still serving
    // somebody, and a second ticket is refused.
    if (command() != cmdClose) {
        qCWarning(lcParking).noquote() << objectName()
                + QStringLiteral("Odbijen zahtjev za ulaznicu, rampa nije slobodna");
        return;
    }
    // With safeTicket set, a request counts only while the front loop sees a vehicle; without it
    // the button alone is enough.
    if (m_safeTicket) {
        if (!m_frontLoop->value()) {
            qCCritical(lcParking).noquote()
                << objectName() + QStringLiteral(" - Odbijen zahtjev za ulaznicu (bez vozila)");
            return;
        }
        qCDebug(lcParking).noquote() << objectName() + QStringLiteral(" - Zatrazena ulaznica");
    } else {
        qCDebug(lcParking).noquote() << objectName() + QStringLiteral(" - Zatrazena ulaznica (bez vozila)");
    }
    emit ticketRequest();
}

void ParkingGate::sendOpen()
{
    qCCritical(lcParking).noquote() << "ParkingGate->sendOpen() TREBA OVERRIDE";
}

void ParkingGate::sendClose()
{
    qCCritical(lcParking).noquote() << "ParkingGate->sendClose() TREBA OVERRIDE";
}

void ParkingGate::sendCheck() { }

void ParkingGate::processInput()
{
    qCCritical(lcParking).noquote() << "ParkingGate->processInput() TREBA OVERRIDE";
}

void ParkingGate::setInterval(int interval)
{
    if (interval == m_rollCallTimer->interval())
        return;
    qCDebug(lcParking).noquote() << objectName() + QStringLiteral("Postavljanje tajmera za prozivku na ")
            + QString::number(interval);
    m_rollCallTimer->setInterval(interval);
    if (interval != 0)
        m_rollCallTimer->start();
    emit intervalChanged(interval);
}

void ParkingGate::setPwm(QString pwm)
{
    if (pwm == this->pwm())
        return;
    const QStringList parts = pwm.split(QLatin1Char(':'));
    m_pulseOn = parts.at(0).toInt();
    if (m_pulseOn == 0) {
        qCCritical(lcParking).noquote() << objectName()
                + QStringLiteral("Pwm napisati u formatu ms ili ms:ms (ms je vrijednost u milisekundama)");
    }
    // "500:1500" gives 500 on and 1500 off; "800" gives 800 for both and reads back as "800", as
    // "800:800" would.
    m_pulseOff = parts.size() >= 2 ? parts.at(1).toInt() : m_pulseOn;
    emit pwmChanged(this->pwm());
}
