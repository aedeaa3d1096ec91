/*
 * Builds the print dialog in code and sends one stored document to the outputs ticked in it.
 * setDocument fills the summary and decides from the printer and the document's fiscal number
 * which receipt boxes can be used, so addPrinter has to come first. The two buttons differ only in
 * previewMode and both end in print(), which deals with the fiscal receipt, the non-fiscal receipt
 * and the A4 templates in that order and then closes the dialog. The templates get nothing but the
 * document id, while the non-fiscal receipt is built from the document object itself.
 */
#include "documentprintform.h"

#include "database/subject.h"
#include "documents/document.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "gui/keyfit.h"
#include "gui/report/datamanager.h"
#include "gui/report/reportengine.h"
#include "gui/resourcebrowser.h"
#include "sale/poscore.h"
#include "sale/receipt.h"
#include "sale/salelog.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The name becomes the object name, by which code outside the form can find the button; the parent
// owns it.
QToolButton *toolButton(QWidget *parent, const QString &name, const QString &icon, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

// A box can be created ticked and disabled at once, so enabled and checked are separate arguments.
QCheckBox *choice(QWidget *parent, const QString &name, const QString &text, bool enabled, bool checked)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setEnabled(enabled);
    box->setChecked(checked);
    return box;
}

} // namespace

DocumentPrintForm::DocumentPrintForm(QWidget *parent)
    : QDialog(parent)
{
    KeyFit::keepWhole(this);
    setObjectName(QStringLiteral("DocumentPrintForm"));
    setWindowTitle(QStringLiteral("Štampa"));
    setWindowIcon(QIcon(QStringLiteral(":/RES/printer.png")));
    resize(421, 426);

    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Izbor izvještaja za štampu"), this);
    layout->addWidget(group);
    auto *column = new QVBoxLayout(group);
    m_document = new QLabel(QStringLiteral("Dokument:"), group);
    m_document->setObjectName(QStringLiteral("document"));
    column->addWidget(m_document);
    auto *line = new QFrame(group);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    // Starts disabled because neither a printer nor a document is known yet; setDocument opens it
    // when both allow a fiscal receipt.
    m_fiscal = choice(group, QStringLiteral("fiscal"), QStringLiteral("Fiskalni račun"), false, false);
    m_nonfiscal = choice(group, QStringLiteral("nonfiscal"), QStringLiteral("Nefiskalni račun"), true, false);
    // The instalment plan is part of the A4 invoice: never a choice of its own.
    m_installment = choice(group, QStringLiteral("installment"), QStringLiteral("Plan otplate"), false, false);
    m_invoice = choice(group, QStringLiteral("invoice"), QStringLiteral("Račun A4"), true, true);
    m_invoiceTaxFree
        = choice(group, QStringLiteral("invoice_tax_free"), QStringLiteral("Račun A4 (bez PDV-a)"), true, false);
    for (QCheckBox *box : { m_fiscal, m_nonfiscal, m_installment, m_invoice, m_invoiceTaxFree })
        column->addWidget(box);

    auto *buttons = new QHBoxLayout();
    m_cancel = toolButton(group, QStringLiteral("cancel"), QStringLiteral(":/RES/Back.png"),
                          QStringLiteral("[Esc]\nOdustani"));
    m_print = toolButton(group, QStringLiteral("print"), QStringLiteral(":/RES/printer.png"),
                         QStringLiteral("[Ctrl+P]\nŠtampaj"));
    m_print->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    // Print and preview stay off until setDocument has a document, otherwise print() would run
    // with document id 0.
    m_print->setEnabled(false);
    m_preview = toolButton(group, QStringLiteral("preview"), QStringLiteral(":/RES/Invoice.png"),
                           QStringLiteral("[Enter]\nPregled"));
    m_preview->setShortcut(QKeySequence(Qt::Key_Return));
    m_preview->setEnabled(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_print);
    buttons->addWidget(m_preview);
    column->addLayout(buttons);

    connect(m_cancel, &QToolButton::clicked, this, &QDialog::close);
    connect(m_print, &QToolButton::clicked, this, &DocumentPrintForm::on_print_clicked);
    connect(m_preview, &QToolButton::clicked, this, &DocumentPrintForm::on_preview_clicked);
}

void DocumentPrintForm::addPrinter(FiscalPrinter *fp)
{
    printer = fp;
}

// A null document changes nothing: the earlier document, its summary and the state of the buttons
// remain.
void DocumentPrintForm::setDocument(Document *d)
{
    if (!d)
        return;
    currentDocument = d;
    documentId = d->id();
    QString summary = QStringLiteral("ID: ") + QString::number(documentId) + QStringLiteral("\nDatum: ")
        + d->value(QStringLiteral("issue_date")).toString();
    if (const Subject *supplier = d->supplier())
        summary += QStringLiteral("\nDobavljac: ") + supplier->name();
    if (const Subject *customer = d->customer())
        summary += QStringLiteral("\nKupac: ") + customer->name();
    // The total is written with two decimals whatever its value, so 12.5 shows as 12.50.
    summary += QStringLiteral("\nOpis: ") + d->value(QStringLiteral("description")).toString()
        + QStringLiteral("\nNapomena: ") + d->value(QStringLiteral("note")).toString() + QStringLiteral("\nUkupno: ")
        + QString::number(d->total(), 'f', 2);
    m_document->setText(summary);
    m_print->setEnabled(true);
    m_preview->setEnabled(true);
    // Only a fiscal number of 0 means not yet fiscalised. Any other value, negative ones included,
    // closes the choice, so the dialog cannot ask for a second fiscal receipt.
    m_fiscal->setEnabled(printer && d->fiscalId() == 0);
    // A non-fiscal receipt needs only a printer; it can be chosen for a document that already has
    // its fiscal number.
    m_nonfiscal->setEnabled(printer != nullptr);
}

// An id of 0 after the select is taken as not found. In that case the new object is deleted at
// once and only the buttons are switched off; documentId and currentDocument keep what they had
// before.
void DocumentPrintForm::loadDocument(int id)
{
    auto *d = new Document(this);
    d->dbSelect(id);
    if (d->id() != 0) {
        setDocument(d);
        return;
    }
    delete d;
    qCCritical(lcSale) << objectName() << "Nije pronadjen dokument " << id;
    m_print->setEnabled(false);
    m_preview->setEnabled(false);
}

void DocumentPrintForm::on_print_clicked()
{
    // Set before print(), which reads the flag but never resets it; a direct call of the public
    // slot print() uses whatever value was left there.
    previewMode = false;
    print();
}

void DocumentPrintForm::on_preview_clicked()
{
    previewMode = true;
    print();
}

// previewMode matters only to the templates: a ticked receipt goes to the fiscal printer from
// either button. Each output is tried on its own, so a missing printer or a template that fails to
// load does not stop the ones after it.
void DocumentPrintForm::print()
{
    // The enabled state is tested too, because setDocument can disable a box that is already
    // ticked and a disabled QCheckBox keeps its tick.
    if (m_fiscal->isChecked() && m_fiscal->isEnabled()) {
        // The engine loads its own copy and stores the fiscal number on it when the printer answers.
        if (PosCore *engine = PosCore::instance())
            engine->fiscalizeDocumentId(documentId);
        else
            qCWarning(lcSale) << objectName() << "Odabran fiskalni racun a kasa nije podesena, racun nije poslat";
    }
    if (m_nonfiscal->isChecked()) {
        if (printer && currentDocument) {
            // Not the dialog's child: it lives until the printer is done with it, whenever the dialog goes.
            auto *receipt = new Receipt();
            // The receipt is marked non-fiscal before fpReceiptLoad, and the printer is given the
            // FPReceipt only after that.
            receipt->loadDocument(currentDocument);
            receipt->fiscal = false;
            receipt->fpReceiptLoad();
            // Both outcomes are connected before the receipt is handed over, so one reported
            // during the call is not missed. deleteLater postpones the deletion until control is
            // back in the event loop, when the signal that asked for it has finished.
            connect(receipt->fpReceipt(), &FPReceipt::completed, receipt, &QObject::deleteLater);
            connect(receipt->fpReceipt(), &FPReceipt::failed, receipt, &QObject::deleteLater);
            printer->printReceipt(receipt->fpReceipt());
        } else {
            qCWarning(lcSale) << objectName() << "Odabrana stampa fiskalnog bloka a fiskalni stampac nije postavljen";
        }
    }
    // One engine serves both templates, one after the other, and as a child of the dialog it is
    // destroyed with it.
    auto *engine = new LimeReport::ReportEngine(this);
    if (m_invoice->isChecked())
        printTemplate(engine, QStringLiteral("invoice.lrxml"),
                      QStringLiteral("greska ucitavanja definicije izvjestaja"));
    if (m_invoiceTaxFree->isChecked())
        printTemplate(engine, QStringLiteral("invoice-tax-free.lrxml"),
                      QStringLiteral("greska ucitavanja definicije izvjestaja "));
    // Read after both templates, so this logs the error state the engine is left in, not one entry
    // for each template.
    qCDebug(lcSale) << "LimeReport last error" << engine->lastError();
    close();
}

// The failure text is only the start of the log line; the file name is added to it. A failed load
// skips this template and returns to print().
void DocumentPrintForm::printTemplate(LimeReport::ReportEngine *engine, const QString &fileName, const QString &failure)
{
    // Asked for before loading, since the engine reads the template from data/report under the
    // current directory.
    ResourceBrowser::requireFile(QStringLiteral("/data/report/"), fileName);
    if (!engine->loadFromFile(QDir::currentPath() + QStringLiteral("/data/report/") + fileName)) {
        qCWarning(lcSale).noquote() << objectName() << failure << fileName;
        return;
    }
    // Set after each load, so each template gets the id of the document it is printed for.
    engine->dataManager()->setReportVariable(QStringLiteral("id"), documentId);
    // Preview comes first, then the replaceable PosCore::reportPrinter if one is set, and only
    // then the engine's own printing.
    if (previewMode)
        engine->previewReport();
    else if (PosCore::reportPrinter)
        PosCore::reportPrinter(engine);
    else
        engine->printReport();
}
