/*
 * Drives a terminal line through termios calls, with a reading thread that opens it, waits for
 * bytes and reopens it after a failure. Received bytes pass from run() through work() to read(),
 * which groups them; a timer on the owner's thread sends up an incomplete group. Written blocks
 * enter a queue that the caller drains as far as the line allows and the reading thread drains
 * further. An eventfd ends that thread's waits when it must stop or has blocks to send. Where both
 * are needed, m_fdLock is taken before m_writeLock, and signals are emitted with no lock held.
 */
#include "portserial.h"
#include "io/iolog.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>
#include <QReadLocker>
#include <QTimer>
#include <QWriteLocker>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A line that keeps failing (a pseudo-terminal with nobody on the other end) is retried at this pace.
constexpr int readErrorPauseMs = 100;
// Most bytes taken from the line in one read.
constexpr int readChunk = 256;

// A rate outside the table clears known and returns B0, which termios takes as a request to hang
// up, so known must be checked before the speed is used. With 14400, for example, open() leaves
// the line at the speed it already had.
speed_t speedFor(int baudRate, bool *known)
{
    *known = true;
    switch (baudRate) {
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
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 500000:
        return B500000;
    case 576000:
        return B576000;
    default:
        *known = false;
        return B0;
    }
}

tcflag_t sizeFlag(int byteSize)
{
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

} // namespace

PortSerial::PortSerial(QObject *parent)
    : QThread(parent)
    , m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

PortSerial::~PortSerial()
{
    // Set before the wake-up, so the woken thread finds the stop request; wait() then keeps the
    // members alive until run() has returned.
    m_stop = true;
    wake();
    wait();
    if (m_fd != -1)
        close();
    if (m_wakeFd != -1)
        ::close(m_wakeFd);
}

QString PortSerial::getAddress() const
{
    QMutexLocker locker(&m_settingsLock);
    return m_address;
}

int PortSerial::getBaudRate() const
{
    QMutexLocker locker(&m_settingsLock);
    return m_baudRate;
}

int PortSerial::getParity() const
{
    QMutexLocker locker(&m_settingsLock);
    return m_parity;
}

int PortSerial::getStopBits() const
{
    QMutexLocker locker(&m_settingsLock);
    return m_stopBits;
}

int PortSerial::getByteSize() const
{
    QMutexLocker locker(&m_settingsLock);
    return m_byteSize;
}

int PortSerial::rxBufferSize() const
{
    QMutexLocker locker(&m_bufferLock);
    return m_rxBufferSize;
}

int PortSerial::rxBufferTimeout() const
{
    QMutexLocker locker(&m_bufferLock);
    return m_rxBufferTimeout;
}

int PortSerial::queuedBytes() const
{
    QMutexLocker locker(&m_writeLock);
    return m_queuedBytes;
}

void PortSerial::setAddress(QString address)
{
    {
        QMutexLocker locker(&m_settingsLock);
        if (m_address == address)
            return;
        m_address = address;
    }
    emit addressChanged(address);
}

// Compares and stores under one lock; on true the setter emits its signal after the lock is gone,
// so a handler may call the getter. open() copies the fields once, so a new value waits for the
// next open.
bool PortSerial::setLineValue(int &field, int value)
{
    QMutexLocker locker(&m_settingsLock);
    if (field == value)
        return false;
    field = value;
    return true;
}

void PortSerial::setBaudRate(int baudRate)
{
    if (setLineValue(m_baudRate, baudRate))
        emit baudRateChanged(baudRate);
}

void PortSerial::setParity(int parity)
{
    if (setLineValue(m_parity, parity))
        emit parityChanged(parity);
}

void PortSerial::setStopBits(int stopBits)
{
    if (setLineValue(m_stopBits, stopBits))
        emit stopBitsChanged(stopBits);
}

void PortSerial::setByteSize(int byteSize)
{
    if (setLineValue(m_byteSize, byteSize))
        emit byteSizeChanged(byteSize);
}

void PortSerial::setComMask(int comMask)
{
    if (m_comMask == quint32(comMask))
        return;
    m_comMask = quint32(comMask);
    emit comMaskChanged(comMask);
}

void PortSerial::setRxBufferSize(int size)
{
    if (size < 0 || size > MaxRxBufferSize) {
        qCWarning(lcIo) << objectName() << "rxBufferSize" << size << "odbijen, dozvoljeno 0 do" << MaxRxBufferSize;
        return;
    }
    {
        QMutexLocker locker(&m_bufferLock);
        if (m_rxBufferSize == size)
            return;
        m_rxBufferSize = size;
    }
    emit rxBufferSizeChanged(size);
}

// Call this on the thread that owns the object, since the timer is created, changed and deleted
// here. 0 removes the timer, and an incomplete group then waits for more data or a call to
// rxBufferSend().
void PortSerial::setRxBufferTimeout(int timeout)
{
    if (rxBufferTimeout() == timeout)
        return;
    if (timeout != 0) {
        if (!m_flushTimer) {
            m_flushTimer = new QTimer(this);
            m_flushTimer->setSingleShot(true);
            // A group that already went up leaves nothing to flush.
            connect(m_flushTimer, &QTimer::timeout, this, [this] {
                bool pending;
                {
                    QMutexLocker locker(&m_bufferLock);
                    pending = !m_rxBuffer.isEmpty();
                }
                if (pending)
                    rxBufferSend();
            });
        }
        m_flushTimer->setInterval(timeout);
    } else {
        delete m_flushTimer;
        m_flushTimer = nullptr;
    }
    {
        QMutexLocker locker(&m_bufferLock);
        m_rxBufferTimeout = timeout;
    }
    emit rxBufferTimeoutChanged(timeout);
}

// Each round waits a second, opens, waits another second and, if the line is open, stays in work()
// until it closes or a stop comes. After a failed open the next try follows 1 + 10 + 1 = 12
// seconds later. A stop request cuts each pause short.
void PortSerial::run()
{
    for (;;) {
        qCDebug(lcIo) << objectName() << " otvaranje serijskog porta";
        if (pause(1000))
            break;
        open();
        if (pause(1000))
            break;
        if (m_state == StateOpen) {
            qCInfo(lcIo) << objectName() << " port otvoren, citanje podataka u toku ..." << getAddress()
                         << getBaudRate();
            work();
            qCWarning(lcIo) << objectName() << " port zatvoren" << getAddress() << getBaudRate();
            if (m_stop)
                break;
        }
        close();
        if (pause(10000))
            break;
    }
    // Stopped between the open and the close of another thread: leave no line open behind.
    if (m_state != StateClosed)
        close();
    qCCritical(lcIo) << objectName() << " Čitanje sa serijskog porta završeno";
    // Cleared so that the thread can be started again; left set, the first pause() would end the
    // new run at once.
    m_stop = false;
}

void PortSerial::open()
{
    if (m_state == StateOpen) {
        qCDebug(lcIo) << objectName() << "Port allready open";
        return;
    }
    m_state = StateOpening;

    QString address = getAddress();
    // An address containing COM is replaced by the pseudo-terminal master without a signal;
    // addressChanged follows below with the name of the other end, once the line is ready.
    if (address.contains(QLatin1String("COM"))) {
        address = QStringLiteral("/dev/ptmx");
        QMutexLocker locker(&m_settingsLock);
        m_address = address;
    }
    const int fd = ::open(address.toLatin1().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    char otherEnd[20];
    QString pseudoTerminal;
    // ptsname_r() succeeds only on a pseudo-terminal master, so a real line leaves the name empty.
    // The other end cannot be opened before unlockpt().
    if (fd != -1 && ::ptsname_r(fd, otherEnd, sizeof otherEnd) == 0) {
        pseudoTerminal = QString::fromLatin1(otherEnd);
        ::grantpt(fd);
        ::unlockpt(fd);
    }
    if (fd == -1) {
        qCCritical(lcIo) << QStringLiteral("%1: could not open port address %2").arg(objectName(), getAddress());
        m_state = StateClosed;
        return;
    }

    // Non-blocking for good: the reading thread waits in poll(), and a write takes only what fits.
    ::fcntl(fd, F_SETFL, O_NONBLOCK);

    int baudRate, parity, stopBits, byteSize;
    {
        QMutexLocker locker(&m_settingsLock);
        baudRate = m_baudRate;
        parity = m_parity;
        stopBits = m_stopBits;
        byteSize = m_byteSize;
    }

    termios options = {};
    ::tcgetattr(fd, &options);
    bool known;
    const speed_t speed = speedFor(baudRate, &known);
    if (known) {
        ::cfsetispeed(&options, speed);
        ::cfsetospeed(&options, speed);
    }
    options.c_oflag &= ~tcflag_t(OPOST);
    // 0 is no parity and 2 is even; any other value gives odd.
    if (parity == 0) {
        options.c_cflag &= ~tcflag_t(PARENB);
    } else if (parity == 2) {
        options.c_cflag |= PARENB;
        options.c_cflag &= ~tcflag_t(PARODD);
    } else {
        options.c_cflag |= PARENB | PARODD;
    }
    options.c_cflag |= CLOCAL | CREAD;
    // Only 2 gives two stop bits; 1 and the default 0 give one.
    if (stopBits == 2)
        options.c_cflag |= CSTOPB;
    else
        options.c_cflag &= ~tcflag_t(CSTOPB);
    options.c_cflag &= ~tcflag_t(CSIZE);
    options.c_cflag |= sizeFlag(byteSize);
    options.c_cflag &= ~tcflag_t(CRTSCTS);
    options.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHOE | ISIG);
    // With character flow control off, the bytes 0x11 and 0x13 arrive as data, and CR and LF are
    // not turned into each other.
    options.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INLCR | ICRNL | IGNBRK);
    // The loop clears VMIN as well, so VMIN is set to 1 after it.
    for (int i = VINTR; i <= VEOL2; ++i)
        options.c_cc[i] = 0;
    options.c_cc[VMIN] = 1;
    ::tcsetattr(fd, TCSAFLUSH, &options);

    {
        // Descriptor and state change together under the exclusive lock, so a writer that sees
        // StateOpen also sees the new descriptor.
        QWriteLocker locker(&m_fdLock);
        if (m_fd != -1 && m_fd != fd)
            ::close(m_fd);
        m_fd = fd;
        m_state = StateOpen;
    }

    // Announced only once the line is set up, so whoever reacts to the name finds it ready.
    if (!pseudoTerminal.isEmpty()) {
        setAddress(pseudoTerminal);
        qCWarning(lcIo) << QStringLiteral("%1 connected to pseudo terminal %2").arg(objectName(), pseudoTerminal);
    }
}

void PortSerial::close()
{
    // A close from another thread ends the reading thread instead of racing its reopen.
    const bool fromOutside = QThread::currentThread() != this && isRunning();
    if (fromOutside)
        m_stop = true;
    int dropped = 0;
    {
        // Exclusive, so this waits for a read or write in progress before the descriptor goes.
        // Emptying the queue in the same step keeps old blocks from going out after a reopen.
        QWriteLocker locker(&m_fdLock);
        m_state = StateClosing;
        if (m_fd != -1)
            ::close(m_fd);
        m_fd = -1;
        m_state = StateClosed;
        QMutexLocker writeLocker(&m_writeLock);
        dropped = m_queuedBytes;
        m_writeQueue.clear();
        m_writeOffset = 0;
        m_queuedBytes = 0;
    }
    if (dropped > 0)
        qCWarning(lcIo) << objectName() << "zatvoren, nije poslato bajtova:" << dropped;
    // Closing a descriptor need not end a poll() already waiting on it in work(); the wake-up
    // does.
    if (fromOutside)
        wake();
    qCDebug(lcIo) << objectName() << "closed";
}

void PortSerial::work()
{
    // poll() runs on a copy of the descriptor with no lock held, so a quiet line does not hold up
    // close(). The copy may be out of date after the wait, so it is compared with m_fd before each
    // use.
    while (m_state == StateOpen && !m_stop) {
        int fd;
        {
            QReadLocker locker(&m_fdLock);
            fd = m_fd;
        }
        bool pending;
        {
            QMutexLocker locker(&m_writeLock);
            pending = !m_writeQueue.isEmpty();
        }
        // POLLOUT is asked for only with blocks queued: an idle line can usually take data, so
        // poll() would return at once, round after round. The wait has no time limit and relies on
        // wake() to bring in new blocks and stop requests.
        pollfd fds[2] = { { fd, short(POLLIN | (pending ? POLLOUT : 0)), 0 }, { m_wakeFd, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno != EINTR)
                pause(readErrorPauseMs);
            continue;
        }
        if (fds[1].revents)
            drainWake();
        if (fds[0].revents & POLLOUT) {
            QList<QByteArray> done;
            QList<QByteArray> failed;
            {
                QReadLocker locker(&m_fdLock);
                if (m_state == StateOpen && m_fd == fd)
                    drainQueue(fd, &done, &failed);
            }
            reportWrites(done, failed);
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
            continue;
        // All that has arrived in one call, still handed up a byte at a time.
        char bytes[readChunk];
        ssize_t count;
        int error;
        {
            QReadLocker locker(&m_fdLock);
            if (m_state != StateOpen || m_fd != fd)
                continue;
            count = ::read(fd, bytes, sizeof bytes);
            // Saved before the lock is released, since unlocking may change errno.
            error = errno;
        }
        if (count > 0) {
            for (ssize_t i = 0; i < count; ++i)
                read(QByteArray(1, bytes[i]));
        } else if (count == 0) {
            // Leaves the loop so that run() closes and reopens the line. The exchange acts only if
            // the state is still StateOpen, so a close from another thread is not overwritten.
            State expected = StateOpen;
            m_state.compare_exchange_strong(expected, StateOpening);
            qCCritical(lcIo) << QStringLiteral("%1 returned 0 bytes Read -> port closed!").arg(objectName());
        } else if (error != EINTR && error != EAGAIN && error != EWOULDBLOCK) {
            pause(readErrorPauseMs);
        }
    }
    qCInfo(lcIo) << objectName() << "Work complete";
}

// A group goes up once it reaches m_rxBufferSize; size 0 passes data straight on. With size 4,
// three single bytes are held and the fourth sends all four. Below the size, each arrival restarts
// the time-out, so it measures the silence since the last byte.
void PortSerial::read(QByteArray data)
{
    countRead(data);
    QByteArray group;
    bool send = false;
    bool restart = false;
    bool trapped = false;
    {
        QMutexLocker locker(&m_bufferLock);
        if (m_rxBufferSize == 0) {
            group = data;
            send = true;
        } else {
            m_rxBuffer.append(data);
            if (m_rxBuffer.size() >= m_rxBufferSize) {
                group = m_rxBuffer;
                m_rxBuffer.clear();
                send = true;
            } else if (m_rxBufferTimeout != 0) {
                restart = true;
            } else {
                trapped = true;
            }
        }
    }
    if (send) {
        emit received(group);
    } else if (restart) {
        // The timer belongs to the owner's thread, which has the event loop.
        if (QThread::currentThread() == thread())
            restartFlushTimer();
        else
            QMetaObject::invokeMethod(
                this, [this] { restartFlushTimer(); }, Qt::QueuedConnection);
    } else if (trapped) {
        qCCritical(lcIo) << objectName() << "Data trapped until new data, set rxBufferTimeout";
    }
}

void PortSerial::restartFlushTimer()
{
    // The queued call may run after setRxBufferTimeout(0) has deleted the timer.
    if (m_flushTimer)
        m_flushTimer->start();
}

void PortSerial::rxBufferSend()
{
    QByteArray group;
    {
        QMutexLocker locker(&m_bufferLock);
        if (m_rxBufferSize == 0)
            return;
        group = m_rxBuffer;
        m_rxBuffer.clear();
    }
    emit received(group);
}

// Accepts a block whole or not at all. The sent signal follows once the line has taken the last
// byte, on whichever thread wrote it.
void PortSerial::write(QByteArray data)
{
    bool open;
    bool full = false;
    bool queued = false;
    QList<QByteArray> done;
    QList<QByteArray> failed;
    {
        QReadLocker locker(&m_fdLock);
        open = m_state == StateOpen;
        if (open) {
            // m_writeLock is released again before drainQueue(), which takes it itself.
            bool alone = false;
            {
                QMutexLocker writeLocker(&m_writeLock);
                // Widened to 64 bits so the sum cannot overflow. With 1048000 bytes waiting, a
                // block of 600 would make 1048600, over the limit of 1048576, and is refused.
                full = m_queuedBytes + qint64(data.size()) > writeQueueLimit;
                if (!full) {
                    m_writeQueue.append(data);
                    m_queuedBytes += data.size();
                    alone = m_writeQueue.size() == 1;
                }
            }
            // Behind other blocks it waits its turn; alone it goes out now as far as the line takes it.
            if (alone)
                drainQueue(m_fd, &done, &failed);
            QMutexLocker writeLocker(&m_writeLock);
            queued = !m_writeQueue.isEmpty();
        }
    }
    if (!open) {
        QObject *from = sender();
        qCWarning(lcIo) << objectName() << "Port nije jos otvoren, slanje " << data << " otkazano za "
                        << (from ? from->objectName() : QString());
        return;
    }
    if (full) {
        qCCritical(lcIo) << objectName() << getAddress() << "red za slanje je pun, odbaceno bajtova:" << data.size();
        emit error(QStringLiteral("Red za slanje je pun"));
        return;
    }
    // The reading thread may be in a poll() that does not watch for POLLOUT. When it is the caller
    // itself, work() looks at the queue again before it next waits.
    if (queued && QThread::currentThread() != this)
        wake();
    // Done with the locks released, because a handler of sent or error may call write() or
    // close().
    reportWrites(done, failed);
}

// Writes blocks in order until the queue is empty or the line is full. If 6 bytes of a 10-byte
// block go out, m_writeOffset becomes 6 and m_queuedBytes drops by 6; a later call sends the other
// 4 and hands the whole block to done.
void PortSerial::drainQueue(int fd, QList<QByteArray> *done, QList<QByteArray> *failed)
{
    QMutexLocker locker(&m_writeLock);
    while (!m_writeQueue.isEmpty()) {
        const QByteArray &head = m_writeQueue.first();
        const qsizetype left = head.size() - m_writeOffset;
        // An empty block has nothing to write and is finished at once.
        ssize_t count = left > 0 ? ::write(fd, head.constData() + m_writeOffset, size_t(left)) : 0;
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count < 0) {
            failed->append(head);
            // Only the unsent rest comes off, as earlier parts were subtracted when they went out.
            m_queuedBytes -= int(left);
            m_writeQueue.removeFirst();
            m_writeOffset = 0;
            continue;
        }
        m_writeOffset += int(count);
        m_queuedBytes -= int(count);
        if (m_writeOffset < head.size())
            return;
        done->append(head);
        m_writeQueue.removeFirst();
        m_writeOffset = 0;
    }
}

void PortSerial::reportWrites(const QList<QByteArray> &done, const QList<QByteArray> &failed)
{
    for (const QByteArray &data : done) {
        countWrite(data);
        emit sent(data);
    }
    for (const QByteArray &data : failed) {
        qCCritical(lcIo) << objectName() << getAddress() << " predato:" << data.size() << "poslato:" << qint64(-1);
        emit error(QStringLiteral("Greska slanja na port"));
    }
}

// A wake-up meant for something else only shortens one poll(); the loop goes on for the time left.
bool PortSerial::pause(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!m_stop) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            break;
        pollfd wakeup = { m_wakeFd, POLLIN, 0 };
        if (::poll(&wakeup, 1, int(left)) > 0)
            drainWake();
    }
    return m_stop;
}

// Adds 1 to the eventfd counter, which stays readable until drained, so a wake-up sent before the
// thread starts waiting is not lost, and several merge into one.
void PortSerial::wake()
{
    const quint64 one = 1;
    while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) { }
}

// Reading resets the counter to 0. The descriptor is non-blocking, so an already empty counter
// ends the loop with EAGAIN instead of holding up the thread.
void PortSerial::drainWake()
{
    quint64 count;
    while (::read(m_wakeFd, &count, sizeof count) < 0 && errno == EINTR) { }
}
