/*
 * Builds the form's widgets from the generated class and deletes it with the form.
 */
#include "subjectcardform.h"
#include "ui_subjectcardform.h"

SubjectCardForm::SubjectCardForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SubjectCardForm)
{
    ui->setupUi(this);
}

SubjectCardForm::~SubjectCardForm()
{
    delete ui;
}
