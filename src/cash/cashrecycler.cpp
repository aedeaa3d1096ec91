#include "cashrecycler.h"

#include "cash/banknotestock.h"
#include "cash/cashlog.h"
#include "registry/objectmodel.h"

CashRecycler::CashRecycler(QObject *parent)
    : Object(parent)
{
    m_initState = new QState(&m_machine);
    m_initFinalState = new QFinalState(m_initState);
    m_workingState = new QState(&m_machine);
    m_returnState = new QState(m_workingState);
    m_escrowState = new QState(m_workingState);
    m_errorState = new QState(&m_machine);
    m_initState->setInitialState(m_initFinalState);
    m_workingState->setInitialState(m_returnState);
    m_machine.setInitialState(m_initState);

    const auto assign = [this](QState *target, State state, const QString &label, bool canChange) {
        if (target != m_workingState) {
            target->assignProperty(this, "state", int(state));
            target->assignProperty(this, "stateLabel", label);
        }
        target->assignProperty(this, "canChangeState", canChange);
    };
    assign(m_initState, Init, QStringLiteral("Initializing"), false);
    assign(m_workingState, Init, QString(), false);
    assign(m_returnState, Return, QStringLiteral("Returning"), false);
    assign(m_escrowState, Escrow, QStringLiteral("Escrowing"), false);
    assign(m_errorState, Error, QStringLiteral("FATAL ERROR"), true);

    m_initState->addTransition(m_initState, &QState::finished, m_workingState);
    m_initState->addTransition(this, &CashRecycler::changeState, m_returnState);
    m_initState->addTransition(this, &CashRecycler::error, m_errorState);
    m_workingState->addTransition(this, &CashRecycler::reset, m_initState);
    m_workingState->addTransition(this, &CashRecycler::error, m_errorState);
    m_returnState->addTransition(this, &CashRecycler::chargeSet, m_escrowState);
    m_returnState->addTransition(this, &CashRecycler::changeState, m_escrowState);
    m_escrowState->addTransition(this, &CashRecycler::accepted, m_returnState);
    m_escrowState->addTransition(this, &CashRecycler::rejected, m_returnState);
    m_escrowState->addTransition(this, &CashRecycler::changeState, m_returnState);
}

CashRecycler::~CashRecycler() = default;

CashRecycler::State CashRecycler::targetState() const
{
    const CashRecycler *top = this;
    while (top->m_master)
        top = top->m_master;
    return top->m_targetState;
}

CashRecycler::MergedState CashRecycler::mergedState() const
{
    MergedState merged = MergedState(targetState()) | m_state;
    for (CashRecycler *child : children())
        merged |= child->mergedState();
    return merged;
}

double CashRecycler::escrowValue() const
{
    double total = 0;
    for (const QPointer<BanknoteStock> &stock : m_stocks) {
        if (stock && (stock->role & 2))
            total += stock->value();
    }
    for (CashRecycler *child : children())
        total += child->escrowValue();
    return total;
}

bool CashRecycler::canChangeState() const
{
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
    const auto found = m_noteIndex.constFind(index);
    if (found == m_noteIndex.constEnd())
        return Banknote();
    return Banknote(found.value());
}

QMap<QString, CashRecycler *> CashRecycler::childRecyclers() const
{
    QMap<QString, CashRecycler *> map;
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
    QList<QPair<CashRecycler *, QString>> list;
    for (const auto &question : m_questions)
        list.append(qMakePair(question.first.data(), question.second));
    return list;
}

QList<BanknoteStock *> CashRecycler::stocks() const
{
    QList<BanknoteStock *> list;
    for (const QPointer<BanknoteStock> &stock : m_stocks) {
        if (stock)
            list.append(stock);
    }
    return list;
}

void CashRecycler::setChargeValue(double amount)
{
    if (amount != 0) {
        qCDebug(lcCash) << objectName() << "charge set to " << amount;
        emit chargeSet();
    }
    for (CashRecycler *child : children())
        child->setChargeValue(0);
    if (amount == m_chargeValue)
        return;
    m_chargeValue = amount;
    emit chargeValueChanged(amount);
}

void CashRecycler::demo()
{
    for (CashRecycler *child : children())
        child->demo();
}

int CashRecycler::indexOfBanknote(Banknote banknote)
{
    for (auto it = m_noteIndex.constBegin(); it != m_noteIndex.constEnd(); ++it) {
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
    if (changeValue == m_changeValue)
        return;
    m_changeValue = changeValue;
    emit changeValueChanged(changeValue);
}

void CashRecycler::setEscrow(double escrowValue)
{
    qCDebug(lcCash) << objectName() << "Escrow value" << QString::number(escrowValue, 'f', 2);
    emit escrowValueChanged(escrowValue);
}

void CashRecycler::childEscrowChanged()
{
    setEscrow(escrowValue());
}

void CashRecycler::setChildRecyclerId(QString pathOrId)
{
    QObject *found = ObjectModel::instance()->findObject(pathOrId);
    if (!found) {
        qCCritical(lcCash) << objectName() << ": " << pathOrId << " nije pronadjen";
        return;
    }
    auto *child = qobject_cast<CashRecycler *>(found);
    if (!child) {
        qCCritical(lcCash) << objectName() << ": " << found->objectName() << " nije klase CashRecycler,";
        return;
    }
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
    m_children.insert(child->objectName(), child);
    connect(child, &CashRecycler::escrowValueChanged, this, &CashRecycler::childEscrowChanged, Qt::UniqueConnection);
    connect(child, &CashRecycler::errorReport, this, &CashRecycler::errorReport, Qt::UniqueConnection);
    child->m_master = this;
}

void CashRecycler::askHost(QString question, CashRecycler *asker)
{
    if (asker == this) {
        if (m_hostMessage == question)
            return;
        setHostMessage(question);
        qCDebug(lcCash) << objectName() << "Question for host:" << question;
    }
    if (m_master)
        m_master->askHost(question, this);
    else
        m_questions.append(qMakePair(QPointer<CashRecycler>(asker), question));
}

void CashRecycler::accept()
{
    for (CashRecycler *child : children())
        child->accept();
    qCDebug(lcCash) << objectName() << m_hostMessage << " - Accepted";
    setHostAccepted(true);
    emit accepted();
}

void CashRecycler::reject()
{
    setChargeValue(0);
    setChangeValue(0);
    m_targetReturnMap.clear();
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
    m_noteIndex.insert(id, banknote);
}

void CashRecycler::setBanknoteIndex(BanknoteExtended banknote, int index)
{
    if (banknote.intValue() < 1) {
        qCCritical(lcCash) << objectName() << "invalid banknote" << banknote.banknoteExtended();
        return;
    }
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
    m_escrowStock->addBanknote(Banknote(banknote), 0);
    m_escrowStock->setActive(true);
}

BanknoteStock *CashRecycler::findStock(const QString &path) const
{
    return qobject_cast<BanknoteStock *>(ObjectModel::instance()->findObject(path, QStringLiteral("BanknoteStock")));
}

void CashRecycler::addToStocks(BanknoteStock *stock)
{
    if (!m_stocks.contains(stock))
        m_stocks.append(stock);
}

void CashRecycler::setEscrowStock(QString path)
{
    if (path == m_escrowStockPath)
        return;
    BanknoteStock *stock = findStock(path);
    if (!stock)
        return;
    stock->role = 2;
    stock->setActive(false);
    m_escrowStock = stock;
    addToStocks(stock);
    connect(stock, &BanknoteStock::valueChanged, this, &CashRecycler::setEscrow, Qt::UniqueConnection);
    m_escrowStockPath = path;
    emit escrowStockChanged(path);
}

void CashRecycler::setCashBoxStock(QString path)
{
    if (path == m_cashBoxStockPath)
        return;
    BanknoteStock *stock = findStock(path);
    if (!stock)
        return;
    stock->role = 1;
    stock->setActive(false);
    m_cashBoxStock = stock;
    addToStocks(stock);
    m_cashBoxStockPath = path;
    emit cashBoxStockChanged(path);
}

void CashRecycler::setRecyclerStock(QString path)
{
    if (path == m_recyclerStockPath)
        return;
    BanknoteStock *stock = findStock(path);
    if (!stock)
        return;
    stock->role = 4;
    stock->setActive(false);
    addToStocks(stock);
    m_recyclerStockPath = path;
    emit recyclerStockChanged(path);
}

void CashRecycler::setCustomerStock(QString path)
{
    if (path == m_customerStockPath)
        return;
    BanknoteStock *stock = findStock(path);
    if (!stock)
        return;
    stock->role = 0;
    stock->setActive(true);
    m_customerStock = stock;
    m_customerStockPath = path;
    emit customerStockChanged(path);
}

void CashRecycler::setSupplierStock(QString path)
{
    if (path == m_supplierStockPath)
        return;
    BanknoteStock *stock = findStock(path);
    if (!stock)
        return;
    stock->role = 0;
    stock->setActive(true);
    m_supplierStock = stock;
    m_supplierStockPath = path;
    emit supplierStockChanged(path);
}

void CashRecycler::setLostStock(QString path)
{
    if (path == m_lostStockPath)
        return;
    m_lostStockPath = path;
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
    for (const QPointer<BanknoteStock> &stock : qAsConst(m_stocks)) {
        if (stock && (stock->role & 4) && stock->defaultBanknote() == banknote)
            return stock;
    }
    return nullptr;
}
