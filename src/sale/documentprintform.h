#pragma once

#include <QDialog>

class Document;
class FiscalPrinter;
class QCheckBox;
class QLabel;
class QToolButton;

namespace LimeReport {
class ReportEngine;
}

// Chooses how a stored document is printed: a receipt on the fiscal printer, the A4 invoice with or without
// VAT from the report templates, or several of them at once. One dialog prints once and closes.
class DocumentPrintForm : public QDialog
{
    Q_OBJECT

public:
    explicit DocumentPrintForm(QWidget *parent = nullptr);

    int documentId = 0;
    // The fiscal printer for the receipt choices; not owned.
    FiscalPrinter *printer = nullptr;
    // The shown document; one loaded by loadDocument is the dialog's child.
    Document *currentDocument = nullptr;
    // print() previews the templates instead of printing them.
    bool previewMode = false;

public slots:
    // Before setDocument or loadDocument: it decides which receipt choices are offered.
    void addPrinter(FiscalPrinter *fp);
    void loadDocument(int id);
    void print();
    void setDocument(Document *d);

private slots:
    void on_print_clicked();
    void on_preview_clicked();

private:
    // One report template: made available on disk, loaded, then previewed or printed.
    void printTemplate(LimeReport::ReportEngine *engine, const QString &fileName, const QString &failure);

    QLabel *m_document = nullptr;
    QCheckBox *m_fiscal = nullptr;
    QCheckBox *m_nonfiscal = nullptr;
    QCheckBox *m_installment = nullptr;
    QCheckBox *m_invoice = nullptr;
    QCheckBox *m_invoiceTaxFree = nullptr;
    QToolButton *m_cancel = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_preview = nullptr;
};
