#pragma once
#include "gui/responsivewidget.h"
#include "sale/payment.h"

#include <QWidget>

class Document;
class DocumentPaymentModel;
class NumpadLineEdit;
class PaymentType;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class Subject;

// How a document is paid: type, terminal, reference, guarantor and the amount handed over. It prepares a
// payment on every change and adds it to the document's payments on request.
class SelectPaymentTypeForm : public QWidget, public ResponsiveWidget
{
    Q_OBJECT
public:
    explicit SelectPaymentTypeForm(QWidget *parent = nullptr);
    ~SelectPaymentTypeForm() override;

    void responsive() override;

    // The prepared payment: its type, terminal and reference.
    Payment payment;

    QLabel *placanjeLabel;
    QComboBox *placanjeComboBox;
    QLabel *bankLabel;
    QComboBox *bank;
    QLabel *referenceLabel;
    QLineEdit *reference;
    QLabel *referenceLabel_2;
    QLineEdit *guarantor;
    QAction *guarantorAction;
    QLabel *karticaLabel_2;
    NumpadLineEdit *received;
    QToolButton *addPaymentButton;

    // Off, F3 and F4 no longer step the payment type and the terminal (for a form that binds those keys).
    void setOwnKeysEnabled(bool enabled);
    // Only the choice of the payment type shows: for a form that pays its whole total by the chosen type and has a
    // label of its own, the terminal, reference, guarantor, amount and the add key would only take its room.
    void showTypeOnly();

    Subject *chosenGuarantor() const { return m_guarantor; }
    PaymentType *chosenType() const { return m_type; }

signals:
    void paymentReady();
    void paymentsChanged();

public slots:
    void setDocument(Document *doc);
    void repaintData();
    void clear();
    void nextPayment();
    void preparePayment();
    void reset();
    void nextTerminal();
    void selectFirstCash();
    void selectFirstVirman();
    void selectFirstDebit();
    void bankReset();
    void paymentReset();
    void selectGuarantor();
    void setGuarantor(Subject *s);
    void editPaymentAmount();
    void on_addPayment_clicked();
    bool addPayment();

private slots:
    void on_placanjeComboBox_currentIndexChanged(int index);
    void on_bankaComboBox_currentIndexChanged(int index);
    void on_reference_textChanged(const QString &text);
    void on_reference_returnPressed();
    void on_placanjeComboBox_activated(const QString &text);

private:
    bool bound(const char *operation) const;
    QAction *m_nextPaymentKey = nullptr;
    QAction *m_nextTerminalKey = nullptr;
    PaymentType *m_type = nullptr;
    Subject *m_guarantor = nullptr;
    Document *m_document = nullptr;
    DocumentPaymentModel *m_payments = nullptr;
};
