/*
 * Sends journal requests to a printer and collects the text it returns in an editor, from which it
 * can be saved or cleared. Requests are queued to the printer's thread with their values copied
 * in, and answers come back through the receivedKlen signal. A printer is set either by name or
 * directly by connectPrinter, which leaves the stored name alone.
 */
#include "fiscalprinterklenform.h"
#include "gui/keyfit.h"
#include "ui_fiscalprinterklenform.h"

#include "core/clock.h"
#include "core/prompt.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/printerlog.h"
#include "registry/objectmodel.h"

#include <QFile>
#include <QTextStream>

FiscalPrinterKlenForm::FiscalPrinterKlenForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FiscalPrinterKlenForm)
{
    KeyFit::keepWhole(this);
    ui->setupUi(this);
    const QDateTime today(Clock::today(), QTime(0, 0));
    ui->dtStart->setDateTime(today);
    // The period starts as one whole day, from today 00:00 to tomorrow 00:00.
    ui->deEnd->setDateTime(today.addDays(1));
}

FiscalPrinterKlenForm::~FiscalPrinterKlenForm()
{
    delete ui;
}

void FiscalPrinterKlenForm::setPrinter(QString printer)
{
    if (m_printer == printer)
        return;
    auto *found = ObjectModel::instance()->findAs<FiscalPrinter>(printer);
    if (!found)
        return;
    m_printer = printer;
    connectPrinter(found);
    emit printerChanged(m_printer);
}

void FiscalPrinterKlenForm::connectPrinter(FiscalPrinter *printer)
{
    // A second printer takes the editor over: text of the first would be mixed in otherwise.
    if (fp && fp != printer)
        disconnect(fp, &FiscalPrinter::receivedKlen, ui->klen, &QTextEdit::insertPlainText);
    fp = printer;
    // Connecting the same printer again skips the disconnect above; UniqueConnection then keeps
    // its text from being inserted twice.
    if (fp)
        connect(fp, &FiscalPrinter::receivedKlen, ui->klen, &QTextEdit::insertPlainText, Qt::UniqueConnection);
}

void FiscalPrinterKlenForm::on_writeKlenCommand_clicked()
{
    if (!fp)
        return;
    FiscalPrinter *printer = fp;
    const QString command = ui->lineEdit->text();
    // The text is read beforehand, in the form's thread. With the printer as context, Qt drops the
    // queued call if the printer is destroyed first.
    QMetaObject::invokeMethod(
        printer, [printer, command]() { printer->writeKlenCommand(command); }, Qt::QueuedConnection);
}

void FiscalPrinterKlenForm::queuePeriod(void (FiscalPrinter::*call)(QDateTime, QDateTime))
{
    if (!fp)
        return;
    FiscalPrinter *printer = fp;
    const QDateTime from = ui->dtStart->dateTime();
    const QDateTime to = ui->deEnd->dateTime();
    QMetaObject::invokeMethod(
        printer, [printer, call, from, to]() { (printer->*call)(from, to); }, Qt::QueuedConnection);
}

void FiscalPrinterKlenForm::on_printKlen_clicked()
{
    queuePeriod(&FiscalPrinter::printKlen);
}

void FiscalPrinterKlenForm::on_readKlen_clicked()
{
    queuePeriod(&FiscalPrinter::readKlen);
}

void FiscalPrinterKlenForm::on_saveKlen_clicked()
{
    const QString path
        = Prompt::saveFile(QStringLiteral("Sacuvaj elektronski zurnal"), QString(), QStringLiteral("*.txt"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qCCritical(lcPrinter) << objectName() << "Elektronski zurnal nije sacuvan u fajl" << path << file.errorString();
        return;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << ui->klen->toPlainText();
    // Pushes the buffered text into the file, so that a write failing after a successful open
    // shows up in the check below.
    stream.flush();
    file.close();
    if (stream.status() != QTextStream::Ok || file.error() != QFileDevice::NoError)
        qCCritical(lcPrinter) << objectName() << "Elektronski zurnal nije sacuvan u fajl" << path << file.errorString();
}

void FiscalPrinterKlenForm::on_clearKlen_clicked()
{
    ui->klen->clear();
}

void FiscalPrinterKlenForm::on_dtStart_dateTimeChanged(const QDateTime &dateTime)
{
    // Moving the start overwrites the end: 5 May 08:00 sets it to 6 May 08:00. A longer period
    // therefore needs its end set after its start.
    ui->deEnd->setDateTime(dateTime.addDays(1));
}
