/*
 * Runs controller commands over the transport it is given, each as a command frame followed by
 * reading its answer. begin() comes first, to wake the controller. The answers share one buffer,
 * so each overwrites the last, and the transport must outlive this object.
 */
#include "pn532.h"

#include "rfid/pn532interface.h"
#include "rfid/rfidlog.h"

#include <QDebug>

#include <cstring>

PN532::PN532(PN532Interface &interface)
    : m_interface(interface)
{
}

void PN532::begin()
{
    m_interface.begin();
    m_interface.wakeup();
}

uint32_t PN532::getFirmwareVersion()
{
    const uint8_t command[] = { getFirmwareVersionCommand };
    if (m_interface.writeCommand(command, sizeof command) != 0)
        return 0;
    // Error codes are negative, so this one test catches them as well as a short answer.
    if (m_interface.readResponse(m_buffer, sizeof m_buffer, answerTimeoutMs) < 4)
        return 0;
    return uint32_t(m_buffer[0]) << 24 | uint32_t(m_buffer[1]) << 16 | uint32_t(m_buffer[2]) << 8 | m_buffer[3];
}

bool PN532::SAMConfig()
{
    const uint8_t command[] = { samConfigurationCommand, 0x01, 0x14, 0x01 };
    if (m_interface.writeCommand(command, sizeof command) != 0)
        return false;
    // An answer without data is enough here, hence 0 counts as success.
    return m_interface.readResponse(m_buffer, sizeof m_buffer, answerTimeoutMs) >= 0;
}

bool PN532::readPassiveTargetID(uint8_t cardBaudRate, uint8_t *uid, uint8_t uidSize, uint8_t *uidLength,
                                uint16_t timeout)
{
    const uint8_t command[] = { inListPassiveTargetCommand, 1, cardBaudRate };
    if (m_interface.writeCommand(command, sizeof command) != 0)
        return false;
    const int16_t length = m_interface.readResponse(m_buffer, sizeof m_buffer, timeout);
    // Targets, target number, SENS_RES (2), SEL_RES, UID length, UID.
    if (length < 6 || m_buffer[0] != 1)
        return false;
    const uint8_t found = m_buffer[5];
    // Tested before the copy so that uid cannot overrun; uid and uidLength are written only on
    // success.
    if (found > uidSize) {
        qCWarning(lcRfid) << "PN532 UID od" << found << "bajtova je duzi od" << uidSize << ", kartica se ne cita";
        return false;
    }
    // The whole UID must have arrived: four bytes need an answer of at least 10.
    if (length < 6 + found)
        return false;
    std::memcpy(uid, m_buffer + 6, found);
    *uidLength = found;
    return true;
}
