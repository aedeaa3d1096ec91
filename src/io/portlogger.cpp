/*
 * Writes the traffic of a watched port object to a time-stamped log file. setPort() finds the
 * object, starts a new file and connects the object's received and sent signals to the slots here;
 * both slots go to log(), which formats the bytes and decides whether they continue the current
 * entry. Once the worker thread runs, files are switched on that thread, so the entry state is not
 * changed while a chunk is being logged.
 */
#include "portlogger.h"
#include "io/iolog.h"

#include "core/clock.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <sys/stat.h>

namespace {

// The bytes 0A FF become " 0A FF" in hex and "010 255 " in decimal. As text, zero bytes are
// removed from received data, while sent data ends at the first one.
QString dataText(const QByteArray &bytes, int format, bool fromDevice)
{
    QString text;
    switch (format) {
    case PortLogger::Hex:
        if (!bytes.isEmpty())
            text = QLatin1Char(' ') + QString::fromLatin1(bytes.toHex(' ').toUpper());
        break;
    case PortLogger::Decimal:
        text.reserve(bytes.size() * 4);
        for (const char byte : bytes)
            text += QStringLiteral("%1 ").arg(uchar(byte), 3, 10, QLatin1Char('0'));
        break;
    case PortLogger::Text:
        if (fromDevice) {
            QByteArray clean = bytes;
            text = QString::fromUtf8(clean.replace('\0', QByteArray()));
        } else {
            const int nul = bytes.indexOf('\0');
            text = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
        }
        break;
    default:
        break;
    }
    return text;
}

// The logs hold card codes: their folder and files are for the owner only.
void makeOwnerOnlyFolder(const QString &folder)
{
    ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU);
}

} // namespace

PortLogger::PortLogger(QObject *parent)
    : LogFileWriter(parent)
{
}

void PortLogger::setPort(QString port)
{
    if (port == m_port)
        return;
    // An unknown path leaves the current port, file and connections as they are.
    QObject *watched = ObjectModel::instance()->findObject(port);
    if (!watched) {
        qCCritical(lcIo) << objectName() << "Nije pronadjen objekat" << port;
        return;
    }

    // A path separator in the object's name must not lead the file elsewhere.
    QString name = watched->objectName();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString folder = QCoreApplication::applicationFilePath() + QStringLiteral(".log");
    const QString fileName
        = folder + QLatin1Char('/') + Clock::now().toString(QStringLiteral("yyyy.MM.dd.HH-mm-ss(")) + name + ").log";
    makeOwnerOnlyFolder(folder);

    // The old port is cut off before the file changes, so its new chunks do not land in the new
    // file.
    disconnect(m_receivedConnection);
    disconnect(m_sentConnection);
    if (!m_worker.thread()) {
        startFile(fileName);
        m_worker.start();
    } else if (QThread::currentThread() == m_worker.thread()) {
        // A blocking queued call from the worker to itself would deadlock, so the file is started
        // directly.
        startFile(fileName);
    } else {
        // The worker switches files between two chunks, never during one.
        QMetaObject::invokeMethod(
            this, [this, fileName] { startFile(fileName); }, Qt::BlockingQueuedConnection);
    }
    m_receivedConnection = connect(watched, SIGNAL(received(QByteArray)), this, SLOT(received(QByteArray)));
    m_sentConnection = connect(watched, SIGNAL(sent(QByteArray)), this, SLOT(sent(QByteArray)));

    m_port = port;
    emit portChanged(port);
}

void PortLogger::startFile(const QString &fileName)
{
    setLogFile(fileName);
    // Invalid times make the first chunk of either direction start a new entry with its own time.
    m_lastReceived = QDateTime();
    m_lastSent = QDateTime();
    m_lastWasSent = false;
}

void PortLogger::setTimeout(int timeout)
{
    // exchange() returns the old value while storing the new one, so test and update are one
    // atomic step.
    if (m_timeout.exchange(timeout) != timeout)
        emit timeoutChanged(timeout);
}

void PortLogger::setFormat(int format)
{
    if (m_format.exchange(format) != format)
        emit formatChanged(format);
}

void PortLogger::received(QByteArray pkt)
{
    log(pkt, true);
}

void PortLogger::sent(QByteArray pkt)
{
    log(pkt, false);
}

void PortLogger::log(const QByteArray &pkt, bool fromDevice)
{
    const QDateTime now = Clock::now();
    QString text = dataText(pkt, m_format.load(), fromDevice);
    QDateTime &last = fromDevice ? m_lastReceived : m_lastSent;
    // Chunks of one direction less than the time-out apart make one entry; a turn of direction starts a new one.
    const bool turned = fromDevice == m_lastWasSent;
    // With a time-out of 50 ms, chunks of one direction at 0, 30 and 70 ms form one entry, because
    // the gap is measured from the previous chunk and not from the entry's start.
    if (turned || !last.isValid() || last.addMSecs(m_timeout.load()) < now)
        text.prepend(QStringLiteral("\r\n") + now.toString(QStringLiteral("HH:mm:ss.zzz"))
                     + (fromDevice ? QStringLiteral(" <- ") : QStringLiteral(" -> ")));
    last = now;
    write(text);
    m_lastWasSent = !fromDevice;
}
