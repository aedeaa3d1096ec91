#pragma once

#include <cstdint>

// The transport a PN532 controller driver talks through: wakes the controller, sends one command frame and
// waits for its acknowledge, reads one answer frame.
class PN532Interface
{
public:
    virtual ~PN532Interface() = default;

    virtual void begin() = 0;
    virtual void wakeup() = 0;
    // 0 once acknowledged; -1 a wrong acknowledge; -2 none in time.
    virtual int8_t writeCommand(const uint8_t *header, uint8_t hlen, const uint8_t *body = nullptr, uint8_t blen = 0)
        = 0;
    // The number of data bytes of the answer to the last command; -2 time-out, -3 bad frame, -4 more data
    // than len.
    virtual int16_t readResponse(uint8_t buf[], uint8_t len, uint16_t timeout = 1000) = 0;
};
