/*
 * Edits the database taxes listed in dbTax and passes rate requests on to a printer. Selecting a
 * row fills the edit fields; dbTaxSave checks them, writes them into the selected Tax and the
 * database, and selects the row again. The two printer buttons only emit signals, which
 * connectPrinter has tied to the current printer, so without a printer a click has no effect
 * there.
 */
#include "fiscalprintertaxform.h"
#include "ui_fiscalprintertaxform.h"

#include "catalogue/taxmodel.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/printerlog.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace {

// The fields dbTaxSave changes. Their old values are kept and put back by this list, so another
// field saved there belongs here too.
const QStringList taxFields { QStringLiteral("name"), QStringLiteral("percent"), QStringLiteral("tax_group") };

// The tax model the view shows; null once it is gone.
TaxModel *taxesOf(const QTableView *view)
{
    return qobject_cast<TaxModel *>(view->model());
}

} // namespace

FiscalPrinterTaxForm::FiscalPrinterTaxForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FiscalPrinterTaxForm)
{
    ui->setupUi(this);
    ui->dbTax->setModel(TaxModel::instance());
    ui->dbTax->hideColumn(4);
    ui->dbTax->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Follows the call for all sections, which would overwrite it: column 1 takes the width the
    // others leave.
    ui->dbTax->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(ui->dbTax->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) { dbTaxSelected(current); });
    // Connected by hand because the slot's name does not follow the on_..._clicked pattern by
    // which setupUi connects the others.
    connect(ui->dbTaxSave, &QToolButton::clicked, this, &FiscalPrinterTaxForm::dbTaxSave);
}

FiscalPrinterTaxForm::~FiscalPrinterTaxForm()
{
    delete ui;
}

void FiscalPrinterTaxForm::connectPrinter(FiscalPrinter *printer)
{
    // A printer left connected would go on receiving this form's requests beside the new one. For
    // a destroyed printer fp is already null and Qt has dropped its connections.
    if (fp && fp != printer) {
        disconnect(this, &FiscalPrinterTaxForm::getTaxRates, fp, &FiscalPrinter::getTaxRates);
        disconnect(this, &FiscalPrinterTaxForm::setTaxRates, fp, &FiscalPrinter::setTaxRates);
    }
    fp = printer;
    ui->fpTax->setModel(fp ? fp->taxModel : nullptr);
    if (!fp)
        return;
    // Automatic connections: the requests reach the printer's thread queued.
    connect(this, &FiscalPrinterTaxForm::getTaxRates, fp, &FiscalPrinter::getTaxRates, Qt::UniqueConnection);
    // Unique, because a repeated call with the same printer skips the disconnect above and would
    // otherwise send each request twice.
    connect(this, &FiscalPrinterTaxForm::setTaxRates, fp, &FiscalPrinter::setTaxRates, Qt::UniqueConnection);
}

void FiscalPrinterTaxForm::dbTaxSelected(const QModelIndex &index)
{
    // Without a current row the fields are emptied, so that they do not keep the values of a tax
    // no longer chosen.
    if (!index.isValid()) {
        ui->dbTaxName->clear();
        ui->dbTaxGroup->clear();
        ui->dbTaxPercent->setValue(0);
        return;
    }
    qCDebug(lcPrinter) << objectName() << "Odabran porez " << index.row();
    TaxModel *taxes = taxesOf(ui->dbTax);
    const Tax *tax = taxes ? taxes->at(index.row()) : nullptr;
    if (!tax)
        return;
    ui->dbTaxName->setText(tax->name());
    ui->dbTaxPercent->setValue(tax->percent());
    // 65 is the code of A, so group 0 shows as A and group 2 as C; dbTaxSave turns the letter back
    // into the number.
    ui->dbTaxGroup->setText(QString(QChar(65 + tax->fiscalId())));
}

void FiscalPrinterTaxForm::dbTaxSave()
{
    const QString letter = ui->dbTaxGroup->text();
    // Only the printers' groups A to H: another letter would program a group no printer has.
    const int group = letter.size() == 1 ? letter.at(0).toUpper().unicode() - 65 : -1;
    // A lower-case letter is accepted: c becomes C, and 67 - 65 gives 2. An empty field or more
    // than one character has given -1 and ends here.
    if (group < 0 || group > 7) {
        qCWarning(lcPrinter) << objectName() << "Unesite poresku grupu A-H";
        return;
    }
    const QModelIndexList selected = ui->dbTax->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        qCWarning(lcPrinter) << objectName() << "Odaberite poresku stopu iz liste za bazu podataka";
        return;
    }
    TaxModel *taxes = taxesOf(ui->dbTax);
    Tax *tax = taxes ? taxes->at(selected.first().row()) : nullptr;
    if (!tax)
        return;
    // The edits go straight into the Tax object the table shows, so its old values are kept before
    // the first insert.
    QVariantList before;
    for (const QString &field : taxFields)
        before.append(tax->value(field));
    tax->insert(QStringLiteral("name"), ui->dbTaxName->text());
    tax->insert(QStringLiteral("percent"), ui->dbTaxPercent->value());
    tax->insert(QStringLiteral("tax_group"), group);
    if (!tax->dbSave()) {
        // The row goes back to what the database holds, so no view shows values that were not saved.
        for (int i = 0; i < taxFields.size(); ++i)
            tax->insert(taxFields.at(i), before.at(i));
        qCCritical(lcPrinter) << objectName() << "Porez nije sacuvan u bazi podataka" << tax->id() << tax->name();
        return;
    }
    if (!taxes->replaceRow(tax))
        return;
    // The reset has cleared the selection: the saved tax stays the one edited.
    const int row = taxes->rows.indexOf(tax);
    // Selecting the row runs dbTaxSelected, which fills the fields again from the saved tax.
    if (row >= 0)
        ui->dbTax->selectRow(row);
}

void FiscalPrinterTaxForm::on_getTaxRates_clicked()
{
    emit getTaxRates();
}

void FiscalPrinterTaxForm::on_setTaxRate_clicked()
{
    TaxModel *taxes = taxesOf(ui->dbTax);
    if (!taxes)
        return;
    // The map is built anew at each click, and the request goes out only when that succeeds;
    // otherwise the printer keeps its rates.
    if (!taxes->generateFiscalMap()) {
        qCWarning(lcPrinter) << objectName() << "Fiskalne stope nisu ispravno mapirane";
        return;
    }
    qCDebug(lcPrinter) << objectName() << taxes->fiscalMap;
    emit setTaxRates();
}
