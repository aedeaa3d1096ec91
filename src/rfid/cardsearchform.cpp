/*
 * Creates the widgets of the generated form and deletes the form object.
 */
#include "cardsearchform.h"
#include "ui_cardsearchform.h"

CardSearchForm::CardSearchForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CardSearchForm)
{
    ui->setupUi(this);
}

CardSearchForm::~CardSearchForm()
{
    delete ui;
}
