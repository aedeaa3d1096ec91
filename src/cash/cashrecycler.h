#pragma once

#include "cash/banknoteextended.h"
#include "cash/banknotemap.h"
#include "cash/cashhostprotocol.h"
#include "cash/cashstatemachine.h"
#include "cash/cashstockbook.h"
#include "cash/cashtransaction.h"
#include "cash/changeplan.h"
#include "core/money.h"
#include "core/object.h"

#include <QFinalState>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSqlDatabase>
#include <QState>
#include <QStateMachine>
#include <QString>

#include <functional>

class BanknoteStock;
class Document;

// Base of every cash device and of the cash point: a tree of child recyclers that follow the top one's target
// state, the stocks the device fills and empties and its note indexes. The rest of its interface hands the work
// on: the states to CashStateMachine, the stock paths to CashStockBook, the change to ChangePlan, the transaction's
// document to CashTransaction, the host's requests to CashHostProtocol and the moves of money to CashBook.
class CashRecycler : public Object
{
    Q_OBJECT
    Q_PROPERTY(State state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(State targetState READ targetState WRITE setTargetState NOTIFY targetStateChanged)
    Q_PROPERTY(QString stateLabel READ stateLabel WRITE setStateLabel NOTIFY stateLabelChanged)
    Q_PROPERTY(QString commandLabel READ commandLabel WRITE setCommandLabel NOTIFY commandLabelChanged)
    Q_PROPERTY(QString phaseLabel READ phaseLabel WRITE setPhaseLabel NOTIFY phaseLabelChanged)
    Q_PROPERTY(MergedState mergedState READ mergedState NOTIFY mergedStateChanged)
    Q_PROPERTY(double chargeValue READ chargeValue WRITE setChargeValue NOTIFY chargeValueChanged)
    Q_PROPERTY(double changeValue READ changeValue WRITE setChangeValue NOTIFY changeValueChanged)
    Q_PROPERTY(double escrowValue READ escrowValue NOTIFY escrowValueChanged)
    Q_PROPERTY(double returnedValue READ returnedValue NOTIFY returnedValueChanged)
    Q_PROPERTY(double returnableValue READ returnableValue NOTIFY returnableValueChanged)
    Q_PROPERTY(double remainValue READ remainValue NOTIFY remainValueChanged)
    Q_PROPERTY(double reservedValue READ reservedValue NOTIFY reservedValueChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(double cashBoxValue READ cashBoxValue NOTIFY cashBoxValueChanged)
    Q_PROPERTY(double recycableValue READ recycableValue NOTIFY recycableValueChanged)
    Q_PROPERTY(int sessionId READ sessionId WRITE setSessionId NOTIFY sessionIdChanged)
    Q_PROPERTY(QString hostPort READ hostPort WRITE setHostPort NOTIFY hostPortChanged)
    Q_PROPERTY(bool hostAccepted READ hostAccepted WRITE setHostAccepted NOTIFY hostAcceptedChanged)
    Q_PROPERTY(QString homeId READ homeId WRITE setHomeId NOTIFY homeIdChanged)
    Q_PROPERTY(QString escrowStock READ escrowStock WRITE setEscrowStock NOTIFY escrowStockChanged)
    Q_PROPERTY(QString cashBoxStock READ cashBoxStock WRITE setCashBoxStock NOTIFY cashBoxStockChanged)
    Q_PROPERTY(QString customerStock READ customerStock WRITE setCustomerStock NOTIFY customerStockChanged)
    Q_PROPERTY(QString supplierStock READ supplierStock WRITE setSupplierStock NOTIFY supplierStockChanged)
    Q_PROPERTY(QString lostStock READ lostStock WRITE setLostStock NOTIFY lostStockChanged)
    Q_PROPERTY(QString recyclerStock READ recyclerStockPath WRITE setRecyclerStock NOTIFY recyclerStockChanged)
    Q_PROPERTY(QString chargeItem READ chargeItem WRITE setChargeItem NOTIFY chargeItemChanged)
    Q_PROPERTY(QString remainItem READ remainItem WRITE setRemainItem NOTIFY remainItemChanged)
    Q_PROPERTY(QString hostMessage READ hostMessage WRITE setHostMessage NOTIFY hostMessageChanged)
    Q_PROPERTY(bool canChangeState READ canChangeState WRITE setCanChangeState NOTIFY canChangeStateChanged)
    Q_PROPERTY(QString lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)

public:
    // Bits: a merged state shows which states occur in a tree; Error adds none.
    enum State { Error = 0, Init = 1, Return = 2, Escrow = 4 };
    Q_ENUM(State)
    Q_DECLARE_FLAGS(MergedState, State)
    Q_FLAG(MergedState)

    explicit CashRecycler(QObject *parent = nullptr);
    ~CashRecycler() override;

    State state() const { return m_state; }
    // The top recycler's target.
    State targetState() const;
    QString stateLabel() const { return m_stateLabel; }
    QString commandLabel() const { return m_commandLabel; }
    QString phaseLabel() const { return m_phaseLabel; }
    // The target, the own state and the children's merged states, ORed.
    MergedState mergedState() const;
    // The amounts a recycler carries are whole cents; the double properties give them in currency units.
    double chargeValue() const { return m_chargeValue.toDouble(); }
    Money chargeAmount() const { return m_chargeValue; }
    double changeValue() const { return m_changeValue.toDouble(); }
    Money changeAmount() const { return m_changeValue; }
    // The own escrow stocks' value and the children's escrow.
    double escrowValue() const { return escrowAmount().toDouble(); }
    Money escrowAmount() const;
    int sessionId() const { return m_sessionId; }
    QString hostPort() const { return m_hostPort; }
    bool hostAccepted() const { return m_hostAccepted; }
    QString homeId() const { return m_homeId; }
    QString escrowStock() const { return m_stockBook.path(CashStockBook::Escrow); }
    QString cashBoxStock() const { return m_stockBook.path(CashStockBook::CashBox); }
    QString customerStock() const { return m_stockBook.path(CashStockBook::Customer); }
    QString supplierStock() const { return m_stockBook.path(CashStockBook::Supplier); }
    QString lostStock() const { return m_stockBook.lostPath(); }
    QString recyclerStockPath() const { return m_stockBook.path(CashStockBook::Recycling); }
    QString chargeItem() const { return m_chargeItem; }
    QString remainItem() const { return m_remainItem; }
    QString hostMessage() const { return m_hostMessage; }
    // False as soon as one recycler of the subtree forbids.
    bool canChangeState() const;
    QString lastError() const { return m_lastError; }

    // The recycler without master above this one; itself when it has none.
    CashRecycler *masterRecycler();
    State masterState() { return masterRecycler()->state(); }
    Banknote noteAt(int index) const;
    // Children by object name.
    QMap<QString, CashRecycler *> childRecyclers() const;
    // Questions waiting for the host, the first asked first, each with the child below this recycler that asked.
    QList<QPair<CashRecycler *, QString>> hostQuestions() const;
    // The escrow, cash box and recycling stocks given to this recycler, in the order given.
    QList<BanknoteStock *> stocks() const;

    // This recycler's transaction document, else the nearest master's; null when none up the chain has one.
    Document *currentDocument() const;
    // Maps over the subtree.
    BanknoteMap escrowMap() const;
    BanknoteMap cashBoxMap() const;
    BanknoteMap reservedItemMap() const;
    BanknoteMap returnMap() const;
    // The pieces still planned by this recycler.
    BanknoteMap targetReturnMap() const { return m_plan.pieces(); }
    double value() const { return valueAmount().toDouble(); }
    double cashBoxValue() const { return cashBoxAmount().toDouble(); }
    double recycableValue() const { return recycableAmount().toDouble(); }
    double reservedValue() const { return reservedAmount().toDouble(); }
    double returnedValue() const { return returnedAmount().toDouble(); }
    double returnableValue() const { return returnableAmount().toDouble(); }
    double remainValue() const { return remainAmount().toDouble(); }
    Money valueAmount() const;
    Money cashBoxAmount() const;
    Money recycableAmount() const;
    Money reservedAmount() const;
    Money returnedAmount() const;
    Money returnableAmount() const;
    Money remainAmount() const;
    // The status report of the host protocol.
    QJsonObject jsonStatus() const;
    // Moves that could not be written yet, process-wide; the next move writes them first.
    static int unsavedMoves();

signals:
    void stateChanged(State state);
    void targetStateChanged(State targetState);
    void stateLabelChanged(QString stateLabel);
    void commandLabelChanged(QString commandLabel);
    void phaseLabelChanged(QString phaseLabel);
    void mergedStateChanged();
    void chargeValueChanged(double chargeValue);
    void changeValueChanged(double changeValue);
    void escrowValueChanged(double escrowValue);
    void returnedValueChanged(double returnedValue);
    void returnableValueChanged(double returnableValue);
    void remainValueChanged(double remainValue);
    void reservedValueChanged(double reservedValue);
    void valueChanged(double value);
    void cashBoxValueChanged(double cashBoxValue);
    void recycableValueChanged(double recycableValue);
    void hostPortChanged(QString hostPort);
    void sessionIdChanged(int sessionId);
    void hostAcceptedChanged(bool hostAccepted);
    void homeIdChanged(QString homeId);
    void escrowStockChanged(QString escrowStock);
    void cashBoxStockChanged(QString cashBoxStock);
    void customerStockChanged(QString customerStock);
    void supplierStockChanged(QString supplierStock);
    void lostStockChanged(QString lostStock);
    void recyclerStockChanged(QString recyclerStock);
    void chargeItemChanged(QString chargeItem);
    void remainItemChanged(QString remainItem);
    void hostMessageChanged(QString hostMessage);
    void canChangeStateChanged(bool canChangeState);
    void lastErrorChanged(QString lastError);

    void reset();
    void ready();
    void chargeSet();
    void accepted();
    void rejected();
    void error();
    void changeState();
    void changeStateRequest();
    void readyToCharge();
    void notReadyToCharge();
    void escrowStored();
    void errorReport(QString subject, QString message);
    void hostResponse(QByteArray response);
    void escrowRejected();
    void requestedFillStart();
    void requestedFillEnd();
    void fillComplete();
    void escrowReturned();
    void changeReturned();

public slots:
    virtual void setChargeValue(double amount);
    virtual void demo();
    virtual void calculateReturn();
    virtual int indexOfBanknote(Banknote banknote);
    virtual void blockRecycler();

    void startSession(QString type);
    bool startChargeSession(double value);
    bool startReturnSession(double value);
    bool startFillSession();
    bool startCashoutSession();
    void endSession();
    void checkDocument();
    void moveBanknote(BanknoteStock *source, BanknoteStock *destination, Banknote banknote, int count);
    void moveBanknote(BanknoteStock *source, BanknoteStock *destination, Banknote banknote)
    {
        moveBanknote(source, destination, banknote, 1);
    }

protected:
    // As above; alongside runs in the transaction that writes the move, and a failure keeps the move unwritten.
    void moveBanknote(BanknoteStock *source, BanknoteStock *destination, Banknote banknote, int count,
                      std::function<bool(QSqlDatabase &)> alongside);
    // Writes the unsaved moves and the rows of the stocks they touched in one transaction.
    static bool writeMoves();

public slots:
    BanknoteStock *bsCustomer();
    BanknoteStock *bsSupplier();
    BanknoteStock *bsInput();
    int customerId();
    int supplierId();
    void checkReadyToCharge();
    void checkEscrow();
    void dispenseNext();
    BanknoteStock *findBestStock(Banknote banknote, int count);
    void clearReturnMap();
    void mergeReturnMap(BanknoteMap map);
    BanknoteMap acceptableBanknoteMap();
    BanknoteMap recycableBanknoteMap();
    void cashout();

    void setHostPort(QString hostPort);
    void hostRequest(QByteArray data);
    QByteArray jsonResponse(QByteArray data);

    void startMachine();
    void init() { emit ready(); }
    void waitMaster() { emit ready(); }

    void setState(State state);
    void setTargetState(State targetState);
    void setTargetStateEscrow() { setTargetState(Escrow); }
    void setTargetStateReturn() { setTargetState(Return); }
    void setStateLabel(QString stateLabel);
    void setCommandLabel(QString commandLabel);
    void setPhaseLabel(QString phaseLabel);
    void setCanChangeState(bool canChangeState);
    void checkState();
    bool checkMergedState(State targetState);
    void setLastError(QString lastError);
    void setSessionId(int sessionId);
    // Both take the amount to the nearest cent, an exact half cent toward zero (as a transaction's line books it).
    void setChangeValue(double changeValue);
    void setChangeAmount(Money changeValue);
    void setEscrow(double escrowValue);
    void childEscrowChanged();

    void setChildRecyclerId(QString pathOrId);
    void setChildRecycler(CashRecycler *child);

    void askHost(QString question, CashRecycler *asker);
    void accept();
    void reject();
    void setHostAccepted(bool hostAccepted);
    void setHostMessage(QString hostMessage);

    void defineBanknote(uchar id, QString code);
    void setBanknoteIndex(BanknoteExtended banknote, int index);
    Banknote banknoteAtIndex(uchar index) { return noteAt(index); }

    void setEscrowStock(QString path);
    void setCashBoxStock(QString path);
    void setCustomerStock(QString path);
    void setSupplierStock(QString path);
    void setLostStock(QString path);
    void setRecyclerStock(QString path);
    void setChargeItem(QString chargeItem);
    void setRemainItem(QString remainItem);
    void setHomeId(QString homeId);

    // The first recycling stock whose default banknote equals the given one (both texts); null when none.
    BanknoteStock *recyclerStock(Banknote banknote);

protected:
    // Where missing and found pieces are booked: the stock of the path set, looked up when first needed (it may
    // be filed later). Null (the moves book on stock 0) while there is none. Its role and active flag are its own:
    // it is none of the device's stocks.
    BanknoteStock *lostStockNow();

    CashStateMachine m_machine;
    QState *m_initState;
    QFinalState *m_initFinalState;
    QState *m_workingState;
    QState *m_returnState;
    QState *m_escrowState;
    QState *m_errorState;

    QPointer<BanknoteStock> m_escrowStock;
    QPointer<BanknoteStock> m_cashBoxStock;
    QPointer<BanknoteStock> m_customerStock;
    QPointer<BanknoteStock> m_supplierStock;
    QPointer<BanknoteStock> m_dispensingStock;
    QList<QPointer<BanknoteStock>> m_stocks;
    QMap<int, BanknoteExtended> m_noteIndex;
    BanknoteMap m_returnedMap;

private:
    void addToStocks(BanknoteStock *stock);
    QList<CashRecycler *> children() const;
    // The sum over this recycler's stocks that `takes` accepts of what `part` gives for each, and over its
    // children of what `ofChild` gives for each (a recycler joining others counts their stocks through them).
    template<class Sum, class Takes, class Part, class OfChild>
    Sum overStocks(Takes takes, Part part, OfChild ofChild) const
    {
        Sum sum {};
        for (const QPointer<BanknoteStock> &stock : m_stocks) {
            if (stock && takes(*stock))
                add(sum, part(*stock));
        }
        for (CashRecycler *child : children())
            add(sum, ofChild(*child));
        return sum;
    }
    static void add(Money &sum, Money value) { sum += value; }
    static void add(BanknoteMap &sum, const BanknoteMap &map) { sum.merge(map); }

    CashStockBook m_stockBook;
    ChangePlan m_plan;
    CashHostProtocol m_host { *this };
    CashTransaction m_transaction { *this };
    State m_state = Init;
    State m_targetState = Return;
    QString m_stateLabel;
    QString m_commandLabel;
    QString m_phaseLabel;
    Money m_chargeValue;
    Money m_changeValue;
    int m_sessionId = 0;
    bool m_hostAccepted = true;
    QString m_homeId;
    QString m_chargeItem;
    QString m_remainItem;
    QString m_hostMessage;
    bool m_canChangeState = false;
    QString m_lastError;

    QPointer<CashRecycler> m_master;
    QMap<QString, QPointer<CashRecycler>> m_children;
    QString m_hostPort;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CashRecycler::MergedState)
