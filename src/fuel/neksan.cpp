/*
 * Decodes the byte stream of the dispensers and answers it. read() pairs each address character
 * with its byte, handleByte() collects packets in that dispenser's own state, and processData()
 * acts on a packet whose checksum holds. Replies take two routes: ACK and DC1 go out at once,
 * while price and block packets are queued and leave when the dispenser sends DC1. Bytes sent also
 * come back as echoes, which flags and leading digits tell apart from real traffic.
 */
#include "neksan.h"

#include "fuel/fuellog.h"

#include <QDebug>

namespace {

// Bare hexadecimal digits: queue() adds STX and ETX, sendData() the checksum. The leading 31 and
// 34 are how processData() knows the echo of such a packet.
const char pricesLow[] = "31F0000000000290049000000000079000079120400002290010";
const char pricesHigh[] = "31F000000000029004900590000007900007912340000259004029001";
const char blockDigits[] = "34F00";

} // namespace

Neksan::Neksan(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("KMUX"));
}

// Digit 4 becomes 0xB4, as 15 - 4 is 0xB. The two halves add up to 15, so a digit byte can't equal
// a control character or the filler, and handleByte() can switch on the raw byte.
uchar Neksan::digitByte(int digit)
{
    const uchar low = uchar(digit & 0x0F);
    return uchar(((15 - low) << 4) | low);
}

int Neksan::digitOf(uchar byte)
{
    const int low = byte & 0x0F;
    return (byte >> 4) == 15 - low ? low : -1;
}

QByteArray Neksan::queuedPacket(int ta) const
{
    if (!valid(ta))
        return QByteArray();
    const Dispenser &d = m_ta[ta];
    return QByteArray(reinterpret_cast<const char *>(d.packet), d.packetLength);
}

int Neksan::enqCount(int ta) const
{
    return valid(ta) ? m_ta[ta].enq : 0;
}

int Neksan::traceIndex(int ta) const
{
    return valid(ta) ? m_ta[ta].traceIndex : 0;
}

uchar Neksan::lastSale(int ta) const
{
    return valid(ta) ? m_ta[ta].lastSale : noSale;
}

void Neksan::setBlocked(int ta, int nozzle, bool blocked)
{
    if (valid(ta) && nozzle >= 0 && nozzle < nozzles)
        m_ta[ta].blocked[nozzle] = blocked;
}

void Neksan::write(QByteArray data)
{
    emit sent(data);
}

void Neksan::read(QByteArray data)
{
    for (const char byte : qAsConst(data))
        handle(uchar(byte));
}

void Neksan::handle(uchar byte)
{
    if (m_current == 0) {
        // Characters "0" to "5" select dispensers 1 to 6. Another byte leaves m_current at 0 and
        // is skipped, so the pairing finds its place again at the next address character.
        const int ta = uchar(byte - 47);
        m_current = valid(ta) ? ta : 0;
        return;
    }
    const int ta = m_current;
    m_current = 0;
    handleByte(ta, byte);
}

void Neksan::store(Dispenser &d, uchar byte)
{
    d.sum = uchar(d.sum + byte);
    // A packet longer than the buffer is summed to the end, never stored, and not acknowledged.
    if (d.index + 1 >= receiveSize) {
        d.corrupt = true;
        return;
    }
    ++d.index;
    d.receive[d.index] = byte;
    d.length = d.index + 1;
}

// Runs one dispenser's receiver. After ETX the next byte is the checksum and is taken before the
// switch, since its value may equal a control character.
void Neksan::handleByte(int ta, uchar byte)
{
    Dispenser &d = m_ta[ta];
    if (d.checksumDue) {
        // One filler may stand before the checksum. Clearing the count makes a second 0xFF count
        // as the checksum itself.
        if (byte == FILLER && d.fillers != 0) {
            d.fillers = 0;
            return;
        }
        d.checksumDue = false;
        // STX is not summed but ETX is, as in sendData(). A packet whose sum does not match is
        // dropped without an answer.
        d.sum = uchar(d.sum - byte);
        if (d.sum != 0)
            return;
        if (d.corrupt) {
            qCWarning(lcFuel) << objectName() << " Paket je korumpiran, ne potvrdjujem takav prijem";
            d.corrupt = false;
            return;
        }
        processData(ta);
        return;
    }
    switch (byte) {
    case STX:
        d.receive[0] = STX;
        d.index = 0;
        d.length = 1;
        d.sum = 0;
        d.fillers = 1;
        d.inPacket = true;
        d.corrupt = false;
        return;
    case ETX:
        store(d, byte);
        d.checksumDue = true;
        d.inPacket = false;
        ++d.fillers;
        return;
    case ENQ:
        nextEvent(ta, 0xAA);
        nextEvent(ta, ENQ);
        // The 16th ENQ gives the dispenser the line, and the count starts again.
        if (++d.enq > 15) {
            giveLine(ta);
            d.enq = 0;
        }
        break;
    case ACK:
        nextEvent(ta, 0xAA);
        nextEvent(ta, ACK);
        // Set by ack(): the next ACK is taken for the echo of the one sent.
        if (d.ackEcho) {
            d.ackEcho = false;
            qCDebug(lcFuel) << objectName() << " Dajem Potvrdu ECHO";
        }
        break;
    case DC1:
        nextEvent(ta, 0xAA);
        nextEvent(ta, DC1);
        if (d.lineEcho) {
            d.lineEcho = false;
            qCDebug(lcFuel) << objectName() << " Dajem rijec ECHO";
        } else if (d.packetLength > 0) {
            // The packet stays queued after sending, so a later DC1 sends it again until another
            // packet replaces it.
            sendData(ta);
        }
        break;
    case FILLER:
        if (!d.inPacket)
            return;
        // Each byte raises the count and the filler following it brings it back to 0, which drops
        // that filler. A filler that leaves another count is stored as data.
        if (--d.fillers != 0)
            store(d, byte);
        return;
    default:
        if (d.inPacket && digitOf(byte) < 0)
            d.corrupt = true;
        break;
    }
    // Control characters and digits alike.
    ++d.fillers;
    if (d.inPacket)
        store(d, byte);
}

int Neksan::digitAt(const Dispenser &d, int position) const
{
    if (position >= d.length || position >= receiveSize)
        return -1;
    return digitOf(d.receive[position]);
}

void Neksan::processData(int oodKoga)
{
    if (!valid(oodKoga))
        return;
    Dispenser &d = m_ta[oodKoga];
    d.index = 0;
    // Position 0 holds STX, so the digits start at 1. A report of 0, 2, F, 0 carries its kind at
    // position 5 and the nozzle at 6; 0, 3 is a sale.
    const int first = digitAt(d, 1);
    const int second = digitAt(d, 2);
    if (first == 0 && second == 2 && digitAt(d, 3) == 15 && digitAt(d, 4) == 0) {
        const int nozzle = digitAt(d, 6);
        switch (digitAt(d, 5)) {
        case 0xC:
            nextEvent(oodKoga, 0xAA);
            // The trace records the kind digit as its line byte: C is 0x3C, and likewise 6 is
            // 0x96, E is 0x1E and 4 is 0xB4.
            nextEvent(oodKoga, 0x3C);
            ack(oodKoga);
            // Nozzles past the flags are not blocked.
            if (nozzle >= 0 && nozzle < nozzles && d.blocked[nozzle])
                block(oodKoga);
            else
                sendPrices(oodKoga);
            qCDebug(lcFuel) << objectName() << " Podignut Pistolj-" << nozzle << " na TA-" << oodKoga;
            break;
        case 0x6:
            nextEvent(oodKoga, 0xAA);
            nextEvent(oodKoga, 0x96);
            ack(oodKoga);
            qCDebug(lcFuel) << objectName() << " Postavljene Cijene na TA-" << oodKoga;
            break;
        case 0xE:
            nextEvent(oodKoga, 0xAA);
            nextEvent(oodKoga, 0x1E);
            ack(oodKoga);
            qCDebug(lcFuel) << objectName() << " Ukljucena Pumpa na TA-" << oodKoga << " Ruka-" << nozzle;
            break;
        case 0x4:
            nextEvent(oodKoga, 0xAA);
            nextEvent(oodKoga, 0xB4);
            ack(oodKoga);
            qCDebug(lcFuel) << objectName() << " Blokiran TA-" << oodKoga;
            break;
        default:
            break;
        }
        return;
    }
    if (first == 0 && second == 3) {
        nextEvent(oodKoga, 0xAA);
        nextEvent(oodKoga, 0xC3);
        saveCount(oodKoga);
        return;
    }
    if (first == 3 && second == 1) {
        qCDebug(lcFuel) << objectName() << " Dajem CIJENE ECHO";
        return;
    }
    if (first == 3 && second == 4) {
        qCDebug(lcFuel) << objectName() << " Blokiram TA ECHO";
        return;
    }
    if (d.length > 1 && d.receive[1] == ETX)
        qCDebug(lcFuel) << objectName() << " KMUX se resetovao";
}

// Returns false for a newly recorded sale, and true for a repeated report or one marked as not
// carried out. The acknowledgement comes first, so a repeat is answered too.
bool Neksan::saveCount(int oodKoga)
{
    if (!valid(oodKoga))
        return false;
    Dispenser &d = m_ta[oodKoga];
    ack(oodKoga);
    const uchar counter = uchar(digitAt(d, 16));
    if (counter == d.lastSale) {
        qCDebug(lcFuel) << objectName() << " Ponovljeno Tocenje";
        return true;
    }
    d.lastSale = counter;
    // The index stays below traceSize, so the terminator fits. The trace then starts over for the
    // next sale.
    d.trace[d.traceIndex] = 0;
    const QByteArray trace(reinterpret_cast<const char *>(d.trace), d.traceIndex);
    qCDebug(lcFuel) << objectName() << "PrikaziPodatke" << QString::fromLatin1(trace);
    d.traceIndex = 0;
    // Least significant digit first.
    const auto number = [&d, this](int from, int count) {
        // Digits 0, 5, 2, 1, 0 from position 5 on are read backwards as 01250, shown as 12.5 after
        // the division by 100. An unreadable digit counts as 0.
        double value = 0;
        for (int at = from + count - 1; at >= from; --at)
            value = value * 10 + qMax(digitAt(d, at), 0);
        return value;
    };
    qCDebug(lcFuel) << objectName()
                    << QStringLiteral(" TA-%1 Ruka-%2, Litara %3, Evra %4")
                           .arg(oodKoga)
                           .arg(digitAt(d, 17))
                           .arg(number(5, 5) / 100, 0, 'g')
                           .arg(number(10, 6) / 100, 0, 'g');
    if (d.length > 18 && (d.receive[18] & 1)) {
        qCDebug(lcFuel) << objectName() << "Nije izvrseno tocenje";
        // noSale is 16, outside the digits 0 to 15, so the next report is not taken for a repeat
        // even with the same counter.
        d.lastSale = noSale;
        return true;
    }
    return false;
}

void Neksan::nextEvent(int kome, uchar znak)
{
    if (!valid(kome))
        return;
    Dispenser &d = m_ta[kome];
    // Entries come in pairs: 0xAA precedes a byte received, FILLER a byte sent. At the end of the
    // buffer writing wraps to the start.
    d.trace[d.traceIndex] = znak;
    d.traceIndex = (d.traceIndex + 1) % traceSize;
}

void Neksan::sendChar(char znak, int kome)
{
    const char address = addressOf(kome);
    // The address and character pair is sent twice in one write.
    const char pair[] = { address, znak, address, znak };
    write(QByteArray(pair, sizeof pair));
}

void Neksan::ack(int kome)
{
    if (!valid(kome))
        return;
    sendChar(char(ACK), kome);
    m_ta[kome].ackEcho = true;
    nextEvent(kome, FILLER);
    nextEvent(kome, ACK);
}

void Neksan::giveLine(int kome)
{
    if (!valid(kome))
        return;
    sendChar(char(DC1), kome);
    m_ta[kome].lineEcho = true;
    nextEvent(kome, FILLER);
    nextEvent(kome, DC1);
}

// Replaces the packet queued before. The caller checks the dispenser number, and the digits must
// leave room for STX and ETX in packetSize.
void Neksan::queue(int ta, const QByteArray &digits)
{
    Dispenser &d = m_ta[ta];
    d.packetLength = 0;
    d.packet[d.packetLength++] = STX;
    for (const char digit : digits)
        d.packet[d.packetLength++] = digitByte(QByteArray(1, digit).toInt(nullptr, 16));
    d.packet[d.packetLength++] = ETX;
}

// Only queues the prices; they go out when the dispenser next sends a DC1 that is not an echo.
bool Neksan::sendPrices(int rbrTA)
{
    if (!valid(rbrTA))
        return false;
    queue(rbrTA, rbrTA <= 2 ? QByteArray(pricesLow) : QByteArray(pricesHigh));
    return true;
}

void Neksan::block(int rbrTA)
{
    if (!valid(rbrTA))
        return;
    queue(rbrTA, QByteArray(blockDigits));
}

// Sends each byte behind the address, with a filler after each packet byte. The block packet
// becomes C3 B4 0F F0 F0 03, whose sum modulo 256 is 0x69; with addresses and fillers that makes
// 32 bytes.
void Neksan::sendData(int kome)
{
    if (!valid(kome))
        return;
    const Dispenser &d = m_ta[kome];
    if (d.packetLength < 2)
        return;
    const char address = addressOf(kome);
    QByteArray out;
    out.reserve(6 + d.packetLength * 4);
    const auto pair = [&out, address](uchar byte) {
        out.append(address);
        out.append(char(byte));
    };
    pair(FILLER);
    pair(STX);
    pair(FILLER);
    uchar sum = 0;
    for (int at = 1; at < d.packetLength; ++at) {
        pair(d.packet[at]);
        pair(FILLER);
        sum = uchar(sum + d.packet[at]);
    }
    pair(sum);
    write(out);
    nextEvent(kome, FILLER);
    // The second digit stands for the whole packet in the trace: 0xE1 for prices, 0xB4 for a
    // block.
    nextEvent(kome, d.packet[2]);
}
