#pragma once

#include "gui/responsivewidget.h"

#include <QPointer>
#include <QWidget>

class Document;
class NumpadLineEdit;
class QAction;
class QDateEdit;
class QLineEdit;
class QTableView;
class QToolButton;

// Spreads the deferred part of a sale over monthly instalments, in whole cents, into the document's plan.
class InstallmentGeneratorForm : public QWidget, public ResponsiveWidget
{
    Q_OBJECT

public:
    explicit InstallmentGeneratorForm(QWidget *parent = nullptr);
    ~InstallmentGeneratorForm() override;

    void responsive() override;

public slots:
    void setCurrentDocument(Document *document);
    void prepareForm();
    void selectDate();
    void clearInstallments();

signals:
    void installmentsChanged();

protected:
    void focusInEvent(QFocusEvent *event) override;

private slots:
    void on_generate_clicked();
    void on_count_textChanged(const QString &text);

private:
    // The document is not owned; a guarded pointer so a document deleted elsewhere is never used.
    QPointer<Document> m_document;
    QTableView *m_installmentTable = nullptr;
    QLineEdit *m_installmentSum = nullptr;
    QLineEdit *m_installmentNeed = nullptr;
    QDateEdit *m_firstDate = nullptr;
    NumpadLineEdit *m_count = nullptr;
    NumpadLineEdit *m_amount = nullptr;
    QToolButton *m_generate = nullptr;
    QAction *m_clear = nullptr;
};
