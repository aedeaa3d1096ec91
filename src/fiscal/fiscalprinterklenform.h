#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

class FiscalPrinter;
namespace Ui {
class FiscalPrinterKlenForm;
}

// The printer's electronic journal: a raw journal command, printing and reading a period, saving the text read.
class FiscalPrinterKlenForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString printer READ printer WRITE setPrinter NOTIFY printerChanged)

public:
    explicit FiscalPrinterKlenForm(QWidget *parent = nullptr);
    ~FiscalPrinterKlenForm() override;

    QString printer() const { return m_printer; }

signals:
    void printerChanged(QString printer);

public slots:
    void setPrinter(QString printer);
    void connectPrinter(FiscalPrinter *printer);

private slots:
    void on_writeKlenCommand_clicked();
    void on_printKlen_clicked();
    void on_readKlen_clicked();
    void on_saveKlen_clicked();
    void on_clearKlen_clicked();
    void on_dtStart_dateTimeChanged(const QDateTime &dateTime);

private:
    // Queues a journal call for the period of the two date edits.
    void queuePeriod(void (FiscalPrinter::*call)(QDateTime, QDateTime));

    Ui::FiscalPrinterKlenForm *ui;
    QString m_printer;
    // The printer lives in its own thread and may go first: the form only invokes it, queued.
    QPointer<FiscalPrinter> fp;
};
