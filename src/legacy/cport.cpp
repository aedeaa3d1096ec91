/*
 * Carries bytes over the transport that VrstaID selects: a serial line, TCP, UDP, a child process
 * or none. Otvori opens it, ObradiPaket collects received bytes in rxb and emits them, and
 * PosaljiPaket writes and then reports the packet. Only the serial kind uses the thread's loop,
 * which reads byte by byte and reopens a lost line; sockets and the process work through Qt
 * signals. The owner and the thread share the descriptor in m_fd, and m_txLock keeps it from being
 * closed during a write.
 */
#include "cport.h"

#include "core/clock.h"
#include "legacylog.h"

#include <QHostAddress>
#include <QMetaEnum>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

const QString CPort::defaultAddress = QStringLiteral("192.168.1.201");
QMap<int, CPort *> CPort::mapa;

namespace {

// The terminal speed of a rate; 0 for a rate the table does not hold, which keeps the line's speed.
speed_t terminalSpeed(qint64 baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 115200:
        return B115200;
    default:
        return 0;
    }
}

// Works for enums known to Qt's meta-object system; a value without a name gives an empty text.
template<typename E> QByteArray enumName(E value)
{
    return QByteArray(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

} // namespace

CPort::CPort(QObject *parent)
    : QThread(parent)
{
    Adresa = defaultAddress;
}

CPort::~CPort()
{
    // The flag is set before the wake-up: a thread about to pause sees it, and one already pausing
    // is woken, so neither sleeps out its full second.
    m_stop = true;
    {
        QMutexLocker lock(&m_pauseLock);
        m_wake.wakeAll();
    }
    requestInterruption();
    // The loop polls and reads the descriptor, so the thread must have ended before it is closed.
    wait();
    closeDescriptor();
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

QDateTime CPort::lastRX() const
{
    // The port's thread stamps these times as well, so the copy is taken under the lock.
    QMutexLocker lock(&m_timeLock);
    return m_lastRX;
}

QDateTime CPort::lastTX() const
{
    QMutexLocker lock(&m_timeLock);
    return m_lastTX;
}

void CPort::Otvori()
{
    // The kinds differ in when otvoren changes: the null, serial and UDP kinds set it before
    // returning, TCP waits for the connected signal, and the terminal kind runs its process to the
    // end without touching it.
    switch (VrstaID) {
    case KindNULL:
        otvoren = true;
        break;
    case KindRS232:
        // A running thread reopens the line itself; the owner never opens a second descriptor under it.
        if (isRunning() && !inPortThread())
            return;
        openSerial();
        break;
    case KindTCPIP:
        openTcp();
        break;
    case KindUDP:
        openUdp();
        break;
    case KindTerminal:
        runTerminal();
        break;
    default:
        break;
    }
}

void CPort::openSerial()
{
    const QByteArray path = Adresa.toLatin1();
    // O_NONBLOCK keeps the open from waiting for a carrier and is taken off again below, so that
    // later reads and writes block. O_NOCTTY keeps the line from becoming the controlling terminal
    // of the process.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    char slave[PATH_MAX] = {};
    // Succeeds only for the master side of a pseudo terminal; the name of the slave side, which
    // the other program has to open, then becomes Opis.
    if (fd >= 0 && ::ptsname_r(fd, slave, sizeof slave) == 0) {
        Opis = QString::fromLocal8Bit(slave);
        qCCritical(lcLegacy).noquote() << Adresa + QStringLiteral(" = pseudo terminal: ") + Opis;
        ::grantpt(fd);
        ::unlockpt(fd);
    }
    if (fd < 0) {
        qCCritical(lcLegacy).noquote() << QStringLiteral("Ne mogu da otvorim port ") + Adresa;
        otvoren = false;
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    termios tio = {};
    // Starts from the line's present settings, so that bits lineSettings does not name stay as
    // they are. TCSAFLUSH also throws away input that was received but not yet read.
    if (::tcgetattr(fd, &tio) == 0) {
        lineSettings(&tio, Baud, Parity);
        ::tcsetattr(fd, TCSAFLUSH, &tio);
    }
    {
        QMutexLocker lock(&m_txLock);
        m_fd = fd;
    }
    otvoren = true;
    // Does nothing when the running thread itself has just reopened the line.
    start();
}

void CPort::lineSettings(termios *tio, qint64 baud, int parity)
{
    const speed_t speed = terminalSpeed(baud);
    if (speed) {
        ::cfsetispeed(tio, speed);
        ::cfsetospeed(tio, speed);
    }
    // Output processing, echo, line editing, signal characters and software flow control go off,
    // so that bytes such as 0x03 or 0x11 arrive as data instead of acting on the terminal.
    tio->c_oflag &= ~OPOST;
    tio->c_lflag &= ~(ECHO | ICANON | ECHOE | ISIG);
    tio->c_iflag &= ~(IGNBRK | INLCR | ICRNL | IXON | IXANY | IXOFF);
    tio->c_cflag |= CREAD | CLOCAL;
    // 0 is no parity, 1 is even, and any other value is odd.
    if (parity == 0)
        tio->c_cflag &= ~PARENB;
    else if (parity == 1)
        tio->c_cflag = (tio->c_cflag | PARENB) & ~PARODD;
    else
        tio->c_cflag |= PARENB | PARODD;
    // Eight data bits and one stop bit whatever the table says.
    tio->c_cflag = (tio->c_cflag & ~(CSIZE | CSTOPB | CRTSCTS)) | CS8;
    // Must come before the two settings below, which share this array. VMIN 1 with VTIME 0 lets a
    // read return as soon as one byte is there.
    for (cc_t &c : tio->c_cc)
        c = 0;
    tio->c_cc[VMIN] = 1;
    tio->c_cc[VTIME] = 0;
}

void CPort::openTcp()
{
    // The socket and its connections are made once and kept for later opens, so a reconnect does
    // not deliver data twice.
    if (!m_tcp) {
        m_tcp = new QTcpSocket(this);
        connect(m_tcp, &QTcpSocket::readyRead, this, &CPort::ObradiPaket);
        connect(m_tcp, &QTcpSocket::disconnected, this, &CPort::Zatvoren);
        connect(m_tcp, &QTcpSocket::connected, this, &CPort::Otvoren);
        connect(m_tcp, &QTcpSocket::stateChanged, this, &CPort::NovoStanje);
        connect(m_tcp, &QTcpSocket::errorOccurred, this, &CPort::TCPGreska);
    }
    // Drops a connection still in use or being made, as connectToHost needs an unconnected socket.
    m_tcp->abort();
    m_tcp->connectToHost(Adresa, quint16(Port), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void CPort::openUdp()
{
    if (!m_udp)
        m_udp = new QUdpSocket(this);
    // A socket that is already bound has to be released before it can be bound again.
    if (m_udp->state() == QAbstractSocket::BoundState)
        m_udp->abort();
    if (!m_udp->bind(quint16(Port))) {
        otvoren = false;
        return;
    }
    otvoren = true;
    // The socket outlives a repeated open, so unique connections keep each slot from running twice
    // per signal.
    connect(m_udp, &QUdpSocket::readyRead, this, &CPort::ObradiPaket, Qt::UniqueConnection);
    connect(m_udp, &QUdpSocket::disconnected, this, &CPort::Zatvoren, Qt::UniqueConnection);
    connect(m_udp, &QUdpSocket::connected, this, &CPort::Otvoren, Qt::UniqueConnection);
    connect(m_udp, &QUdpSocket::stateChanged, this, &CPort::NovoStanje, Qt::UniqueConnection);
    connect(m_udp, &QUdpSocket::errorOccurred, this, &CPort::TCPGreska, Qt::UniqueConnection);
}

void CPort::runTerminal()
{
    // Opis names the program and Adresa holds its arguments, split at every space: "a  b" with two
    // spaces gives "a", an empty argument and "b". The call blocks for up to about 21 seconds: 10
    // to start, 10 to finish and 1 after a kill. The process signals are delivered during these
    // waits, so m_process must stay set until they end.
    m_process = new QProcess(this);
    connect(m_process, &QProcess::started, this, &CPort::prcStarted);
    connect(m_process, &QProcess::stateChanged, this, &CPort::prcStateChanged);
    connect(m_process, &QProcess::readyRead, this, &CPort::prcReadyRead);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &CPort::prcFinished);
    connect(m_process, &QProcess::errorOccurred, this, &CPort::prcError);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // The program itself with its arguments, never a shell: Adresa's parts reach it as they are.
    m_process->start(Opis, Adresa.split(QLatin1Char(' '), Qt::KeepEmptyParts), QIODevice::ReadWrite);
    m_process->waitForStarted(10000);
    m_process->waitForFinished(10000);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    delete m_process;
    m_process = nullptr;
}

void CPort::Zatvori()
{
    if (m_tcp) {
        // Disconnected first, so that the abort does not call this object's slots while the socket
        // is being taken down.
        m_tcp->disconnect(this);
        m_tcp->abort();
        delete m_tcp;
        m_tcp = nullptr;
    }
    if (m_udp) {
        m_udp->disconnect(this);
        m_udp->close();
        delete m_udp;
        m_udp = nullptr;
    }
    if (VrstaID == KindRS232 || m_fd.load() >= 0) {
        // The thread may be waiting on the descriptor: it closes the line itself at its next turn.
        if (isRunning() && !inPortThread())
            m_closeRequested = true;
        else
            closeDescriptor();
    }
    otvoren = false;
}

void CPort::closeDescriptor()
{
    QMutexLocker lock(&m_txLock);
    // The exchange hands the descriptor to one caller only, so it is closed once, and the lock
    // lets a write in progress finish first.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

quint32 CPort::GetStatus()
{
    const int fd = m_fd.load();
    // All bits set stands for "no line status", so GetCTS and GetDSR answer 1 for the other kinds
    // and for a closed line.
    if (VrstaID != KindRS232 || fd < 0)
        return 0xFFFFFFFFu;
    // Stays -1 when the ioctl fails, which then counts as every line raised.
    int lines = -1;
    ::ioctl(fd, TIOCMGET, &lines);
    const quint32 value = quint32(lines);
    // The exchange returns the former state, so a signal goes out only when a line has changed.
    const auto update = [this](std::atomic<bool> &flag, bool now, void (CPort::*changed)(bool)) {
        if (flag.exchange(now) != now)
            emit(this->*changed)(now);
    };
    update(DTR, value & LineDTR, &CPort::OnDTR);
    update(RTS, value & LineRTS, &CPort::OnRTS);
    update(CTS, value & LineCTS, &CPort::OnCTS);
    update(DSR, value & LineDSR, &CPort::OnDSR);
    update(RNG, value & LineRNG, &CPort::OnRNG);
    update(DCD, value & LineDCD, &CPort::OnDCD);
    return value;
}

int CPort::GetCTS()
{
    return (GetStatus() & LineCTS) ? 1 : 0;
}

int CPort::GetDSR()
{
    return (GetStatus() & LineDSR) ? 1 : 0;
}

void CPort::SetStatus(int raise, int drop)
{
    const int fd = m_fd.load();
    if (VrstaID != KindRS232 || fd < 0)
        return;
    int lines = 0;
    ::ioctl(fd, TIOCMGET, &lines);
    // The other lines keep their state; a bit given in both masks ends up dropped.
    lines = (raise | lines) & ~drop;
    ::ioctl(fd, TIOCMSET, &lines);
    // Reads the lines back, so that the flags and change signals follow the new state at once.
    GetStatus();
}

void CPort::SetDTR(bool on)
{
    if (on)
        SetStatus(LineDTR, 0);
    else
        SetStatus(0, LineDTR);
}

void CPort::SetRTS(bool on)
{
    if (on)
        SetStatus(LineRTS, 0);
    else
        SetStatus(0, LineRTS);
}

int CPort::brojPrijemnika()
{
    // The text must match the signal's signature exactly, or the count is 0.
    return receivers(SIGNAL(StigaoPaket(QByteArray)));
}

void CPort::Otvoren()
{
    otvoren = true;
}

void CPort::Zatvoren()
{
    otvoren = false;
}

void CPort::pause(int ms)
{
    QMutexLocker lock(&m_pauseLock);
    // Checked under the lock the destructor takes for its wake-up, so the wake-up cannot slip in
    // between the check and the wait.
    if (!m_stop)
        m_wake.wait(&m_pauseLock, ulong(ms));
}

void CPort::run()
{
    qCWarning(lcLegacy).noquote() << "started thread port:" << Opis << Adresa << QThread::currentThreadId();
    if (VrstaID != KindRS232)
        return;
    while (!m_stop && !isInterruptionRequested()) {
        // A close asked for by the owner is carried out here, before the descriptor is used again
        // in this turn.
        if (m_closeRequested.exchange(false))
            closeDescriptor();
        // A line that is not open is tried again about once a second until it opens or the thread
        // is told to stop.
        if (!otvoren || m_fd.load() < 0) {
            otvoren = false;
            Otvori();
            if (!otvoren)
                pause(1000);
            continue;
        }
        // A bounded wait, so that a close or the destructor is seen within 100 ms.
        pollfd p = { m_fd.load(), POLLIN, 0 };
        const int ready = ::poll(&p, 1, 100);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        if (ready < 0 || (p.revents & POLLNVAL)) {
            pause(100);
            continue;
        }
        // One byte per read, so each received byte becomes a StigaoPaket of its own. It is emitted
        // from this thread, and receivers living in another thread get it through their event loop
        // by default.
        const ssize_t n = ::read(p.fd, &m_cell, 1);
        if (n == 1) {
            ObradiPaket();
        } else if (n == 0 || errno == EIO) {
            // End of file or EIO means that the other side is gone, for example a closed pseudo
            // terminal; the next turns then open the line anew.
            qCCritical(lcLegacy).noquote() << Opis << "vratio 0 podataka, zatvaram port";
            closeDescriptor();
            otvoren = false;
            pause(1000);
        } else if (errno != EAGAIN && errno != EINTR) {
            pause(100);
        }
    }
}

void CPort::stampRX()
{
    QMutexLocker lock(&m_timeLock);
    m_lastRX = Clock::now();
}

void CPort::logReception(const QByteArray &bytes)
{
    if (logRX)
        qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" < ") + QString::fromLatin1(bytes.toHex());
}

void CPort::ObradiPaket()
{
    stampRX();
    switch (VrstaID) {
    case KindNULL:
        emit StigaoPaket(rxb);
        break;
    case KindRS232:
        rxb.append(m_cell);
        logReception(rxb);
        emit StigaoPaket(rxb);
        break;
    case KindTCPIP:
        while (m_tcp && m_tcp->bytesAvailable() > 0) {
            rxb.append(m_tcp->readAll());
            logReception(rxb);
            emit StigaoPaket(rxb);
        }
        break;
    case KindUDP: {
        const QHostAddress peer(Adresa);
        // Senders are filtered only when Adresa is a specific IP address. A wildcard, or text that
        // is not an IP address, accepts datagrams from anyone.
        const bool concrete = !peer.isNull() && peer != QHostAddress::Any && peer != QHostAddress::AnyIPv4
            && peer != QHostAddress::AnyIPv6;
        while (m_udp && m_udp->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_udp->receiveDatagram();
            if (!datagram.isValid())
                continue;
            // The conversion lets an IPv4 peer match even when a dual-stack socket reports it in
            // its IPv6-mapped form.
            if (concrete && !peer.isEqual(datagram.senderAddress(), QHostAddress::ConvertV4MappedToIPv4)) {
                bool v4 = false;
                const quint32 sender = datagram.senderAddress().toIPv4Address(&v4);
                qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" odbacen paket od ")
                        + (v4 ? QHostAddress(sender) : datagram.senderAddress()).toString();
                continue;
            }
            // Replaces the buffer instead of adding to it, so datagram boundaries are kept: one
            // signal per datagram.
            rxb = datagram.data();
            logReception(rxb);
            emit StigaoPaket(rxb);
        }
        break;
    }
    default:
        break;
    }
    // The echo sends rxb, so the buffer is cleared only afterwards.
    if (ehoRX)
        PosaljiPaket(&rxb);
    rxb.clear();
}

void CPort::PosaljiZnak(char znak)
{
    PosaljiPaket(&znak, 1);
}

void CPort::PosaljiPaket(QByteArray *txb)
{
    if (txb)
        PosaljiPaket(txb->constData(), txb->size());
}

void CPort::PosaljiPaket(QByteArray txb)
{
    PosaljiPaket(txb.constData(), txb.size());
}

void CPort::PosaljiPaket(const char *buff, int koliko)
{
    QByteArray sent;
    {
        // Held over the whole write, so packets from different threads do not mix and the
        // descriptor stays open meanwhile.
        QMutexLocker lock(&m_txLock);
        // A negative count is taken as zero.
        m_txb.append(buff, qMax(koliko, 0));
        {
            QMutexLocker timeLock(&m_timeLock);
            m_lastTX = Clock::now();
        }
        if (logTX)
            qCWarning(lcLegacy).noquote()
                << Opis + QStringLiteral(" > ") + QString::fromLatin1(m_txb.toHex().toUpper());
        switch (VrstaID) {
        case KindTCPIP:
            if (m_tcp && m_tcp->state() == QAbstractSocket::ConnectedState)
                m_tcp->write(m_txb);
            else
                qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" nije otvoren");
            break;
        case KindUDP:
            if (m_udp)
                m_udp->writeDatagram(m_txb, QHostAddress(Adresa), quint16(Port));
            else
                qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" nije otvoren");
            break;
        case KindRS232: {
            const int fd = m_fd.load();
            // With no open descriptor nothing is written and the count stays 0, so a packet that
            // holds bytes is logged as handed over but not sent.
            const ssize_t written
                = fd >= 0 && !m_txb.isEmpty() ? ::write(fd, m_txb.constData(), size_t(m_txb.size())) : 0;
            if (written != m_txb.size())
                qCWarning(lcLegacy).noquote() << Opis << "predato:" << m_txb.size() << "poslato:" << written;
            break;
        }
        default:
            break;
        }
        sent = m_txb;
        m_txb.clear();
    }
    // Emitted after the lock is released, so a slot may send or close in turn. It tells that the
    // packet was handed over, not that the transport took it.
    emit PoslatPaket(sent);
}

void CPort::ReEmitujPaket(QByteArray *txb)
{
    // Delivers the bytes as if they had been received, without touching rxb or the time of the
    // last reception.
    if (txb)
        emit StigaoPaket(*txb);
}

void CPort::TCPGreska(QAbstractSocket::SocketError error)
{
    qCCritical(lcLegacy).noquote() << Opis << QStringLiteral("QAbstractSocket::SocketError ") + enumName(error);
}

void CPort::NovoStanje(QAbstractSocket::SocketState state)
{
    qCWarning(lcLegacy).noquote() << Opis << enumName(state);
}

void CPort::prcError(QProcess::ProcessError error)
{
    qCCritical(lcLegacy).noquote() << Opis << Adresa << QStringLiteral("Greska procesa = ") + enumName(error);
}

void CPort::prcFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qCWarning(lcLegacy).noquote() << objectName() + QStringLiteral(" Proces zavrsen, exitCode = ")
            + QString::number(exitCode) + QStringLiteral(", exitStatus = ") + enumName(exitStatus);
}

void CPort::prcReadyRead()
{
    QByteArray buffer;
    // Process output goes straight to the receivers, past rxb and ObradiPaket, with its zero bytes
    // removed.
    while (m_process && m_process->bytesAvailable() > 0) {
        buffer.append(m_process->readAll());
        buffer.replace('\0', QByteArray());
    }
    emit StigaoPaket(buffer);
}

void CPort::prcStateChanged(QProcess::ProcessState newState)
{
    // In the order of QProcess::ProcessState, where NotRunning is 0; a number outside the table is
    // logged as empty text.
    static const char *const names[] = { "NotRunning", "Starting", "Running" };
    const int index = int(newState);
    qCWarning(lcLegacy).noquote() << objectName() + QStringLiteral(" Promjena stanja procesa u: ")
            + QString::fromLatin1(index >= 0 && index < 3 ? names[index] : "");
}
