/*
 * Joins a parking gate to the Rampa it owns. Incoming bytes go from read() through received to the
 * controller, and its frames return through write() and sent. StanjeLPT brings the decoded inputs
 * back as the gate's own lines, and a roll call follows.
 */
#include "emiparkinggate.h"

#include "io/digitalinput.h"
#include "io/digitaloutput.h"
#include "parking/rampa.h"

EmiParkingGate::EmiParkingGate(QObject *parent)
    : ParkingGate(parent)
    , m_controller(new Rampa(this))
{
    connect(this, &QObject::objectNameChanged, m_controller, &QObject::setObjectName);
    connect(m_controller, &Rampa::sent, this, &EmiParkingGate::write);
    connect(this, &EmiParkingGate::received, m_controller, &Rampa::read);
    connect(m_controller, &Rampa::StanjeLPT, this, &EmiParkingGate::inputReceived);
}

void EmiParkingGate::read(QByteArray data)
{
    emit received(data);
}

void EmiParkingGate::write(QByteArray data)
{
    emit sent(data);
}

void EmiParkingGate::open()
{
    Barrier::open();
    rollCall();
}

void EmiParkingGate::close()
{
    Barrier::close();
    rollCall();
}

void EmiParkingGate::sendOpen()
{
    m_controller->pulseOpen();
}

void EmiParkingGate::sendClose()
{
    m_controller->pulseClose();
}

// Sends nothing; inputs arrive with the controller's StanjeLPT signal.
void EmiParkingGate::sendCheck() { }

void EmiParkingGate::red()
{
    semaphore()->setCharValue('1');
    m_controller->red();
}

void EmiParkingGate::green()
{
    semaphore()->setCharValue('0');
    m_controller->green();
}

// Copies all six inputs before processInput(), so the roll call at the end does not run on a
// half-updated set of lines.
void EmiParkingGate::inputReceived()
{
    const auto line = [](DigitalInput *input, bool value) { input->setCharValue(value ? '1' : '0'); };
    line(button(), m_controller->getButton());
    line(frontLoop(), m_controller->getAccessSensor());
    line(passLoop(), m_controller->getPassSensor());
    line(gateOpen(), m_controller->getGateIsOpen());
    line(gateClosed(), m_controller->getGateIsClosed());
    line(gateSafety(), m_controller->getGateSafety());
    processInput();
}

void EmiParkingGate::processInput()
{
    rollCall();
}
