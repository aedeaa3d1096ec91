/*
 * Builds the panel's widgets from its form and frees them.
 */
#include "displayform.h"

#include "ui_displayform.h"

DisplayForm::DisplayForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DisplayForm)
{
    ui->setupUi(this);
}

DisplayForm::~DisplayForm()
{
    delete ui;
}
