/*
 * Takes over Qt's message output for the process: a message goes from handleMessage() to the
 * current handler's processMessage(), which prints one line and emits the signals. Handlers form a
 * stack in s_handlers, the newest being current. The first one saves the message handler that was
 * installed before it and the last one to go puts it back. s_lock guards the list and both
 * pointers.
 */
#include "coremessagehandler.h"

#include "core/clock.h"
#include "core/serviceowner.h"

#include <QList>
#include <QReadWriteLock>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

// Held for reading while a message is handled and for writing while a handler comes or goes, so no
// thread works with a handler that another thread is destroying. Recursive: handling a message may log.
QReadWriteLock s_lock(QReadWriteLock::Recursive);
CoreMessageHandler *s_current = nullptr;
// Handlers alive, oldest first: when the current one goes, the one before it takes over.
QList<CoreMessageHandler *> s_handlers;
QtMessageHandler s_original = nullptr;

// The tags are padded to five characters before the tab, so that the columns of the log line up.
QString levelTag(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("DEBUG\t");
    case QtWarningMsg:
        return QStringLiteral("WARN \t");
    case QtCriticalMsg:
        return QStringLiteral("ERROR\t");
    case QtFatalMsg:
        return QStringLiteral("FATAL\t");
    case QtInfoMsg:
        return QStringLiteral("INFO \t");
    }
    return QString();
}

} // namespace

CoreMessageHandler::CoreMessageHandler(QObject *parent)
    : QObject(parent)
{
    // Registered by name so that messageReceived can cross threads in a queued connection.
    qRegisterMetaType<QtMsgType>("QtMsgType");
    QWriteLocker lock(&s_lock);
    QtMessageHandler previous = qInstallMessageHandler(&CoreMessageHandler::handleMessage);
    // Only the first handler meets a foreign one here; for later ones the previous handler is
    // handleMessage() itself.
    if (s_handlers.isEmpty())
        s_original = previous;
    s_handlers.append(this);
    s_current = this;
}

CoreMessageHandler::~CoreMessageHandler()
{
    QWriteLocker lock(&s_lock);
    s_handlers.removeAll(this);
    // Destroying a handler that is not current changes nothing for messages: with A and B alive,
    // losing A leaves B current, and losing B brings A back.
    if (s_current == this)
        s_current = s_handlers.isEmpty() ? nullptr : s_handlers.last();
    if (s_handlers.isEmpty())
        qInstallMessageHandler(s_original);
}

CoreMessageHandler *CoreMessageHandler::instance()
{
    {
        // The read lock must end with this block: the constructor below takes the lock for
        // writing, and a thread that still holds it for reading would wait for itself.
        QReadLocker lock(&s_lock);
        if (s_current)
            return s_current;
    }
    ServiceOwner::add(new CoreMessageHandler(), ServiceOwner::Lasting);
    QReadLocker lock(&s_lock);
    return s_current;
}

void CoreMessageHandler::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Held until processMessage() returns, so directly connected slots run under it; creating or
    // destroying a handler in one of them would deadlock.
    QReadLocker lock(&s_lock);
    if (s_current) {
        s_current->processMessage(type, context, message);
        return;
    }
    // Only reached after the last handler is gone.
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

QString CoreMessageHandler::lineText(const QString &message)
{
    const int nul = message.indexOf(QChar(0));
    return nul < 0 ? message : message.left(nul);
}

QString CoreMessageHandler::formatLine(QtMsgType type, const QString &text)
{
    QString thread = QString::number(reinterpret_cast<qint64>(QThread::currentThreadId()), 16) + QLatin1Char('\t');
    const QString threadName = QThread::currentThread()->objectName();
    // A named thread puts its name before its hexadecimal id; an unnamed one has the id column
    // alone.
    if (!threadName.isEmpty())
        thread.prepend(threadName + QLatin1Char('\t'));
    return levelTag(type) + Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz\t")) + thread + text;
}

void CoreMessageHandler::processMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Q_UNUSED(context)
    const QString text = lineText(message);
    const QString line = formatLine(type, text);
    std::fprintf(stdout, "%s\n", line.toLatin1().constData());
    // Flushed at each message, so the line is out before a fatal message aborts below.
    std::fflush(stdout);

    emit onMessage(line + QLatin1Char('\n'));
    switch (type) {
    case QtDebugMsg:
        emit onDebug(text);
        break;
    case QtWarningMsg:
        emit onWarning(text);
        break;
    case QtCriticalMsg:
        emit onCritical(text);
        break;
    case QtInfoMsg:
        emit onInfo(text);
        break;
    case QtFatalMsg:
        // A fatal message ends the process here, after onMessage but without messageReceived.
        std::abort();
    }
    // Carries the message as it came, whereas the signals above carry the text cut at its first
    // NUL.
    emit messageReceived(type, message);
}
