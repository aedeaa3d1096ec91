#pragma once

#include <QWidget>

namespace Ui {
class PaymentWizardForm;
}

// Steps through one payment: its type, then the bank or terminal with the card reference, then the amounts.
// It only moves between the steps; it records nothing.
class PaymentWizardForm : public QWidget
{
    Q_OBJECT

public:
    explicit PaymentWizardForm(QWidget *parent = nullptr);
    ~PaymentWizardForm() override;

protected:
    // Up and Down typed in the reference move the terminal list.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_back_clicked();
    void on_next_clicked();

private:
    Ui::PaymentWizardForm *ui;
};
