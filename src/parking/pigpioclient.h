#pragma once

#include <QByteArray>

#include <cstdint>

// The calls the Pi objects make on the pigpio daemon: the real client library, or a test's stand-in.
// Results are those of the client library: 0 or a handle or id on success, a negative error number otherwise.
class PigpioClient
{
public:
    // An edge (level 0 or 1) or a watchdog time-out (level 2) of a pin, on the client's notification thread.
    using EdgeFunction = void (*)(int pi, unsigned gpio, unsigned level, uint32_t tick, void *user);

    static constexpr unsigned input = 0;
    static constexpr unsigned pullUp = 2;
    static constexpr unsigned eitherEdge = 2;
    static constexpr unsigned timeout = 2;

    virtual ~PigpioClient() = default;

    // A connection to the daemon on the host (empty: the client's default) at its default port.
    virtual int start(const QByteArray &host) = 0;
    virtual void stop(int pi) = 0;
    virtual int write(int pi, unsigned gpio, unsigned level) = 0;
    virtual int mode(int pi, unsigned gpio, unsigned mode) = 0;
    virtual int pull(int pi, unsigned gpio, unsigned pud) = 0;
    virtual int callback(int pi, unsigned gpio, unsigned edge, EdgeFunction function, void *user) = 0;
    virtual int cancel(unsigned id) = 0;
    virtual int watchdog(int pi, unsigned gpio, unsigned timeoutMs) = 0;

    // The pigpiod_if2 client library.
    static PigpioClient *daemon();
};
