/*
 * Fills the type and terminal lists from shared models and walks a stacked widget one page at a
 * time. Return in the reference field acts as a click on the next button, and an event filter
 * hands the arrow keys to the terminal list, so the keyboard focus can stay in the reference.
 */
#include "paymentwizardform.h"
#include "ui_paymentwizardform.h"

#include "documents/paymentterminalmodel.h"
#include "documents/paymenttypemodel.h"
#include "sale/salelog.h"

#include <QKeyEvent>

PaymentWizardForm::PaymentWizardForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PaymentWizardForm)
{
    ui->setupUi(this);
    ui->type->setModel(PaymentTypeModel::instance());
    ui->type->setModelColumn(1);
    ui->terminal->setModel(PaymentTerminalModel::instance());
    ui->terminal->setModelColumn(1);
    ui->reference->installEventFilter(this);
    connect(ui->reference, &QLineEdit::returnPressed, ui->next, &QPushButton::click);
}

PaymentWizardForm::~PaymentWizardForm()
{
    delete ui;
}

// Indexes outside the pages leave the page as it is.
void PaymentWizardForm::on_back_clicked()
{
    ui->stackedWidget->setCurrentIndex(ui->stackedWidget->currentIndex() - 1);
}

void PaymentWizardForm::on_next_clicked()
{
    ui->stackedWidget->setCurrentIndex(ui->stackedWidget->currentIndex() + 1);
}

bool PaymentWizardForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->reference && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            QCoreApplication::sendEvent(ui->terminal, event);
            qCDebug(lcSale) << (key == Qt::Key_Up ? "lineEdit -> Qt::Key_Up" : "lineEdit -> Qt::Key_Down");
            // True ends the event here, so the line edit does not handle the arrow as well; other
            // keys return false and reach it.
            return true;
        }
        return false;
    }
    return QWidget::eventFilter(watched, event);
}
