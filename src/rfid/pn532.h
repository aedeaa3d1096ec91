#pragma once

#include <cstdint>

class PN532Interface;

// The few PN532 controller commands a card reader needs, over any transport.
class PN532
{
public:
    static constexpr uint8_t getFirmwareVersionCommand = 0x02;
    static constexpr uint8_t samConfigurationCommand = 0x14;
    static constexpr uint8_t inListPassiveTargetCommand = 0x4A;
    static constexpr uint16_t answerTimeoutMs = 1000;

    explicit PN532(PN532Interface &interface);

    // Prepares the transport and wakes the controller.
    void begin();
    // IC, Ver, Rev and Support from the most significant byte down; 0 without a proper answer.
    uint32_t getFirmwareVersion();
    // Normal mode, time-out value 0x14, IRQ used; true when the controller answered.
    bool SAMConfig();
    // Lists at most one target at the baud-rate code; true with its UID in uid (uidSize bytes at most) and its
    // length in uidLength. A longer UID is not copied: false.
    bool readPassiveTargetID(uint8_t cardBaudRate, uint8_t *uid, uint8_t uidSize, uint8_t *uidLength,
                             uint16_t timeout = answerTimeoutMs);

private:
    PN532Interface &m_interface;
    uint8_t m_buffer[64] = {};
};
