#pragma once

#include <QFinalState>
#include <QState>
#include <QStateMachine>

class CashRecycler;

// A recycler's states: Init, Working holding Return and Escrow, and Error, moved by the recycler's signals; each
// sets the recycler's state, its label and whether it may change state now. Devices hang their own steps into them.
class CashStateMachine : public QStateMachine
{
    Q_OBJECT

public:
    // Without a parent: it stays in the constructing thread when the recycler moves to another.
    explicit CashStateMachine(CashRecycler &recycler);

    QState *initState() const { return m_init; }
    // Init's initial state too, so that Init finishes at once until a device gives it steps.
    QFinalState *initFinalState() const { return m_initFinal; }
    QState *workingState() const { return m_working; }
    QState *returnState() const { return m_return; }
    QState *escrowState() const { return m_escrow; }
    QState *errorState() const { return m_error; }

private:
    QState *m_init;
    QFinalState *m_initFinal;
    QState *m_working;
    QState *m_return;
    QState *m_escrow;
    QState *m_error;
};
