/*
 * Records a barrier's signals as text in a single list, so a test can compare a whole sequence,
 * including the order between different signals. Recording starts with construction, and take()
 * splits it into steps.
 */
#pragma once

#include "parking/barrier.h"

#include <QObject>
#include <QStringList>

// Every signal of a barrier, in the order it came, as "name" or "name(value)".
class BarrierEvents : public QObject
{
public:
    // The recorder is the context of the connections, so they end with it. The barrier is not
    // owned.
    explicit BarrierEvents(Barrier *barrier)
    {
        // The name is captured by value because the inner lambda outlives the constructor.
        auto plain = [this, barrier](void (Barrier::*signal)(), const QString &name) {
            connect(barrier, signal, this, [this, name] { events.append(name); });
        };
        plain(&Barrier::stateOpen, QStringLiteral("stateOpen"));
        plain(&Barrier::stateClosed, QStringLiteral("stateClosed"));
        plain(&Barrier::stateOpening, QStringLiteral("stateOpening"));
        plain(&Barrier::stateClosing, QStringLiteral("stateClosing"));
        plain(&Barrier::stateUnknown, QStringLiteral("stateUnknown"));
        plain(&Barrier::commandOpen, QStringLiteral("commandOpen"));
        plain(&Barrier::commandClose, QStringLiteral("commandClose"));
        plain(&Barrier::commandCheck, QStringLiteral("commandCheck"));
        plain(&Barrier::commandPass, QStringLiteral("commandPass"));
        plain(&Barrier::commandNone, QStringLiteral("commandNone"));
        connect(barrier, &Barrier::stateChanged, this, [this](Barrier::State s) {
            events.append(QStringLiteral("stateChanged(%1)").arg(Barrier::stateName(s)));
        });
        connect(barrier, &Barrier::commandChanged, this, [this](Barrier::Command c) {
            events.append(QStringLiteral("commandChanged(%1)").arg(Barrier::commandName(c)));
        });
        connect(barrier, &Barrier::modeChanged, this, [this](Barrier::Mode m) {
            events.append(QStringLiteral("modeChanged(%1)").arg(Barrier::modeName(m)));
        });
        // Timeouts are recorded as plain numbers, so 20000 gives "passTimeoutChanged(20000)".
        connect(barrier, &Barrier::passTimeoutChanged, this,
                [this](int ms) { events.append(QStringLiteral("passTimeoutChanged(%1)").arg(ms)); });
        connect(barrier, &Barrier::openTimeoutChanged, this,
                [this](int ms) { events.append(QStringLiteral("openTimeoutChanged(%1)").arg(ms)); });
    }

    // Returns what came since the last call and empties the list, so a second call with no signal
    // between gives an empty list.
    QStringList take()
    {
        const QStringList all = events;
        events.clear();
        return all;
    }

    QStringList events;
};
