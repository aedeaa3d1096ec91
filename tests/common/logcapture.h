/*
 * Swaps in a Qt message handler for the lifetime of one object and keeps a copy of what passes
 * through. A static pointer leads the handler to the live capture, and one static mutex guards
 * both that pointer and the list. The readers work on a copy taken under the lock, so other
 * threads may go on logging meanwhile.
 */
#pragma once

#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every message of every thread while it lives; the messages still reach the handler before it.
class LogCapture
{
public:
    LogCapture()
    {
        // Held across both steps, so a message from another thread finds s_current and m_previous
        // both set, or neither.
        QMutexLocker lock(&s_mutex);
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        QMutexLocker lock(&s_mutex);
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    QList<QPair<QtMsgType, QString>> messages() const
    {
        QMutexLocker lock(&s_mutex);
        return m_messages;
    }
    QString text() const
    {
        QStringList lines;
        for (const auto &message : messages())
            lines.append(message.second);
        return lines.join(QLatin1Char('\n'));
    }
    // Messages of the type that contain the text (any type when type is -1).
    int count(const QString &text, int type = -1) const
    {
        // QtDebugMsg is 0, so only a negative type can mean any. An empty text matches each
        // message of the type.
        int found = 0;
        for (const auto &message : messages()) {
            if ((type < 0 || message.first == type) && message.second.contains(text))
                ++found;
        }
        return found;
    }
    bool contains(const QString &text, int type = -1) const { return count(text, type) > 0; }
    void clear()
    {
        QMutexLocker lock(&s_mutex);
        m_messages.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Called after the lock is released: the mutex is not recursive, and the earlier handler
        // may be slow.
        QtMessageHandler previous = nullptr;
        {
            QMutexLocker lock(&s_mutex);
            if (s_current) {
                s_current->m_messages.append(qMakePair(type, message));
                previous = s_current->m_previous;
            }
        }
        if (previous)
            previous(type, context, message);
    }

    inline static QMutex s_mutex;
    inline static LogCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QList<QPair<QtMsgType, QString>> m_messages;
};
