/*
 * Shows the state of a ticket printer by listening to its signals. setViewee() looks the printer
 * up in the object model, clears the old text and connects the printer to the panel, whose text
 * then follows what the printer announces. The two debug buttons work the other way and raise the
 * printer's own signals.
 */
#include "ticketprinterform.h"
#include "fiscal/printerlog.h"
#include "fiscal/ticketprinter.h"
#include "ui_ticketprinterform.h"

#include "registry/objectmodel.h"

TicketPrinterForm::TicketPrinterForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TicketPrinterForm)
{
    ui->setupUi(this);
    hideControls();
}

TicketPrinterForm::~TicketPrinterForm()
{
    delete ui;
}

void TicketPrinterForm::setViewee(QString viewee)
{
    // The callback gets null when nothing is found and the object when it is of another type;
    // either way the panel stays as it was.
    auto *printer = ObjectModel::instance()->findAs<TicketPrinter>(viewee, [&](QObject *object) {
        if (!object)
            qCCritical(lcPrinter).noquote() << objectName() + ": " + viewee + " nije pronadjen";
        else
            qCCritical(lcPrinter).noquote()
                << objectName() + ": " + object->objectName() + " nije stampac ulaznica (TicketPrinter)";
    });
    if (!printer)
        return;
    ui->state->setText(QString());
    ui->group->setTitle(printer->objectName());
    // Unique connections keep a second call with the same printer from doubling each update.
    connect(printer, &TicketPrinter::busyChanged, this, &TicketPrinterForm::busyChanged, Qt::UniqueConnection);
    connect(printer, &TicketPrinter::ticketCompleted, this, &TicketPrinterForm::ticketCompleted, Qt::UniqueConnection);
    connect(printer, &TicketPrinter::ticketFailed, this, &TicketPrinterForm::ticketFailed, Qt::UniqueConnection);
    // Signal joined to signal: a click reaches everyone who listens to this printer, not just this
    // panel.
    connect(ui->debug1, &QToolButton::clicked, printer, &TicketPrinter::ticketCompleted, Qt::UniqueConnection);
    connect(ui->debug0, &QToolButton::clicked, printer, &TicketPrinter::ticketFailed, Qt::UniqueConnection);
}

void TicketPrinterForm::busyChanged(bool busy)
{
    // The end of busy changes nothing, so the result of the last ticket stays readable.
    if (busy)
        ui->state->setText(QStringLiteral("Stampac je zauzet"));
}

void TicketPrinterForm::ticketCompleted()
{
    ui->state->setText(QStringLiteral("Stampac spreman"));
}

void TicketPrinterForm::ticketFailed()
{
    ui->state->setText(QStringLiteral("GRESKA STAMPE"));
}

void TicketPrinterForm::showControls()
{
    ui->debug1->show();
    ui->debug0->show();
}

void TicketPrinterForm::hideControls()
{
    ui->debug1->hide();
    ui->debug0->hide();
}
