/*
 * Shares one line among addressed masters: a write goes out under the address of the master that
 * sent it, and an incoming frame goes to the master registered for its address. Incoming bytes
 * drive a state machine from Idle through Address and Data, with Checksum after a "#", and its
 * state outlives the call. read and readV1 parse two formats with the same members, so they must
 * not be mixed within a frame. Both end in deliver.
 */
#include "tildeprotocol.h"
#include "io/iolog.h"

#include <QDebug>
#include <QMetaObject>

namespace {

const char Tilde = '~';
const char CarriageReturn = '\r';

bool isLowerLetter(char byte)
{
    return byte >= 'a' && byte <= 'z';
}

} // namespace

TildeProtocol::TildeProtocol(QObject *parent)
    : ProtocolLayer(parent)
{
}

void TildeProtocol::setAddressDelimiter(QString arg)
{
    if (arg == m_addressDelimiter)
        return;
    m_addressDelimiter = arg;
    emit addressDelimiterChanged(arg);
}

void TildeProtocol::setBufferSize(int bufferSize)
{
    // With 0 the loop in write would never advance.
    if (bufferSize < 1) {
        qCWarning(lcIo) << objectName() << "Neispravna velicina bafera" << bufferSize;
        return;
    }
    if (bufferSize == m_bufferSize)
        return;
    m_bufferSize = bufferSize;
    emit bufferSizeChanged(bufferSize);
}

// Finds the master whose signal is being handled, so it works only inside a slot call; on a direct
// call sender() is null and the write is given up. A master registered twice gets the first of its
// addresses in byte order.
bool TildeProtocol::senderAddress(QByteArray *address, bool *mark)
{
    QObject *from = sender();
    if (from) {
        for (auto it = masters.cbegin(); it != masters.cend(); ++it) {
            if (it.value() == from) {
                *address = it.key();
                *mark = checksumMarks.value(it.key());
                return true;
            }
        }
    }
    qCWarning(lcIo) << objectName() << (from ? from->objectName() : QString()) << " nema prijavljenu adresu";
    return false;
}

void TildeProtocol::write(QByteArray data)
{
    QByteArray address;
    bool mark = false;
    if (!senderAddress(&address, &mark))
        return;
    // Percent first, so that the escapes written later are not escaped again.
    data.replace("%", "%25");
    // read ends a frame at "\r" and starts one at "~", so neither can go out raw in a payload:
    // "a~b" leaves as "a%7Eb".
    data.replace("\r", "%0D");
    data.replace("\n", "%0A");
    data.replace("~", "%7E");
    data.replace("\xF0", "%F0");
    const QByteArray head = Tilde + address + m_addressDelimiter.toUtf8();
    // Ten escaped bytes with a buffer size of 4 make frames of 4, 4 and 2, each with the full
    // head. Empty data sends nothing.
    for (int from = 0; from < data.size(); from += m_bufferSize) {
        QByteArray frame = head + data.mid(from, m_bufferSize);
        if (mark)
            frame += "#****";
        frame += CarriageReturn;
        emit sent(frame);
    }
}

// Sends the data unescaped, in one frame and without the delimiter. The "\n" at the end is skipped
// by readCharV1, which is idle again after "\r".
void TildeProtocol::writeV1(QByteArray data)
{
    QByteArray address;
    bool mark = false;
    if (!senderAddress(&address, &mark))
        return;
    emit sent(Tilde + address + data + "\r\n");
}

void TildeProtocol::startFrame()
{
    m_state = Address;
    m_address.clear();
    m_checksum.clear();
    m_overflow = false;
    // A single stray byte, such as a "\n" after the "\r" of the last frame, is not worth a
    // warning.
    if (m_payload.size() > 1)
        qCWarning(lcIo) << objectName() << "Odbaceni podaci " << m_payload << ", stigao novi paket";
    m_payload.clear();
}

void TildeProtocol::append(QByteArray &part, char byte)
{
    if (m_overflow)
        return;
    if (part.size() < maxFrameBytes) {
        part.append(byte);
        return;
    }
    // part is one of the members cleared below, so its size is logged first. From here bytes are
    // swallowed until the next frame start resets m_overflow.
    qCWarning(lcIo) << objectName() << "Prepun bafer, odbaceno" << part.size() << "bajtova do novog paketa";
    m_overflow = true;
    m_state = Idle;
    m_address.clear();
    m_payload.clear();
    m_checksum.clear();
}

void TildeProtocol::read(QByteArray data)
{
    for (const char byte : data)
        readChar(byte);
}

void TildeProtocol::readChar(char byte)
{
    if (byte == Tilde) {
        // Any "~" starts a frame; one that cuts a payload short says so.
        if (m_state != Idle && !m_payload.isEmpty()) {
            qCWarning(lcIo) << objectName() << "Prekinut paket " << m_payload;
            // Cleared here so that startFrame does not report the same bytes again.
            m_payload.clear();
        }
        startFrame();
        return;
    }
    switch (m_state) {
    case Idle:
        // Bytes between frames are gathered only for startFrame to report and discard.
        append(m_payload, byte);
        break;
    case Address:
        // A lowercase letter or "_" ends the address. The letter already belongs to the payload,
        // the "_" does not: "~01abc" gives address "01" and payload "abc", "~01_ABC" gives "01"
        // and "ABC".
        if (isLowerLetter(byte) || byte == '_') {
            if (m_address.isEmpty()) {
                qCWarning(lcIo) << objectName() << "Greska protokola, nije prepoznata adresa";
                m_state = Idle;
                break;
            }
            QObject *master = masters.value(m_address);
            // Also taken when the master was registered but has since been destroyed, as the map's
            // guarded pointer is then null.
            if (!master) {
                qCWarning(lcIo) << objectName() << "Nije registrovan klijent sa adresom " << m_address;
                m_state = Idle;
                break;
            }
            m_master = master;
            m_payload.clear();
            if (byte != '_')
                m_payload.append(byte);
            m_state = Data;
        } else {
            append(m_address, byte);
        }
        break;
    case Data:
        if (byte == CarriageReturn) {
            // Set before delivery, because the master's read may run at once and lead back into
            // this parser.
            m_state = Idle;
            if (!m_payload.isEmpty())
                receivedData();
        } else if (byte == '#') {
            m_state = Checksum;
        } else {
            append(m_payload, byte);
        }
        break;
    case Checksum:
        if (byte == CarriageReturn) {
            m_state = Idle;
            // The field is not verified yet.
            if (m_checksum.size() == 2)
                qCWarning(lcIo) << objectName() << " //TODO Provjeri check sumu duzine 2 " << m_address;
            else if (m_checksum.size() == 4)
                qCWarning(lcIo) << objectName() << " //TODO Provjeri check sumu duzine 4 " << m_address;
            else
                qCWarning(lcIo) << objectName() << " Greska duzine checksum-podataka" << m_address;
            if (!m_payload.isEmpty())
                receivedData();
        } else {
            append(m_checksum, byte);
        }
        break;
    }
}

void TildeProtocol::receivedData()
{
    const QByteArray payload = QByteArray::fromPercentEncoding(m_payload);
    // Emptied before delivery, so that a nested read starts with no old bytes and startFrame does
    // not report a delivered payload as discarded.
    m_payload.clear();
    deliver(payload);
}

void TildeProtocol::deliver(const QByteArray &payload)
{
    // Called by name, so the master needs an invokable read(QByteArray). It runs at once in the
    // same thread and is queued for a master living in another.
    if (m_master)
        QMetaObject::invokeMethod(m_master, "read", Qt::AutoConnection, Q_ARG(QByteArray, payload));
    emit received(payload);
}

void TildeProtocol::readV1(QByteArray data)
{
    for (const char byte : data)
        readCharV1(byte);
}

void TildeProtocol::readCharV1(char byte)
{
    switch (m_state) {
    case Idle:
        // Only Idle looks for "~"; within a payload of this format it is ordinary data.
        if (byte == Tilde) {
            m_state = Address;
            m_address.clear();
            m_overflow = false;
        }
        return;
    case Address:
        // Digits and capitals form the address, and the first other byte ends it. "~01abc\r" gives
        // address "01" and payload "abc".
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z')) {
            append(m_address, byte);
            return;
        }
        if (m_address.isEmpty()) {
            qCWarning(lcIo) << objectName() << "Greska protokola, nije prepoznata adresa";
            m_state = Idle;
            return;
        }
        m_master = masters.value(m_address);
        if (!m_master) {
            qCWarning(lcIo) << objectName() << "Nije registrovan klijent sa adresom " << m_address;
            m_state = Idle;
            return;
        }
        m_payload.clear();
        m_state = Data;
        // Leaves the switch rather than the method: the byte that ended the address is still to be
        // handled below, as payload or as the end of the frame.
        break;
    default:
        break;
    }
    if (byte == CarriageReturn) {
        m_state = Idle;
        if (!m_payload.isEmpty()) {
            // The older format sends its payload unescaped.
            const QByteArray payload = m_payload;
            m_payload.clear();
            deliver(payload);
        }
        return;
    }
    append(m_payload, byte);
}
