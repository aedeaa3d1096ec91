/*
 * Turns lock operations into short ASCII commands and the controller's fixed-length answer into
 * three text properties. Commands leave through the sent signal and nothing waits for a reply, so
 * the properties change only when an answer reaches read or a setter is called.
 */
#include "twodoorlock.h"
#include "parking/parkinglog.h"

#include <QDebug>

namespace {

// A field of the answer as text; a zero byte ends it.
QString field(const QByteArray &answer, int offset, int length)
{
    return QString::fromLatin1(answer.mid(offset, length).constData());
}

} // namespace

TwoDoorLock::TwoDoorLock()
    : QObject(nullptr)
{
}

void TwoDoorLock::write(QByteArray data)
{
    emit sent(data);
}

// Each read is one answer: the controller's answers are not reassembled from pieces.
void TwoDoorLock::read(QByteArray data)
{
    // The length is checked first because the fields below are cut at fixed offsets.
    if (data.size() != answerBytes) {
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral(" primljen nepoznat paket") << data;
        return;
    }
    // Bytes 0, 3 and 8 are skipped: "-10-0110-2" gives output "10", input "0110" and lock type
    // "2".
    setOutput(field(data, 1, 2));
    setInput(field(data, 4, 4));
    setLockType(field(data, 9, 1));
}

void TwoDoorLock::setOutput(QString output)
{
    if (output == m_output)
        return;
    m_output = output;
    emit outputChanged(output);
}

void TwoDoorLock::setInput(QString input)
{
    if (input == m_input)
        return;
    m_input = input;
    emit inputChanged(input);
}

void TwoDoorLock::setLockType(QString lockType)
{
    if (lockType == m_lockType)
        return;
    m_lockType = lockType;
    emit lockTypeChanged(lockType);
}

void TwoDoorLock::openFirst()
{
    // The first place after "i" is for the first lock, the second for the second; "X" fills the
    // place of the lock that is not addressed.
    write(QByteArrayLiteral("i1X"));
}

void TwoDoorLock::openSecond()
{
    write(QByteArrayLiteral("iX1"));
}

void TwoDoorLock::closeFirst()
{
    write(QByteArrayLiteral("i0X"));
}

void TwoDoorLock::closeSecond()
{
    write(QByteArrayLiteral("iX0"));
}

void TwoDoorLock::readState()
{
    write(QByteArrayLiteral("c"));
}

void TwoDoorLock::pulseFirst()
{
    write(QByteArrayLiteral("h"));
}

void TwoDoorLock::pulseSecond()
{
    write(QByteArrayLiteral("w"));
}
