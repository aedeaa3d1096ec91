/*
 * Collects incoming bytes in m_line until a line feed or carriage return, then emits the line
 * first as a number and then as UTF-8 text. Lines may be spread over several read() calls, since
 * m_line and m_overflow survive between them. Number and text both stop at the first zero byte.
 */
#include "keypad.h"
#include "io/iolog.h"

#include <QDebug>

#include <limits>

KeyPad::KeyPad(QObject *parent)
    : Object(parent)
{
}

int KeyPad::lineNumber(const QByteArray &line)
{
    const int end = line.indexOf('\0');
    const QByteArray text = end < 0 ? line : line.left(end);
    int i = 0;
    while (i < text.size() && (text.at(i) == ' ' || (text.at(i) >= '\t' && text.at(i) <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-'))
        negative = text.at(i++) == '-';
    if (i == text.size())
        return 0;
    // Accumulated as a negative number so that the most negative 64-bit value fits.
    qint64 value = 0;
    const qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return 0;
        const int digit = c - '0';
        // Tests before multiplying whether value * 10 - digit would fall below the 64-bit minimum;
        // the division rounds toward zero, which makes the limit exact.
        if (value < (lowest + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == lowest)
            return 0;
        value = -value;
    }
    // 4294967297 becomes 1, as only the low 32 bits are kept.
    return static_cast<int>(static_cast<quint32>(static_cast<quint64>(value)));
}

void KeyPad::read(QByteArray data)
{
    for (const char byte : qAsConst(data)) {
        if (byte == '\n' || byte == '\r') {
            // In a CR LF pair the second byte meets an empty line and emits nothing.
            if (!m_line.isEmpty() && !m_overflow) {
                emit inputInt(lineNumber(m_line));
                const int end = m_line.indexOf('\0');
                emit inputString(QString::fromUtf8(end < 0 ? m_line : m_line.left(end)));
            }
            m_line.clear();
            m_overflow = false;
            continue;
        }
        if (m_overflow)
            continue;
        if (m_line.size() >= maxLine) {
            qCWarning(lcIo) << objectName() << "linija duza od" << maxLine << "bajtova odbacena";
            m_line.clear();
            m_overflow = true;
            continue;
        }
        m_line.append(byte);
    }
}
