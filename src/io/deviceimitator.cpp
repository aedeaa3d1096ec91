#include "deviceimitator.h"
#include "io/iolog.h"

#include "core/clock.h"
#include "registry/objectmodel.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

DeviceImitator::DeviceImitator(QObject *parent)
    : Object(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &DeviceImitator::processQueue);
}

QString DeviceImitator::nextLine() const
{
    return m_script.isEmpty() ? QString() : m_script.first().text;
}

void DeviceImitator::setLogFile(QString logFile)
{
    if (logFile == m_logFile)
        return;
    m_logFile = logFile;
    emit logFileChanged(logFile);
    load();
}

void DeviceImitator::setPort(QString port)
{
    if (port == m_port)
        return;
    if (QObject *object = ObjectModel::instance()->findObject(port)) {
        connect(object, SIGNAL(sent(QByteArray)), this, SLOT(write(QByteArray)));
        // Responses leave as the port's own received signal, to all that listen to the port.
        connect(this, SIGNAL(received(QByteArray)), object, SIGNAL(received(QByteArray)));
    }
    m_port = port;
    emit portChanged(port);
}

DeviceImitator::Line DeviceImitator::parse(const QByteArray &raw)
{
    Line line;
    line.text = QString::fromUtf8(raw);
    // "HH:mm:ss.zzz <-  06 07": time, direction, data
    const int first = line.text.indexOf(QLatin1Char(' '));
    const QString time = first < 0 ? line.text : line.text.left(first);
    QString direction;
    QString data;
    if (first >= 0) {
        const int second = line.text.indexOf(QLatin1Char(' '), first + 1);
        direction = second < 0 ? line.text.mid(first) : line.text.mid(first, second - first);
        if (second >= 0)
            data = line.text.mid(second);
    }
    direction.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    line.time = QTime::fromString(time, QStringLiteral("HH:mm:ss.zzz"));
    // Digit pairs are taken from the end and anything but a hexadecimal digit is skipped.
    line.bytes = QByteArray::fromHex(data.toLatin1());
    line.response = direction.startsWith(QLatin1Char('<'));
    return line;
}

void DeviceImitator::load()
{
    QFile file(m_logFile);
    if (file.open(QIODevice::ReadOnly)) {
        for (;;) {
            const QByteArray raw = file.readLine();
            if (raw.isEmpty())
                break;
            // The empty first line of a log, and anything too short to hold a time and a marker.
            if (raw.size() <= 13)
                continue;
            m_script.append(parse(raw));
            m_lastLine = m_script.last().text;
        }
    }
    qCDebug(lcIo) << objectName() << "Loaded until " << m_lastLine;
    m_lastLine.clear();
}

void DeviceImitator::write(QByteArray data)
{
    if (m_script.isEmpty() || m_script.first().bytes != data)
        return;
    // Lines are taken off before anything is announced, so a listener that writes again finds the script moved on.
    const Line request = m_script.takeFirst();
    qCDebug(lcIo) << objectName() << request.text;
    bool queued = false;
    while (!m_script.isEmpty() && m_script.first().response) {
        const Line line = m_script.takeFirst();
        // QTime gives 0 when either time could not be read.
        const qint64 delay = m_delayResponse ? request.time.msecsTo(line.time) : 1;
        qCDebug(lcIo) << objectName() << line.text;
        m_pending.append({ Clock::elapsed() + delay, line.bytes });
        setLastLine(line.text);
        queued = true;
        emit nextLineChanged(nextLine());
    }
    if (!queued)
        emit nextLineChanged(nextLine());
    m_timer->start(1);
}

void DeviceImitator::processQueue()
{
    while (!m_pending.isEmpty()) {
        const qint64 wait = m_pending.first().due - Clock::elapsed();
        if (wait > 0) {
            qCDebug(lcIo) << objectName() << tr("Mock delayed for %1").arg(wait);
            m_timer->start(int(wait + 1));
            return;
        }
        // Taken off the queue first: a listener may write the next request from inside the emission.
        m_lastResponse = m_pending.takeFirst().bytes;
        emit received(m_lastResponse);
    }
}

void DeviceImitator::setLastLine(QString lastLine)
{
    if (lastLine == m_lastLine)
        return;
    m_lastLine = lastLine;
    emit lastLineChanged(lastLine);
}

void DeviceImitator::setDelayResponse(bool delayResponse)
{
    if (delayResponse == m_delayResponse)
        return;
    m_delayResponse = delayResponse;
    emit delayResponseChanged(delayResponse);
}

void DeviceImitator::repeatLastResponse()
{
    emit received(m_lastResponse);
}
