/*
 * Drives a door controller by sending one command letter per roll call and turning its answers
 * into the barrier's state. Bytes enter through read() into the request engine, which uses
 * frameStart() and scan() to cut frames; parseFrame() feeds these to the tilde parser, and that
 * calls execute(). Outgoing frames leave the engine through write() and sent.
 */
#include "garagedoor.h"
#include "parking/parkinglog.h"

#include <QChar>
#include <QDebug>

#include <cstring>

namespace {

QChar latin1(char byte)
{
    return QChar(QLatin1Char(byte));
}

// QChar classes cover Latin-1, so a byte such as 0xE9 also counts as a letter.
bool isCommandByte(char byte)
{
    const QChar c = latin1(byte);
    return c.isLower() || c.isUpper() || c.isDigit();
}

} // namespace

GarageDoor::GarageDoor(QObject *parent)
    : Barrier(parent)
    , m_parser([this](const QByteArray &command) { execute(command); })
    , m_engine(this, this)
{
    m_engine.setBufferLimit(maxAnswerBytes);
    m_engine.setOverflowText(QStringLiteral("(garagedoor) predugacak odgovor, odbacen do sljedeceg okvira"));
    connect(this, &QObject::objectNameChanged, &m_engine, &QObject::setObjectName);
    connect(&m_engine, &RequestEngine::sent, this, &GarageDoor::write);
    connect(&m_engine, &RequestEngine::unsolicited, this, &GarageDoor::parseFrame);
}

int GarageDoor::frameStart(const char *data, int size) const
{
    const void *tilde = std::memchr(data, '~', size_t(size));
    return tilde ? int(static_cast<const char *>(tilde) - data) : -1;
}

// "~" and a byte that is not our address is a frame of its own that the parser ignores; ours runs over
// letters and digits up to and including the first other byte.
FrameReader::Scan GarageDoor::scan(const char *data, int size, int &length) const
{
    if (size < 2)
        return More;
    if (!isOurs(data[1])) {
        length = 2;
        return Whole;
    }
    for (int i = 2; i < size; ++i) {
        if (!isCommandByte(data[i])) {
            length = i + 1;
            return Whole;
        }
    }
    return More;
}

void GarageDoor::setAddress(int address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged(address);
}

void GarageDoor::receive(QByteArray message)
{
    read(message);
}

void GarageDoor::read(QByteArray data)
{
    emit received(data);
    m_engine.read(data);
}

void GarageDoor::write(QByteArray data)
{
    emit sent(data);
}

void GarageDoor::open()
{
    Barrier::open();
    rollCall();
}

void GarageDoor::close()
{
    Barrier::close();
    rollCall();
}

// A hold mode outranks the stored command. Otherwise open and pass share 'g', close sends 'd', and
// check or an unknown command sends 'p'.
void GarageDoor::rollCall()
{
    if (mode() == HoldOpen) {
        sendFrame('g');
        return;
    }
    if (mode() == HoldClose) {
        sendFrame('d');
        return;
    }
    switch (command()) {
    case cmdOpen:
    case cmdPass:
        sendFrame('g');
        break;
    case cmdClose:
        sendFrame('d');
        break;
    default:
        sendFrame('p');
        break;
    }
}

// The address travels as one raw byte, its low eight bits: address 65 and 'g' give "~Ag" and CR
// LF.
void GarageDoor::sendFrame(char letter)
{
    // Outside any request: the controller answers when it likes, and an answer half read when a roll call
    // goes out is kept.
    m_engine.write(QByteArray("~") + char(m_address & 0xff) + letter + "\r\n");
}

void GarageDoor::parseFrame(const QByteArray &frame)
{
    for (const char byte : frame)
        m_parser.feed(byte, m_address);
}

// Takes exactly two letters, the echoed command and the state: "gG" sets stOpen, "pS" sets
// stClosing. A wrong first letter or length leaves the state alone.
void GarageDoor::execute(QByteArray cmd)
{
    if (cmd.isEmpty() || !QByteArray("dgpu").contains(cmd.at(0))) {
        qCDebug(lcParking).noquote() << QStringLiteral("(garagedoor) nepoznata komanda ") + QString::fromLatin1(cmd);
        return;
    }
    if (cmd.size() != 2) {
        qCDebug(lcParking).noquote() << QStringLiteral("neispravna komanda ") + QString::fromLatin1(cmd);
        return;
    }
    State state = stUnknown;
    switch (cmd.at(1)) {
    case 'G':
        state = stOpen;
        break;
    case 'D':
        state = stClosed;
        break;
    case 'P':
        state = stOpening;
        break;
    case 'S':
        state = stClosing;
        break;
    case 'N':
        state = stUnknown;
        break;
    // An unlisted state letter is logged and still reaches setState() as stUnknown.
    default:
        qCDebug(lcParking).noquote() << QStringLiteral("neispravno stanje ") + QString::fromLatin1(cmd);
        break;
    }
    setState(state);
}
