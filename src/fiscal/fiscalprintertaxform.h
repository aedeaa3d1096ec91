#pragma once

#include <QModelIndex>
#include <QPointer>
#include <QWidget>

class FiscalPrinter;
namespace Ui {
class FiscalPrinterTaxForm;
}

// The database taxes beside the printer's tax rates: edits a tax's name, percent and group, reads the printer's
// rates and programs the printer from the database when every group has one percent.
class FiscalPrinterTaxForm : public QWidget
{
    Q_OBJECT

public:
    explicit FiscalPrinterTaxForm(QWidget *parent = nullptr);
    ~FiscalPrinterTaxForm() override;

signals:
    void getTaxRates();
    void setTaxRates();

public slots:
    void connectPrinter(FiscalPrinter *printer);
    void dbTaxSave();

private slots:
    void on_getTaxRates_clicked();
    void on_setTaxRate_clicked();
    void dbTaxSelected(const QModelIndex &index);

private:
    Ui::FiscalPrinterTaxForm *ui;
    QPointer<FiscalPrinter> fp;
};
