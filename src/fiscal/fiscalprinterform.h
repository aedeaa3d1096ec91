#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class FiscalPrinter;
class FiscalPrinterStateModel;
namespace Ui {
class FiscalPrinterForm;
}

// Service panel of one fiscal printer: its status and last error, service commands, periodic reports, header
// and footer, tax rates and journal. Every request is a signal connected to the printer's slot of that name.
class FiscalPrinterForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString printer READ printer WRITE setPrinter NOTIFY printerChanged)

public:
    // What the manual payment dialog gave: the typed amount and the chosen payment kind.
    struct ManualPayment
    {
        bool accepted = false;
        QString amount;
        int type = 0;
        QString typeName;
    };
    using PaymentDialog = std::function<ManualPayment()>;

    Q_INVOKABLE explicit FiscalPrinterForm(QWidget *parent = nullptr);
    ~FiscalPrinterForm() override;

    QString printer() const { return m_printer; }

    // Replaces the manual payment dialog (tests answer it); an empty one restores the dialog.
    static void setPaymentDialog(PaymentDialog dialog);
    // The typed amount: a decimal point or comma; false for a text that is no number.
    static bool readAmount(const QString &text, double *amount);

signals:
    void printerChanged(QString printer);
    void test();
    void deposit(double amount);
    void cancelAll();
    void detailReportByDate(QDateTime from, QDateTime to);
    void detailReportByNumber(uint from, uint to);
    void sumReportByDate(QDateTime from, QDateTime to);
    void sumReportByNumber(uint from, uint to);
    void openDrawer();
    void lastReceiptCopy();
    void xReportUser();
    void zReportUser();
    void deleteAllItems();
    void setDateTime();
    void verifyAllItems();
    void setLogo();
    void closeReceipt();
    void cancelReceipt();
    void registerPayment(double received, int type);
    void setHeader(QString header);
    void getHeader();
    void setFooter(QString footer);
    void getFooter();

public slots:
    void setPrinter(QString printer);
    void connectPrinter(FiscalPrinter *printer);

private slots:
    void on_Depozit_clicked();
    void on_Otkazi_clicked();
    void on_detailReport_clicked();
    void on_sumReport_clicked();
    void on_drawer_clicked();
    void on_duplicate_clicked();
    void on_xReport_clicked();
    void on_zReport_clicked();
    void on_deleteAllItems_clicked();
    void on_test_clicked();
    void on_setDateTime_clicked();
    void on_verifyAllItems_clicked();
    void on_selectImage_clicked();
    void on_writeHeader_clicked();
    void on_readHeader_clicked();
    void on_readFooter_clicked();
    void on_writeFooter_clicked();
    void on_closeReceipt_clicked();
    void on_cancelReceipt_clicked();
    void on_completePayment_clicked();

private:
    void disconnectPrinter();
    ManualPayment askPayment();

    Ui::FiscalPrinterForm *ui;
    QString m_printer;
    // The printer lives in its own thread and may go first.
    QPointer<FiscalPrinter> fp;
    FiscalPrinterStateModel *stateModel = nullptr;
};
