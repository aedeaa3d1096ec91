#include "coremessagehandler.h"

#include "core/clock.h"

#include <QAtomicPointer>
#include <QList>
#include <QMutex>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

QAtomicPointer<CoreMessageHandler> s_current;
// Handlers alive, oldest first: when the current one goes, the one before it takes over.
QMutex s_handlersMutex;
QList<CoreMessageHandler *> s_handlers;
QtMessageHandler s_original = nullptr;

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
    qRegisterMetaType<QtMsgType>("QtMsgType");
    QMutexLocker lock(&s_handlersMutex);
    QtMessageHandler previous = qInstallMessageHandler(&CoreMessageHandler::handleMessage);
    if (s_handlers.isEmpty())
        s_original = previous;
    s_handlers.append(this);
    s_current.storeRelease(this);
}

CoreMessageHandler::~CoreMessageHandler()
{
    QMutexLocker lock(&s_handlersMutex);
    s_handlers.removeAll(this);
    if (s_current.loadAcquire() == this)
        s_current.storeRelease(s_handlers.isEmpty() ? nullptr : s_handlers.last());
    if (s_handlers.isEmpty())
        qInstallMessageHandler(s_original);
}

CoreMessageHandler *CoreMessageHandler::instance()
{
    if (!s_current.loadAcquire())
        new CoreMessageHandler();
    return s_current.loadAcquire();
}

void CoreMessageHandler::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (CoreMessageHandler *handler = s_current.loadAcquire()) {
        handler->processMessage(type, context, message);
        return;
    }
    // Only reached while the last handler is being destroyed.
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
        std::abort();
    }
    emit messageReceived(type, message);
}
