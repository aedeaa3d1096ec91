/*
 * Runs a recycler's cash transaction from the first check to the booked document. A start method
 * refuses if a transaction is open, sets the charge and change figures on the recycler and starts
 * a session there. open() creates the pending document and a repeating timer; check() then takes
 * one step per call until nothing is left to pay or store. close() marks the document ok, which
 * lets the next start through, and books the money as lines. The amounts live in the recycler, so
 * they must be set before the document is opened and still be there when it is closed.
 */
#include "cashtransaction.h"

#include "cash/cashlog.h"
#include "cash/cashrecycler.h"
#include "core/clock.h"
#include "core/money.h"
#include "core/timer.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "fiscal/receiptlayout.h"

#include <cmath>

CashTransaction::CashTransaction(CashRecycler &recycler)
    : m_recycler(recycler)
{
}

CashTransaction::~CashTransaction()
{
    delete m_document;
}

// No document counts as free, and any status other than "ok" counts as open.
bool CashTransaction::busy() const
{
    const Document *document = m_recycler.currentDocument();
    return document && document->status() != QLatin1String("ok");
}

// The comparison tests for what passes, so NaN, for which it is false, gets the error text just as
// an infinite amount does.
QString CashTransaction::amountError(double value)
{
    // The limit the sales screen keeps to: its line and receipt amounts are what the printers print.
    if (std::fabs(value) <= ReceiptLayout::maxAmount)
        return QString();
    // The value is shown with 17 digits so that one barely past the limit does not print as the
    // limit itself. Adding 0.5 rounds the limit to whole cents: a product of 9998.9999 becomes
    // 9999, not 9998.
    return QStringLiteral("Iznos %1 je van dozvoljenih granica (najvise %2)")
        .arg(QString::number(value, 'g', 17),
             Money::fromCents(qint64(ReceiptLayout::maxAmount * 100 + 0.5)).toString());
}

bool CashTransaction::startCharge(double value)
{
    if (busy())
        return false;
    const Money amount = Money::fromCashLine(value);
    // The sign is tested on the converted amount, the limit on the raw value.
    if (amount <= Money() || !amountError(value).isEmpty()) {
        qCWarning(lcCash) << m_recycler.objectName() << "cannot set charge " << value;
        return false;
    }
    m_recycler.setChargeValue(amount.toDouble());
    m_recycler.setChangeValue(0);
    m_recycler.startSession(QStringLiteral("charge"));
    return true;
}

bool CashTransaction::startReturn(double value)
{
    if (busy())
        return false;
    const QString error = amountError(value);
    if (!error.isEmpty()) {
        qCWarning(lcCash) << m_recycler.objectName() << error;
        return false;
    }
    m_recycler.setChargeValue(0);
    m_recycler.setChangeValue(value);
    m_recycler.startSession(QStringLiteral("return"));
    // Runs after the change value is set and the session started, as the payout is worked out for
    // this session.
    m_recycler.calculateReturn();
    return true;
}

bool CashTransaction::startFill()
{
    if (busy())
        return false;
    m_recycler.setChargeValue(0);
    m_recycler.setChangeValue(0);
    m_recycler.startSession(QStringLiteral("fill"));
    return true;
}

bool CashTransaction::startCashout()
{
    if (busy())
        return false;
    // Checked before anything is changed, so a refused cashout leaves the figures and the last
    // document as they were.
    if (m_recycler.cashBoxAmount() <= Money()) {
        qCWarning(lcCash) << m_recycler.objectName() << "cannot cashout, cashbox(es) empty";
        return false;
    }
    m_recycler.setChargeValue(0);
    m_recycler.setChangeValue(0);
    m_recycler.startSession(QStringLiteral("cashout"));
    // A cashout goes through all its steps within this call instead of waiting for check() to end
    // it.
    m_recycler.cashout();
    m_recycler.accept();
    m_recycler.endSession();
    return true;
}

void CashTransaction::open(const QString &type)
{
    CashRecycler &recycler = m_recycler;
    // The previous document is kept after closing so that it can still be read, and is freed here.
    delete m_document;
    m_document = new Document();
    m_document->setType(type);
    const int home = recycler.homeId().toInt();
    const bool charge = type == QLatin1String("charge");
    // The parties swap with the direction: on a charge the home party is the supplier, on the
    // other types it is the customer.
    m_document->setSupplierId(charge ? home : recycler.supplierId());
    m_document->setCustomerId(charge ? recycler.customerId() : home);
    QString description = recycler.objectName() + QLatin1Char(' ') + type;
    if (charge)
        description += QLatin1Char(' ') + recycler.chargeAmount().toString();
    else if (type == QLatin1String("return"))
        description += QLatin1Char(' ') + recycler.changeAmount().toString();
    else if (type == QLatin1String("cashout"))
        description += QLatin1Char(' ') + recycler.cashBoxAmount().toString();
    m_document->setDescription(description);
    m_document->setIssueDate(Clock::now());
    // From here busy() can see an open transaction, until close() sets "ok".
    m_document->setStatus(QStringLiteral("pending"));
    if (m_document->dbSave())
        qCDebug(lcCash) << recycler.objectName() << "Kreiran dokument " << m_document->id();
    else
        qCCritical(lcCash) << recycler.objectName() << "Document not saved";
    // One timer serves all later documents; the recycler is its parent, and close() stops it
    // without deleting it.
    if (!m_timer) {
        m_timer = new Timer(&recycler);
        m_timer->setInterval(100);
        m_timer->setSingleShot(false);
        QObject::connect(m_timer, &QTimer::timeout, &recycler, &CashRecycler::checkDocument);
    }
    m_timer->start();
}

// Takes at most one step per call, payout before escrow before the end. With 30 returnable and 10
// in escrow, calls go to dispenseNext() until the 30 is gone, then to checkEscrow() until the 10
// is gone, and the next one ends the session. In any merged state other than plain Return it
// waits.
void CashTransaction::check()
{
    CashRecycler &recycler = m_recycler;
    if (!recycler.currentDocument() || recycler.mergedState() != CashRecycler::MergedState(CashRecycler::Return))
        return;
    if (!recycler.returnableAmount().isZero()) {
        recycler.dispenseNext();
        return;
    }
    if (!recycler.escrowAmount().isZero()) {
        recycler.checkEscrow();
        return;
    }
    recycler.endSession();
}

void CashTransaction::close()
{
    // Only a transaction of this recycler's own can be closed here.
    if (!m_document)
        return;
    qCDebug(lcCash) << m_recycler.objectName() << "Closing document" << m_document->id();
    if (m_timer)
        m_timer->stop();
    m_document->setStatus(QStringLiteral("ok"));
    // The transaction goes on closing after a failed save, but the money it books must not vanish unsaid.
    const auto failed = [this](const char *what) {
        const QString text = QStringLiteral("%1 not saved, document %2").arg(QLatin1String(what)).arg(m_document->id());
        // A repeated text is logged directly; a new one is handed to the recycler as its last
        // error.
        if (text == m_recycler.lastError())
            qCCritical(lcCash) << m_recycler.objectName() << text;
        else
            m_recycler.setLastError(text);
    };
    const auto addLine = [this, &failed](const QString &item, Money price, const char *what) {
        DocumentItem line;
        line.insert(QStringLiteral("document_id"), m_document->id());
        line.insert(QStringLiteral("item_id"), item.toInt());
        line.insert(QStringLiteral("quantity"), 1);
        line.insert(QStringLiteral("price"), price.toDouble());
        if (!line.dbSave())
            failed(what);
    };
    const Money charge = m_recycler.chargeAmount();
    // The charge is booked just when the host accepted it, while the remain below is booked
    // whatever the host decided. A charge of 50 accepted with nothing remaining gives one line,
    // quantity 1 and price 50.
    if (m_recycler.hostAccepted() && !charge.isZero())
        addLine(m_recycler.chargeItem(), charge, "Charge line");
    const Money remain = m_recycler.remainAmount();
    if (!remain.isZero())
        addLine(m_recycler.remainItem(), remain, "Remain line");
    if (!m_document->dbSave())
        failed("Document");
}
