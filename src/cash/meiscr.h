#pragma once

#include "cash/ebdsdevice.h"

class QState;
class Timer;

// An MEI SCR note recycler on EBDS: reads its note and recycler tables at start, takes notes into escrow while a
// payment runs, stores or returns the escrow afterwards and dispenses the notes reserved in its recyclers.
class MeiSCR : public EBDSDevice
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit MeiSCR(QObject *parent = nullptr);
    ~MeiSCR() override;

    Timer *timer() const { return m_timer; }
    QState *queryNotes() const { return m_queryNotes; }
    QState *queryStocks() const { return m_queryStocks; }
    QState *queryStatus() const { return m_queryStatus; }
    QState *queryEscrowReport() const { return m_queryEscrowReport; }

public slots:
    void nextCommand() override;
    void demo() override;

private:
    void nextInitCommand();
    void nextEscrowCommand();
    void nextReturnCommand();

    Timer *m_timer;
    QState *m_queryNotes;
    QState *m_queryStocks;
    QState *m_queryStatus;
    QState *m_queryEscrowReport;
};
