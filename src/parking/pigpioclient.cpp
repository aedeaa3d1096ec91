#include "pigpioclient.h"

// The client library's own header needs the daemon's header, which the client package does not ship; these
// are its prototypes.
extern "C" {
int pigpio_start(const char *addrStr, const char *portStr);
void pigpio_stop(int pi);
int set_mode(int pi, unsigned gpio, unsigned mode);
int set_pull_up_down(int pi, unsigned gpio, unsigned pud);
int gpio_write(int pi, unsigned gpio, unsigned level);
int set_watchdog(int pi, unsigned user_gpio, unsigned timeout);
int callback_ex(int pi, unsigned user_gpio, unsigned edge, PigpioClient::EdgeFunction f, void *userdata);
int callback_cancel(unsigned callback_id);
}

namespace {

class Pigpiod : public PigpioClient
{
public:
    int start(const QByteArray &host) override
    {
        return pigpio_start(host.isEmpty() ? nullptr : host.constData(), nullptr);
    }
    void stop(int pi) override { pigpio_stop(pi); }
    int write(int pi, unsigned gpio, unsigned level) override { return gpio_write(pi, gpio, level); }
    int mode(int pi, unsigned gpio, unsigned mode) override { return set_mode(pi, gpio, mode); }
    int pull(int pi, unsigned gpio, unsigned pud) override { return set_pull_up_down(pi, gpio, pud); }
    int callback(int pi, unsigned gpio, unsigned edge, EdgeFunction function, void *user) override
    {
        return callback_ex(pi, gpio, edge, function, user);
    }
    int cancel(unsigned id) override { return callback_cancel(id); }
    int watchdog(int pi, unsigned gpio, unsigned timeoutMs) override { return set_watchdog(pi, gpio, timeoutMs); }
};

} // namespace

PigpioClient *PigpioClient::daemon()
{
    // Holds nothing: each daemon connection is the handle its Pi object got from start() and ends with stop().
    static Pigpiod client;
    return &client;
}
