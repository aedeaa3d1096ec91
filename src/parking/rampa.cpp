/*
 * Drives a barrier controller over a byte line. Outgoing commands and polls go through frame(),
 * which adds header, sequence bytes and CRC; incoming bytes gather in readChar() until a packet is
 * complete, and handlePacket() answers it and spreads its bits over the flags, loops and signals.
 * Both directions share m_sequence, taken from the last packet, and m_send, the frame built last.
 * rollCall() picks the next command by comparing the barrier's command with the flags the
 * controller last reported.
 */
#include "rampa.h"
#include "parking/inductionloop.h"
#include "parking/parkinglog.h"

#include "core/clock.h"
#include "io/crccalc.h"

#include <QDebug>

namespace {

bool bit(uchar byte, int n)
{
    return (byte >> n) & 1;
}

} // namespace

Rampa::Rampa(QObject *parent)
    : Barrier(parent)
    , m_accessLoop(new InductionLoop(QStringLiteral("TasterPetlja")))
    , m_passLoop(new InductionLoop(QStringLiteral("ProlazPetlja")))
{
}

// The loops are not Qt children, so the registry does not list them under the controller.
Rampa::~Rampa()
{
    delete m_accessLoop;
    delete m_passLoop;
}

// A poll comes to 8 bytes, a three-byte command to 12: six of header, one for the length, three of
// data and two of CRC. The length byte is left out when there is no command.
QByteArray Rampa::frame(uchar destination, uchar first, uchar second, const QByteArray &command)
{
    // Callers read m_sequence before the call, so after a reset the first frame still carries 0
    // and 1, and the following ones start from 1.
    if (m_sequence == 0)
        m_sequence = 1;
    QByteArray f;
    f.reserve(bufferSize);
    f.append(char(0xAA)).append(char(0x55)).append(char(destination)).append(char(0x00));
    f.append(char(first)).append(char(second));
    if (!command.isEmpty())
        f.append(char(command.size())).append(command);
    // The CRC covers the header too and goes out low byte first.
    const quint16 crc = CRCCalc::CRC16MCURampa(f);
    f.append(char(crc & 0xFF)).append(char(crc >> 8));
    return f;
}

void Rampa::sendCommand(uchar a, uchar b, uchar c)
{
    const uchar s = m_sequence;
    const char command[] = { char(a), char(b), char(c) };
    // The second sequence byte wraps: 255 is followed by 0.
    m_send = frame(controllerAddress, s, uchar(s + 1), QByteArray(command, 3));
    write(m_send);
}

void Rampa::poll()
{
    const uchar s = m_sequence;
    m_send = frame(controllerAddress, s, uchar(s + 1), QByteArray());
    write(m_send);
}

void Rampa::holdOpen()
{
    sendCommand(0xFF, 0xFF, 0x00);
}

void Rampa::stopOpen()
{
    sendCommand(0xFF, 0x00, 0x00);
}

void Rampa::pulseOpen()
{
    sendCommand(0xFF, 0x00, 0x02);
}

void Rampa::holdClose()
{
    sendCommand(0xF6, 0xFF, 0xFF);
}

void Rampa::stopClose()
{
    sendCommand(0xF6, 0x00, 0x00);
}

void Rampa::pulseClose()
{
    sendCommand(0xF6, 0x00, 0x02);
}

void Rampa::red()
{
    sendCommand(0xED, 0xFF, 0xFF);
}

void Rampa::green()
{
    sendCommand(0xED, 0x00, 0x00);
}

// Only builds the answer in m_send; handlePacket() writes it. Its two sequence bytes are equal,
// except after a reset, when they are 0 and 1.
void Rampa::ack()
{
    const uchar s = m_sequence;
    m_send = frame(m_ackDestination, s, s == 0 ? 1 : s, QByteArray(3, '\0'));
}

void Rampa::receive(QByteArray message)
{
    read(message);
}

void Rampa::read(QByteArray data)
{
    emit received(data);
    for (const char byte : qAsConst(data))
        readChar(uchar(byte));
}

void Rampa::write(QByteArray data)
{
    emit sent(data);
}

// The roll call follows at once, so the command need not wait for the next one.
void Rampa::open()
{
    Barrier::open();
    rollCall();
}

void Rampa::close()
{
    Barrier::close();
    rollCall();
}

void Rampa::rollCall()
{
    switch (command()) {
    case cmdOpen:
    case cmdPass:
        // An opposite output reported active is stopped first; the end position then decides
        // between stopping and holding this one.
        if (m_outClose)
            stopClose();
        if (m_gateIsOpen && !m_gateIsClosed)
            stopOpen();
        else
            holdOpen();
        break;
    case cmdClose:
        if (m_outOpen)
            stopOpen();
        if (m_gateIsClosed && !m_gateIsOpen)
            stopClose();
        else
            holdClose();
        break;
    default:
        poll();
        break;
    }
}

void Rampa::readChar(uchar byte)
{
    const qint64 now = Clock::elapsed();
    if (!m_receive.isEmpty() && now - m_lastByte > byteGapMs)
        m_receive.clear();
    m_lastByte = now;

    if (m_receive.isEmpty()) {
        if (byte == 0xAA)
            m_receive.append(char(byte));
        return;
    }
    if (m_receive.size() == 1) {
        if (byte == 0x55)
            m_receive.append(char(byte));
        else
            m_receive.clear();
        return;
    }
    m_receive.append(char(byte));
    if (m_receive.size() >= bufferSize) {
        m_receive.clear();
        return;
    }
    // A packet is complete at its data length plus 9: five data bytes make 14. The first test also
    // keeps the length byte from being read before it has arrived.
    if (m_receive.size() <= 8 || m_receive.size() != uchar(m_receive.at(6)) + 9)
        return;
    const QByteArray packet = m_receive;
    // Emptied before handling, so that bytes read meanwhile start a new frame.
    m_receive.clear();
    const uchar source = uchar(packet.at(3));
    // Over a whole packet, its own CRC bytes included, the CRC has to come to 0.
    if (CRCCalc::CRC16MCURampa(packet) != 0 || (source != controllerAddress && source != controllerAddress + 1))
        return;
    if (!handlePacket(packet)) {
        qCCritical(lcParking).noquote() << "Greska obrade MC Paketa ";
        m_receive.clear();
    }
}

bool Rampa::handlePacket(const QByteArray &packet)
{
    // The fields below need five data bytes; a shorter packet would be read past its end.
    if (uchar(packet.at(6)) < 5)
        return false;
    const uchar a = uchar(packet.at(4));
    const uchar b = uchar(packet.at(5));
    if (a == 0 && b == 0)
        qCCritical(lcParking).noquote() << objectName() + QStringLiteral(" Reset ");
    // ack() repeats this number, so it is stored first.
    m_sequence = b;
    // Differing sequence bytes ask for an answer, equal ones get none.
    if (a != b) {
        m_ackDestination = uchar(packet.at(3));
        ack();
        write(m_send);
    }

    const uchar outputs = uchar(packet.at(7));
    setOutAvailable(bit(outputs, 5));
    // These two outputs are active at 0: 0x40 means opening on, closing off.
    setOutClose(!bit(outputs, 6));
    setOutOpen(!bit(outputs, 7));

    const uchar inputs = uchar(packet.at(8));
    setGateIsOpen(bit(inputs, 0));
    setGateIsClosed(bit(inputs, 1));
    // Between the ends, or with both reported, the last state stays.
    if (m_gateIsOpen != m_gateIsClosed)
        setState(m_gateIsOpen ? stOpen : stClosed);
    setGateSafety(bit(inputs, 2));

    setAccessSensor(bit(inputs, 3));
    m_accessLoop->report(m_accessSensor);

    const bool passing = bit(inputs, 4);
    if (m_passSensor && !passing) {
        setPassSensor(false);
        // A loop clearing under a closed barrier is no vehicle that passed.
        if (!m_gateIsClosed) {
            emit passed();
            m_passLoop->report(false);
        }
    } else if (!m_passSensor && passing) {
        setPassSensor(true);
        m_passLoop->report(true);
    }

    // The signals repeat with every packet that has the bit set, not just the first; buttonSafe()
    // comes before button().
    if (bit(inputs, 5)) {
        setButon(true);
        if (command() == cmdOpen) {
            qCWarning(lcParking).noquote()
                << objectName() + QStringLiteral(" taster nije aktivan za vrijeme otvaranja kapije");
        } else {
            if (m_accessSensor) {
                qCDebug(lcParking).noquote() << objectName() + QStringLiteral("pritisnut taster sa aktivnom petljom");
                emit buttonSafe();
            } else {
                qCDebug(lcParking).noquote() << objectName() + QStringLiteral("pritisnut taster bez aktivne petlje");
            }
            emit button();
        }
    } else {
        setButon(false);
    }

    // Low byte first: 0x34, 0x12 gives 0x1234.
    m_value = quint16(uchar(packet.at(9)) | (uchar(packet.at(10)) << 8));

    // Bits 0 and 6 of the status are inverted, so f = 0 gives 0x41. The signal comes after the
    // flags are set, since RampaFr reads them from here when it arrives.
    const uchar f = uchar(packet.at(11));
    uchar status = 0;
    status |= uchar(!bit(f, 5)) << 0;
    status |= uchar(bit(f, 4)) << 1;
    status |= uchar(bit(f, 6)) << 3;
    status |= uchar(bit(f, 7)) << 5;
    status |= uchar(!bit(f, 3)) << 6;
    emit StanjeLPT(status);
    return true;
}

// Like the setters below, stores before it signals and stays silent when nothing changes.
void Rampa::setOutAvailable(bool value)
{
    if (value == m_outAvailable)
        return;
    m_outAvailable = value;
    emit outAvailableChanged(value);
}

void Rampa::setOutClose(bool value)
{
    if (value == m_outClose)
        return;
    m_outClose = value;
    emit outCloseChanged(value);
}

void Rampa::setOutOpen(bool value)
{
    if (value == m_outOpen)
        return;
    m_outOpen = value;
    emit outOpenChanged(value);
}

void Rampa::setPassSensor(bool value)
{
    if (value == m_passSensor)
        return;
    m_passSensor = value;
    emit passSensorChanged(value);
}

void Rampa::setAccessSensor(bool value)
{
    if (value == m_accessSensor)
        return;
    m_accessSensor = value;
    emit accessSensorChanged(value);
}

void Rampa::setButon(bool value)
{
    if (value == m_button)
        return;
    m_button = value;
    emit buttonChanged(value);
}

void Rampa::setGateSafety(bool value)
{
    if (value == m_gateSafety)
        return;
    m_gateSafety = value;
    emit gateSafetyChanged(value);
}

void Rampa::setGateIsClosed(bool value)
{
    if (value == m_gateIsClosed)
        return;
    m_gateIsClosed = value;
    emit gateIsClosedChanged(value);
}

void Rampa::setGateIsOpen(bool value)
{
    if (value == m_gateIsOpen)
        return;
    m_gateIsOpen = value;
    emit gateIsOpenChanged(value);
}
