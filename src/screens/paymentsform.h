#pragma once

#include "gui/responsivewidget.h"
#include "sale/payment.h"

#include <QWidget>

class ActionLineEdit;
class ActiveIcon;
class Document;
class DocumentPaymentModel;
class NumpadLineEdit;
class PaymentType;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QTableView;
class QToolButton;
class Subject;

// The payments tab of the sales screen: lists the document's payments, prepares one of the chosen type with the
// terminal, reference and guarantor the type asks for, adds it to the document and deletes payments again.
class PaymentsForm : public QWidget, public ResponsiveWidget
{
    Q_OBJECT

public:
    explicit PaymentsForm(QWidget *parent = nullptr);
    ~PaymentsForm() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void responsive() override;

    Document *document() const { return m_document; }
    PaymentType *currentPaymentType() const { return m_paymentType; }
    Subject *guarantorSubject() const { return m_guarantor; }
    // The payment being prepared: its type, terminal and reference.
    const Payment &preparedPayment() const { return m_payment; }

    QAction *actionDelete = nullptr;
    QAction *actionDeleteAll = nullptr;
    QTableView *payments = nullptr;
    QFrame *frame = nullptr;
    QComboBox *placanjeComboBox = nullptr;
    QComboBox *bank = nullptr;
    ActionLineEdit *reference = nullptr;
    ActionLineEdit *guarantor = nullptr;
    NumpadLineEdit *received = nullptr;
    // Object name "addPayment", the name its click slot is connected by.
    QToolButton *addPaymentButton = nullptr;
    ActiveIcon *guarantorIcon = nullptr;
    // Why the last payment was refused, under the amount; empty once a payment is added.
    QLabel *message = nullptr;

signals:
    void paymentsChanged();
    void paymentReady();

public slots:
    void setDocument(Document *receipt);
    void loadDocument();
    void repaintData();
    void reset();
    void paymentReset();
    void bankReset();
    void nextPayment();
    void nextTerminal();
    void setFirstCash();
    void setFirstVirman();
    void setFirstDebit();
    void preparePayment();
    void selectGuarantor();
    void clearGuarantor();
    bool addPayment();
    void editPaymentAmount();
    bool payDefaultCash();
    void selectLastRow();
    void deleteAll();
    void clear();

protected:
    void focusInEvent(QFocusEvent *event) override;

private slots:
    void on_addPayment_clicked();
    void deleteSelected();
    void selectAll();
    void paymentWizzard();
    void on_placanjeComboBox_currentIndexChanged(int index);
    void on_bank_currentIndexChanged(int index);
    void on_reference_textChanged(const QString &text);
    void on_reference_returnPressed();

private:
    bool documentReadOnly() const;
    // Logs the refusal and shows it under the amount.
    void refuse(QtMsgType level, const QString &text);

    Payment m_payment;
    Document *m_document = nullptr;
    DocumentPaymentModel *m_payments = nullptr;
    PaymentType *m_paymentType = nullptr;
    Subject *m_guarantor = nullptr;
};
