#pragma once

#include "cash/mdbdevice.h"
#include "core/workerthread.h"

#include <QString>

class QState;
class QTimer;

// The coin changer flow: resets the changer and reads its setup and tubes under Init, lets coins in and counts
// them in a virtual escrow under Escrow, and under Return settles the escrow and pays out the reserved coins one
// denomination at a time, in passes of at most 15. What a dispense paid is read from the changer's tubes, never
// assumed; after every transaction the stocks are checked against the tubes. Runs its 200 ms loop and its state machine
// in a thread of its own, started once the object's configuration has been applied; a reply that moves the flow to
// another sub-state has that sub-state's step taken at once, so only a step that stays (a poll, a refused command)
// waits for the loop.
class C2Spider : public MDBDevice
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit C2Spider(QObject *parent = nullptr);
    ~C2Spider() override;

    static constexpr int processMs = 200;
    // Dispenses in a row that pay nothing before the changer is blocked.
    static constexpr int unpaidDispenseLimit = 5;

    QThread *workerThread() const { return m_worker.thread(); }
    bool isRunning() const { return m_worker.isRunning(); }
    QTimer *timer() const { return m_timer; }
    // The sub-state with the label, for the tests and the operator screens; null when none has it.
    QState *subState(const QString &label) const;
    // The label of the active sub-state, empty when none is active.
    QString activeSubState() const;

signals:
    void returnVerified();

public slots:
    void process();

private slots:
    void startWorker();

private:
    QState *addSubState(QState *parent, const QString &label);
    void stepSoon();
    void processInit();
    void processEscrow();
    void processReturn();
    void settleEscrow();
    void dispenseReserved();
    void verifyDispense();
    void bookDispense();

    QTimer *m_timer;
    QString m_threadName;
    QThread *m_home;
    // Where the verification of a dispense stands: an empty poll after the payout, then a tube status, then
    // the payout is booked from the tube's count.
    enum Verify { Confirm, ReadTubes, Book };
    // The dispense being verified: the coins asked for and the tube's count before it.
    int m_askedCount = 0;
    int m_beforeCount = 0;
    Verify m_verifyStep = Confirm;
    // Dispenses in a row that paid nothing.
    int m_unpaidDispenses = 0;
    bool m_stepSoon = false;
    QList<QState *> m_subStates;
    QState *m_reset;
    QState *m_waitReset;
    QState *m_readSetup;
    QState *m_readTubes;
    QState *m_coinSettings;
    QState *m_waitItem;
    QState *m_waitDispense;
    QState *m_verify;
    QState *m_enabling;
    QState *m_accepting;
    QState *m_disabling;
    WorkerThread m_worker;
};
