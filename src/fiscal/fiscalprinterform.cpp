/*
 * Turns clicks on the service panel into signals for one printer, while the printer's error,
 * header and footer texts flow back into the widgets. setPrinter finds the printer by name;
 * connectPrinter then drops the former links, builds a new state model and connects the pairs of
 * the links table. Report, text and payment handlers read their values from the widgets at the
 * click, so a request carries them along. The manual payment dialog can be replaced for all forms
 * at once through a static function guarded by a mutex.
 */
#include "fiscalprinterform.h"
#include "ui_fiscalprinterform.h"

#include "core/clock.h"
#include "core/prompt.h"
#include "documents/paymentsmodel.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fiscalprinterstatemodel.h"
#include "fiscal/printerlog.h"
#include "registry/objectmodel.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMutex>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Guards s_paymentDialog, which all forms share; while that function is empty, askPayment shows
// its own dialog.
QMutex s_dialogMutex;
FiscalPrinterForm::PaymentDialog s_paymentDialog;

// Form signal and printer slot of the same meaning, connected by name so that either side may be a subclass.
struct Link
{
    const char *signal;
    const char *slot;
};

// These texts are matched when connectPrinter runs, not when compiling, so a misspelt pair shows
// up only as a warning in the log. A new request needs its signal in the class and a row here.
const Link links[] = {
    { SIGNAL(test()), SLOT(test()) },
    { SIGNAL(deposit(double)), SLOT(deposit(double)) },
    { SIGNAL(cancelAll()), SLOT(cancelAll()) },
    { SIGNAL(detailReportByDate(QDateTime, QDateTime)), SLOT(detailReportByDate(QDateTime, QDateTime)) },
    { SIGNAL(detailReportByNumber(uint, uint)), SLOT(detailReportByNumber(uint, uint)) },
    { SIGNAL(sumReportByDate(QDateTime, QDateTime)), SLOT(sumReportByDate(QDateTime, QDateTime)) },
    { SIGNAL(sumReportByNumber(uint, uint)), SLOT(sumReportByNumber(uint, uint)) },
    { SIGNAL(openDrawer()), SLOT(openDrawer()) },
    { SIGNAL(lastReceiptCopy()), SLOT(lastReceiptCopy()) },
    { SIGNAL(xReportUser()), SLOT(xReportUser()) },
    { SIGNAL(zReportUser()), SLOT(zReportUser()) },
    { SIGNAL(deleteAllItems()), SLOT(deleteAllItems()) },
    { SIGNAL(setDateTime()), SLOT(setDateTime()) },
    { SIGNAL(verifyAllItems()), SLOT(verifyAllItems()) },
    { SIGNAL(setLogo()), SLOT(setLogo()) },
    { SIGNAL(setHeader(QString)), SLOT(setHeader(QString)) },
    { SIGNAL(getHeader()), SLOT(getHeader()) },
    { SIGNAL(setFooter(QString)), SLOT(setFooter(QString)) },
    { SIGNAL(getFooter()), SLOT(getFooter()) },
    { SIGNAL(closeReceipt()), SLOT(closeReceipt()) },
    { SIGNAL(cancelReceipt()), SLOT(cancelReceipt()) },
    { SIGNAL(registerPayment(double, int)), SLOT(registerPayment(double, int)) },
};

} // namespace

FiscalPrinterForm::FiscalPrinterForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FiscalPrinterForm)
{
    // setupUi also connects the on_widget_signal slots by object name: renaming a widget in the
    // form cuts off its handler without a compile error.
    ui->setupUi(this);
    const QDate today = Clock::today();
    // The period starts as the current month so far: on 17 March it runs from 1 March 00:00:00 to
    // 17 March 23:59:59, today included in full.
    ui->datumOd->setDateTime(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    ui->datumDo->setDateTime(QDateTime(today, QTime(23, 59, 59)));
}

FiscalPrinterForm::~FiscalPrinterForm()
{
    delete ui;
}

void FiscalPrinterForm::setPaymentDialog(PaymentDialog dialog)
{
    QMutexLocker lock(&s_dialogMutex);
    s_paymentDialog = std::move(dialog);
}

// Trims the text, turns commas into points and parses in the C locale, so the user's language
// settings don't matter. "12,50" gives 12.5, whereas "1.234,50" becomes "1.234.50" and fails, as
// does an empty text. On failure amount keeps its old value; a null amount makes this a mere
// check.
bool FiscalPrinterForm::readAmount(const QString &text, double *amount)
{
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (ok && amount)
        *amount = value;
    return ok;
}

void FiscalPrinterForm::setPrinter(QString printer)
{
    if (m_printer == printer)
        return;
    auto *found = ObjectModel::instance()->findAs<FiscalPrinter>(printer, [&](QObject *) {
        qCCritical(lcPrinter) << objectName() << "nije pronadjen fiskalni printer " << printer;
    });
    // m_printer stays unchanged after a failed lookup, so setting the same name again later
    // repeats the search.
    if (!found)
        return;
    m_printer = printer;
    connectPrinter(found);
    emit printerChanged(m_printer);
}

void FiscalPrinterForm::disconnectPrinter()
{
    if (!fp)
        return;
    disconnect(fp, nullptr, ui->lastError, nullptr);
    disconnect(fp, nullptr, ui->header, nullptr);
    disconnect(fp, nullptr, ui->footer, nullptr);
    // Without this, connecting the same printer again would double the links and send a request
    // twice.
    disconnect(this, nullptr, fp, nullptr);
}

void FiscalPrinterForm::connectPrinter(FiscalPrinter *printer)
{
    // A second printer takes the form over: the requests go to it alone.
    disconnectPrinter();
    fp = printer;
    delete stateModel;
    stateModel = nullptr;
    if (!fp) {
        ui->state->setModel(nullptr);
        ui->klenForm->connectPrinter(nullptr);
        ui->taxForm->connectPrinter(nullptr);
        return;
    }
    // Connected before the current text is read: a change in between still arrives, which the
    // other order could lose. Header and footer keep the same order.
    connect(fp, &FiscalPrinter::lastErrorChanged, ui->lastError, &QLabel::setText);
    stateModel = new FiscalPrinterStateModel(fp);
    stateModel->setParent(this);
    ui->state->setModel(stateModel);
    ui->klenForm->connectPrinter(fp);
    ui->taxForm->connectPrinter(fp);
    ui->lastError->setText(fp->lastError());
    connect(fp, &FiscalPrinter::headerChanged, ui->header, &QPlainTextEdit::setPlainText);
    ui->header->setPlainText(fp->header());
    connect(fp, &FiscalPrinter::footerChanged, ui->footer, &QPlainTextEdit::setPlainText);
    ui->footer->setPlainText(fp->footer());
    // Automatic connections: the printer's own thread takes each request queued.
    for (const Link &link : links) {
        if (!connect(this, link.signal, fp, link.slot))
            qCWarning(lcPrinter) << objectName() << "printer has no slot" << link.slot;
    }
}

void FiscalPrinterForm::on_Depozit_clicked()
{
    emit deposit(ui->depozit->value());
}

void FiscalPrinterForm::on_Otkazi_clicked()
{
    emit cancelAll();
}

void FiscalPrinterForm::on_detailReport_clicked()
{
    // The period box decides which pair is sent: checked, the two date-times; unchecked, the
    // numbers from danOd and danDo. on_sumReport_clicked chooses the same way.
    if (ui->period->isChecked())
        emit detailReportByDate(ui->datumOd->dateTime(), ui->datumDo->dateTime());
    else
        emit detailReportByNumber(uint(ui->danOd->value()), uint(ui->danDo->value()));
}

void FiscalPrinterForm::on_sumReport_clicked()
{
    if (ui->period->isChecked())
        emit sumReportByDate(ui->datumOd->dateTime(), ui->datumDo->dateTime());
    else
        emit sumReportByNumber(uint(ui->danOd->value()), uint(ui->danDo->value()));
}

void FiscalPrinterForm::on_drawer_clicked()
{
    emit openDrawer();
}

void FiscalPrinterForm::on_duplicate_clicked()
{
    emit lastReceiptCopy();
}

void FiscalPrinterForm::on_xReport_clicked()
{
    emit xReportUser();
}

void FiscalPrinterForm::on_zReport_clicked()
{
    emit zReportUser();
}

void FiscalPrinterForm::on_deleteAllItems_clicked()
{
    Prompt::Question question;
    question.kind = Prompt::Confirm;
    question.title = fp ? fp->objectName() : windowTitle();
    question.label = tr("Da li zelite da želite da obrišete sve artikle?\n(Komanda se može izvršiti samo nakon "
                        "Dnevnog Izvještaja (Z)");
    question.okText = tr("Obriši sve artikle");
    question.cancelText = tr("Odustani");
    if (Prompt::ask(question).accepted)
        emit deleteAllItems();
}

void FiscalPrinterForm::on_test_clicked()
{
    emit test();
}

void FiscalPrinterForm::on_setDateTime_clicked()
{
    emit setDateTime();
}

void FiscalPrinterForm::on_verifyAllItems_clicked()
{
    emit verifyAllItems();
}

void FiscalPrinterForm::on_selectImage_clicked()
{
    emit setLogo();
}

void FiscalPrinterForm::on_writeHeader_clicked()
{
    emit setHeader(ui->header->toPlainText());
}

void FiscalPrinterForm::on_readHeader_clicked()
{
    // A header the printer reports comes back through headerChanged and replaces the editor's
    // whole text, unwritten edits included.
    emit getHeader();
}

void FiscalPrinterForm::on_readFooter_clicked()
{
    emit getFooter();
}

void FiscalPrinterForm::on_writeFooter_clicked()
{
    emit setFooter(ui->footer->toPlainText());
}

void FiscalPrinterForm::on_closeReceipt_clicked()
{
    emit closeReceipt();
}

void FiscalPrinterForm::on_cancelReceipt_clicked()
{
    emit cancelReceipt();
}

FiscalPrinterForm::ManualPayment FiscalPrinterForm::askPayment()
{
    PaymentDialog answer;
    {
        QMutexLocker lock(&s_dialogMutex);
        // Only the copy is made under the lock. The replacement then runs unlocked and may itself
        // call setPaymentDialog, which would otherwise deadlock on this non-recursive mutex.
        answer = s_paymentDialog;
    }
    if (answer)
        return answer();

    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(tr("Unesite iznos"), &dialog));
    auto *amount = new QLineEdit(QStringLiteral("0.0"), &dialog);
    layout->addWidget(amount);
    auto *kind = new QComboBox(&dialog);
    kind->setModel(PaymentsModel::instance());
    kind->setCurrentIndex(0);
    layout->addWidget(kind);
    auto *confirm = new QPushButton(tr("Potvrdi"), &dialog);
    layout->addWidget(confirm);
    connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);
    amount->setFocus();
    ManualPayment payment;
    // Closing the window without confirming gives Rejected. The fields below are filled even then,
    // so a caller has to look at accepted first.
    payment.accepted = dialog.exec() == QDialog::Accepted;
    payment.amount = amount->text();
    // The row number itself becomes the payment type, so the order of the model's rows decides
    // what the printer receives.
    payment.type = kind->currentIndex();
    payment.typeName = kind->currentText();
    return payment;
}

void FiscalPrinterForm::on_completePayment_clicked()
{
    const ManualPayment payment = askPayment();
    if (!payment.accepted)
        return;
    qCDebug(lcPrinter) << objectName() << "Rucno placanje " << payment.typeName << payment.amount << payment.type;
    double amount = 0;
    // A mistyped amount would otherwise reach the printer as 0, which pays the whole rest.
    if (!readAmount(payment.amount, &amount)) {
        qCWarning(lcPrinter) << objectName() << "Iznos placanja nije broj" << payment.amount;
        return;
    }
    emit registerPayment(amount, payment.type);
}
