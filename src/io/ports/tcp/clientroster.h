#pragma once

#include "io/iolog.h"

#include "core/clock.h"
#include "core/logthrottle.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTimer>

// The connection limits a TCP or WebSocket server keeps over its clients: when each was last active and whether it
// has spoken the protocol (completed a request), a cap on the clients held at once and an idle time-out. A new
// client past the cap takes the place of the client idle longest among those that have not yet completed a
// request, so that neither a crowd of silent connections locks everyone else out nor puts out the clients that
// matter; only when every client has proven itself does the one idle longest of all go. The server owns the
// sockets; it drops one through the function it hands in, which must forget the client here (forget()).
template<class Socket> class ClientRoster
{
public:
    static constexpr int DefaultMaxConnections = 500;
    static constexpr int DefaultIdleTimeout = 120 * 1000;

    int maxConnections() const { return m_maxConnections; }
    // Below 1 counts as 1.
    void setMaxConnections(int count) { m_maxConnections = qMax(1, count); }
    int idleTimeout() const { return m_idleTimeout; }
    // 0: never. The timer, which calls the server's idle check, runs only with a time-out.
    void setIdleTimeout(int ms, QTimer *timer)
    {
        m_idleTimeout = qMax(0, ms);
        if (m_idleTimeout == 0) {
            timer->stop();
            return;
        }
        // Checked a few times within each time-out, at least once a second.
        timer->start(qBound(10, m_idleTimeout / 4, 1000));
    }

    // The idle time-out of the client counts from now.
    void markActive(Socket *s)
    {
        Activity &activity = m_activity[s];
        activity.last = Clock::elapsed();
        activity.halfway = false;
    }
    // The client has completed a request (or whatever its protocol counts as one): it keeps its place while
    // clients that have not remain.
    void markProven(Socket *s)
    {
        const auto it = m_activity.find(s);
        if (it != m_activity.end())
            it->proven = true;
    }

    // The client is gone; `remaining` clients are left.
    void forget(Socket *s, int remaining)
    {
        m_activity.remove(s);
        // Only a server that has emptied to half its limit warns again: clients that come and go at the limit
        // (answered and closed, say) do not each re-arm it.
        if (remaining * 2 <= m_maxConnections)
            m_full = false;
    }

    // While `name`'s clients together hold more than `limit` bytes unsent (pendingOf tells a client's), drops the
    // one holding most.
    template<class Pending, class Drop>
    void boundTotalPending(const QList<Socket *> &sockets, qint64 limit, const QString &name, LogThrottle &throttle,
                           Pending pendingOf, Drop drop)
    {
        for (;;) {
            qint64 total = 0;
            Socket *greediest = nullptr;
            qint64 most = 0;
            for (Socket *s : sockets) {
                const qint64 pending = pendingOf(s);
                total += pending;
                if (pending > most) {
                    greediest = s;
                    most = pending;
                }
            }
            if (total <= limit || !greediest)
                return;
            throttle.log(QtWarningMsg, lcIo(), QStringLiteral("does not read"),
                         LogThrottle::text(name, "Client", greediest->peerAddress().toString(), "does not read,", most,
                                           "bytes pending, clients together over", limit, "bytes, disconnected"));
            const int before = sockets.size();
            drop(greediest);
            if (sockets.size() >= before)
                return;
        }
    }

    // Makes room for one more client of `name`'s server, dropping first the unproven clients idle longest.
    template<class Drop>
    void makeRoom(const QList<Socket *> &sockets, const QString &name, LogThrottle &throttle, Drop drop)
    {
        while (sockets.size() >= m_maxConnections && !sockets.isEmpty()) {
            const int before = sockets.size();
            Socket *idlest = sockets.first();
            Activity chosen = m_activity.value(idlest);
            for (auto it = m_activity.constBegin(); it != m_activity.constEnd(); ++it) {
                if (it->proven != chosen.proven ? !it->proven : it->last < chosen.last) {
                    idlest = it.key();
                    chosen = it.value();
                }
            }
            // Once while the server stays near its limit; a crowd that keeps coming does not flood the log.
            if (!m_full)
                qCWarning(lcIo) << name << "Limit of" << m_maxConnections
                                << "clients reached, each new client takes the place of the client idle longest"
                                   " among those that have not completed a request";
            if (LogThrottle::enabled(QtDebugMsg, lcIo()))
                throttle.log(QtDebugMsg, lcIo(), QStringLiteral("evicted"),
                             LogThrottle::text(name, "Client", idlest->peerAddress().toString(), "idle for",
                                               Clock::elapsed() - chosen.last, "ms disconnected for a new client"));
            drop(idlest);
            m_full = true;
            if (sockets.size() >= before)
                break;
        }
    }

    // Drops every client quiet for the whole time-out but those `stays` keeps; `quietHalf` is called once for a
    // client quiet for half of it (a WebSocket server pings it, so that a client that only listens stays).
    template<class Stays, class QuietHalf, class Drop>
    void dropIdle(const QString &name, Stays stays, QuietHalf quietHalf, Drop drop)
    {
        const qint64 now = Clock::elapsed();
        QList<Socket *> idle;
        for (auto it = m_activity.begin(); it != m_activity.end(); ++it) {
            const qint64 quiet = now - it->last;
            if (quiet >= m_idleTimeout) {
                if (!stays(it.key()))
                    idle.append(it.key());
            } else if (quiet >= m_idleTimeout / 2 && !it->halfway) {
                it->halfway = true;
                quietHalf(it.key());
            }
        }
        if (idle.isEmpty())
            return;
        qCWarning(lcIo) << name << idle.size() << "clients without activity for" << m_idleTimeout << "ms, disconnected";
        for (Socket *s : qAsConst(idle))
            drop(s);
    }

private:
    struct Activity
    {
        qint64 last = 0;
        bool halfway = false;
        bool proven = false;
    };
    QHash<Socket *, Activity> m_activity;
    int m_maxConnections = DefaultMaxConnections;
    int m_idleTimeout = 0;
    // Warned once until the condition ends.
    bool m_full = false;
};
