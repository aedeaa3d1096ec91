/*
 * Shows the strings a keypad reports and passes test input to it. setViewee connects both
 * directions: inputString to the label and testData to the keypad's read slot.
 */
#include "keypadform.h"

#include "io/forms/viewee.h"
#include "io/peripherals/keypad.h"
#include "ui_keypadform.h"

#include <QInputDialog>

KeyPadForm::KeyPadForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::KeyPadForm)
{
    ui->setupUi(this);
    // The test button starts out hidden.
    ui->test->hide();
}

KeyPadForm::~KeyPadForm()
{
    delete ui;
}

void KeyPadForm::setViewee(QString viewee)
{
    auto *keypad = qobject_cast<KeyPad *>(findViewee(this, viewee, "KeyPad"));
    if (!keypad)
        return;
    ui->text->setText(QString());
    ui->group->setTitle(keypad->objectName());
    connect(keypad, &KeyPad::inputString, ui->text, &QLabel::setText);
    connect(this, &KeyPadForm::testData, keypad, &KeyPad::read);
}

void KeyPadForm::on_test_clicked()
{
    bool ok = false;
    const QString text
        = QInputDialog::getText(this, tr("QInputDialog::testInput()"), tr("Tekst:"), QLineEdit::Normal, QString(), &ok);
    // Cancelled or empty input sends nothing. Otherwise a carriage return is appended: "12" goes
    // out as 31 32 0D.
    if (ok && !text.isEmpty())
        emit testData((text + QLatin1Char('\r')).toUtf8());
}
