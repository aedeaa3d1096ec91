/*
 * Sets up the generated form in the constructor and deletes it in the destructor.
 */
#include "digitaloutputform.h"
#include "ui_digitaloutputform.h"

DigitalOutputForm::DigitalOutputForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DigitalOutputForm)
{
    ui->setupUi(this);
}

DigitalOutputForm::~DigitalOutputForm()
{
    delete ui;
}
