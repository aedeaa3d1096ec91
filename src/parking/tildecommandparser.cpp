#include "tildecommandparser.h"

#include <QChar>

#include <utility>

TildeCommandParser::TildeCommandParser(Handler execute)
    : m_execute(std::move(execute))
{
}

void TildeCommandParser::setBound(int bytes, std::function<void()> overflow)
{
    m_bound = bytes;
    m_overflow = std::move(overflow);
}

void TildeCommandParser::feed(char byte, int address)
{
    switch (m_state) {
    case Idle:
        if (byte == '~')
            m_state = Address;
        return;
    case Address:
        m_state = qint8(byte) == address ? Frame : Idle;
        m_command.clear();
        return;
    case Frame:
        break;
    }
    // Classed as the Latin-1 character of the same code.
    const QChar c = QChar(QLatin1Char(byte));
    if (c.isLower()) {
        const QByteArray command = std::exchange(m_command, QByteArray(1, byte));
        if (!command.isEmpty())
            m_execute(command);
    } else if (c.isDigit() || c.isUpper()) {
        if (m_command.isEmpty())
            return;
        m_command.append(byte);
        // No command is this long: the frame is noise, dropped up to the next frame start.
        if (m_bound > 0 && m_command.size() > m_bound) {
            m_command.clear();
            m_state = Idle;
            if (m_overflow)
                m_overflow();
        }
    } else {
        // The byte that ends a frame is consumed: a "~" here does not start the next one.
        const QByteArray command = std::exchange(m_command, QByteArray());
        m_state = Idle;
        if (!command.isEmpty())
            m_execute(command);
    }
}
