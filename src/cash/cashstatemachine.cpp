/*
 * Builds a Qt state machine that writes a recycler's properties as states are entered and moves on
 * the recycler's signals. Left alone it passes from Init through Working into Return; a set charge
 * leads to Escrow, and acceptance or rejection leads back.
 */
#include "cashstatemachine.h"

#include "cash/cashrecycler.h"

// Working must be created before Return and Escrow, which take it as parent; the order of the
// members in the class decides this.
CashStateMachine::CashStateMachine(CashRecycler &recycler)
    : m_init(new QState(this))
    , m_initFinal(new QFinalState(m_init))
    , m_working(new QState(this))
    , m_return(new QState(m_working))
    , m_escrow(new QState(m_working))
    , m_error(new QState(this))
{
    m_init->setInitialState(m_initFinal);
    m_working->setInitialState(m_return);
    setInitialState(m_init);

    CashRecycler *target = &recycler;
    const auto assign = [this, target](QState *state, CashRecycler::State value, const QString &label, bool canChange) {
        // Working is entered together with one of its substates, which supplies state and label,
        // so the Init value passed for it is unused.
        if (state != m_working) {
            state->assignProperty(target, "state", int(value));
            state->assignProperty(target, "stateLabel", label);
        }
        state->assignProperty(target, "canChangeState", canChange);
    };
    assign(m_init, CashRecycler::Init, QStringLiteral("Initializing"), false);
    assign(m_working, CashRecycler::Init, QString(), false);
    assign(m_return, CashRecycler::Return, QStringLiteral("Returning"), false);
    assign(m_escrow, CashRecycler::Escrow, QStringLiteral("Escrowing"), false);
    assign(m_error, CashRecycler::Error, QStringLiteral("FATAL ERROR"), true);

    m_init->addTransition(m_init, &QState::finished, m_working);
    m_init->addTransition(target, &CashRecycler::changeState, m_return);
    m_init->addTransition(target, &CashRecycler::error, m_error);
    m_working->addTransition(target, &CashRecycler::reset, m_init);
    // Placed on the parent, this also covers Return and Escrow.
    m_working->addTransition(target, &CashRecycler::error, m_error);
    m_return->addTransition(target, &CashRecycler::chargeSet, m_escrow);
    m_return->addTransition(target, &CashRecycler::changeState, m_escrow);
    m_escrow->addTransition(target, &CashRecycler::accepted, m_return);
    m_escrow->addTransition(target, &CashRecycler::rejected, m_return);
    m_escrow->addTransition(target, &CashRecycler::changeState, m_return);
}
