/*
 * Runs one banknote recycler, which may have child recyclers below it and a master above. Target
 * state, questions and error reports are settled at the top of the tree, while accept, reject,
 * checks and amounts go down through the children. For a charge, setChargeValue and each escrow
 * change lead to checkReadyToCharge, which sets the change and has calculateReturn fill m_plan;
 * repeated calls of dispenseNext then turn the plan into reservations in stocks. Sessions, host
 * requests and banknote moves are passed to m_transaction, m_host and CashBook. The escrow stock
 * must be set before setBanknoteIndex is used.
 */
#include "cashrecycler.h"

#include "cash/banknotestock.h"
#include "cash/cashbook.h"
#include "cash/cashlog.h"
#include "documents/document.h"
#include "registry/objectmodel.h"

#include <functional>
#include <utility>

CashRecycler::CashRecycler(QObject *parent)
    : Object(parent)
    , m_machine(*this)
{
    // The machine is built in the initialiser list, so its states can be fetched here.
    m_initState = m_machine.initState();
    m_initFinalState = m_machine.initFinalState();
    m_workingState = m_machine.workingState();
    m_returnState = m_machine.returnState();
    m_escrowState = m_machine.escrowState();
    m_errorState = m_machine.errorState();

    // The report has no mailer in this system: the top recycler leaves it in the log.
    connect(this, &CashRecycler::errorReport, this, [this](const QString &subject, const QString &body) {
        // setChildRecycler forwards a child's report to its parent, so one report passes through
        // each level. Without this test it would be logged once per level.
        if (!m_master)
            qCCritical(lcCash).noquote() << objectName() << subject << "\r\n" << body;
    });
}

CashRecycler::~CashRecycler() = default;

CashRecycler::State CashRecycler::targetState() const
{
    // The whole tree follows the target of its top recycler; a child's own m_targetState is not
    // consulted while it has a master.
    const CashRecycler *top = this;
    while (top->m_master)
        top = top->m_master;
    return top->m_targetState;
}

CashRecycler::MergedState CashRecycler::mergedState() const
{
    // Collects the target and the current state of this recycler and all below it as flags. With
    // target Escrow and one child still in Return the result holds both, so it equals a single
    // state only when the tree has arrived there.
    MergedState merged = MergedState(targetState()) | m_state;
    for (CashRecycler *child : children())
        merged |= child->mergedState();
    return merged;
}

Money CashRecycler::escrowAmount() const
{
    // A stock's role is a set of bits: 1 selects cash boxes, 2 escrow and 4 recycling stocks. One
    // stock may carry several, so test with & and not with ==.
    return overStocks<Money>([](const BanknoteStock &stock) { return stock.role & 2; },
                             [](const BanknoteStock &stock) { return stock.money(); },
                             [](const CashRecycler &child) { return child.escrowAmount(); });
}

bool CashRecycler::canChangeState() const
{
    // One child that cannot change holds back everything above it, whatever m_canChangeState says
    // here.
    for (CashRecycler *child : children()) {
        if (!child->canChangeState())
            return false;
    }
    return m_canChangeState;
}

CashRecycler *CashRecycler::masterRecycler()
{
    CashRecycler *top = this;
    while (top->m_master)
        top = top->m_master;
    return top;
}

Banknote CashRecycler::noteAt(int index) const
{
    // An unknown index gives a default Banknote, not an error, so callers have to check what they
    // get.
    const auto found = m_noteIndex.constFind(index);
    if (found == m_noteIndex.constEnd())
        return Banknote();
    return Banknote(found.value());
}

QMap<QString, CashRecycler *> CashRecycler::childRecyclers() const
{
    QMap<QString, CashRecycler *> map;
    // Null entries are left out, which is why the walks over children() in this class use the
    // pointers unchecked.
    for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it) {
        if (it.value())
            map.insert(it.key(), it.value());
    }
    return map;
}

QList<CashRecycler *> CashRecycler::children() const
{
    return childRecyclers().values();
}

QList<QPair<CashRecycler *, QString>> CashRecycler::hostQuestions() const
{
    return m_host.questions();
}

QList<BanknoteStock *> CashRecycler::stocks() const
{
    QList<BanknoteStock *> list;
    // Stocks that no longer exist are skipped, so the list may be shorter than m_stocks.
    for (const QPointer<BanknoteStock> &stock : m_stocks) {
        if (stock)
            list.append(stock);
    }
    return list;
}

void CashRecycler::setChargeValue(double value)
{
    const Money amount = Money::fromCashLine(value);
    if (!amount.isZero()) {
        qCDebug(lcCash) << objectName() << "charge set to " << amount.toString();
        emit chargeSet();
    }
    // The charge is held at this level alone. The children are reset before the equality test
    // below, so a leftover charge in a child goes away even when the amount here stays the same.
    for (CashRecycler *child : children())
        child->setChargeValue(0);
    if (amount == m_chargeValue)
        return;
    m_chargeValue = amount;
    emit chargeValueChanged(amount.toDouble());
    // The escrow may already cover the new charge, in which case no further escrow change would
    // come to trigger the check.
    if (amount > Money())
        checkReadyToCharge();
}

void CashRecycler::demo()
{
    for (CashRecycler *child : children())
        child->demo();
}

int CashRecycler::indexOfBanknote(Banknote banknote)
{
    for (auto it = m_noteIndex.constBegin(); it != m_noteIndex.constEnd(); ++it) {
        // Both sides are compared as plain Banknote, so what BanknoteExtended adds plays no part
        // in the match. The result is -1 when nothing matches.
        if (Banknote(it.value()) == banknote)
            return it.key();
    }
    return -1;
}

void CashRecycler::startMachine()
{
    m_machine.start();
    emit reset();
}

void CashRecycler::setState(State state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a slot that reads the state sees the new one. The other setters
    // keep the same order, and their equality tests stop repeated notifications.
    m_state = state;
    emit stateChanged(state);
}

void CashRecycler::setTargetState(State targetState)
{
    if (targetState == m_targetState)
        return;
    qCDebug(lcCash) << objectName() << "TargetState changed from " << m_targetState << targetState;
    m_targetState = targetState;
    emit targetStateChanged(targetState);
}

void CashRecycler::setStateLabel(QString stateLabel)
{
    if (stateLabel == m_stateLabel)
        return;
    qCDebug(lcCash) << objectName() << "changed state " << m_stateLabel << " => " << stateLabel;
    m_stateLabel = stateLabel;
    emit stateLabelChanged(stateLabel);
}

void CashRecycler::setCommandLabel(QString commandLabel)
{
    if (commandLabel == m_commandLabel)
        return;
    m_commandLabel = commandLabel;
    emit commandLabelChanged(commandLabel);
}

void CashRecycler::setPhaseLabel(QString phaseLabel)
{
    if (phaseLabel == m_phaseLabel)
        return;
    m_phaseLabel = phaseLabel;
    emit phaseLabelChanged(phaseLabel);
    qCDebug(lcCash) << objectName() << "::" << phaseLabel;
}

void CashRecycler::setCanChangeState(bool canChangeState)
{
    if (canChangeState == m_canChangeState)
        return;
    m_canChangeState = canChangeState;
    emit canChangeStateChanged(canChangeState);
}

void CashRecycler::checkState()
{
    // Children are checked first, each against the top recycler's target. A recycler not yet there
    // emits changeState if its whole subtree may change, and otherwise asks for that with
    // changeStateRequest.
    for (CashRecycler *child : children())
        child->checkState();
    if (targetState() == m_state)
        return;
    if (canChangeState())
        emit changeState();
    else
        emit changeStateRequest();
}

bool CashRecycler::checkMergedState(State targetState)
{
    bool same = m_state == targetState;
    if (!same)
        qCCritical(lcCash) << objectName() << "current state" << m_state << " != " << targetState;
    // The walk goes on after a mismatch so that each recycler in the wrong state gets its own log
    // line.
    for (CashRecycler *child : children()) {
        if (!child->checkMergedState(targetState))
            same = false;
    }
    return same;
}

void CashRecycler::setLastError(QString lastError)
{
    if (lastError == m_lastError)
        return;
    m_lastError = lastError;
    emit lastErrorChanged(lastError);
    // An empty text clears the error: listeners are told, but nothing is logged.
    if (!lastError.isEmpty())
        qCCritical(lcCash) << objectName() << lastError;
}

void CashRecycler::setSessionId(int sessionId)
{
    if (sessionId == m_sessionId)
        return;
    m_sessionId = sessionId;
    emit sessionIdChanged(sessionId);
}

void CashRecycler::setChangeValue(double changeValue)
{
    setChangeAmount(Money::fromCashLine(changeValue));
}

void CashRecycler::setChangeAmount(Money changeValue)
{
    if (changeValue == m_changeValue)
        return;
    m_changeValue = changeValue;
    emit changeValueChanged(changeValue.toDouble());
}

void CashRecycler::setEscrow(double escrowValue)
{
    qCDebug(lcCash) << objectName() << "Escrow value" << QString::number(escrowValue, 'f', 2);
    // The value is passed on and not stored. checkReadyToCharge adds up the stocks again, because
    // the value given here may cover just this recycler's own escrow stock.
    emit escrowValueChanged(escrowValue);
    if (!m_chargeValue.isZero() && escrowValue > 0)
        checkReadyToCharge();
}

void CashRecycler::childEscrowChanged()
{
    // A signal from one child gives one part of the money, so the sum is taken anew over this
    // recycler and all its children.
    setEscrow(escrowAmount().toDouble());
}

void CashRecycler::setChildRecyclerId(QString pathOrId)
{
    // The callback gets null when nothing has the path, and the object found when it is of another
    // class; the two cases log different messages.
    auto *child = ObjectModel::instance()->findAs<CashRecycler>(pathOrId, [&](QObject *found) {
        if (!found)
            qCCritical(lcCash) << objectName() << ": " << pathOrId << " nije pronadjen";
        else
            qCCritical(lcCash) << objectName() << ": " << found->objectName() << " nije klase CashRecycler,";
    });
    if (!child)
        return;
    setChildRecycler(child);
}

void CashRecycler::setChildRecycler(CashRecycler *child)
{
    if (!child)
        return;
    // A recycler below itself would make every walk over the tree endless.
    for (CashRecycler *above = this; above; above = above->m_master) {
        if (above == child) {
            qCCritical(lcCash) << objectName() << ": " << child->objectName() << " je vec iznad u stablu";
            return;
        }
    }
    // Children are keyed by object name, so names must be set and distinct beforehand: a second
    // child with the same name takes the first one's place in the map. The key also fixes the
    // order in which children are visited.
    m_children.insert(child->objectName(), child);
    // Unique connections keep a child that is added twice from reporting each change twice.
    connect(child, &CashRecycler::escrowValueChanged, this, &CashRecycler::childEscrowChanged, Qt::UniqueConnection);
    connect(child, &CashRecycler::errorReport, this, &CashRecycler::errorReport, Qt::UniqueConnection);
    child->m_master = this;
}

void CashRecycler::askHost(QString question, CashRecycler *asker)
{
    // Only the recycler that raises the question remembers it, and a repeat of the same text stops
    // here instead of filling the host's queue.
    if (asker == this) {
        if (m_hostMessage == question)
            return;
        setHostMessage(question);
        qCDebug(lcCash) << objectName() << "Question for host:" << question;
    }
    if (m_master)
        m_master->askHost(question, this);
    else
        m_host.ask(asker, question);
}

void CashRecycler::accept()
{
    // Children accept first, so by the time this recycler emits accepted they have done so
    // already.
    for (CashRecycler *child : children())
        child->accept();
    qCDebug(lcCash) << objectName() << m_hostMessage << " - Accepted";
    setHostAccepted(true);
    emit accepted();
}

void CashRecycler::reject()
{
    // Charge, change, plan and returned notes are cleared before rejected is emitted, so slots
    // find no amount left to pay out. The children are rejected last, each clearing its own values
    // the same way.
    setChargeValue(0);
    setChangeValue(0);
    m_plan.clear();
    m_returnedMap.clear();
    emit rejected();
    setHostAccepted(false);
    for (CashRecycler *child : children())
        child->reject();
}

void CashRecycler::setHostAccepted(bool hostAccepted)
{
    if (hostAccepted == m_hostAccepted)
        return;
    m_hostAccepted = hostAccepted;
    emit hostAcceptedChanged(hostAccepted);
    // Passed down only when the value changed here; an unchanged flag returns above without
    // touching the children.
    for (CashRecycler *child : children())
        child->setHostAccepted(hostAccepted);
}

void CashRecycler::setHostMessage(QString hostMessage)
{
    if (hostMessage == m_hostMessage)
        return;
    m_hostMessage = hostMessage;
    emit hostMessageChanged(hostMessage);
}

void CashRecycler::defineBanknote(uchar id, QString code)
{
    const BanknoteExtended banknote(code);
    if (banknote.intValue() < 1) {
        qCCritical(lcCash) << objectName() << code << "nije validan format za novcanicu";
        return;
    }
    // An index already defined is overwritten, unlike in setBanknoteIndex, and the escrow stock is
    // not told of the banknote.
    m_noteIndex.insert(id, banknote);
}

void CashRecycler::setBanknoteIndex(BanknoteExtended banknote, int index)
{
    if (banknote.intValue() < 1) {
        qCCritical(lcCash) << objectName() << "invalid banknote" << banknote.banknoteExtended();
        return;
    }
    // The first definition of an index wins; later ones are logged and dropped.
    if (m_noteIndex.contains(index)) {
        qCCritical(lcCash) << objectName() << "banknote duplicate index" << index << banknote.banknoteExtended();
        return;
    }
    qCDebug(lcCash) << objectName() << "Banknote index " << index << banknote.banknoteExtended();
    m_noteIndex.insert(index, banknote);
    if (!m_escrowStock) {
        qCCritical(lcCash) << objectName() << "Nije podesen escrowStock";
        return;
    }
    // A count of 0 brings in no money. The note has to be known to the escrow stock because
    // acceptableBanknoteMap builds its list from that stock's map.
    m_escrowStock->addBanknote(Banknote(banknote), 0);
    m_escrowStock->setActive(true);
}

void CashRecycler::addToStocks(BanknoteStock *stock)
{
    // A stock may be set for more than one role. Listing it once keeps its money from being
    // counted twice in the sums.
    if (!m_stocks.contains(stock))
        m_stocks.append(stock);
}

void CashRecycler::setEscrowStock(QString path)
{
    BanknoteStock *stock = m_stockBook.take(CashStockBook::Escrow, path);
    // When the book gives no stock for the path, the previous one stays in place and no signal is
    // sent. The other stock setters do the same.
    if (!stock)
        return;
    m_escrowStock = stock;
    addToStocks(stock);
    // Notes entering or leaving the escrow stock reach setEscrow this way, and from there the
    // readiness check and the parent.
    connect(stock, &BanknoteStock::valueChanged, this, &CashRecycler::setEscrow, Qt::UniqueConnection);
    emit escrowStockChanged(path);
}

void CashRecycler::setCashBoxStock(QString path)
{
    BanknoteStock *stock = m_stockBook.take(CashStockBook::CashBox, path);
    if (!stock)
        return;
    m_cashBoxStock = stock;
    addToStocks(stock);
    emit cashBoxStockChanged(path);
}

void CashRecycler::setRecyclerStock(QString path)
{
    BanknoteStock *stock = m_stockBook.take(CashStockBook::Recycling, path);
    if (!stock)
        return;
    addToStocks(stock);
    emit recyclerStockChanged(path);
}

void CashRecycler::setCustomerStock(QString path)
{
    BanknoteStock *stock = m_stockBook.take(CashStockBook::Customer, path);
    if (!stock)
        return;
    // Customer and supplier stocks are not added to m_stocks: they are the outside ends of a move,
    // and their money must not count as the recycler's.
    m_customerStock = stock;
    emit customerStockChanged(path);
}

void CashRecycler::setSupplierStock(QString path)
{
    BanknoteStock *stock = m_stockBook.take(CashStockBook::Supplier, path);
    if (!stock)
        return;
    m_supplierStock = stock;
    emit supplierStockChanged(path);
}

BanknoteStock *CashRecycler::lostStockNow()
{
    return m_stockBook.lost();
}

void CashRecycler::setLostStock(QString path)
{
    if (m_stockBook.setLostPath(path))
        emit lostStockChanged(path);
}

void CashRecycler::setChargeItem(QString chargeItem)
{
    if (chargeItem == m_chargeItem)
        return;
    m_chargeItem = chargeItem;
    emit chargeItemChanged(chargeItem);
}

void CashRecycler::setRemainItem(QString remainItem)
{
    if (remainItem == m_remainItem)
        return;
    m_remainItem = remainItem;
    emit remainItemChanged(remainItem);
}

void CashRecycler::setHomeId(QString homeId)
{
    if (homeId == m_homeId)
        return;
    m_homeId = homeId;
    emit homeIdChanged(homeId);
}

BanknoteStock *CashRecycler::recyclerStock(Banknote banknote)
{
    // Looks at this recycler's own stocks, not at the children's, and gives null when no recycling
    // stock has this default banknote.
    for (const QPointer<BanknoteStock> &stock : qAsConst(m_stocks)) {
        if (stock && (stock->role & 4) && stock->defaultBanknote() == banknote)
            return stock;
    }
    return nullptr;
}

Document *CashRecycler::currentDocument() const
{
    // The nearest transaction upwards counts. A child without one of its own therefore books its
    // moves under its parent's document.
    for (const CashRecycler *recycler = this; recycler; recycler = recycler->m_master) {
        if (Document *document = recycler->m_transaction.document())
            return document;
    }
    return nullptr;
}

BanknoteMap CashRecycler::escrowMap() const
{
    return overStocks<BanknoteMap>([](const BanknoteStock &stock) { return stock.role & 2; },
                                   [](const BanknoteStock &stock) { return stock.banknoteMap(); },
                                   [](const CashRecycler &child) { return child.escrowMap(); });
}

BanknoteMap CashRecycler::cashBoxMap() const
{
    return overStocks<BanknoteMap>([](const BanknoteStock &stock) { return stock.role & 1; },
                                   [](const BanknoteStock &stock) { return stock.banknoteMap(); },
                                   [](const CashRecycler &child) { return child.cashBoxMap(); });
}

BanknoteMap CashRecycler::recycableBanknoteMap()
{
    // Stocks that are switched off are left out, since their notes cannot be paid out; this is the
    // supply calculateReturn plans from.
    return overStocks<BanknoteMap>([](const BanknoteStock &stock) { return (stock.role & 4) && stock.active(); },
                                   [](const BanknoteStock &stock) { return stock.banknoteMap(); },
                                   [](CashRecycler &child) { return child.recycableBanknoteMap(); });
}

BanknoteMap CashRecycler::reservedItemMap() const
{
    BanknoteMap map;
    for (const QPointer<BanknoteStock> &stock : m_stocks) {
        // A reservation is counted in notes of the stock's default banknote. Once a stock is
        // inactive its reservation no longer counts as returnable, and remainAmount rises by that
        // much.
        if (stock && (stock->role & 4) && stock->active() && stock->reservedItem() > 0)
            map.addBanknote(stock->defaultBanknote(), stock->reservedItem());
    }
    for (CashRecycler *child : children())
        map.merge(child->reservedItemMap());
    return map;
}

BanknoteMap CashRecycler::returnMap() const
{
    // Starts from a copy, so merging the children leaves m_returnedMap unchanged.
    BanknoteMap map = m_returnedMap;
    for (CashRecycler *child : children())
        map.merge(child->returnMap());
    return map;
}

BanknoteMap CashRecycler::acceptableBanknoteMap()
{
    BanknoteMap map;
    for (const QPointer<BanknoteStock> &stock : qAsConst(m_stocks)) {
        if (!stock || !(stock->role & 2))
            continue;
        // The space belongs to the stock as a whole: with room for 10 notes, each denomination is
        // listed with 10, and the figures must not be added up. An inactive stock keeps its
        // denominations, with 0.
        const int free = stock->active() ? stock->availableSpace() : 0;
        const BanknoteMap held = stock->banknoteMap();
        for (auto it = held.constBegin(); it != held.constEnd(); ++it)
            map.insert(it.key(), free);
    }
    for (CashRecycler *child : children())
        map.merge(child->acceptableBanknoteMap());
    return map;
}

Money CashRecycler::valueAmount() const
{
    // The mask 5 is 1 and 4, cash box and recycling. A pure escrow stock has role 2 and is left
    // out, because its money is not yet taken over.
    return overStocks<Money>([](const BanknoteStock &stock) { return stock.role & 5; },
                             [](const BanknoteStock &stock) { return stock.money(); },
                             [](const CashRecycler &child) { return child.valueAmount(); });
}

Money CashRecycler::cashBoxAmount() const
{
    return cashBoxMap().money();
}

Money CashRecycler::recycableAmount() const
{
    // The map function is not const, but it only reads the stocks, so the cast changes nothing.
    return const_cast<CashRecycler *>(this)->recycableBanknoteMap().money();
}

Money CashRecycler::reservedAmount() const
{
    return reservedItemMap().money();
}

Money CashRecycler::returnedAmount() const
{
    return returnMap().money();
}

Money CashRecycler::returnableAmount() const
{
    // dispenseNext moves notes from the plan to a reservation; both have to be counted for the
    // amount to hold steady meanwhile.
    return m_plan.amount() + reservedAmount();
}

Money CashRecycler::remainAmount() const
{
    // What the machine cannot pay out. With change 50, 20 returned, 10 planned and 10 reserved, 10
    // remain.
    return m_changeValue - returnedAmount() - returnableAmount();
}

BanknoteStock *CashRecycler::bsCustomer()
{
    // Starts here and goes up, so a child without a customer stock uses the nearest one above it.
    // bsSupplier searches the same way.
    for (CashRecycler *recycler = this; recycler; recycler = recycler->m_master) {
        if (recycler->m_customerStock)
            return recycler->m_customerStock;
    }
    return nullptr;
}

BanknoteStock *CashRecycler::bsSupplier()
{
    for (CashRecycler *recycler = this; recycler; recycler = recycler->m_master) {
        if (recycler->m_supplierStock)
            return recycler->m_supplierStock;
    }
    return nullptr;
}

BanknoteStock *CashRecycler::bsInput()
{
    // Money inserted before any transaction is the supplier's.
    const Document *document = currentDocument();
    // All other document types, such as a fill, take their notes from the supplier.
    if (document && document->type() == QLatin1String("charge"))
        return bsCustomer();
    return bsSupplier();
}

int CashRecycler::customerId()
{
    BanknoteStock *stock = bsCustomer();
    // Gives 0 both when there is no customer stock and when its dbStock is not a number.
    return stock ? stock->dbStock().toInt() : 0;
}

int CashRecycler::supplierId()
{
    BanknoteStock *stock = bsSupplier();
    return stock ? stock->dbStock().toInt() : 0;
}

bool CashRecycler::startChargeSession(double value)
{
    return m_transaction.startCharge(value);
}

bool CashRecycler::startReturnSession(double value)
{
    return m_transaction.startReturn(value);
}

bool CashRecycler::startFillSession()
{
    return m_transaction.startFill();
}

bool CashRecycler::startCashoutSession()
{
    return m_transaction.startCashout();
}

void CashRecycler::startSession(QString type)
{
    // Returned notes, the plan and the stock being dispensed from belong to the previous session.
    // They go before the new one opens, otherwise they would lower the change it still has to pay.
    clearReturnMap();
    m_dispensingStock = nullptr;
    m_transaction.open(type);
}

void CashRecycler::checkDocument()
{
    m_transaction.check();
}

void CashRecycler::endSession()
{
    m_transaction.close();
}

int CashRecycler::unsavedMoves()
{
    return CashBook::unsaved();
}

bool CashRecycler::writeMoves()
{
    return CashBook::write();
}

void CashRecycler::moveBanknote(BanknoteStock *source, BanknoteStock *destination, Banknote banknote, int count)
{
    // The result is not needed here: on failure the stocks have already changed and the row stays
    // queued for a later write.
    CashBook::move(objectName(), currentDocument(), source, destination, banknote, count);
}

void CashRecycler::moveBanknote(BanknoteStock *source, BanknoteStock *destination, Banknote banknote, int count,
                                std::function<bool(QSqlDatabase &)> alongside)
{
    CashBook::move(objectName(), currentDocument(), source, destination, banknote, count, std::move(alongside));
}

void CashRecycler::checkReadyToCharge()
{
    // Counts the children's escrow as well, so notes inserted in different recyclers of the tree
    // cover one charge together.
    const Money escrow = escrowAmount();
    if (escrow < m_chargeValue) {
        emit notReadyToCharge();
        return;
    }
    // Until the top recycler has reached Escrow nothing is planned or announced, even if the money
    // suffices.
    if (masterRecycler()->state() != Escrow)
        return;
    qCInfo(lcCash) << objectName() << " is ready to charge " << m_chargeValue.toString() << " escrowed "
                   << escrow.toString() << ", calculating return";
    // With 50 in escrow and a charge of 30 the change is 20. It has to be set before
    // calculateReturn, which plans from it, and readyToCharge comes last so that its slots find
    // the plan complete.
    setChangeAmount(escrow - m_chargeValue);
    calculateReturn();
    emit readyToCharge();
}

void CashRecycler::calculateReturn()
{
    if (!m_plan.isEmpty()) {
        m_plan.clear();
        qCDebug(lcCash) << objectName() << "recalculating return";
    }
    const BanknoteMap available = recycableBanknoteMap();
    qCDebug(lcCash) << objectName() << "Calculating return, avalilable banknotes:";
    available.dump();
    // What has been returned already is subtracted, so a new plan in the middle of dispensing does
    // not pay it again: with change 50 and 20 returned, 30 is planned.
    m_plan.plan(available, m_changeValue - returnedAmount());
    qCDebug(lcCash) << objectName() << "Can return:" << m_plan.amount().toString() << "unreturnable "
                    << (m_changeValue - m_plan.amount()).toString();
    m_plan.pieces().dump();
}

void CashRecycler::dispenseNext()
{
    // Each call takes one step and at most one stock is being dispensed from, so the method has to
    // be called again until the plan is empty. An active stock is finished when its reservation is
    // down to 0.
    if (m_dispensingStock) {
        BanknoteStock *stock = m_dispensingStock;
        if (stock->active() && stock->reservedItem() == 0) {
            qCDebug(lcCash) << objectName() << stock->objectName() << "Finished dispensig";
            m_dispensingStock = nullptr;
        } else if (stock->active()) {
            qCDebug(lcCash) << objectName() << stock->objectName() << "is still dispensing";
            return;
        } else {
            // The stock went inactive while dispensing. Planning again leaves it out, because
            // recycableBanknoteMap lists active stocks alone.
            qCCritical(lcCash) << objectName() << stock->objectName() << " failed to dispense, recalculate return"
                               << stock->reservedItem();
            m_dispensingStock = nullptr;
            calculateReturn();
            if (m_dispensingStock)
                return;
        }
    }
    if (m_plan.isEmpty()) {
        qCInfo(lcCash) << objectName() << "Dispensing complete";
        return;
    }
    const Banknote banknote = m_plan.next();
    const int count = m_plan.count(banknote);
    if (count == 0) {
        qCDebug(lcCash) << objectName() << banknote.banknote() << "Preskoceno vracanje 0 apoena";
        m_plan.take(banknote, 0);
        return;
    }
    BanknoteStock *best = findBestStock(banknote, count);
    // The plan no longer fits what the stocks hold, so it is made anew from the present counts;
    // the next call goes on with the new plan.
    if (!best) {
        qCCritical(lcCash) << objectName() << "Best stock for " << banknote.banknote()
                           << "NOT FOUND, recalculate return";
        m_plan.pieces().dump();
        calculateReturn();
        return;
    }
    qCDebug(lcCash) << objectName() << "Best stock for returning " << banknote.banknote() << best->objectName();
    // The best stock may hold fewer notes than planned. With 5 planned and 3 in the stock, 3 are
    // taken now and the other 2 are left for a later call.
    const int take = qMin(count, best->count(banknote));
    if (best->reserveItem(take)) {
        qCDebug(lcCash) << objectName() << take << best->objectName() << "Reserved " << true;
    } else {
        qCCritical(lcCash) << objectName() << "Unable to reserve " << take << best->objectName() << best->occupied()
                           << best->reservedItem();
        best->dumpObjectTree();
        best->banknoteMap().dump();
    }
    if (m_plan.take(banknote, take))
        qCDebug(lcCash) << objectName() << "targetReturnMap removed banknote " << banknote.banknote();
    else
        qCDebug(lcCash) << objectName() << "targetReturnMap removed banknote count " << banknote.banknote() << take;
    // Remembered so that the next call waits for this stock before it reserves anything else.
    m_dispensingStock = best;
}

BanknoteStock *CashRecycler::findBestStock(Banknote banknote, int count)
{
    BanknoteStock *best = nullptr;
    for (const QPointer<BanknoteStock> &stock : qAsConst(m_stocks)) {
        if (!stock || !(stock->role & 4) || !stock->active())
            continue;
        const int held = stock->count(banknote);
        // The stock with the most notes of this denomination wins. On equal counts the one found
        // first stays, so own stocks come before those of the children. Null means no active
        // recycling stock holds any.
        if (held > 0 && (!best || held > best->count(banknote)))
            best = stock;
    }
    for (CashRecycler *child : children()) {
        BanknoteStock *found = child->findBestStock(banknote, count);
        if (found && (!best || found->count(banknote) > best->count(banknote)))
            best = found;
    }
    return best;
}

void CashRecycler::clearReturnMap()
{
    m_returnedMap.clear();
    m_plan.clear();
    for (CashRecycler *child : children())
        child->clearReturnMap();
}

void CashRecycler::mergeReturnMap(BanknoteMap map)
{
    m_plan.merge(map);
}

void CashRecycler::checkEscrow()
{
    // Applies to money stuck in an escrow that was switched off by an error. All conditions must
    // hold, so an empty or working escrow is left alone.
    if (m_state == Error && m_escrowStock && !m_escrowStock->active() && !m_escrowStock->money().isZero()) {
        const Money blocked = m_escrowStock->money();
        if (m_hostAccepted) {
            qCCritical(lcCash) << objectName()
                               << tr("Escrow storage is blocked, value %1 is cleared").arg(blocked.toDouble());
        } else {
            qCCritical(lcCash) << objectName()
                               << tr("Escrow storage is blocked, marking value %1 as change").arg(blocked.toDouble());
            CashRecycler *top = masterRecycler();
            // The charge was not accepted, so the blocked money is owed back. It is added at the
            // top recycler, where the change of the whole transaction is kept: change 0 and 20
            // blocked give 20.
            top->setChangeAmount(top->changeAmount() + blocked);
        }
        // Emptied after its value was read. It also makes a second call harmless, as the same
        // money would otherwise be added to the change again.
        m_escrowStock->clear();
    }
    for (CashRecycler *child : children())
        child->checkEscrow();
}

void CashRecycler::cashout()
{
    for (const QPointer<BanknoteStock> &stock : qAsConst(m_stocks)) {
        if (!stock || !(stock->role & 1))
            continue;
        // The loop runs over a copy because each move changes the stock's own map.
        const BanknoteMap held = stock->banknoteMap();
        for (auto it = held.constBegin(); it != held.constEnd(); ++it) {
            // Negative counts are moved as well; CashBook then moves the notes the other way,
            // which brings the stock to zero.
            if (it.value() != 0)
                moveBanknote(stock, m_supplierStock, it.key(), it.value());
        }
    }
    for (CashRecycler *child : children())
        child->cashout();
}

void CashRecycler::blockRecycler()
{
    qCCritical(lcCash) << objectName() << "Blokiran" << m_lastError;
    // The stocks are switched off before the status is read, so the report shows the blocked
    // device and no free space in its escrow. m_lastError must be set by then, as log and report
    // quote it.
    for (const QPointer<BanknoteStock> &stock : qAsConst(m_stocks)) {
        if (stock)
            stock->setActive(false);
    }
    emit error();
    // Asks the same way a host would, so the report has the form of a status answer and includes a
    // waiting question.
    const QByteArray status = jsonResponse(QByteArrayLiteral("{\"command\": \"status\"}"));
    const QString body = QStringLiteral("Uređaj blokiran zbog greške\r\n") + m_lastError
        + QStringLiteral("\r\n\r\n Status uređaja:\r\n") + QString::fromUtf8(status);
    // Without a transaction the report names document 0 and no type.
    const Document *document = currentDocument();
    const QString subject = objectName() + QStringLiteral(" Blokiran, dokument id: ")
        + QString::number(document ? document->id() : 0) + QLatin1Char(' ') + (document ? document->type() : QString());
    emit errorReport(subject, body);
}

void CashRecycler::setHostPort(QString hostPort)
{
    // The path is stored only after connecting succeeds, so a port that did not exist yet can be
    // tried again with the same path.
    if (hostPort == m_hostPort || !m_host.connectPort(hostPort))
        return;
    m_hostPort = hostPort;
    emit hostPortChanged(hostPort);
}

void CashRecycler::hostRequest(QByteArray data)
{
    // Bytes arrive here without a client number and share the framer of client 0. A partial
    // request gives no response until its end arrives.
    for (const QByteArray &response : m_host.answerStream(data))
        emit hostResponse(response);
}

QByteArray CashRecycler::jsonResponse(QByteArray data)
{
    // Goes past the framer, so data has to be one whole request.
    return m_host.answer(data);
}

QJsonObject CashRecycler::jsonStatus() const
{
    return m_host.status();
}
