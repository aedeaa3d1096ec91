/*
 * Splits the byte stream of a simple controller into messages that each begin with a lower-case
 * letter, and keeps the latest line states as text. Bytes enter through read(), which cuts them up
 * and hands each message to processData(); that sets the input or output text, and the setters
 * signal only real changes. write() passes outgoing bytes on through sent() untouched.
 */
#include "genericplc.h"

#include "io/iolog.h"

#include <QStringList>

namespace {

bool isMessageStart(char byte)
{
    return byte >= 'a' && byte <= 'z';
}

// One character per byte, up to the first zero byte.
QString lineStates(const QByteArray &data)
{
    const int end = data.indexOf('\0');
    return QString::fromLatin1(end < 0 ? data : data.left(end));
}

int lineCount(const QString &count)
{
    return qMax(0, count.toInt());
}

} // namespace

GenericPLC::GenericPLC(QObject *parent)
    : QObject(parent)
{
}

void GenericPLC::read(QByteArray data)
{
    // Nothing is kept between calls, so a message has to arrive whole in one chunk. For example,
    // "u10i1" is handled as "u10" and then "i1".
    QByteArray message;
    for (int p = 0; p < data.size(); ++p) {
        const char byte = data.at(p);
        if (isMessageStart(byte) && p != 0) {
            processData(message);
            message.clear();
        }
        message.append(byte);
    }
    if (!message.isEmpty())
        processData(message);
    emit received(data);
}

void GenericPLC::write(QByteArray data)
{
    emit sent(data);
}

void GenericPLC::setModel(QString arg)
{
    if (arg == m_model)
        return;
    // "4:2" gives four inputs and two outputs, all "?" until reported; plain "4" leaves the
    // outputs as they were.
    const QStringList parts = arg.split(QLatin1Char(':'));
    const int inputs = lineCount(parts.at(0));
    const int outputs = parts.size() > 1 ? lineCount(parts.at(1)) : 0;
    if (inputs > MaxLines || outputs > MaxLines) {
        qCWarning(lcIo) << objectName() << "model" << arg << "odbijen, najvise" << MaxLines << "linija";
        return;
    }
    m_model = arg;
    setDigitalInput(QString(inputs, QLatin1Char('?')));
    if (parts.size() > 1)
        setDigitalOutput(QString(outputs, QLatin1Char('?')));
    emit modelChanged(arg);
}

void GenericPLC::setDigitalInput(QString arg)
{
    if (arg == m_digitalInput)
        return;
    m_digitalInput = arg;
    emit digitalInputChanged(arg);
}

void GenericPLC::setDigitalOutput(QString arg)
{
    if (arg == m_digitalOutput)
        return;
    m_digitalOutput = arg;
    emit digitalOutputChanged(arg);
}

void GenericPLC::processData(QByteArray data)
{
    if (data.isEmpty())
        return;
    if (data.at(0) == 'u')
        setDigitalInput(lineStates(data.mid(1)));
    else if (data.at(0) == 'i')
        setDigitalOutput(lineStates(data.mid(1)));
}
