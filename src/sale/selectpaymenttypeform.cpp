/*
 * Builds the form for choosing payment type, terminal, reference, guarantor and amount, and turns
 * the entries into a DocumentPayment merged into the bound document's payments. The choices gather
 * in the shared member payment: changes in the combo boxes lead to preparePayment(), which fills
 * it and emits paymentReady. addPayment() then reads that member together with the amount field
 * and m_guarantor. setDocument() has to come before repaintData() and addPayment(), which
 * otherwise log a warning and do nothing.
 */
#include "selectpaymenttypeform.h"

#include "database/subject.h"
#include "documents/document.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/paymentterminal.h"
#include "documents/paymentterminalmodel.h"
#include "documents/paymenttype.h"
#include "documents/paymenttypemodel.h"
#include "gui/keyfit.h"
#include "gui/numpadform.h"
#include "gui/numpadlineedit.h"
#include "sale/salelog.h"
#include "subjectsearchform.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <initializer_list>

namespace {

// A null type has no flags, so callers may ask before a type is known.
bool flag(const PaymentType *type, const char *name)
{
    return type && type->value(QLatin1String(name)).toBool();
}

QLabel *label(QWidget *parent, const char *objectName, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(objectName));
    return l;
}

} // namespace

SelectPaymentTypeForm::SelectPaymentTypeForm(QWidget *parent)
    : QWidget(parent)
{
    KeyFit::keepWhole(this);
    setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QFormLayout(this);
    layout->setObjectName(QStringLiteral("formLayout"));
    // Keeps the form at its size hint, so it shrinks when showTypeOnly() or responsive() hides
    // widgets.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    placanjeLabel = label(this, "placanjeLabel", QStringLiteral("[F3] Način\nplaćanja"));
    placanjeComboBox = new QComboBox(this);
    placanjeComboBox->setObjectName(QStringLiteral("placanjeComboBox"));
    layout->addRow(placanjeLabel, placanjeComboBox);

    bankLabel = label(this, "bankLabel", QStringLiteral("[F4]\nTerminal"));
    bank = new QComboBox(this);
    bank->setObjectName(QStringLiteral("bank"));
    layout->addRow(bankLabel, bank);

    referenceLabel = label(this, "referenceLabel", QStringLiteral("referenca"));
    reference = new QLineEdit(this);
    reference->setObjectName(QStringLiteral("reference"));
    // A hint for on-screen keyboards, not a validator: letters typed on a real keyboard are still
    // accepted.
    reference->setInputMethodHints(Qt::ImhDigitsOnly);
    reference->setClearButtonEnabled(true);
    layout->addRow(referenceLabel, reference);

    referenceLabel_2 = label(this, "referenceLabel_2", QStringLiteral("garant"));
    guarantor = new QLineEdit(this);
    guarantor->setObjectName(QStringLiteral("guarantor"));
    guarantor->setFocusPolicy(Qt::NoFocus);
    guarantor->setStyleSheet(QStringLiteral("min-height: 4em;"));
    guarantor->setMinimumHeight(40);
    guarantor->setClearButtonEnabled(true);
    guarantorAction = guarantor->addAction(QIcon(QStringLiteral(":/RES/shield.png")), QLineEdit::LeadingPosition);
    layout->addRow(referenceLabel_2, guarantor);

    karticaLabel_2 = label(this, "karticaLabel_2", QStringLiteral("iznos"));
    received = new NumpadLineEdit(this);
    received->setObjectName(QStringLiteral("received"));
    received->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    received->setInputMethodHints(Qt::ImhDigitsOnly);
    received->setClearButtonEnabled(true);
    layout->addRow(karticaLabel_2, received);

    addPaymentButton = new QToolButton(this);
    addPaymentButton->setObjectName(QStringLiteral("addPayment"));
    addPaymentButton->setText(QStringLiteral("Dodaj\nplaćanje"));
    addPaymentButton->setIcon(QIcon(QStringLiteral(":/RES/Add.png")));
    addPaymentButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A click leaves the keyboard focus where it was, for example in the amount field.
    addPaymentButton->setFocusPolicy(Qt::NoFocus);
    layout->addRow(addPaymentButton);

    // Slots run in the order they were connected: a new payment type first moves the focus to
    // bank, then the handler connected below moves it on to reference.
    connect(placanjeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), bank, [this] { bank->setFocus(); });
    connect(bank, QOverload<int>::of(&QComboBox::currentIndexChanged), reference, [this] { reference->setFocus(); });
    // The by-name handlers, by hand: connectSlotsByName would warn about the terminal handler's name.
    connect(placanjeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SelectPaymentTypeForm::on_placanjeComboBox_currentIndexChanged);
    connect(placanjeComboBox, &QComboBox::textActivated, this, &SelectPaymentTypeForm::on_placanjeComboBox_activated);
    connect(reference, &QLineEdit::textChanged, this, &SelectPaymentTypeForm::on_reference_textChanged);
    connect(reference, &QLineEdit::returnPressed, this, &SelectPaymentTypeForm::on_reference_returnPressed);
    connect(addPaymentButton, &QToolButton::clicked, this, &SelectPaymentTypeForm::on_addPayment_clicked);

    // Set after the connections above, because filling the combo box selects a row and its signal
    // gives m_type its first value. The handler touches bank, reference and their labels, so those
    // widgets must exist by now.
    placanjeComboBox->setModel(PaymentTypeModel::instance());
    placanjeComboBox->setModelColumn(1);
    bank->setModel(PaymentTerminalModel::instance());
    bank->setModelColumn(1);

    connect(PaymentTerminalModel::instance(), &QAbstractItemModel::modelReset, this, &SelectPaymentTypeForm::bankReset);
    connect(PaymentTypeModel::instance(), &QAbstractItemModel::modelReset, this, &SelectPaymentTypeForm::paymentReset);
    connect(reference, &QLineEdit::returnPressed, this, &SelectPaymentTypeForm::preparePayment);
    connect(bank, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SelectPaymentTypeForm::on_bankaComboBox_currentIndexChanged);
    connect(guarantorAction, &QAction::triggered, this, &SelectPaymentTypeForm::selectGuarantor);
    auto *f3 = new QAction(this);
    f3->setShortcut(QKeySequence(Qt::Key_F3));
    connect(f3, &QAction::triggered, this, &SelectPaymentTypeForm::nextPayment);
    addAction(f3);
    auto *f4 = new QAction(this);
    f4->setShortcut(QKeySequence(Qt::Key_F4));
    connect(f4, &QAction::triggered, this, &SelectPaymentTypeForm::nextTerminal);
    addAction(f4);
    m_nextPaymentKey = f3;
    m_nextTerminalKey = f4;

    if (ResponsiveWidget::isResponsive)
        responsive();
}

SelectPaymentTypeForm::~SelectPaymentTypeForm() = default;

// Disabled actions ignore their shortcuts, which frees F3 and F4 for other actions in the window.
// Two enabled actions with the same key would be ambiguous to Qt, and neither would trigger.
void SelectPaymentTypeForm::setOwnKeysEnabled(bool enabled)
{
    m_nextPaymentKey->setEnabled(enabled);
    m_nextTerminalKey->setEnabled(enabled);
}

bool SelectPaymentTypeForm::bound(const char *operation) const
{
    if (m_document && m_payments)
        return true;
    qCWarning(lcSale) << objectName() << operation << "bez dokumenta";
    return false;
}

// A null doc keeps the earlier binding. m_payments is read from the document only here, so a
// document that gets another payments object has to be set again.
void SelectPaymentTypeForm::setDocument(Document *doc)
{
    if (!doc) {
        qCWarning(lcSale) << objectName() << "setDocument bez dokumenta";
        return;
    }
    m_document = doc;
    m_payments = doc->payments;
    repaintData();
}

void SelectPaymentTypeForm::repaintData()
{
    if (!bound("repaintData"))
        return;
    // The amount still open: a total of 20 with 12.5 received shows 7.50. An overpaid document
    // shows a negative amount, which addPayment() refuses.
    received->setText(QString::number(m_document->total() - m_document->paymentReceivedTotal(), 'f', 2));
}

// Clearing a filled reference field also empties payment.reference, through
// on_reference_textChanged(). The combo box signals a change only if row 0 was not already
// current.
void SelectPaymentTypeForm::clear()
{
    placanjeComboBox->setCurrentIndex(0);
    reference->clear();
    setGuarantor(nullptr);
    repaintData();
}

void SelectPaymentTypeForm::nextPayment()
{
    const int count = placanjeComboBox->count();
    // Wraps from the last row to the first: with 4 rows, row 3 gives (3 + 1) % 4 = 0. No
    // selection, -1, also gives 0. The count check keeps the modulo from dividing by zero.
    if (count > 0)
        placanjeComboBox->setCurrentIndex((placanjeComboBox->currentIndex() + 1) % count);
}

// Copies the current choices into payment and announces it. Without a type nothing changes; with a
// type that needs a reference, an empty field ends the method after type and terminal are set but
// before paymentReady.
void SelectPaymentTypeForm::preparePayment()
{
    if (!m_type)
        return;
    payment.paymentType = m_type;
    // Reset first, so that a terminal chosen for an earlier type does not stay with a type that
    // uses none.
    payment.terminal = nullptr;
    if (flag(m_type, "terminal")) {
        PaymentTerminalModel *terminals = PaymentTerminalModel::instance();
        if (terminals->rowCount() == 0)
            qCWarning(lcSale) << objectName() << "Platni terminali nisu definisani";
        else
            payment.terminal = terminals->at(bank->currentIndex());
    }
    if (flag(m_type, "reference")) {
        payment.reference = reference->text();
        if (payment.reference.isEmpty())
            return;
    } else {
        payment.reference.clear();
    }
    emit paymentReady();
}

void SelectPaymentTypeForm::reset()
{
    PaymentTypeModel *types = PaymentTypeModel::instance();
    PaymentType *cash = types->defaultPayment(PaymentType::CASH);
    // Stays -1 when there is no default cash type, which leaves the combo box without a selection.
    int row = -1;
    for (int r = 0; cash && r < types->rowCount(); ++r)
        if (types->at(r) == cash)
            row = r;
    placanjeComboBox->setCurrentIndex(row);
}

void SelectPaymentTypeForm::nextTerminal()
{
    const int count = bank->count();
    if (count > 0)
        bank->setCurrentIndex((bank->currentIndex() + 1) % count);
}

void SelectPaymentTypeForm::selectFirstCash()
{
    placanjeComboBox->setCurrentIndex(0);
}

// Picks by position, like its two neighbours, so the three depend on the row order of
// PaymentTypeModel; reset() searches for the cash type instead.
void SelectPaymentTypeForm::selectFirstVirman()
{
    placanjeComboBox->setCurrentIndex(1);
}

void SelectPaymentTypeForm::selectFirstDebit()
{
    placanjeComboBox->setCurrentIndex(2);
}

// With -1 the handler leaves the focus alone but still runs preparePayment(), which looks the
// terminal up again in the reloaded model.
void SelectPaymentTypeForm::bankReset()
{
    on_bankaComboBox_currentIndexChanged(-1);
}

void SelectPaymentTypeForm::paymentReset()
{
    on_placanjeComboBox_currentIndexChanged(-1);
}

// Cancelling the dialog keeps the present guarantor, while accepting it without a subject removes
// the guarantor. A subject whose status contains a capital B at any position is refused, and the
// present guarantor stays.
void SelectPaymentTypeForm::selectGuarantor()
{
    SubjectSearchForm search;
    search.setModal(true);
    if (search.exec() != QDialog::Accepted)
        return;
    Subject *chosen = search.selectedSubject;
    if (!chosen) {
        qCDebug(lcSale) << objectName() << "Poništen klijent";
        setGuarantor(nullptr);
        return;
    }
    if (chosen->value(QStringLiteral("status")).toString().contains(QLatin1Char('B'))) {
        qCCritical(lcSale).noquote() << chosen->name()
                + QStringLiteral(" nema odobrenu prodaju, klijent nije izmijenjen");
        return;
    }
    qCDebug(lcSale) << objectName() << "Odabran klijent " << chosen->id() << chosen->name();
    setGuarantor(chosen);
}

void SelectPaymentTypeForm::setGuarantor(Subject *s)
{
    m_guarantor = s;
    guarantor->setText(s ? s->name() : QString());
}

// The keypad's result code is not looked at: an empty value counts as cancelled. The amount goes
// through the received field because addPayment() reads it from there.
void SelectPaymentTypeForm::editPaymentAmount()
{
    NumpadForm keypad;
    keypad.setWindowTitle(QStringLiteral("Unesite iznos"));
    keypad.exec();
    if (keypad.value.isEmpty())
        return;
    received->setText(keypad.value);
    addPayment();
}

void SelectPaymentTypeForm::on_addPayment_clicked()
{
    if (!bound("on_addPayment_clicked"))
        return;
    if (m_document->readOnly()) {
        qCCritical(lcSale) << objectName() << "Dokument je zaključen i ne može se mijenjati" << m_document->id();
        return;
    }
    if (addPayment()) {
        emit paymentsChanged();
        received->selectAll();
    }
}

// Until merge() is called the new object belongs to this method, and both refusals delete it;
// afterwards it is not touched here again. A guarantor or terminal that is not set is passed on as
// id 0.
bool SelectPaymentTypeForm::addPayment()
{
    if (!bound("addPayment"))
        return false;
    auto *dp = new DocumentPayment();
    dp->insert(QStringLiteral("document_id"), m_payments->documentId());
    dp->setReceived(received->text().toDouble());
    dp->setPaymentType(payment.paymentType);
    dp->setReference(payment.reference);
    dp->setGuarantorId(m_guarantor ? m_guarantor->id() : 0);
    dp->setTerminalId(payment.terminal ? payment.terminal->id() : 0);
    if (!(dp->received() > 0)) {
        delete dp;
        qCWarning(lcSale) << objectName() << "Iznos mora biti veći od 0";
        return false;
    }
    if (!dp->isValid()) {
        delete dp;
        qCCritical(lcSale) << objectName() << "Niste popunili sva polja";
        return false;
    }
    m_payments->merge(dp, m_document->total());
    emit paymentsChanged();
    // Has to follow the merge, so that the field offers what is left to pay; selecting it lets the
    // next typed amount replace that.
    repaintData();
    received->selectAll();
    return true;
}

void SelectPaymentTypeForm::on_placanjeComboBox_currentIndexChanged(int index)
{
    if (index == -1)
        return;
    PaymentType *type = PaymentTypeModel::instance()->at(index);
    if (type) {
        m_type = type;
        const bool terminal = flag(type, "terminal");
        bankLabel->setEnabled(terminal);
        bank->setEnabled(terminal);
        const bool needsReference = flag(type, "reference");
        reference->setEnabled(needsReference);
        referenceLabel->setEnabled(needsReference);
        if (needsReference)
            reference->setPlaceholderText(type->fiscalId() == PaymentType::CARD
                                              ? QStringLiteral("Poslednje 4 cifre sa kartice")
                                              : QStringLiteral("ID Broj kupca"));
        else
            reference->clear();
    } else {
        // Makes preparePayment() below return without a signal.
        m_type = nullptr;
        qCWarning(lcSale) << objectName() << "Nije pronadjeno placanje sa indeksom " << index;
    }
    reference->setFocus();
    // Comes last because it reads m_type and the reference field, both settled above.
    preparePayment();
}

// A negative index means no terminal is selected: the focus stays where it is, but payment is
// still prepared anew.
void SelectPaymentTypeForm::on_bankaComboBox_currentIndexChanged(int index)
{
    if (index < 0) {
        qCDebug(lcSale) << "Payment terminal deselected";
    } else {
        PaymentTerminal *terminal = PaymentTerminalModel::instance()->at(index);
        if (terminal)
            qCDebug(lcSale) << "Payment terminal changed " << *terminal;
        reference->setFocus();
    }
    preparePayment();
}

// Follows each change of the text, so addPayment() gets the reference even if Return was never
// pressed.
void SelectPaymentTypeForm::on_reference_textChanged(const QString &text)
{
    payment.reference = text;
}

void SelectPaymentTypeForm::on_reference_returnPressed()
{
    reference->selectAll();
    if (!reference->text().isEmpty())
        emit paymentReady();
}

void SelectPaymentTypeForm::on_placanjeComboBox_activated(const QString &text)
{
    qCDebug(lcSale) << objectName() << "Aktivirano placanje " << text;
}

// Leaves placanjeComboBox as the one visible field. The hidden ones keep their values, and
// preparePayment() still reads the terminal and reference from them.
void SelectPaymentTypeForm::showTypeOnly()
{
    for (QWidget *widget :
         std::initializer_list<QWidget *> { placanjeLabel, bankLabel, bank, referenceLabel, reference, referenceLabel_2,
                                            guarantor, karticaLabel_2, received, addPaymentButton })
        widget->hide();
}

// Hides three captions and keeps their fields; the captions of guarantor and amount stay.
void SelectPaymentTypeForm::responsive()
{
    placanjeLabel->hide();
    bankLabel->hide();
    referenceLabel->hide();
}
