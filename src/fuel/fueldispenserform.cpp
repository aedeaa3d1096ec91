/*
 * Builds the window's widgets from its Designer form and frees the form object afterwards.
 */
#include "fueldispenserform.h"
#include "ui_fueldispenserform.h"

FuelDispenserForm::FuelDispenserForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FuelDispenserForm)
{
    ui->setupUi(this);
}

FuelDispenserForm::~FuelDispenserForm()
{
    delete ui;
}
