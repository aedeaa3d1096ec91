/*
 * Reads raw key events from a Linux input device and builds text lines from them. open() grabs the
 * device and sets up a notifier; readEvents() drains the queued events, tracks left Shift and
 * passes key releases to keyReleased(), which appends characters until Enter emits the line.
 * setIsOpen() turns state changes into opened and closed, and these stop and start the timer that
 * calls open() again. A failed or empty read leads through close() into the same retry cycle.
 */
#include "hidkeyboard.h"
#include "io/iolog.h"

#include <QDebug>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kEventSize = 24;
constexpr int kKeyEvent = 1;
constexpr int kEnter = 28;
constexpr int kLeftShift = 42;

// Characters of key codes 0 to 90; Enter and left Shift are handled before the lookup.
const char kKeyTable[] = "  1234567890-=  QWERTYUIOP()  ASDFGHJKL;'` \\ZXCVBNM,./ *"
                         "               789-456+1230.      ";

static_assert(sizeof(kKeyTable) - 1 == 90, "one character for each of the codes 0 to 89");

// The record of a 64-bit kernel, read field by field in native byte order.
struct EventRecord
{
    quint16 type;
    quint16 code;
    qint32 value;
};

EventRecord decode(const char *bytes)
{
    // The first 16 bytes hold the event's time stamp, which is not needed. memcpy is used because
    // the byte buffer need not be aligned for these types.
    EventRecord record;
    std::memcpy(&record.type, bytes + 16, sizeof record.type);
    std::memcpy(&record.code, bytes + 18, sizeof record.code);
    std::memcpy(&record.value, bytes + 20, sizeof record.value);
    return record;
}

QString accessHelp(const QString &address)
{
    return QStringLiteral("\n za privremeni pristup moze se poslati komanda:") + QStringLiteral("\n sudo chmod a+r ")
        + address + QStringLiteral("\n za stalni pristup potrebno je podesiti udev rules... npr kao root kreirati")
        + QStringLiteral("\n/etc/udev/rules.d/99-input.rules:KERNEL==\"event*\", NAME=\"input/%k\", MODE=\"660\", "
                         "GROUP=\"input\"")
        + QStringLiteral("\ni postati clan grupe input");
}

} // namespace

HIDKeyboard::HIDKeyboard(QObject *parent)
    : Object(parent)
    , m_reopenTimer(new QTimer(this))
{
    m_reopenTimer->setInterval(reopenInterval);
    connect(m_reopenTimer, SIGNAL(timeout()), this, SLOT(open()));
    connect(this, SIGNAL(closed()), m_reopenTimer, SLOT(start()));
    connect(this, SIGNAL(opened()), m_reopenTimer, SLOT(stop()));
}

HIDKeyboard::~HIDKeyboard()
{
    closeDescriptor();
}

// Shift matters for letters alone: code 30 gives "a", or "A" with shift, while code 2 gives "1"
// either way. Code 90 lies past the table's characters and yields a text of one zero character,
// not an empty one.
QString HIDKeyboard::keyText(int code, bool shift)
{
    if (code < 0 || code > 90)
        return QString();
    if (code == 90)
        return QString(QChar(0));
    const QChar c = QLatin1Char(kKeyTable[code]);
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        return shift ? QString(c) : QString(c.toLower());
    return QString(c);
}

void HIDKeyboard::setAddress(QString arg)
{
    if (arg == m_address)
        return;
    m_address = arg;
    emit addressChanged(arg);
    open();
}

void HIDKeyboard::open()
{
    qCDebug(lcIo) << objectName() << ": otvaram uredjaj " << m_address;
    // A device that is already open is let go first, so a repeated call, such as from
    // setAddress(), leaves no descriptor behind.
    closeDescriptor();

    const QByteArray path = m_address.toLocal8Bit();
    // Non-blocking mode lets readEvents() read until EAGAIN instead of hanging when the queue is
    // empty.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Descriptor 0 is a real descriptor when standard input was closed.
    if (descriptor < 0) {
        // Built apart: the help text is shown unquoted after the quoted names.
        QString text;
        {
            QDebug line(&text);
            line << objectName() << "Ne moze se otvoriti " << m_address;
            line.noquote() << accessHelp(m_address);
        }
        if (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        qCCritical(lcIo).noquote() << text;
        // closed is emitted only when the state changes. The first failure counts as a change
        // because the state starts as '?', and that starts the timer; later failures leave it
        // running.
        setIsOpen(false);
        return;
    }
    m_descriptor = descriptor;

    ::ioctl(m_descriptor, EVIOCGRAB, 1);
    // This default stays in the buffer when the device name cannot be read.
    char name[256] = "Nepoznat uredjaj";
    ::ioctl(m_descriptor, EVIOCGNAME(sizeof name), name);
    qCDebug(lcIo) << objectName() << QString::fromLocal8Bit(name, int(qstrnlen(name, sizeof name)));

    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    m_notifier->setEnabled(true);
    connect(m_notifier, SIGNAL(activated(int)), this, SLOT(readEvents()));
    setIsOpen(true);
}

void HIDKeyboard::close()
{
    qCWarning(lcIo) << objectName() << ": Zatvaram uredjaj " << m_address;
    closeDescriptor();
    setIsOpen(false);
}

void HIDKeyboard::closeDescriptor()
{
    // The notifier goes first so that it never watches a closed descriptor; it may be the sender
    // that brought us here, so it is deleted later.
    if (m_notifier) {
        // deleteLater() acts only once control is back in the event loop, so the notifier has to
        // be silenced now.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        // Marks the descriptor as released, so a second call cannot close a number the system has
        // since given to another file.
        m_descriptor = -1;
    }
}

void HIDKeyboard::setIsOpen(bool arg)
{
    const char state = arg ? '1' : '0';
    if (state == m_openState)
        return;
    m_openState = state;
    emit isOpenChanged(arg);
    if (arg)
        emit opened();
    else
        emit closed();
}

void HIDKeyboard::readEvents()
{
    if (!m_notifier)
        return;
    m_notifier->setEnabled(false);
    char bytes[kEventSize];
    for (;;) {
        const ssize_t count = ::read(m_descriptor, bytes, sizeof bytes);
        if (count == kEventSize) {
            const EventRecord record = decode(bytes);
            if (record.type != kKeyEvent)
                continue;
            // Shift follows its own presses and releases; everything else only its releases.
            if (record.code == kLeftShift)
                m_shift = record.value != 0;
            else if (record.value == 0)
                keyReleased(record.code);
            continue;
        }
        // EAGAIN means the queue is drained, so the notifier may watch for the next event.
        if (count < 0 && errno == EAGAIN) {
            m_notifier->setEnabled(true);
            return;
        }
        if (count > 0) {
            m_notifier->setEnabled(true);
            return;
        }
        if (count == 0) {
            qCWarning(lcIo) << objectName() << "procitano 0 podataka, USB disconnect?? ";
        } else {
            // Saved first, since the logging calls may change errno.
            const int error = errno;
            qCWarning(lcIo) << objectName() << "ocekivano " << kEventSize << " podataka, primljeno" << -1 << "greska "
                            << error;
        }
        close();
        return;
    }
}

void HIDKeyboard::keyReleased(int code)
{
    if (code == kEnter) {
        // The Enter that ends an overlong line only clears the mark; no lineInput is emitted for
        // it.
        if (m_overflow) {
            m_overflow = false;
            m_line.clear();
            return;
        }
        qCDebug(lcIo) << objectName() << m_line;
        // Copied and cleared before the signal, so a receiver that causes further reading finds an
        // empty line. Enter on an empty line still emits an empty text.
        const QString line = m_line;
        m_line.clear();
        emit lineInput(line);
        return;
    }
    if (m_overflow)
        return;
    const QString text = keyText(code, m_shift);
    if (m_line.size() + text.size() > maxLine) {
        qCWarning(lcIo) << objectName() << "linija duza od" << maxLine << "znakova odbacena";
        m_line.clear();
        m_overflow = true;
        return;
    }
    m_line += text;
}
