/*
 * Assembles Wiegand codes from the edges that a pigpio daemon reports on two pins. Each falling
 * edge adds a bit and clears its pin's quiet flag; a watchdog time-out sets that flag again, and
 * the code is delivered once both are set. The decoding state has no lock, as the edge callbacks
 * work on it from the notification thread.
 */
#include "wiegand_if2.h"
#include "parking/parkinglog.h"
#include "parking/pigpioclient.h"

#include <QDebug>

Wiegand_if2::Wiegand_if2(int gpio0, int gpio1, Callback callback, int timeout, QObject *parent, PigpioClient *client,
                         const QByteArray &host)
    : QObject(parent)
    , m_client(client ? client : PigpioClient::daemon())
    , m_gpio0(gpio0)
    , m_gpio1(gpio1)
    , m_timeout(timeout)
    , m_callback(std::move(callback))
{
    m_pi = m_client->start(host);
    // The negative handle and the callback ids of -1 stay as they are, so the destructor has
    // nothing to cancel or stop.
    if (m_pi < 0) {
        qCCritical(lcParking).noquote() << QStringLiteral("Wiegand: Greska povezivanja sa udaljenim Raspberry Pi")
                                        << m_pi;
        return;
    }
    m_client->mode(m_pi, unsigned(m_gpio0), PigpioClient::input);
    m_client->mode(m_pi, unsigned(m_gpio1), PigpioClient::input);
    // The pull-ups keep an idle line high, so that a bit shows as a falling edge.
    m_client->pull(m_pi, unsigned(m_gpio0), PigpioClient::pullUp);
    m_client->pull(m_pi, unsigned(m_gpio1), PigpioClient::pullUp);
    m_callbackIds[0] = m_client->callback(m_pi, unsigned(m_gpio0), PigpioClient::eitherEdge, &Wiegand_if2::edge, this);
    m_callbackIds[1] = m_client->callback(m_pi, unsigned(m_gpio1), PigpioClient::eitherEdge, &Wiegand_if2::edge, this);
}

// The callbacks go first, then the connection with its notification thread: nothing calls a decoder that is gone.
Wiegand_if2::~Wiegand_if2()
{
    cancel();
    if (m_pi >= 0)
        m_client->stop(m_pi);
}

void Wiegand_if2::cancel()
{
    for (int &id : m_callbackIds) {
        if (id >= 0)
            m_client->cancel(unsigned(id));
        // Makes a second call harmless, such as the destructor's after an explicit cancel.
        id = -1;
    }
}

void Wiegand_if2::edge(int pi, unsigned gpio, unsigned level, uint32_t tick, void *user)
{
    Q_UNUSED(tick)
    static_cast<Wiegand_if2 *>(user)->report(pi, gpio, level);
}

void Wiegand_if2::report(int pi, unsigned gpio, unsigned level)
{
    const bool first = int(gpio) == m_gpio0;
    // Rising edges are reported too, but match neither branch and are ignored.
    if (level == 0) {
        if (!m_inCode) {
            m_bits = 1;
            m_value = 0;
            m_inCode = 1;
            m_quiet = 0;
            m_client->watchdog(pi, unsigned(m_gpio0), unsigned(m_timeout));
            m_client->watchdog(pi, unsigned(m_gpio1), unsigned(m_timeout));
        } else {
            // Bits 1, 0, 1 take the value through 1, 2 and 5 with a count of 3. Past 32 bits the
            // oldest are shifted out while the count goes on.
            ++m_bits;
            m_value <<= 1;
        }
        if (first) {
            m_quiet &= ~1;
        } else {
            m_quiet &= ~2;
            m_value |= 1;
        }
    } else if (level == PigpioClient::timeout && m_inCode) {
        m_quiet |= first ? 1 : 2;
        // Bit 0 marks the first pin quiet and bit 1 the second, so 3 means both; one pin alone may
        // be quiet during a run of equal bits.
        if (m_quiet == 3) {
            m_client->watchdog(pi, unsigned(m_gpio0), 0);
            m_client->watchdog(pi, unsigned(m_gpio1), 0);
            m_inCode = 0;
            if (m_callback)
                m_callback(m_bits, m_value);
        }
    }
}
