/*
 * Lets the user split the part of a document that is to be paid in instalments into a dated plan.
 * Setting a document connects its payment signals to the form, and each such signal or change of
 * the count recalculates the required sum and the suggested amount. Generating reads those fields
 * back, replaces the rows in the document's own instalment model and emits a signal; clearing only
 * empties that model. Both refuse a read-only document.
 */
#include "installmentgeneratorform.h"

#include "core/clock.h"
#include "core/money.h"
#include "documents/document.h"
#include "documents/documentpaymentmodel.h"
#include "documents/documentslog.h"
#include "documents/installment.h"
#include "documents/installmentmodel.h"
#include "gui/keyfit.h"
#include "gui/numpadlineedit.h"
#include "gui/resourceicon.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const char *const readOnlyText = "Dokument je zaključen i ne može se mijenjati";

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

InstallmentGeneratorForm::InstallmentGeneratorForm(QWidget *parent)
    : QWidget(parent)
{
    KeyFit::keepWhole(this);
    setObjectName(QStringLiteral("InstallmentGeneratorForm"));
    setWindowTitle(QStringLiteral("Plan otplate"));
    resize(642, 413);
    setFocusPolicy(Qt::StrongFocus);

    m_installmentTable = new QTableView(this);
    m_installmentTable->setObjectName(QStringLiteral("installmentTable"));
    m_installmentTable->horizontalHeader()->setStretchLastSection(true);
    m_installmentSum = new QLineEdit(this);
    m_installmentSum->setObjectName(QStringLiteral("installmentSum"));
    m_installmentSum->setReadOnly(true);
    m_installmentSum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_installmentSum->setFocusPolicy(Qt::NoFocus);
    m_clear = new QAction(Gui::resourceIcon(QStringLiteral(":/RES/broom.png")), QString(), this);
    m_clear->setObjectName(QStringLiteral("clearInstallments"));
    m_clear->setToolTip(QStringLiteral("Obriši rate"));
    m_installmentSum->addAction(m_clear, QLineEdit::TrailingPosition);
    addAction(m_clear);
    connect(m_clear, &QAction::triggered, this, &InstallmentGeneratorForm::clearInstallments);

    auto *left = new QVBoxLayout();
    left->addWidget(m_installmentTable);
    left->addWidget(m_installmentSum);

    m_installmentNeed = new QLineEdit(this);
    m_installmentNeed->setObjectName(QStringLiteral("installmentNeed"));
    m_installmentNeed->setReadOnly(true);
    m_installmentNeed->setFocusPolicy(Qt::NoFocus);

    m_firstDate = new QDateEdit(this);
    m_firstDate->setObjectName(QStringLiteral("firstDate"));
    m_firstDate->setCalendarPopup(true);
    m_firstDate->setDisplayFormat(QStringLiteral("dd. MMM. yyyy."));
    QFont bold = m_firstDate->font();
    bold.setBold(true);
    m_firstDate->setFont(bold);
    // QDate::addMonths falls back to the last day of a shorter month, so 31 January suggests the
    // end of February.
    m_firstDate->setDate(Clock::today().addMonths(1));

    m_count = new NumpadLineEdit(this);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setPlaceholderText(QStringLiteral("Broj rata"));
    m_count->setTitle(QStringLiteral("Broj rata"));
    m_count->addAction(Gui::resourceIcon(QStringLiteral(":/RES/asterisk.png")), QLineEdit::LeadingPosition);

    m_amount = new NumpadLineEdit(this);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setPlaceholderText(QStringLiteral("Iznos rate"));
    m_amount->setTitle(QStringLiteral("Iznos rate"));
    m_amount->addAction(Gui::resourceIcon(QStringLiteral(":/RES/euro.png")), QLineEdit::LeadingPosition);

    m_generate = new QToolButton(this);
    m_generate->setObjectName(QStringLiteral("generate"));
    m_generate->setText(QStringLiteral("Generiši rate"));
    m_generate->setIcon(Gui::resourceIcon(QStringLiteral(":/RES/Plan.png")));
    m_generate->setIconSize(QSize(48, 48));
    m_generate->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    auto *grid = new QGridLayout();
    grid->addWidget(new QLabel(QStringLiteral("Za odloženo\n plaćanje"), this), 0, 0);
    grid->addWidget(m_installmentNeed, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Datum\nprve rate"), this), 1, 0);
    grid->addWidget(m_firstDate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Broj rata"), this), 2, 0);
    grid->addWidget(m_count, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Iznos rate"), this), 3, 0);
    grid->addWidget(m_amount, 3, 1);
    grid->addWidget(m_generate, 4, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 100);
    layout->addLayout(grid, 70);

    setTabOrder(m_firstDate, m_installmentTable);
    setTabOrder(m_installmentTable, m_installmentNeed);

    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &InstallmentGeneratorForm::selectDate);
    connect(m_count, &QLineEdit::returnPressed, m_amount, [this] { m_amount->setFocus(); });
    // Enter in the amount field generates the plan and returns to the count, so the form can be
    // worked from the keyboard alone.
    connect(m_amount, &QLineEdit::returnPressed, this, [this] {
        m_generate->click();
        m_count->setFocus();
    });
    connect(m_firstDate, &QDateEdit::editingFinished, m_count, [this] { m_count->setFocus(); });

    // Connects on_count_textChanged and on_generate_clicked by the object names "count" and
    // "generate". The children must exist and be named before this call, and renaming one without
    // its slot drops the connection.
    QMetaObject::connectSlotsByName(this);
    if (ResponsiveWidget::isResponsive)
        responsive();
}

InstallmentGeneratorForm::~InstallmentGeneratorForm()
{
    // The date field finishes its edit when it loses focus during the teardown of the children.
    for (QWidget *field :
         { static_cast<QWidget *>(m_firstDate), static_cast<QWidget *>(m_count), static_cast<QWidget *>(m_amount) })
        field->disconnect(this);
    // These two connections have the next field as their context object, not the form, so the loop
    // above does not reach them. Their lambdas use members of the form.
    m_firstDate->disconnect(m_count);
    m_count->disconnect(m_amount);
}

// Drops the caption under the generate icon to save room.
void InstallmentGeneratorForm::responsive()
{
    m_generate->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// The form itself has nothing to type into, so focus given to it moves on to the count.
void InstallmentGeneratorForm::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_count->setFocus();
}

// Switches the form to another document. A null pointer is refused with a warning, and the form
// stays on the document it had.
void InstallmentGeneratorForm::setCurrentDocument(Document *document)
{
    if (!document) {
        qCWarning(lcDocuments) << objectName() << "Tekuci dokument prazan!";
        return;
    }
    // Without this the former document would go on refreshing the form, and setting the same
    // document twice would run each refresh twice.
    if (m_document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = document;
    // The required sum can change whichever way the payments check ends, so all three outcomes
    // refresh the form.
    connect(document, &Document::paymentsReady, this, &InstallmentGeneratorForm::prepareForm);
    connect(document, &Document::paymentsEmpty, this, &InstallmentGeneratorForm::prepareForm);
    connect(document, &Document::paymentsError, this, &InstallmentGeneratorForm::prepareForm);
    m_installmentTable->setModel(document->installments);
    // Hiding and stretching refer to columns of the model, so they come after setModel().
    for (int column : { 0, 1, 4, 5, 6 })
        m_installmentTable->setColumnHidden(column, true);
    m_installmentTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    const int existing = document->installments->rowCount();
    // The count starts from the plan the document already has, or from 6 when it has none.
    m_count->setText(existing > 0 ? QString::number(existing) : QStringLiteral("6"));
    // Needed besides the text change above: a line edit given the text it already holds emits no
    // textChanged, and the sums of the new document would not appear.
    prepareForm();
}

// Refreshes the sums and overwrites the amount, so an amount typed by hand lasts only until the
// count or the payments change.
void InstallmentGeneratorForm::prepareForm()
{
    if (!m_document)
        return;
    m_installmentSum->setText(money(m_document->installments->sum()));
    const double need = m_document->payments->requirementSum(QStringLiteral("installment"));
    m_installmentNeed->setText(money(need));
    // A count of 0 or no number at all leaves the amount empty rather than "inf" or "nan".
    const int count = m_count->intValue();
    // Divides the sum as displayed, already rounded to cents. For 100.00 and a count of 6 the
    // suggestion is 16.67.
    m_amount->setText(count > 0 ? money(m_installmentNeed->text().toDouble() / count) : QString());
}

void InstallmentGeneratorForm::selectDate()
{
    m_firstDate->setFocus();
    // The calendar pops up on Alt+Down, as on a click of its arrow.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    // sendEvent() delivers the key before it returns and does not take ownership, so an event on
    // the stack is enough.
    QCoreApplication::sendEvent(m_firstDate, &press);
}

void InstallmentGeneratorForm::clearInstallments()
{
    if (!m_document)
        return;
    if (m_document->readOnly()) {
        qCCritical(lcDocuments) << readOnlyText << m_document->id();
        return;
    }
    m_document->installments->deleteAll();
    emit installmentsChanged();
}

void InstallmentGeneratorForm::on_count_textChanged(const QString &text)
{
    // The new text is not needed here, as the refresh reads the count from the field itself.
    Q_UNUSED(text)
    prepareForm();
}

// Replaces the plan with monthly instalments of the entered amount, at most as many as the count
// says. With a count of 0 the old rows are still removed and no new ones are made.
void InstallmentGeneratorForm::on_generate_clicked()
{
    if (!m_document)
        return;
    if (m_document->readOnly()) {
        qCCritical(lcDocuments) << readOnlyText << m_document->id();
        return;
    }
    InstallmentModel *model = m_document->installments;
    model->deleteAll();
    Money need = Money::fromInstalment(m_installmentNeed->text().toDouble());
    Money rate = Money::fromInstalment(m_amount->doubleValue());
    const int n = m_count->intValue();
    const QDate first = m_firstDate->date();
    const QDate today = Clock::today();
    int made = 0;
    if (n > 0) {
        // Ends early once the sum is covered: 100.00 at 50.00 with a count of 3 makes two
        // instalments.
        while (need > Money() && made < n) {
            // Counted from the first date each time, not from the previous due date, so a short
            // month does not shift the later ones: 31 January, end of February, 31 March.
            const QDate due = first.addMonths(made);
            Money piece;
            // The last instalment takes whatever is left, so rounding never loses a cent: 100.00
            // in 6 at 16.67 gives five of 16.67 and one of 16.65. If the entered amount is too
            // small, the last one is larger.
            if (made == n - 1) {
                piece = need;
                need = Money();
            } else {
                // An instalment never exceeds what remains. With 100.00 at 60.00 the second is
                // 40.00; subtracting the full 60.00 then takes the remainder below zero, which
                // ends the loop.
                piece = need < rate ? need : rate;
                const Money before = rate;
                rate = piece;
                need -= before;
            }
            auto *installment = new Installment();
            installment->insert(QStringLiteral("amount"), piece.toDouble());
            installment->insert(QStringLiteral("due_date"), due);
            // An instalment due today or earlier is entered as paid on its due date; a later one
            // gets an empty payment date.
            installment->insert(QStringLiteral("payment_date"), due <= today ? QVariant(due) : QVariant());
            model->add(installment);
            ++made;
        }
        // Fewer instalments than asked for is only worth a warning; the plan made so far stays.
        if (made < n)
            qCWarning(lcDocuments).noquote()
                << QStringLiteral(" sa ratom %1 iznos %2 otplacen u %3 rata ")
                       .arg(money(m_amount->doubleValue()), money(m_installmentNeed->text().toDouble()))
                       .arg(made);
    }
    m_installmentTable->resizeColumnsToContents();
    m_installmentSum->setText(money(model->sum()));
    emit installmentsChanged();
}
