/*
 * Runs the cashier's desk for parking tickets: a ticket number or a card loads a document, the
 * chosen tariff adds its lines in memory, and the receipt key stores the payment and prints it.
 * m_document is shared through observers, so the form deletes it only when no other observer
 * remains. displayRecord sets the fields and buttons from it, on a timer and after each load or
 * payment, and reloads a ticket whose time has run out; m_loading keeps that reload from
 * recursing. A ticket already paid takes the overstay path, which charges only the new lines, on a
 * separate invoice.
 */
#include "parkingpaymentform.h"
#include "parking/parkinglog.h"

#include "core/clock.h"
#include "core/money.h"
#include "database/baza.h"
#include "database/savesnapshot.h"
#include "database/sqlquery.h"
#include "database/subject.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/paymenttypemodel.h"
#include "fiscal/fiscalprinter.h"
#include "parking/parkingaccesscontrol.h"
#include "parking/tariff.h"
#include "registry/objectmodel.h"
#include "sale/fiscalprinterlookup.h"
#include "sale/poscore.h"
#include "sale/selectpaymenttypeform.h"
#include "users/shift.h"
#include "users/user.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString shownDateTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QLabel *formLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLineEdit *formField(QWidget *parent, const char *name, bool readOnly = true)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAlignment(Qt::AlignCenter);
    edit->setReadOnly(readOnly);
    return edit;
}

// An amount field keeps the width of the largest amount a printer takes, so the sum due always reads whole.
void fitLargestAmount(QLineEdit *field)
{
    const QString largest = QString::number(FiscalPrinter::maxAmount, 'f', 2);
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(largest) + 2 * field->fontMetrics().averageCharWidth()
                           + 16);
}

QString shown(const QDateTime &moment)
{
    // An invalid moment, such as the payment time of an unpaid ticket, shows as an empty field.
    return moment.isValid() ? moment.toString(shownDateTime) : QString();
}

// The document's payment is stored: a payment that failed to save leaves its time in memory only.
bool paidBefore(const Document *document)
{
    // Copies only the Record part, so revert works on the copy and the document on screen keeps
    // its unsaved values.
    Record stored = *document;
    stored.revert();
    return stored.value(QStringLiteral("payment_date")).toDateTime().isValid();
}

// Lines a tariff added that no save has stored yet.
bool hasNewLines(const Document *document)
{
    for (int row = 0; row < document->items->rowCount(); ++row) {
        // An id of 0 marks a line that exists only in memory; payOverstay picks its lines by the
        // same test.
        if (document->items->at(row)->id() == 0)
            return true;
    }
    return false;
}

// What the document's lines come to beyond what its payments received.
Money owed(const Document *document)
{
    // A total of 5 against 3 received gives 2. More received than charged gives a negative amount,
    // which displayRecord does not treat as due.
    return Money::fromCash(document->total() - document->paymentReceivedTotal());
}

} // namespace

// The document must exist before displayRecord runs, since even an empty form may ask it for its
// total, and the widgets must be built before the code below uses them.
ParkingPaymentForm::ParkingPaymentForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Naplatna parkinga"));
    m_document = new Document();
    m_document->registerObserver(this);
    buildForm();
    // The ticks keep the clock and the duration moving and notice when a ticket's time expires,
    // for which coarse timing is enough. If the timer cannot start, the form still works but
    // refreshes only after an action.
    m_timer = startTimer(5000, Qt::CoarseTimer);
    if (m_timer == 0)
        qCCritical(lcParking) << objectName() << " greska pokretanja tajmera";
    displayRecord();

    // The shortcuts call the slots directly and not through the buttons, so a disabled button does
    // not hold them back; the receipt and barrier slots test that themselves.
    const struct
    {
        Qt::Key key;
        void (ParkingPaymentForm::*slot)();
    } keys[] = { { Qt::Key_F7, &ParkingPaymentForm::nextPayment },
                 { Qt::Key_F6, &ParkingPaymentForm::nextTariff },
                 { Qt::Key_F5, &ParkingPaymentForm::on_newTicket_clicked },
                 { Qt::Key_F4, &ParkingPaymentForm::on_pass_clicked },
                 { Qt::Key_F3, &ParkingPaymentForm::on_printReceipt_clicked } };
    for (const auto &key : keys) {
        auto *action = new QAction(this);
        action->setObjectName(QKeySequence(key.key).toString());
        action->setShortcut(QKeySequence(key.key));
        // The cashier's keys work wherever the focus is in the desk's window.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, key.slot);
        addAction(action);
    }
    // With a single payment type there is nothing to choose; the receipt still asks the hidden
    // selector for its type.
    if (PaymentTypeModel::instance()->rowCount() == 1) {
        m_selectPaymentTypeForm->hide();
        m_selectPaymentLabel->hide();
    }
}

ParkingPaymentForm::~ParkingPaymentForm()
{
    if (m_timer)
        killTimer(m_timer);
    m_document->unregisterObserver(this);
    // Another observer, such as the engine printing a receipt, may still hold the document.
    if (m_document->observerCount() == 0)
        delete m_document;
}

void ParkingPaymentForm::buildForm()
{
    setWindowTitle(QStringLiteral("Naplata parkinga"));
    resize(340, 556);
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(QStringLiteral("Naplata"), this);
    box->setObjectName(QStringLiteral("groupBox"));
    top->addWidget(box);
    m_container = new QVBoxLayout();
    m_container->setObjectName(QStringLiteral("container0"));
    top->addLayout(m_container, 100);

    auto *grid = new QGridLayout(box);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(1, 50);
    grid->setColumnStretch(2, 50);

    m_message = new QLabel(box);
    m_message->setObjectName(QStringLiteral("message"));
    QFont bold = m_message->font();
    bold.setBold(true);
    m_message->setFont(bold);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(QStringLiteral("border: 1px solid lightgray;\nborder-radius: 10px;"));
    grid->addWidget(m_message, 1, 0, 1, 2);
    m_newTicket = new QToolButton(box);
    m_newTicket->setObjectName(QStringLiteral("newTicket"));
    m_newTicket->setText(QStringLiteral("[F5] Nova\nulaznica"));
    m_newTicket->setIcon(QIcon(QStringLiteral(":/RES/receipt.png")));
    m_newTicket->setIconSize(QSize(48, 48));
    m_newTicket->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    grid->addWidget(m_newTicket, 1, 2);

    // Puts a label in the first column and its field across the other two. The amount rows further
    // down are placed by hand because the receipt button shares them.
    const auto row = [&](int at, const char *labelName, const QString &text, QWidget *field) {
        grid->addWidget(formLabel(box, labelName, text), at, 0);
        grid->addWidget(field, at, 1, 1, 2);
    };
    m_id = formField(box, "id", false);
    row(2, "label", QStringLiteral("broj ulaznice"), m_id);
    m_issueDate = formField(box, "issue_date");
    row(3, "label_2", QStringLiteral("vrijeme ulaza"), m_issueDate);
    m_paymentDate = formField(box, "payment_date");
    row(4, "label_3", QStringLiteral("vrijeme plaćanja"), m_paymentDate);
    m_dueDate = formField(box, "due_date");
    row(5, "label_4", QStringLiteral("vrijeme isteka"), m_dueDate);
    m_date = formField(box, "date");
    row(6, "label_5", QStringLiteral("vrijeme"), m_date);
    m_duration = formField(box, "duration");
    QFont normal = m_duration->font();
    normal.setBold(false);
    m_duration->setFont(normal);
    row(7, "label_6", QStringLiteral("trajanje parkinga"), m_duration);
    m_tariff = new QComboBox(box);
    m_tariff->setObjectName(QStringLiteral("tariff"));
    row(8, "label_10", QStringLiteral("tarifa (F6)"), m_tariff);

    m_selectPaymentLabel = formLabel(box, "selectPaymentLabel", QStringLiteral("plaćanje (F7)"));
    grid->addWidget(m_selectPaymentLabel, 9, 0);
    m_selectPaymentTypeForm = new SelectPaymentTypeForm(box);
    m_selectPaymentTypeForm->setObjectName(QStringLiteral("selectPaymentTypeForm"));
    // F3 and F4 are the receipt and the barrier here.
    m_selectPaymentTypeForm->setOwnKeysEnabled(false);
    // The ticket is paid whole by the chosen type: the desk fits a 768-high screen with the type alone.
    m_selectPaymentTypeForm->showTypeOnly();
    grid->addWidget(m_selectPaymentTypeForm, 9, 1, 1, 2);

    grid->addWidget(formLabel(box, "label_7", QStringLiteral("plaćen iznos")), 10, 0);
    m_payed = formField(box, "payed");
    grid->addWidget(m_payed, 10, 1);
    m_printReceipt = new QToolButton(box);
    m_printReceipt->setObjectName(QStringLiteral("printReceipt"));
    m_printReceipt->setText(QStringLiteral("(F3)\nRačun"));
    m_printReceipt->setIcon(QIcon(QStringLiteral(":/RES/kiosk_printer.png")));
    m_printReceipt->setIconSize(QSize(48, 48));
    m_printReceipt->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_printReceipt->setEnabled(false);
    grid->addWidget(m_printReceipt, 10, 2, 2, 1);
    grid->addWidget(formLabel(box, "label_8", QStringLiteral("za naplatu")), 11, 0);
    m_remainig = formField(box, "remainig");
    QFont strong = m_remainig->font();
    strong.setBold(true);
    m_remainig->setFont(strong);
    grid->addWidget(m_remainig, 11, 1);
    fitLargestAmount(m_payed);
    fitLargestAmount(m_remainig);
    m_pass = new QPushButton(box);
    m_pass->setObjectName(QStringLiteral("pass"));
    m_pass->setText(QStringLiteral("[F4]\nRampa"));
    m_pass->setIcon(QIcon(QStringLiteral(":/RES/barrier.png")));
    m_pass->setIconSize(QSize(48, 48));
    m_pass->setEnabled(false);
    grid->addWidget(m_pass, 13, 2);

    // The handler names follow the pattern that QMetaObject::connectSlotsByName looks for, and the
    // widgets carry matching object names. Calling it here as well would risk each handler running
    // twice.
    connect(m_id, &QLineEdit::returnPressed, this, &ParkingPaymentForm::on_id_returnPressed);
    connect(m_newTicket, &QToolButton::clicked, this, &ParkingPaymentForm::on_newTicket_clicked);
    // Qt 5 overloads this signal, so QOverload picks the int form. It is connected while the box
    // is still empty, so the first tariff added already runs the handler.
    connect(m_tariff, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ParkingPaymentForm::on_tariff_currentIndexChanged);
    connect(m_pass, &QPushButton::clicked, this, &ParkingPaymentForm::on_pass_clicked);
    connect(m_printReceipt, &QToolButton::clicked, this, &ParkingPaymentForm::on_printReceipt_clicked);
}

// Joins the ids that setTariffId added one by one: calls with a and then b read back as a;b.
QString ParkingPaymentForm::getTariffId() const
{
    return m_tariffIds.join(QLatin1Char(';'));
}

Tariff *ParkingPaymentForm::currentTariff() const
{
    const int index = m_tariff->currentIndex();
    // The box reports -1 while nothing is selected. A tariff destroyed elsewhere also comes back
    // as null through its QPointer, so callers test the result.
    if (index < 0 || index >= m_tariffs.size())
        return nullptr;
    return m_tariffs.at(index);
}

QList<Tariff *> ParkingPaymentForm::tariffs() const
{
    QList<Tariff *> list;
    // Destroyed tariffs stay in the list as null, so positions keep matching those in the box.
    for (const QPointer<Tariff> &tariff : m_tariffs)
        list.append(tariff);
    return list;
}

bool ParkingPaymentForm::documentEmpty() const
{
    return !m_document || m_document->isEmpty();
}

void ParkingPaymentForm::showMessage(const QString &text)
{
    m_message->setText(text);
}

// The new document is in place before the old one is released, so m_document never points at a
// deleted object. A pointer copied from m_document before this call may dangle after it and has to
// be fetched again.
void ParkingPaymentForm::replaceDocument()
{
    Document *old = m_document;
    m_document = new Document();
    m_document->registerObserver(this);
    old->unregisterObserver(this);
    if (old->observerCount() == 0)
        delete old;
}

// A tick can do more than redraw, because displayRecord loads an expired ticket again.
void ParkingPaymentForm::timerEvent(QTimerEvent *event)
{
    Q_UNUSED(event)
    displayRecord();
}

void ParkingPaymentForm::onReceiptCompleted() { }

// Rebuilds the fields and button states from m_document, the current tariff and the clock. Other
// methods change those and then call this, so the rules for enabling a button stay in one place.
void ParkingPaymentForm::displayRecord()
{
    Tariff *tariff = currentTariff();
    const bool empty = documentEmpty();
    if (empty) {
        m_date->clear();
        m_dueDate->clear();
        m_duration->clear();
        m_issueDate->clear();
        m_payed->clear();
        m_paymentDate->clear();
        m_printReceipt->setEnabled(false);
        m_pass->setEnabled(false);
        // A penalty is charged without a ticket: its lines sit in a document that still counts as
        // empty, so the sum due is read from the document even here.
        if (tariff && tariff->penalty())
            m_remainig->setText(QString::number(m_document->total(), 'g', 6));
        else if (!m_tariffs.isEmpty())
            m_remainig->clear();
    } else {
        const QDateTime now = Clock::now();
        const QDateTime due = m_document->dueDate();
        // With no end time, or one that has passed, the ticket is loaded again so that the tariff
        // is applied afresh. That load calls back into this method with m_loading set, which makes
        // it draw instead of reloading without end; the outer call then has nothing left to do.
        if ((!due.isValid() || due < now) && !m_loading) {
            qCDebug(lcParking) << objectName() << "Moguca rekurzija";
            on_id_returnPressed();
            return;
        }
        m_date->setText(shown(now));
        m_dueDate->setText(shown(due));
        const QDateTime issued = m_document->issueDate();
        m_issueDate->setText(shown(issued));
        m_paymentDate->setText(shown(m_document->paymentDate()));
        // 3725 seconds give 1 hour, 62 - 60 = 2 minutes and 3725 - 3600 - 120 = 5 seconds, shown
        // as 1:02:05. Hours do not wrap into days, so 26 hours read 26:00:00.
        const int s = int(issued.secsTo(now));
        const int h = s / 3600;
        const int m = s / 60 - 60 * h;
        const int sec = s - 3600 * h - 60 * m;
        QString duration
            = QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0'));
        // Counts started intervals: with an interval of 3600, 3725 / 3600 + 1 shows (2x), and
        // exactly 3600 seconds already counts as 2. The test for 0 also guards the division.
        if (tariff && tariff->interval() != 0)
            duration += QStringLiteral("  (%1x)").arg(s / tariff->interval() + 1);
        m_duration->setText(duration);
        m_payed->setText(property("payed").toString());
        // A paid ticket that overstayed owes only the lines of its overstay.
        const Money rest = owed(m_document);
        m_remainig->setText(QString::number(rest.toDouble(), 'g', 6));
        // A receipt can be made for a ticket not yet paid, for one that still owes something and
        // for one with unsaved tariff lines. A settled ticket within its time leaves the button
        // off.
        m_printReceipt->setEnabled(!m_document->paymentDate().isValid() || rest > Money() || hasNewLines(m_document));
    }
    if (tariff) {
        if (tariff->penalty()) {
            m_printReceipt->setText(QStringLiteral("[F3]\nKazna"));
            // Overrides the disabling above: a penalty has no ticket to load, so its button must
            // work on an empty form.
            if (empty)
                m_printReceipt->setEnabled(true);
        } else {
            m_printReceipt->setText(QStringLiteral("[F3]\nRačun"));
        }
    }
    // Without an access control there is no barrier to raise from this desk.
    if (!m_accessControl) {
        m_pass->hide();
        return;
    }
    m_pass->show();
    // The barrier key needs a loaded ticket whose end time still lies ahead, judged anew on each
    // redraw.
    m_pass->setEnabled(!empty && Clock::now() < m_document->dueDate());
}

void ParkingPaymentForm::setFiscalPrinterId(QString fiscalPrinterId)
{
    // bind runs only for a changed id, and when it fails the method leaves without sending the
    // signal.
    if (fiscalPrinterId == m_fiscalPrinterId
        || !FiscalPrinterLookup::bind(fiscalPrinterId, m_fiscalPrinter, m_fiscalPrinterId, lcParking))
        return;
    emit fiscalPrinterIdChanged(fiscalPrinterId);
}

void ParkingPaymentForm::setTariffId(QString arg)
{
    auto *tariff = ObjectModel::instance()->findAs<Tariff>(arg, nullptr, QStringLiteral("Tariff"));
    if (!tariff)
        return;
    // Each call adds one more tariff, and its place in m_tariffs must match its place in the box.
    // The list is filled first because adding the first item also selects it, which runs
    // on_tariff_currentIndexChanged at once and reads m_tariffs at 0.
    m_tariffs.append(tariff);
    m_tariffIds.append(arg);
    m_tariff->addItem(tariff->objectName());
}

void ParkingPaymentForm::setHomeId(int arg)
{
    if (arg == m_homeId)
        return;
    m_homeId = arg;
    emit homeIdChanged(arg);
}

void ParkingPaymentForm::setParkingAccessControlId(QString arg)
{
    if (arg == m_parkingAccessControlId)
        return;
    auto *control = qobject_cast<ParkingAccessControl *>(
        ObjectModel::instance()->findObject(arg, QStringLiteral("ParkingAccessControl")));
    if (control) {
        // The previous control has to be let go, or a grant there would still clear this desk.
        if (m_accessControl)
            disconnect(m_accessControl, SIGNAL(accessGranted()), m_newTicket, SIGNAL(clicked()));
        m_accessControl = control;
        // Every grant of the exit is a press of the new-ticket button.
        connect(control, SIGNAL(accessGranted()), m_newTicket, SIGNAL(clicked()));
    } else {
        qCWarning(lcParking) << objectName() << "Nije pronadjen parking access controll " << arg;
    }
    m_parkingAccessControlId = arg;
    emit parkingAccessControlIdChanged(arg);
    // Shows the barrier button as soon as a control is set, without waiting for the next tick.
    displayRecord();
}

void ParkingPaymentForm::setCardReaderId(QString cardReaderId)
{
    if (cardReaderId == m_cardReaderId)
        return;
    QObject *reader = ObjectModel::instance()->findObject(cardReaderId, QStringLiteral("CardReader"));
    if (!reader) {
        qCWarning(lcParking) << objectName() << cardReaderId << "objekat nije citac kartica";
        return;
    }
    // The reader is known only as a QObject, so the signal is bound by name at run time.
    connect(reader, SIGNAL(codeDetected(QString)), this, SLOT(linkCard(QString)));
    m_cardReaderId = cardReaderId;
    emit cardReaderIdChanged(cardReaderId);
}

void ParkingPaymentForm::setPrintEmpty(bool printEmpty)
{
    if (printEmpty == m_printEmpty)
        return;
    m_printEmpty = printEmpty;
    emit printEmptyChanged(printEmpty);
}

void ParkingPaymentForm::setExitTime(int exitTime)
{
    if (exitTime == m_exitTime)
        return;
    // In milliseconds, since the receipts add it with addMSecs: 600000 leaves ten minutes to drive
    // out.
    m_exitTime = exitTime;
    emit exitTimeChanged(exitTime);
}

void ParkingPaymentForm::setDocumentTypeId(int documentTypeId)
{
    if (documentTypeId == m_documentTypeId)
        return;
    m_documentTypeId = documentTypeId;
    emit documentTypeIdChanged(documentTypeId);
}

void ParkingPaymentForm::on_id_returnPressed()
{
    // The rollback restores the earlier value, not plain false, so a load started from
    // on_tariff_currentIndexChanged stays marked until that method ends too.
    QScopedValueRollback<bool> loading(m_loading, true);
    replaceDocument();
    loadRecord(m_id->text());
    displayRecord();
}

// Fills m_document, which the caller must have left empty, and adds the tariff's lines in memory
// only. Nothing is written to the database here.
void ParkingPaymentForm::loadRecord(QString id)
{
    qCDebug(lcParking) << objectName() << " Pretrazujem ulaznicu: " << m_id->text();
    // The field must hold the number before anything is drawn, because displayRecord reloads an
    // expired ticket from this field.
    m_id->setText(id);
    m_id->selectAll();
    // Text that is not a number, an empty field included, becomes 0; the penalty and new-ticket
    // steps count on that finding no ticket.
    m_document->dbSelect(id.trimmed().toInt());
    if (m_document->isEmpty()) {
        showMessage(QStringLiteral(" Nije pronadjena ulaznica ") + m_id->text());
        qCWarning(lcParking).noquote() << objectName() << m_message->text();
    } else if (m_document->value(QStringLiteral("receipt_date")).isNull()) {
        showMessage(QStringLiteral(" Ulaznica nije validna ") + m_id->text());
        qCWarning(lcParking).noquote() << objectName() << m_message->text();
        // The refused ticket is dropped from memory, so the form counts as empty and the ticket
        // can be neither paid nor let out.
        replaceDocument();
    } else {
        setProperty("payed", m_document->paymentReceivedTotal());
        qCDebug(lcParking) << objectName() << "Racunam iznos";
        // A paid ticket within its time owes nothing: only once it has expired is its stay charged again.
        const QDateTime due = m_document->dueDate();
        // For a paid ticket that ends at 10:10, no lines are added at 10:05, while at 10:11 the
        // tariff charges again. The exact end still counts as in time, the same comparison
        // displayRecord makes before it reloads.
        const bool paidInTime = m_document->paymentDate().isValid() && due.isValid() && !(due < Clock::now());
        if (Tariff *tariff = currentTariff(); tariff && !paidInTime)
            tariff->appendItemsTo(m_document);
        showMessage(QString());
    }
    displayRecord();
}

// Loading the ticket again discards the lines of the previous tariff, so the charges of two
// tariffs never mix on one document.
void ParkingPaymentForm::on_tariff_currentIndexChanged(int index)
{
    QScopedValueRollback<bool> loading(m_loading, true);
    Tariff *tariff = index >= 0 && index < m_tariffs.size() ? m_tariffs.at(index).data() : nullptr;
    if (tariff && tariff->penalty()) {
        // The number is cleared first so that the load ends with an empty document. The penalty
        // lines are added only afterwards, because the load replaces m_document and would drop
        // them.
        m_id->clear();
        on_id_returnPressed();
        tariff->appendItemsTo(m_document);
    } else {
        on_id_returnPressed();
    }
    // m_loading is still set here, so this call only draws and cannot start another reload.
    displayRecord();
}

void ParkingPaymentForm::nextTariff()
{
    const int count = m_tariff->count();
    if (count == 0)
        return;
    // Wraps round: with three tariffs, index 2 gives 3 and goes back to 0, and no selection, -1,
    // also gives 0. With a single tariff the index does not change, so the box sends no signal and
    // nothing reloads.
    const int next = m_tariff->currentIndex() + 1;
    m_tariff->setCurrentIndex(next >= count ? 0 : next);
}

void ParkingPaymentForm::nextPayment()
{
    m_selectPaymentTypeForm->nextPayment();
}

void ParkingPaymentForm::on_printReceipt_clicked()
{
    // F3 reaches this slot even while the button is disabled, so the state chosen by displayRecord
    // is enforced here.
    if (!m_printReceipt->isEnabled()) {
        qCWarning(lcParking) << objectName() << "Ne moze se stampati racun dok je forma onemogucena";
        return;
    }
    m_id->selectAll();
    m_id->setFocus();
    printReceipt();
}

void ParkingPaymentForm::undoPayment(const PaymentUndo &undo)
{
    DocumentPaymentModel *payments = m_document->payments;
    // Removing from the end leaves the earlier rows in place, so the pointers in undo.received
    // stay usable: with 1 row before and 2 now, only index 1 goes.
    while (payments->rowCount() > undo.rows)
        payments->removeAt(payments->rowCount() - 1);
    for (const auto &was : undo.received)
        was.first->setReceived(was.second);
    payments->merge(nullptr, m_document->total());
}

// Turns the document on screen into a paid invoice, stores it and then prints it. Printing comes
// only after a successful save; a failed one returns early with the payment taken back, so that
// the key can be pressed again.
void ParkingPaymentForm::printReceipt()
{
    Document *document = m_document;
    Tariff *tariff = currentTariff();
    // Judged by the stored values and not those in memory, so a retry after a failed save takes
    // this path again and does not end up in payOverstay.
    if (!documentEmpty() && paidBefore(document)) {
        payOverstay(tariff);
        return;
    }
    // A penalty has no entry, so its issue time is the moment it is charged.
    if (tariff && tariff->penalty())
        document->setIssueDate(Clock::now());
    document->setReceiptDate(Clock::now());
    document->setSupplierId(m_homeId);
    document->setTypeId(m_documentTypeId);
    document->setType(QStringLiteral("invoice"));
    document->setDescription(tariff ? tariff->objectName() : QString());
    document->setStatus(QStringLiteral("ok"));
    document->setPaymentDate(Clock::now());
    const QDateTime leaveBy = Clock::now().addMSecs(m_exitTime);
    const QDateTime due = document->dueDate();
    // The later end wins: paid at 10:00 with an exit time of 600000, an end of 10:05 moves to
    // 10:10, while 10:30 stays.
    if (!due.isValid() || due < leaveBy)
        document->setDueDate(leaveBy);
    if (Shift *shift = Shift::instance()) {
        document->setShiftId(shift->id());
        if (User *user = shift->user())
            document->setUserId(user->id());
    }

    const double total = document->total();
    PaymentUndo undo;
    // Recorded before merge, so that both an added row and a changed amount on an existing one can
    // be undone.
    undo.rows = document->payments->rowCount();
    for (int i = 0; i < undo.rows; ++i) {
        DocumentPayment *payment = document->payments->at(i);
        undo.received.append({ payment, payment->received() });
    }
    auto *payment = new DocumentPayment();
    payment->setPaymentType(m_selectPaymentTypeForm->chosenType());
    payment->setReceived(total);
    document->payments->merge(payment, total);
    qCDebug(lcParking) << objectName() << "Racun spreman za stampu, u iznosu " << total;

    // The entry time of a ticket stays what the entry wrote.
    document->keepsIssueDate = true;
    if (!document->dbSave()) {
        qCCritical(lcParking) << objectName() << "Greska cuvanja dokumenta";
        // A retry pays the document once: this attempt's payment goes out again.
        undoPayment(undo);
        return;
    }
    printFiscal(document, total);
    // With an access control the paid ticket stays on screen for the barrier key; without one the
    // desk is cleared for the next driver.
    if (!m_accessControl)
        on_newTicket_clicked();
    displayRecord();
}

// An amount above zero gets a fiscal receipt; a zero one gets a ticket only when printEmpty is
// set, and otherwise nothing is printed. The callers have saved the document by then, so a missing
// printer or engine does not undo the payment.
void ParkingPaymentForm::printFiscal(Document *document, double total)
{
    if (!m_fiscalPrinter)
        return;
    PosCore *engine = PosCore::instance();
    if (!engine)
        qCCritical(lcParking) << objectName() << "Nema kase za stampu racuna";
    else if (total > 0)
        engine->printReceiptFP(document);
    else if (m_printEmpty)
        engine->printTicketFP(document);
}

// Charges a paid ticket that has overstayed: its unsaved lines are copied to a new document, which
// is paid, stored together with the ticket's new times, and printed. The ticket object itself is
// not saved here, so its own copies of those lines go when the form replaces it.
void ParkingPaymentForm::payOverstay(Tariff *tariff)
{
    Document *ticket = m_document;
    // The lines the tariff added since the payment: the stored ones are paid and fiscalised already.
    QList<const DocumentItem *> overstay;
    for (int row = 0; row < ticket->items->rowCount(); ++row) {
        const DocumentItem *line = ticket->items->at(row);
        if (line && line->id() == 0)
            overstay.append(line);
    }
    if (overstay.isEmpty()) {
        qCWarning(lcParking) << objectName() << "Ulaznica " << ticket->id() << " je placena, nema doplate";
        return;
    }

    // The overstay is an invoice of its own: its fiscal receipt holds only what is charged now.
    const QDateTime now = Clock::now();
    QDateTime due = ticket->dueDate();
    // The later end wins, as in printReceipt. One due and one now serve both the invoice and the
    // ticket, so their times agree.
    const QDateTime leaveBy = now.addMSecs(m_exitTime);
    if (!due.isValid() || due < leaveBy)
        due = leaveBy;
    auto *charge = new Document();
    // The form holds the charge as an observer until releaseShared; any return added after this
    // point has to release it too.
    charge->registerObserver(this);
    for (const DocumentItem *line : qAsConst(overstay))
        charge->items->addItemId(line->itemId(), line->quantity());
    charge->setIssueDate(now);
    charge->setReceiptDate(now);
    charge->setSupplierId(m_homeId);
    // 0 stands for no customer, and the field is then left unset.
    if (ticket->customerId() != 0)
        charge->setCustomerId(ticket->customerId());
    charge->setTypeId(m_documentTypeId);
    charge->setType(QStringLiteral("invoice"));
    charge->setDescription(tariff ? tariff->objectName() : QString());
    // The note is where the invoice names the ticket it belongs to.
    charge->setNote(QStringLiteral("ulaznica ") + QString::number(ticket->id()));
    charge->setStatus(QStringLiteral("ok"));
    charge->setPaymentDate(now);
    charge->setDueDate(due);
    if (Shift *shift = Shift::instance()) {
        charge->setShiftId(shift->id());
        if (User *user = shift->user())
            charge->setUserId(user->id());
    }
    const double total = charge->total();
    auto *payment = new DocumentPayment();
    payment->setPaymentType(m_selectPaymentTypeForm->chosenType());
    payment->setReceived(total);
    charge->payments->merge(payment, total);
    charge->keepsIssueDate = true;
    qCDebug(lcParking) << objectName() << "Racun spreman za stampu, u iznosu " << total;

    // The charge and the ticket's new time in one transaction: a retry never charges the overstay twice.
    if (!saveOverstay(charge, ticket->id(), now, due)) {
        qCCritical(lcParking) << objectName() << "Greska cuvanja dokumenta";
        // m_document still holds the overstay lines, so pressing the key again builds a fresh
        // charge from them.
        releaseShared(charge, this);
        return;
    }
    printFiscal(charge, total);
    // The engine holds it while the receipt prints.
    releaseShared(charge, this);
    if (!m_accessControl) {
        on_newTicket_clicked();
        return;
    }
    // Shown again as stored: paid up to its new time, nothing owed.
    on_id_returnPressed();
}

// Returns true only when the invoice and the ticket's new times are both committed; otherwise the
// charge in memory goes back to its state before the save.
bool ParkingPaymentForm::saveOverstay(Document *charge, int ticketId, const QDateTime &now, const QDateTime &due)
{
    Baza *baza = Baza::instance();
    QSqlDatabase db = baza->threadConnection();
    SaveSnapshot snapshot;
    // Has to come before dbSave, or a rolled-back save could leave the charge in memory looking
    // stored.
    charge->addToSnapshot(snapshot);
    bool saved = baza->beginTransaction(db);
    if (saved) {
        saved = charge->dbSave();
        if (saved) {
            // Uses db, the connection that holds the open transaction: an update on another
            // connection would not be rolled back with it.
            SqlQuery extend(db);
            // Only three times are written, so the ticket's entry time and the lines paid earlier
            // stay as stored.
            extend.prepare(QStringLiteral("UPDATE document SET receipt_date = :pR, payment_date = :pP, due_date = :pD "
                                          "WHERE id = :pId"));
            extend.bindValue(QStringLiteral(":pR"), now);
            extend.bindValue(QStringLiteral(":pP"), now);
            extend.bindValue(QStringLiteral(":pD"), due);
            extend.bindValue(QStringLiteral(":pId"), ticketId);
            saved = extend.exec();
            if (!saved)
                qCCritical(lcParking) << objectName() << extend.lastError().text();
        }
        // A commit that reports failure is checked again by committedAfterAll and counts as saved
        // if that confirms it. An earlier failed step rolls back instead. If the transaction never
        // began, there is nothing to roll back and only the restore below runs.
        if (saved)
            saved = baza->commitTransaction(db) || snapshot.committedAfterAll(db);
        else
            baza->rollbackTransaction(db);
    }
    if (!saved)
        snapshot.restore();
    return saved;
}

void ParkingPaymentForm::on_pass_clicked()
{
    // F4 arrives here even with the button disabled, as F3 does for the receipt.
    if (!m_pass->isEnabled()) {
        qCWarning(lcParking) << objectName() << "Ne moze se podici rampa dok je forma onemogucena";
        return;
    }
    // If the control grants the exit, its accessGranted presses the new-ticket button and replaces
    // m_document, so nothing here should use the document after this call.
    if (m_accessControl)
        m_accessControl->completeRecordId(m_document->id());
}

void ParkingPaymentForm::on_newTicket_clicked()
{
    replaceDocument();
    // The number must be empty before the tariff is reset: if the index changes, its handler loads
    // whatever this field holds.
    m_id->clear();
    m_id->setFocus();
    m_tariff->setCurrentIndex(0);
    m_selectPaymentTypeForm->clear();
    // Comes after the tariff reset, because the load it can cause leaves a not-found message
    // behind.
    showMessage(QString());
    displayRecord();
}

// With no ticket on the form, loads the subject's latest one. With a ticket loaded, links it to
// the subject, unless the subject's latest document has a status other than ok.
void ParkingPaymentForm::linkCustomer(Subject *s)
{
    if (!s)
        return;
    const QString name = s->name();
    SqlQuery query;
    // The highest id counts as the latest: of documents 40 and 52, 52 is taken.
    query.prepare(QStringLiteral("SELECT id, status from document where customer_id = :pC order by id desc limit 1"));
    query.bindValue(QStringLiteral(":pC"), s->id());
    const bool found = query.exec() && query.next();
    const QString lastId = found ? query.value(0).toString() : QString();
    const QString lastStatus = found ? query.value(1).toString() : QString();
    if (documentEmpty()) {
        if (found) {
            // The document is known to be empty here, so it needs no replacing before the load.
            loadRecord(lastId);
            return;
        }
        showMessage(name + QStringLiteral(" Nema vezanu ulaznicu"));
        qCWarning(lcParking).noquote() << objectName() << m_message->text();
        return;
    }
    if (found) {
        qCDebug(lcParking) << objectName() << name << "Prethodni ulaz" << lastId + QLatin1Char(' ') + lastStatus;
        // The refusal comes before either write below, so the card's validity limit and the ticket
        // both stay untouched.
        if (lastStatus != QLatin1String("ok")) {
            showMessage(name + QStringLiteral(" Već ima vezanu ulaznicu ") + lastId + QLatin1Char(' ') + lastStatus);
            qCWarning(lcParking).noquote() << objectName() << m_message->text();
            return;
        }
    }
    // The column cannot hold NULL: the validity limit goes with its row.
    SqlQuery clear;
    clear.prepare(QStringLiteral("DELETE FROM subject_property WHERE subject_id = :sid AND name = :name"));
    clear.bindValue(QStringLiteral(":sid"), s->id());
    clear.bindValue(QStringLiteral(":name"), QStringLiteral("vazi-do"));
    if (!clear.exec()) {
        showMessage(QStringLiteral("Greska aktiviranja kartice za ") + name);
        qCCritical(lcParking).noquote() << objectName() << m_message->text() << clear.lastError().text();
        return;
    }
    // Only the customer is written: the lines and the paid-until time the tariff put on an unpaid ticket in memory
    // would make the exit take it for paid.
    SqlQuery link;
    link.prepare(QStringLiteral("UPDATE document SET customer_id = :pC WHERE id = :pId"));
    link.bindValue(QStringLiteral(":pC"), s->id());
    link.bindValue(QStringLiteral(":pId"), m_document->id());
    if (!link.exec()) {
        showMessage(QStringLiteral("Greska povezivanja ulaznice ") + m_id->text() + QStringLiteral(" za ") + name);
        qCCritical(lcParking).noquote() << objectName() << m_message->text() << link.lastError().text();
        return;
    }
    // Set only after the row is written, so a failed update leaves the ticket in memory unlinked
    // as well. payOverstay later copies this customer to its invoice.
    m_document->setCustomerId(s->id());
    showMessage(name + QStringLiteral(" povezana ulaznica ") + m_id->text());
    qCInfo(lcParking).noquote() << objectName() << m_message->text();
}

void ParkingPaymentForm::linkCustomer(int id)
{
    Subject subject;
    // The subject lives only for this call, which is enough because linkCustomer keeps no pointer
    // to it. An id of 0 after the select means that it was not found.
    subject.dbSelect(id);
    if (subject.id() == 0) {
        qCCritical(lcParking) << objectName() << "Subjekat " << id << " nije pronadjen";
        return;
    }
    linkCustomer(&subject);
}

void ParkingPaymentForm::linkCard(QString code)
{
    SqlQuery query;
    // If a code was stored more than once, the newest row decides: of rows 5 and 9, row 9 gives
    // the subject.
    query.prepare(QStringLiteral("SELECT subject_id FROM subject_property WHERE name = 'kartica' AND value = :pCode "
                                 "ORDER BY id DESC LIMIT 1"));
    query.bindValue(QStringLiteral(":pCode"), code);
    if (query.exec() && query.next()) {
        linkCustomer(query.value(0).toInt());
        return;
    }
    showMessage(QStringLiteral("Kartica nije pronađena ") + code);
    qCWarning(lcParking).noquote() << objectName() << m_message->text();
}

// Puts a registered widget below the payment box. The location is ignored, so widgets stack in the
// order of the calls.
void ParkingPaymentForm::add(QString object, int location)
{
    Q_UNUSED(location)
    QObject *found = ObjectModel::instance()->findObject(object, QString());
    if (!found) {
        qCCritical(lcParking) << objectName() << "Nije pronadjen objekat za layout " << object;
        return;
    }
    auto *widget = qobject_cast<QWidget *>(found);
    if (!widget) {
        qCCritical(lcParking) << objectName() << "Layout objekat nije QWidget " << object;
        return;
    }
    // The layout makes the form the widget's parent, so the widget is deleted with the form unless
    // it is moved elsewhere first.
    m_container->addWidget(widget);
}
