/*
 * Chooses the next EBDS command for a note recycler from the state the device is in. nextCommand()
 * hands over to the init, escrow or return method and leaves other states to the base class. Init
 * reads the note table, then the recycler table, then the status, moving on by signals of the base
 * class. The later phases rely on those tables: a return can dispense only notes that have an
 * entry in recyclerIndexMap.
 */
#include "meiscr.h"

#include "cash/banknotestock.h"
#include "cash/cashlog.h"
#include "core/timer.h"
#include "documents/document.h"

#include <QDebug>
#include <QtMath>

MeiSCR::MeiSCR(QObject *parent)
    : EBDSDevice(parent)
    , m_timer(new Timer(this))
    , m_queryNotes(new QState(m_initState))
    , m_queryStocks(new QState(m_initState))
    , m_queryStatus(new QState(m_initState))
    , m_queryEscrowReport(new QState(m_initState))
{
    m_timer->setObjectName(QStringLiteral("Timer"));
    m_timer->setInterval(200);
    is(QStringLiteral("Timer"), m_timer);
    connect(m_timer, &QTimer::timeout, this, &EBDSDevice::poll);

    // Neither table's length is known beforehand; the first index not found ends each one. With 7
    // notes, indexes 1 to 8 are asked for, and the eighth moves init on to the stocks.
    m_initState->setInitialState(m_queryNotes);
    m_queryNotes->addTransition(this, &EBDSDevice::banknoteIndexNotFound, m_queryStocks);
    m_queryStocks->addTransition(this, &EBDSDevice::banknoteStockNotFound, m_queryStatus);
    // An escrow report that is ready during init is fetched, and then the status is asked for
    // again; only ready() leaves this loop.
    m_queryStatus->addTransition(this, &EBDSDevice::escrowReportReady, m_queryEscrowReport);
    m_queryStatus->addTransition(this, &CashRecycler::ready, m_initFinalState);
    m_queryEscrowReport->addTransition(this, &EBDSDevice::escrowReportReceived, m_queryStatus);
    m_timer->start();
}

MeiSCR::~MeiSCR()
{
    // The timer is a child object and is deleted only later, by the QObject destructor, so it is
    // stopped here first.
    m_timer->stop();
}

void MeiSCR::demo()
{
    CashRecycler::demo();
}

void MeiSCR::nextCommand()
{
    checkState();
    if (m_initState->active())
        nextInitCommand();
    else if (m_escrowState->active())
        nextEscrowCommand();
    else if (m_returnState->active())
        nextReturnCommand();
    else
        EBDSDevice::nextCommand();
}

void MeiSCR::nextInitCommand()
{
    if (m_queryStatus->active()) {
        setPhaseLabel(QStringLiteral("Init->QueryStatus"));
        getExtendedStatus();
    } else if (m_queryEscrowReport->active()) {
        setPhaseLabel(QStringLiteral("Init->QueryEscrowReport"));
        getEscrowReport(1);
    } else if (m_queryNotes->active()) {
        setPhaseLabel(QStringLiteral("Init->QueryNotes"));
        // Indexes start at 1 and follow the table's size: with 5 entries stored, index 6 is asked
        // for. Until an entry is added the same index is requested again.
        getBanknoteExtended(uchar(m_noteIndex.size() + 1));
    } else if (m_queryStocks->active()) {
        setPhaseLabel(QStringLiteral("Init->QueryStocks"));
        getBanknoteStock(uchar(recyclerIndexMap.size() + 1));
    } else {
        qCCritical(lcCash).noquote() << objectName() << "INIT - No valid state ";
    }
}

// Once the escrow has been returned, only its report is requested and no further notes are
// enabled. Otherwise each pass ends with a status request, after any decision on the current note.
void MeiSCR::nextEscrowCommand()
{
    if (isReturned()) {
        setPhaseLabel(QStringLiteral("Escrow->Returned"));
        getEscrowReport(1);
        return;
    }
    setPhaseLabel(QStringLiteral("Escrow->Accept"));
    setAccepting(true);
    setEscrowEnabled(true);
    if (banknoteActionRequired() && currentBanknote.intValue() > 0) {
        const Document *document = currentDocument();
        // Without a document there is no payment the note could belong to, so it goes back.
        if (!document) {
            returnBanknote();
        } else if (document->type() != QLatin1String("fill")) {
            stackToEscrow();
        } else {
            // A fill takes only notes that a recycler stock can hold: one with role bit 4 whose
            // default note equals this one. The same bit selects the stocks that
            // nextReturnCommand() pays from.
            bool recycled = false;
            for (BanknoteStock *stock : stocks()) {
                if ((stock->role & 4) && stock->defaultBanknote() == currentBanknote) {
                    recycled = true;
                    break;
                }
            }
            if (recycled)
                stackToEscrow();
            else
                returnBanknote();
        }
    }
    getExtendedStatus();
}

// The escrow is emptied first, by storing or returning it, and a waiting escrow report is read
// before any payout. Notes are dispensed only while the device is idling.
void MeiSCR::nextReturnCommand()
{
    setAccepting(false);
    if (isEscrowEmpty()) {
        if (isEscrowReportReady()) {
            setPhaseLabel(QStringLiteral("Return->EscrowReport"));
            getEscrowReport(1);
            return;
        }
        const QList<BanknoteStock *> all = stocks();
        if (isIdling() && !all.isEmpty()) {
            for (BanknoteStock *stock : all) {
                if (!(stock->role & 4) || stock->reservedItem() <= 0)
                    continue;
                const Banknote note = stock->defaultBanknote();
                // Notes already asked for are awaited, not asked for again.
                const int toPay = stock->reservedItem() - unreportedDispense(note);
                // With 5 notes reserved and 2 asked for but not yet reported, 3 are dispensed;
                // with all 5 already asked for, the next stock is tried.
                if (toPay <= 0)
                    continue;
                if (recyclerIndexMap.contains(note)) {
                    setPhaseLabel(QStringLiteral("Return->Dispense"));
                    // One dispense per call: the return below leaves the other stocks to later
                    // calls.
                    dispenseRecycler(uchar(recyclerIndexMap.value(note)), uchar(toPay));
                    return;
                }
                // The reservation stays, and the loop goes on, so one note without an index does
                // not hold up the payout of the others.
                qCCritical(lcCash).noquote()
                    << objectName() << "cannot dispense " << note.banknote() << "index not set";
            }
        }
    } else if (hostAccepted()) {
        setPhaseLabel(QStringLiteral("Return->StoreEscrow"));
        storeEscrow();
        getExtendedStatus();
        return;
    } else if (!isReturning() && isIdling()) {
        // Sent only when no return is under way and the device is idle, so that later calls do not
        // repeat it.
        setPhaseLabel(QStringLiteral("Return->ReturnEscrow"));
        returnEscrow();
    }
    // Reached when no note was dispensed, and also while the escrow is being returned. The status
    // is polled as long as no other state is wanted or a host action is pending; only otherwise
    // may the state change.
    if (state() == targetState() || hostAction() != NoAction) {
        getExtendedStatus();
    } else {
        setCanChangeState(true);
    }
}
