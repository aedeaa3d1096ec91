#include "requestengine.h"
#include "io/iolog.h"

#include "core/clock.h"

#include <QDebug>
#include <QMetaMethod>
#include <QTimer>

#include <cstring>

RequestEngine::RequestEngine(FrameReader *reader, QObject *parent)
    : QObject(parent)
    , m_reader(reader)
    , m_timer(new QTimer(this))
    , m_overflowText(QStringLiteral("Prijemni bafer pun, odbacujem bajtove do pocetka sljedeceg okvira"))
{
    static const int registered = qRegisterMetaType<RequestEngine::Outcome>("RequestEngine::Outcome");
    Q_UNUSED(registered)
    // Reserved, so that emptying the buffer keeps its memory.
    m_buffer.reserve(256);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &RequestEngine::poll);
}

void RequestEngine::setTick(int ms)
{
    m_ownTick = ms > 0;
    if (m_ownTick)
        m_timer->setInterval(ms);
    else
        m_timer->stop();
}

QByteArray RequestEngine::takePending()
{
    const QByteArray pending = m_buffer.mid(m_head);
    dropBuffer();
    return pending;
}

qint64 RequestEngine::now() const
{
    return m_timeOfDay ? Clock::now().toMSecsSinceEpoch() : Clock::elapsed();
}

bool RequestEngine::send(const Request &request)
{
    if (m_stage != Idle)
        return false;
    m_request = request;
    m_attempts = 1;
    start();
    return true;
}

void RequestEngine::start()
{
    if (!m_keepReceived)
        dropBuffer();
    m_echoed = 0;
    m_garbled = false;
    m_deadline = now() + m_request.timeoutMs;
    if (!m_request.echo && m_request.ack < 0 && !m_request.reply && !m_request.window) {
        m_stage = Idle;
        emit sent(m_request.bytes);
        finish(Done, QByteArray());
        return;
    }
    m_stage = m_request.echo ? Echo : m_request.ack >= 0 ? Ack : m_request.window ? Window : Reply;
    // The timer keeps ticking while requests follow each other; a tick that finds none stops it.
    if (m_ownTick && !m_timer->isActive())
        m_timer->start();
    emit sent(m_request.bytes);
}

void RequestEngine::cancel()
{
    m_stage = Idle;
    m_garbled = false;
    if (!m_keepReceived)
        dropBuffer();
}

void RequestEngine::extendDeadline(int ms)
{
    if (m_stage != Idle)
        m_deadline = now() + ms;
}

void RequestEngine::write(QByteArray data)
{
    emit sent(data);
}

void RequestEngine::poll()
{
    if (m_stage == Idle) {
        m_timer->stop();
        return;
    }
    if (now() < m_deadline)
        return;
    if (m_attempts > m_request.resends) {
        finish(TimedOut, QByteArray());
        return;
    }
    ++m_attempts;
    emit resent(m_attempts);
    // The same bytes again: a device that acted on the first copy recognises the repeat.
    start();
}

void RequestEngine::read(QByteArray data)
{
    const char *bytes = data.constData();
    const int size = data.size();
    if (!m_controlAnywhere) {
        // Into an empty buffer the block is taken as it is, shared rather than copied.
        if (m_buffer.isEmpty() && size > 0 && size <= m_limit) {
            m_buffer = data;
            m_head = 0;
            settle();
        } else {
            feed(bytes, size);
        }
    } else {
        int from = 0;
        for (int i = 0; i < size; ++i) {
            const int b = uchar(bytes[i]);
            if (b != m_request.refuse && b != m_request.busy)
                continue;
            feed(bytes + from, i - from);
            from = i;
            // An echo carries the request's own bytes, whatever they are.
            if (m_stage == Echo || m_stage == Window)
                continue;
            from = i + 1;
            control(uchar(b));
        }
        feed(bytes + from, size - from);
    }
    if (m_receivedListeners.load(std::memory_order_relaxed) > 0)
        emit received(data);
}

void RequestEngine::feed(const char *data, int size)
{
    if (size <= 0)
        return;
    m_buffer.append(data, size);
    settle();
}

void RequestEngine::settle()
{
    parse();
    while (m_buffer.size() - m_head > m_limit) {
        overflow();
        // Resynchronise at the next frame start after the one that ran over.
        const int from = m_head + 1;
        const int start = m_reader->frameStart(m_buffer.constData() + from, m_buffer.size() - from);
        if (start < 0) {
            dropBuffer();
            break;
        }
        m_head = from + start;
        parse();
    }
    if (m_head >= m_buffer.size()) {
        dropBuffer();
    } else if (m_head > m_limit) {
        m_buffer.remove(0, m_head);
        m_head = 0;
    }
}

void RequestEngine::parse()
{
    // A driver may send the next request from finished(), and a line may answer at once: the outer loop
    // goes on with the new state.
    if (m_parsing)
        return;
    m_parsing = true;
    while (m_head < m_buffer.size()) {
        const char *p = m_buffer.constData() + m_head;
        const int n = m_buffer.size() - m_head;
        if (m_garbled) {
            dropBuffer();
            break;
        }
        if (m_stage == Window)
            break;
        if (m_stage == Echo && m_echoMismatchIsReply) {
            const int k = m_request.bytes.size() - m_echoed;
            if (n < k)
                break;
            if (std::memcmp(p, m_request.bytes.constData() + m_echoed, size_t(k)) != 0) {
                // No echo on this line: the same bytes are the start of the reply.
                m_reader->notEcho();
                m_stage = Reply;
                continue;
            }
            m_head += k;
            m_echoed += k;
            afterEcho();
            continue;
        }
        if (m_stage == Echo) {
            const int k = qMin(m_request.bytes.size() - m_echoed, n);
            if (std::memcmp(p, m_request.bytes.constData() + m_echoed, size_t(k)) != 0) {
                // Another station or noise on the bus: nothing more of this attempt is an answer.
                m_garbled = true;
                continue;
            }
            m_head += k;
            m_echoed += k;
            if (m_echoed == m_request.bytes.size())
                afterEcho();
            continue;
        }
        if (m_stage == Ack) {
            const uchar b = uchar(*p);
            ++m_head;
            if (int(b) == m_request.busy)
                extendDeadline(m_request.busyMs);
            else if (int(b) != m_request.ack)
                finish(Refused, QByteArray(1, char(b)));
            else
                afterAck();
            continue;
        }
        const int start = m_reader->frameStart(p, n);
        const int gap = start < 0 ? n : start;
        if (m_stage == Reply && (m_request.refuse >= 0 || m_request.busy >= 0)) {
            int i = 0;
            while (i < gap && int(uchar(p[i])) != m_request.refuse && int(uchar(p[i])) != m_request.busy)
                ++i;
            if (i < gap) {
                const uchar b = uchar(p[i]);
                m_head += i + 1;
                control(b);
                continue;
            }
        }
        // Bytes outside frames that mean nothing here are dropped.
        if (gap > 0)
            m_reader->skipped(p, gap);
        m_head += gap;
        if (start < 0)
            break;
        int length = 0;
        const FrameReader::Scan scan = m_reader->scan(p + gap, n - gap, length);
        if (scan == FrameReader::More)
            break;
        if (scan == FrameReader::Garbage || length <= 0 || length > n - gap) {
            ++m_head;
            continue;
        }
        // Longer than the buffer may hold: dropped like one that ran over it.
        if (length > m_limit) {
            overflow();
            ++m_head;
            continue;
        }
        // A frame that is the whole buffer shares it.
        const QByteArray frame
            = m_head == 0 && gap == 0 && length == m_buffer.size() ? m_buffer : QByteArray(p + gap, length);
        m_head += length;
        m_overflowed = false;
        if (m_stage == Idle)
            emit unsolicited(frame);
        else if (m_reader->answers(frame))
            finish(Done, frame);
    }
    m_parsing = false;
}

void RequestEngine::overflow()
{
    if (!m_overflowed)
        qCWarning(lcIo).noquote() << objectName() << m_overflowText;
    m_overflowed = true;
}

void RequestEngine::control(uchar byte)
{
    // A window keeps every byte as it came.
    if (m_stage == Idle || m_stage == Echo || m_stage == Window)
        return;
    if (int(byte) == m_request.busy)
        extendDeadline(m_request.busyMs);
    else if (int(byte) == m_request.refuse || m_stage == Ack)
        finish(Refused, QByteArray(1, char(byte)));
}

void RequestEngine::afterEcho()
{
    if (m_request.ack >= 0)
        m_stage = Ack;
    else
        afterAck();
}

void RequestEngine::afterAck()
{
    if (m_request.window)
        m_stage = Window;
    else if (m_request.reply)
        m_stage = Reply;
    else
        finish(Done, QByteArray());
}

void RequestEngine::finish(Outcome outcome, const QByteArray &reply)
{
    m_stage = Idle;
    m_garbled = false;
    if (m_handler)
        m_handler(outcome, reply);
    if (m_finishedListeners.load(std::memory_order_relaxed) > 0)
        emit finished(outcome, reply);
}

void RequestEngine::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&RequestEngine::received))
        ++m_receivedListeners;
    else if (signal == QMetaMethod::fromSignal(&RequestEngine::finished))
        ++m_finishedListeners;
}

void RequestEngine::disconnectNotify(const QMetaMethod &signal)
{
    // An invalid method: everything was disconnected at once.
    if (!signal.isValid()) {
        m_receivedListeners = isSignalConnected(QMetaMethod::fromSignal(&RequestEngine::received)) ? 1 : 0;
        m_finishedListeners = isSignalConnected(QMetaMethod::fromSignal(&RequestEngine::finished)) ? 1 : 0;
    } else if (signal == QMetaMethod::fromSignal(&RequestEngine::received)) {
        --m_receivedListeners;
    } else if (signal == QMetaMethod::fromSignal(&RequestEngine::finished)) {
        --m_finishedListeners;
    }
}

void RequestEngine::dropBuffer()
{
    // A block taken in shared is let go; emptying it in place would copy it first.
    if (m_buffer.isDetached())
        m_buffer.resize(0);
    else
        m_buffer.clear();
    m_head = 0;
}
