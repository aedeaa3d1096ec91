/*
 * Wraps two check boxes from the form and passes their toggled signals on as wantedChanged and
 * valueChanged. The setters go through the boxes as well, so a call that changes the state emits
 * just as a click does.
 */
#include "checkbox2.h"
#include "ui_checkbox2.h"

CheckBox2::CheckBox2(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CheckBox2)
{
    ui->setupUi(this);
    connect(ui->wanted, &QCheckBox::toggled, this, &CheckBox2::wantedChanged);
    connect(ui->remote, &QCheckBox::toggled, this, &CheckBox2::valueChanged);
}

CheckBox2::~CheckBox2()
{
    delete ui;
}

void CheckBox2::setText(QString text)
{
    if (text == m_text)
        return;
    ui->wanted->setText(text);
    m_text = text;
    emit textChanged(m_text);
}

void CheckBox2::setWanted(bool wanted)
{
    ui->wanted->setChecked(wanted);
}

void CheckBox2::setValue(bool value)
{
    ui->remote->setChecked(value);
}
