/*
 * Stands in for the pigpio daemon: calls are written down as text and answered with preset
 * results, with no hardware behind them. Callbacks registered through it are kept in a list, and
 * inject() plays the daemon's part by calling those still live for a pin. One mutex guards the
 * call texts and the registrations, so calls may come from several threads.
 */
#pragma once

#include "parking/pigpioclient.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

// A pigpio client that records each call as text ("write 0 9 1") and injects edge and watchdog reports into
// the callbacks it holds, on the caller's thread.
class RecordingPigpio : public PigpioClient
{
public:
    int start(const QByteArray &host) override
    {
        add(QStringLiteral("start ") + QString::fromLatin1(host));
        // A negative startResult is returned as the failure; otherwise handles count up from 0,
        // whatever the value. A failed start uses up no handle.
        return startResult < 0 ? startResult : m_next++;
    }
    void stop(int pi) override { add(QStringLiteral("stop %1").arg(pi)); }
    int write(int pi, unsigned gpio, unsigned level) override
    {
        add(QStringLiteral("write %1 %2 %3").arg(pi).arg(gpio).arg(level));
        return writeResult;
    }
    int mode(int pi, unsigned gpio, unsigned mode) override
    {
        add(QStringLiteral("mode %1 %2 %3").arg(pi).arg(gpio).arg(mode));
        return 0;
    }
    int pull(int pi, unsigned gpio, unsigned pud) override
    {
        add(QStringLiteral("pull %1 %2 %3").arg(pi).arg(gpio).arg(pud));
        return 0;
    }
    int callback(int pi, unsigned gpio, unsigned edge, EdgeFunction function, void *user) override
    {
        QMutexLocker lock(&m_mutex);
        // The id is the index in m_callbacks. Locked here rather than through add(), since the id
        // and the append must be one step and the mutex is not recursive.
        const int id = m_callbacks.size();
        m_calls.append(QStringLiteral("callback %1 %2 %3").arg(pi).arg(gpio).arg(edge));
        m_callbacks.append({ pi, gpio, function, user, true });
        return id;
    }
    int cancel(unsigned id) override
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append(QStringLiteral("cancel %1").arg(id));
        if (int(id) >= m_callbacks.size())
            return -1;
        // Marked dead, not removed: removal would shift the later entries and make their ids point
        // at the wrong callback.
        m_callbacks[int(id)].live = false;
        return 0;
    }
    int watchdog(int pi, unsigned gpio, unsigned timeoutMs) override
    {
        add(QStringLiteral("watchdog %1 %2 %3").arg(pi).arg(gpio).arg(timeoutMs));
        return 0;
    }

    // Reports a level (0, 1, or 2 for a watchdog time-out) to the live callbacks of the pin.
    void inject(unsigned gpio, unsigned level)
    {
        // Copied under the lock and called without it, because a callback may itself call write()
        // or cancel(), which take the same mutex. One cancelled by an earlier target of the same
        // injection is therefore still called. The edge asked for at registration is not checked,
        // and the tick is always 0.
        QList<Registered> targets;
        {
            QMutexLocker lock(&m_mutex);
            for (const Registered &r : qAsConst(m_callbacks)) {
                if (r.live && r.gpio == gpio)
                    targets.append(r);
            }
        }
        for (const Registered &r : qAsConst(targets))
            r.function(r.pi, gpio, level, 0, r.user);
    }
    // A falling edge and the rising one after it.
    void pulse(unsigned gpio)
    {
        inject(gpio, 0);
        inject(gpio, 1);
    }
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        // Only the texts go; callbacks stay registered and ids go on from where they were.
        m_calls.clear();
    }

    int startResult = 0;
    int writeResult = 0;

private:
    struct Registered
    {
        int pi;
        unsigned gpio;
        EdgeFunction function;
        void *user;
        bool live;
    };
    void add(const QString &call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append(call);
    }

    mutable QMutex m_mutex;
    QStringList m_calls;
    QList<Registered> m_callbacks;
    int m_next = 0;
};
