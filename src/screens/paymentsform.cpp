/*
 * Takes the payments of one document: the cashier picks a payment type, fills in what that type
 * demands, and enters an amount that becomes a row of the document's payment list. Changes of
 * type, terminal, reference or guarantor run through preparePayment(), which fills m_payment and
 * emits paymentReady when nothing is missing; that moves the cursor to the amount. addPayment()
 * turns m_payment and the typed amount into a DocumentPayment and merges it into the list. Adding
 * and deleting emit paymentsChanged, which returns the type to default cash through reset(), and
 * then repaintData() writes the new rest to pay. setDocument() has to come first.
 */
#include "paymentsform.h"

#include "core/prompt.h"
#include "database/subject.h"
#include "documents/document.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/paymentterminal.h"
#include "documents/paymentterminalmodel.h"
#include "documents/paymenttype.h"
#include "documents/paymenttypemodel.h"
#include "fiscal/fiscalprinter.h"
#include "gui/actionlineedit.h"
#include "gui/activeicon.h"
#include "gui/numpadform.h"
#include "gui/numpadlineedit.h"
#include "gui/resourceicon.h"
#include "sale/paymentwizardform.h"
#include "sale/subjectsearchform.h"
#include "screens/screenslog.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QSpacerItem>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Reads a yes/no column of a payment type; the form uses "terminal", "reference" and "guarantor"
// to decide which fields a type needs. Without a type the answer is false, so callers need no null
// check of their own.
bool flag(const PaymentType *type, const char *name)
{
    return type && type->value(QLatin1String(name)).toBool();
}

// The name becomes the object name, and connectSlotsByName() matches on_<name>_currentIndexChanged
// against it. A changed name here leaves the handler unconnected without a compile error.
QComboBox *combo(QWidget *parent, const char *name, const QString &toolTip)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(toolTip);
    box->setIconSize(QSize(48, 48));
    return box;
}

} // namespace

PaymentsForm::PaymentsForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PaymentsForm"));
    setWindowTitle(QStringLiteral("Placanje"));
    resize(593, 349);
    setFocusPolicy(Qt::StrongFocus);

    actionDelete = new QAction(Gui::resourceIcon(QStringLiteral(":/RES/Erase.png")), QStringLiteral("Obriši"), this);
    actionDelete->setObjectName(QStringLiteral("actionDelete"));
    actionDelete->setToolTip(QStringLiteral("Obriši"));
    actionDelete->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    actionDeleteAll = new QAction(Gui::resourceIcon(QStringLiteral(":/RES/broom.png")),
                                  QStringLiteral("Obriši sva plaćanja"), this);
    actionDeleteAll->setObjectName(QStringLiteral("actionDeleteAll"));
    actionDeleteAll->setToolTip(QStringLiteral("Obriši sva plaćanja"));

    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    auto *top = new QVBoxLayout();
    top->setObjectName(QStringLiteral("top"));
    top->setSpacing(3);
    payments = new QTableView(this);
    payments->setObjectName(QStringLiteral("payments"));
    payments->setMinimumHeight(200);
    // The table never takes the keyboard, so typing stays in the entry fields. The arrow keys
    // still reach it because eventFilter() passes them on.
    payments->setFocusPolicy(Qt::NoFocus);
    // The context menu is made of the actions added to the table further down, so an action has to
    // be added there to show up in it.
    payments->setContextMenuPolicy(Qt::ActionsContextMenu);
    payments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    payments->setSelectionBehavior(QAbstractItemView::SelectRows);
    payments->setIconSize(QSize(32, 32));
    payments->verticalHeader()->setDefaultSectionSize(50);
    top->addWidget(payments);
    layout->addLayout(top, 100);

    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *fields = new QVBoxLayout(frame);
    fields->setObjectName(QStringLiteral("verticalLayout"));
    placanjeComboBox = combo(frame, "placanjeComboBox", QString());
    placanjeComboBox->setMinimumWidth(150);
    fields->addWidget(placanjeComboBox);
    bank = combo(frame, "bank", QString());
    fields->addWidget(bank);
    reference = new ActionLineEdit(frame);
    reference->setObjectName(QStringLiteral("reference"));
    reference->setPlaceholderText(QStringLiteral("Referenca"));
    reference->setInputMethodHints(Qt::ImhDigitsOnly);
    // Its clear button comes with the first show: the button's icon is looked up in the icon theme, which on the
    // sales screen's start would delay the first paint for a tab that is not shown.
    fields->addWidget(reference);
    guarantor = new ActionLineEdit(frame);
    guarantor->setObjectName(QStringLiteral("guarantor"));
    guarantor->setPlaceholderText(QStringLiteral("Garant"));
    // The field takes no focus because its text is not typed: preparePayment() writes the name of
    // the subject chosen in selectGuarantor().
    guarantor->setFocusPolicy(Qt::NoFocus);
    guarantor->setInputMethodHints(Qt::ImhDigitsOnly);
    fields->addWidget(guarantor);
    received = new NumpadLineEdit(frame);
    received->setObjectName(QStringLiteral("received"));
    received->setPlaceholderText(QStringLiteral("Iznos"));
    received->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    received->setInputMethodHints(Qt::ImhDigitsOnly);
    fields->addWidget(received);
    addPaymentButton = new QToolButton(frame);
    // on_addPayment_clicked() is bound through this object name, not through the member's name
    // addPaymentButton. Renaming the object would leave the button without its handler.
    addPaymentButton->setObjectName(QStringLiteral("addPayment"));
    addPaymentButton->setText(QStringLiteral("Dodaj plaćanje"));
    addPaymentButton->setIcon(Gui::resourceIcon(QStringLiteral(":/RES/Add.png")));
    addPaymentButton->setIconSize(QSize(32, 32));
    addPaymentButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addPaymentButton->setFocusPolicy(Qt::NoFocus);
    addPaymentButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fields->addWidget(addPaymentButton);
    message = new QLabel(frame);
    message->setObjectName(QStringLiteral("message"));
    message->setStyleSheet(QStringLiteral("color: rgb(239, 41, 41);"));
    message->setWordWrap(true);
    fields->addWidget(message);
    fields->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(frame, 70);
    // As a generated form does: the handlers must hear the first rows the type and terminal lists select.
    QMetaObject::connectSlotsByName(this);

    // paymentReady means the chosen type has what it needs, so the amount is the next thing to
    // enter.
    connect(this, &PaymentsForm::paymentReady, received, qOverload<>(&QWidget::setFocus));
    // The rest to pay stands in the field: what the cashier types replaces it.
    connect(this, &PaymentsForm::paymentReady, received, &QLineEdit::selectAll);
    // After each change of the list the type goes back to default cash, so a type picked for one
    // payment does not carry over to the next.
    connect(this, &PaymentsForm::paymentsChanged, this, &PaymentsForm::reset);
    received->installEventFilter(this);
    reference->installEventFilter(this);
    guarantor->installEventFilter(this);

    payments->setToolTip(QStringLiteral("Potvrđena plaćanja"));
    placanjeComboBox->setToolTip(QStringLiteral("Vrsta plaćanja"));
    bank->setToolTip(QStringLiteral("Platni terminal/banka\n(za kartična plaćanja)"));
    reference->setToolTip(QStringLiteral("Referenca za plaćanje"));

    payments->addAction(actionDeleteAll);
    payments->addAction(actionDelete);
    connect(actionDelete, &QAction::triggered, this, &PaymentsForm::deleteSelected);
    connect(actionDeleteAll, &QAction::triggered, this, &PaymentsForm::deleteAll);

    // The terminals are set before the types: selecting the first type runs preparePayment(),
    // which for a terminal type reads the current row of the bank box. In the reverse order that
    // box would have no row yet.
    bank->setModel(PaymentTerminalModel::instance());
    bank->setModelColumn(1);
    placanjeComboBox->setModel(PaymentTypeModel::instance());
    placanjeComboBox->setModelColumn(1);
    connect(PaymentTerminalModel::instance(), &QAbstractItemModel::modelReset, this, &PaymentsForm::bankReset);
    connect(PaymentTypeModel::instance(), &QAbstractItemModel::modelReset, this, &PaymentsForm::paymentReset);
    // on_reference_returnPressed() was connected earlier by name and so runs first on Enter;
    // preparePayment() then takes the field's text over into m_payment.
    connect(reference, &QLineEdit::returnPressed, this, &PaymentsForm::preparePayment);

    auto *next = new QAction(this);
    next->setShortcut(QKeySequence(Qt::Key_F3));
    connect(next, &QAction::triggered, this, &PaymentsForm::nextPayment);
    // A shortcut works only when its action is added to a widget; having the form as parent is not
    // enough.
    addAction(next);
    auto *nextBank = new QAction(this);
    nextBank->setShortcut(QKeySequence(Qt::Key_F4));
    connect(nextBank, &QAction::triggered, this, &PaymentsForm::nextTerminal);
    addAction(nextBank);

    if (ResponsiveWidget::isResponsive)
        responsive();

    // The shield in the guarantor field shows whatever icon guarantorIcon reports through
    // iconChanged. preparePayment() calls error() or success() on it, depending on whether a
    // guarantor has been chosen.
    guarantorIcon = new ActiveIcon(this);
    QAction *shield
        = guarantor->addAction(Gui::resourceIcon(QStringLiteral(":/RES/shield.png")), QLineEdit::LeadingPosition);
    shield->setToolTip(QStringLiteral("Garant za plaćanje"));
    connect(guarantorIcon, &ActiveIcon::iconChanged, shield, &QAction::setIcon);
    guarantorIcon->setIcon(Gui::resourceIcon(QStringLiteral(":/RES/shield.png")));
    QAction *search
        = guarantor->addAction(Gui::resourceIcon(QStringLiteral(":/RES/Search.png")), QLineEdit::TrailingPosition);
    search->setToolTip(QStringLiteral("Napredna pretraga subjekata"));
    connect(search, &QAction::triggered, this, &PaymentsForm::selectGuarantor);
    QAction *euro
        = received->addAction(Gui::resourceIcon(QStringLiteral(":/RES/euro.png")), QLineEdit::LeadingPosition);
    euro->setToolTip(QStringLiteral("Iznos za uplatu"));
    // Enter in the amount field goes through the button, so it takes the same path as a click,
    // with the check for a closed document in on_addPayment_clicked().
    connect(received, &QLineEdit::returnPressed, addPaymentButton, &QToolButton::click);
}

PaymentsForm::~PaymentsForm() = default;

// Serves the three entry fields: it switches on the reference field's clear button at its first
// show and sends the up and down arrows to the table. Other events go on to the field unchanged.
bool PaymentsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == reference && event->type() == QEvent::Show && !reference->isClearButtonEnabled())
        reference->setClearButtonEnabled(true);
    if (event->type() == QEvent::KeyPress && (watched == received || watched == reference || watched == guarantor)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // The arrows move the table's row while the cursor stays in the field.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
            // sendEvent() delivers at once and does not take the event over, so a copy on the
            // stack is enough. The table's answer is returned: true keeps the key from the field,
            // false lets the field handle it as well.
            return QCoreApplication::sendEvent(payments, &copy);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaymentsForm::responsive() { }

// The form accepts focus only to hand it on, so giving focus to the form puts the cursor in the
// amount field.
void PaymentsForm::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    received->setFocus(Qt::OtherFocusReason);
}

// Answers true for a closed document and tells the cashier so in the message label. Without a
// document it answers false, so callers that need one must check for it separately.
bool PaymentsForm::documentReadOnly() const
{
    if (!m_document || !m_document->readOnly())
        return false;
    qCCritical(lcScreens) << objectName() << "Dokument je zaključen i ne može se mijenjati" << m_document->id();
    message->setText(QStringLiteral("Dokument je zaključen i ne može se mijenjati id: ")
                     + QString::number(m_document->id()));
    return true;
}

// Logs a refusal and shows the same text to the cashier. Only QtWarningMsg is logged as a warning;
// any other level is logged as critical.
void PaymentsForm::refuse(QtMsgType level, const QString &text)
{
    if (level == QtWarningMsg)
        qCWarning(lcScreens).noquote() << objectName() << text;
    else
        qCCritical(lcScreens).noquote() << objectName() << text;
    message->setText(text);
}

// Binds the form to a document, or to none when receipt is null. The table is bound before
// repaintData(), which measures its columns and rows. Setting the same document again refreshes
// the view and keeps the message.
void PaymentsForm::setDocument(Document *receipt)
{
    // A refusal said of another document no longer holds.
    if (receipt != m_document)
        message->clear();
    m_document = receipt;
    m_payments = receipt ? receipt->payments : nullptr;
    loadDocument();
    repaintData();
}

void PaymentsForm::loadDocument()
{
    // The model the table shows already is refreshed in place to what a fresh binding gives (no selection,
    // columns of the default width): a new binding connects the table and its headers again on every repaint.
    if (m_payments && payments->model() == m_payments) {
        payments->reset();
        QHeaderView *header = payments->horizontalHeader();
        // repaintData() leaves column 0 stretched, and a stretched section does not keep a width
        // set by hand. The mode is therefore reset before the widths are.
        header->setSectionResizeMode(QHeaderView::Interactive);
        for (int column = 0; column < header->count(); ++column)
            header->resizeSection(column, header->defaultSectionSize());
        return;
    }
    // A fresh binding; the selection models the view leaves behind are its own to delete.
    QItemSelectionModel *before = payments->selectionModel();
    // Setting no model first makes the view build a selection model of its own in between, so up
    // to two old ones are left over. The comparisons below keep the one in use and prevent
    // deleting the same one twice.
    payments->setModel(nullptr);
    QItemSelectionModel *between = payments->selectionModel();
    payments->setModel(m_payments);
    QItemSelectionModel *now = payments->selectionModel();
    if (before && before != now)
        delete before;
    if (between && between != now && between != before)
        delete between;
}

// Fits the table to its rows and writes the rest to pay into the amount field, overwriting what
// was typed. With no document the field keeps its text.
void PaymentsForm::repaintData()
{
    if (m_payments && m_payments->rowCount() > 0) {
        payments->resizeColumnsToContents();
        payments->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    payments->resizeRowsToContents();
    if (!m_document)
        return;
    received->setText(QString::number(m_document->total() - m_document->paymentReceivedTotal(), 'f', 2));
}

// Looks the default cash type up by kind and selects its row; the box follows the model's row
// order, so the index in rows fits. The change handler runs only if the row really changes.
void PaymentsForm::reset()
{
    PaymentTypeModel *types = PaymentTypeModel::instance();
    PaymentType *cash = types->defaultPayment(PaymentType::CASH);
    placanjeComboBox->setCurrentIndex(cash ? int(types->rows.indexOf(cash)) : -1);
}

void PaymentsForm::paymentReset()
{
    on_placanjeComboBox_currentIndexChanged(-1);
}

// With -1 the handler leaves the focus alone and goes straight to preparePayment(), which sets
// m_payment.terminal anew from the reloaded terminal list.
void PaymentsForm::bankReset()
{
    on_bank_currentIndexChanged(-1);
}

// Steps through the types in a circle: with three of them row 2 is followed by row 0, and from no
// selection (-1) it goes to row 0. The check on count keeps the remainder from dividing by zero.
void PaymentsForm::nextPayment()
{
    const int count = placanjeComboBox->count();
    if (count > 0)
        placanjeComboBox->setCurrentIndex((placanjeComboBox->currentIndex() + 1) % count);
}

void PaymentsForm::nextTerminal()
{
    const int count = bank->count();
    if (count > 0)
        bank->setCurrentIndex((bank->currentIndex() + 1) % count);
}

// Picks by position, as do the two methods below: they rely on the order of the type list and do
// not look at the type found there, whereas reset() searches for cash by kind.
void PaymentsForm::setFirstCash()
{
    placanjeComboBox->setCurrentIndex(0);
}

void PaymentsForm::setFirstVirman()
{
    placanjeComboBox->setCurrentIndex(1);
}

void PaymentsForm::setFirstDebit()
{
    placanjeComboBox->setCurrentIndex(2);
}

// Shows the fields that the chosen type demands and hides the others, then lets preparePayment()
// judge whether the payment is complete. An index of -1 changes nothing, so the type chosen before
// stays in m_paymentType.
void PaymentsForm::on_placanjeComboBox_currentIndexChanged(int index)
{
    if (index == -1)
        return;
    PaymentType *type = PaymentTypeModel::instance()->at(index);
    if (!type) {
        qCWarning(lcScreens) << objectName() << "Nije pronadjeno placanje sa indeksom " << index;
        m_paymentType = nullptr;
    } else {
        m_paymentType = type;
        if (flag(type, "guarantor")) {
            guarantor->show();
        } else {
            guarantor->hide();
            // A guarantor chosen for the earlier type is forgotten here; otherwise addPayment()
            // would store its id with a payment whose type has none.
            m_guarantor = nullptr;
        }
        bank->setVisible(flag(type, "terminal"));
        if (flag(type, "reference")) {
            reference->show();
            reference->setPlaceholderText(type->fiscalId() == PaymentType::CARD
                                              ? QStringLiteral("Poslednje 4 cifre sa kartice")
                                              : QStringLiteral("ID Broj kupca"));
        } else {
            reference->hide();
            // Clearing also empties m_payment.reference through on_reference_textChanged().
            reference->clear();
        }
    }
    // isHidden() tells only whether the field itself was hidden. isVisible() would also be false
    // while the form is not on screen, for instance during construction.
    if (!reference->isHidden())
        reference->setFocus();
    else if (bank->isEnabled())
        bank->setFocus();
    // This comes after the focus choice above: if nothing is missing, paymentReady moves the
    // cursor on to the amount, and if the reference is still empty, the cursor stays in the
    // reference field.
    preparePayment();
}

void PaymentsForm::on_bank_currentIndexChanged(int index)
{
    if (index < 0) {
        qCDebug(lcScreens) << objectName() << "Payment terminal deselected";
    } else {
        PaymentTerminal *terminal = PaymentTerminalModel::instance()->at(index);
        if (terminal)
            qCDebug(lcScreens) << objectName() << "Payment terminal changed " << *terminal;
        else
            qCDebug(lcScreens) << objectName() << "Payment terminal changed " << index;
        if (!reference->isHidden())
            reference->setFocus();
    }
    preparePayment();
}

// Keeps m_payment in step with each keystroke, so the reference counts even if the cashier goes to
// the amount without pressing Enter.
void PaymentsForm::on_reference_textChanged(const QString &text)
{
    m_payment.reference = text;
}

void PaymentsForm::on_reference_returnPressed()
{
    reference->selectAll();
    if (!reference->text().isEmpty())
        emit paymentReady();
}

// Builds m_payment from the current type and fields, blanking the terminal and reference if the
// type does not use them. It may be called at any time and does nothing until a type is chosen.
void PaymentsForm::preparePayment()
{
    if (!m_paymentType)
        return;
    m_payment.paymentType = m_paymentType;
    if (flag(m_paymentType, "terminal")) {
        PaymentTerminalModel *terminals = PaymentTerminalModel::instance();
        if (terminals->rowCount() == 0) {
            // A missing terminal does not hold back paymentReady; addPayment() then passes 0 as
            // the terminal id and leaves the verdict to isValid().
            m_payment.terminal = nullptr;
            qCWarning(lcScreens) << objectName() << "Platni terminali nisu definisani";
        } else {
            m_payment.terminal = terminals->at(bank->currentIndex());
        }
    } else {
        m_payment.terminal = nullptr;
    }
    bool ready = true;
    if (flag(m_paymentType, "reference")) {
        m_payment.reference = reference->text();
        ready = !m_payment.reference.isEmpty();
    } else {
        m_payment.reference.clear();
    }
    if (flag(m_paymentType, "guarantor")) {
        if (!m_guarantor) {
            guarantor->clear();
            guarantorIcon->error();
            // Leaves without paymentReady: the cursor does not move to the amount while a demanded
            // guarantor is missing.
            return;
        }
        guarantor->setText(m_guarantor->name());
        guarantorIcon->success();
    }
    if (ready)
        emit paymentReady();
}

// A cancelled search keeps the guarantor chosen before, while an accepted one without a subject
// removes it. Either way preparePayment() brings the field and its icon up to date.
void PaymentsForm::selectGuarantor()
{
    if (documentReadOnly())
        return;
    SubjectSearchForm search;
    if (search.exec() == QDialog::Accepted) {
        m_guarantor = search.selectedSubject;
        if (m_guarantor)
            qCDebug(lcScreens) << objectName() << "Odabran garant " << m_guarantor->id() << m_guarantor->name();
        else
            qCDebug(lcScreens) << objectName() << "Korisnik poništio garanta kroz formu za izbor";
    }
    preparePayment();
}

void PaymentsForm::clearGuarantor()
{
    m_guarantor = nullptr;
    qCDebug(lcScreens) << objectName() << "Korisnik poništio garanta";
    preparePayment();
}

// Turns the amount field and m_payment into a row of the document's list. It returns false, with
// the list unchanged, if there is no document, the amount is refused or not confirmed, or the
// type's demands are not met.
bool PaymentsForm::addPayment()
{
    if (!m_document || !m_payments) {
        qCWarning(lcScreens) << objectName() << "Nije postavljen dokument za placanje";
        return false;
    }
    // An amount above a hundred times the total needs the cashier's confirmation: for a total of
    // 12.50 the limit is 1250, so 1250 passes and 1250.01 asks. With a total of 0 any positive
    // amount asks.
    const double limit = m_document->total() * 100;
    const QString text = received->text();
    bool ok = false;
    double amount = text.toDouble(&ok);
    // Text that is not a number, such as an empty field or "12,50" with a comma, counts as 0 and
    // is refused below as not greater than 0.
    if (!ok)
        amount = 0;
    // Refused where it is typed: the printer would refuse the sale at its close.
    if (amount > FiscalPrinter::maxAmount) {
        refuse(QtCriticalMsg,
               QStringLiteral("Iznos %1 je van granica fiskalnog stampaca (najvise %2)")
                   .arg(text, QString::number(FiscalPrinter::maxAmount, 'f', 2)));
        return false;
    }
    if (amount > limit) {
        Prompt::Question question;
        question.kind = Prompt::Confirm;
        question.title = QStringLiteral("Potvrda iznosa");
        question.label = QStringLiteral("Unijeli ste prevelik iznos za plaćanje\nDa li je iznos ") + text
            + QStringLiteral(" ispravan?");
        question.cancelText = QStringLiteral("Odustani");
        question.cancelIcon = QStringLiteral("://RES/Cancel.png");
        question.okText = QStringLiteral("Potvrdi plaćanje");
        question.okIcon = QStringLiteral("://RES/Apply.png");
        if (!Prompt::ask(question).accepted)
            return false;
        qCDebug(lcScreens) << objectName() << "Korisnik potvrdio iznos " << text;
    }
    // Until merge() is reached the payment belongs to this method, so each refusal in between has
    // to delete it.
    auto *payment = new DocumentPayment();
    payment->insert(QStringLiteral("document_id"), m_payments->documentId());
    payment->setReceived(amount);
    payment->setPaymentType(m_payment.paymentType);
    payment->setReference(m_payment.reference);
    payment->setGuarantorId(m_guarantor ? m_guarantor->id() : 0);
    payment->setTerminalId(m_payment.terminal ? m_payment.terminal->id() : 0);
    // The negated comparison also catches a value that is not a number, which a test for "<= 0"
    // would let through.
    if (!(payment->received() > 0)) {
        delete payment;
        refuse(QtWarningMsg, QStringLiteral("Iznos mora biti veći od 0"));
        return false;
    }
    // A payment without a type could not be stored: refused like one that misses what its type demands.
    if (!m_payment.paymentType || !payment->isValid()) {
        delete payment;
        refuse(QtCriticalMsg, QStringLiteral("Niste popunili sva polja"));
        return false;
    }
    message->clear();
    m_payments->merge(payment, m_document->total());
    // The signal runs reset() at once, which can change m_payment to cash. It must therefore come
    // after the payment has taken its values from m_payment.
    emit paymentsChanged();
    repaintData();
    selectLastRow();
    // repaintData() has just replaced the text, which drops the selection that paymentReady may
    // have made. Selecting again lets the next typed amount overwrite the rest.
    received->selectAll();
    return true;
}

void PaymentsForm::on_addPayment_clicked()
{
    if (documentReadOnly())
        return;
    if (!addPayment())
        return;
    emit paymentsChanged();
    selectLastRow();
    received->selectAll();
}

// Takes the amount from the on-screen number pad and adds the payment straight away with the type
// already chosen. An empty value leaves both the field and the list as they were.
void PaymentsForm::editPaymentAmount()
{
    NumpadForm numpad(this);
    numpad.setWindowTitle(QStringLiteral("Unesite iznos"));
    numpad.exec();
    if (numpad.value.isEmpty())
        return;
    received->setText(numpad.value);
    addPayment();
}

// Pays in cash without further input. The amount is whatever stands in the field, which after
// repaintData() is the rest to pay; the result is that of addPayment().
bool PaymentsForm::payDefaultCash()
{
    reset();
    return addPayment();
}

void PaymentsForm::selectLastRow()
{
    if (!m_payments)
        return;
    const int rows = m_payments->rowCount();
    if (rows > 0)
        payments->selectRow(rows - 1);
}

void PaymentsForm::selectAll()
{
    payments->selectAll();
}

// Works through the table's selection, so the check for a closed document and the row-by-row
// delete are those of deleteSelected().
void PaymentsForm::deleteAll()
{
    selectAll();
    deleteSelected();
}

// Deletes the selected payments from the database and from the list, then refreshes the rest to
// pay. A closed document or an empty selection ends it before anything changes.
void PaymentsForm::deleteSelected()
{
    if (documentReadOnly())
        return;
    QList<int> rows;
    if (m_payments && payments->selectionModel()) {
        const QModelIndexList selected = payments->selectionModel()->selectedIndexes();
        // The selection lists cells, so a selected row comes up once for each of its columns; each
        // row number is kept only once.
        for (const QModelIndex &index : selected) {
            if (!rows.contains(index.row()))
                rows.append(index.row());
        }
    }
    if (rows.isEmpty()) {
        qCWarning(lcScreens) << objectName() << "Nije odabrano placanje za brisanje";
        return;
    }
    std::sort(rows.begin(), rows.end());
    int countdown = rows.size();
    // Goes from the last row to the first, because removing a row shifts those below it. With rows
    // 1 and 3 selected, removing 1 first would turn 3 into 2 and the wrong row would be hit next.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it, --countdown) {
        qCDebug(lcScreens) << objectName() << "brisem placanje" << countdown;
        const int row = *it;
        if (row < 0 || row >= m_payments->rowCount())
            continue;
        // A failed delete keeps the row, so the list never shows less than the database holds.
        if (m_payments->rows.at(row)->dbDelete())
            m_payments->removeAt(row);
    }
    emit paymentsChanged();
    repaintData();
    selectLastRow();
    received->selectAll();
}

// Empties the list through the model instead of the table's selection. The type is first set to
// row 0, and the signal then lets reset() move it to default cash.
void PaymentsForm::clear()
{
    if (documentReadOnly())
        return;
    if (m_payments)
        m_payments->deleteAll();
    placanjeComboBox->setCurrentIndex(0);
    reference->clear();
    emit paymentsChanged();
    repaintData();
}

void PaymentsForm::paymentWizzard()
{
    auto *wizard = new PaymentWizardForm();
    // The wizard has no parent and show() returns at once, so closing the window is what frees it.
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->show();
}
