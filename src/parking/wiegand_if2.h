#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>

class PigpioClient;

// A Wiegand reader on two pins of a Raspberry Pi: falling edges on the first pin are 0 bits, on the second 1 bits;
// a code ends when both pins have been quiet for the time-out, and goes to the callback on the client's
// notification thread.
class Wiegand_if2 : public QObject
{
public:
    using Callback = std::function<void(int bits, uint32_t value)>;

    // Opens a daemon connection of its own (host empty: the client's default) that lives as long as the decoder.
    Wiegand_if2(int gpio0, int gpio1, Callback callback, int timeout, QObject *parent = nullptr,
                PigpioClient *client = nullptr, const QByteArray &host = QByteArray());
    ~Wiegand_if2() override;

    // Stops both edge callbacks; no code is delivered afterwards.
    void cancel();
    int handle() const { return m_pi; }

private:
    static void edge(int pi, unsigned gpio, unsigned level, uint32_t tick, void *user);
    void report(int pi, unsigned gpio, unsigned level);

    PigpioClient *m_client;
    int m_pi = -1;
    int m_gpio0;
    int m_gpio1;
    int m_timeout;
    int m_inCode = 0;
    int m_bits = 0;
    Callback m_callback;
    uint32_t m_value = 0;
    int m_quiet = 0;
    int m_callbackIds[2] = { -1, -1 };
};
