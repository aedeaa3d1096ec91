#include "genericplc.h"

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

QString unknownLines(const QString &count)
{
    const int n = count.toInt();
    return n > 0 ? QString(n, QLatin1Char('?')) : QString();
}

} // namespace

GenericPLC::GenericPLC(QObject *parent)
    : QObject(parent)
{
}

void GenericPLC::read(QByteArray data)
{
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
    m_model = arg;
    const QStringList parts = arg.split(QLatin1Char(':'));
    setDigitalInput(unknownLines(parts.at(0)));
    if (parts.size() > 1)
        setDigitalOutput(unknownLines(parts.at(1)));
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
