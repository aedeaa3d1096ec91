/*
 * Edits a number as text, either in the dialog's own field or in a line edit given from outside;
 * target() makes that choice for the keys. Digits and the point go through paste(), and Enter
 * checks the text with toNumber() before it is accepted. With the own field, Enter and Cancel can
 * end the dialog. With an outside line edit they leave it open, and Enter is passed on as that
 * field's signal.
 */
#include "numpadform.h"
#include "ui_numpadform.h"

#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

NumpadForm::ExecHandler NumpadForm::s_execHandler;

NumpadForm::NumpadForm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NumpadForm)
{
    // This also connects the on_..._clicked slots by name, so a slot and its button must be
    // renamed together or the key goes dead without a compile error.
    ui->setupUi(this);
    setWindowFlags(Qt::WindowStaysOnTopHint);
    // Without a screen the dialog's own size stands in for the desktop, which puts it at 0, 0.
    QSize desktop = size();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        desktop = screen->virtualSize();
    move(placement(QCursor::pos(), size(), desktop));
}

NumpadForm::~NumpadForm()
{
    delete ui;
}

QPoint NumpadForm::placement(const QPoint &pointer, const QSize &size, const QSize &desktop)
{
    // Works on one axis at a time. A dialog 300 wide with the pointer at x = 1900 would start at
    // 1750 and end at 2050; on a desktop of 1920 it is moved to 1620. One larger than the desktop
    // starts at 0, so its top left stays visible.
    auto fit = [](int position, int extent, int available) {
        if (position + extent > available)
            return qMax(0, available - extent);
        return qMax(0, position);
    };
    return QPoint(fit(pointer.x() - size.width() / 2, size.width(), desktop.width()),
                  fit(pointer.y() - size.height() / 2, size.height(), desktop.height()));
}

double NumpadForm::toNumber(const QString &text, bool *ok)
{
    bool read = false;
    // " 12.5 " reads as 12.5, while "1,5" and an empty text fail.
    const double number = text.trimmed().toDouble(&read);
    // An amount is never infinite or not a number.
    read = read && qIsFinite(number);
    if (ok)
        *ok = read;
    return read ? number : 0;
}

void NumpadForm::setExecHandler(ExecHandler handler)
{
    s_execHandler = std::move(handler);
}

int NumpadForm::exec()
{
    if (s_execHandler)
        return s_execHandler(this);
    return QDialog::exec();
}

void NumpadForm::setLineEdit(QLineEdit *lineEdit)
{
    m_lineEdit = lineEdit;
}

QLineEdit *NumpadForm::target() const
{
    // The guarded pointer turns null when the outside line edit is destroyed, and the keys fall
    // back to the own field.
    return m_lineEdit ? m_lineEdit.data() : ui->number;
}

void NumpadForm::setNumber(QString text)
{
    target()->setText(text);
    // With everything selected, the first key pressed replaces the old number instead of extending
    // it.
    target()->selectAll();
}

void NumpadForm::paste(QString text)
{
    QLineEdit *edit = target();
    QString current = edit->text();
    int at = current.size();
    // The new text takes the place of a selection, or else goes to the end, wherever the cursor
    // stands. "12.50" with ".50" selected and "7" pasted gives "127".
    if (edit->hasSelectedText()) {
        at = edit->selectionStart();
        current.remove(at, edit->selectedText().size());
    }
    current.insert(at, text);
    edit->setText(current);
}

void NumpadForm::on_digit0_clicked()
{
    paste(QStringLiteral("0"));
}

void NumpadForm::on_digit1_clicked()
{
    paste(QStringLiteral("1"));
}

void NumpadForm::on_digit2_clicked()
{
    paste(QStringLiteral("2"));
}

void NumpadForm::on_digit3_clicked()
{
    paste(QStringLiteral("3"));
}

void NumpadForm::on_digit4_clicked()
{
    paste(QStringLiteral("4"));
}

void NumpadForm::on_digit5_clicked()
{
    paste(QStringLiteral("5"));
}

void NumpadForm::on_digit6_clicked()
{
    paste(QStringLiteral("6"));
}

void NumpadForm::on_digit7_clicked()
{
    paste(QStringLiteral("7"));
}

void NumpadForm::on_digit8_clicked()
{
    paste(QStringLiteral("8"));
}

void NumpadForm::on_digit9_clicked()
{
    paste(QStringLiteral("9"));
}

void NumpadForm::on_comma_clicked()
{
    // The decimal point of the number rule, whatever the key shows.
    paste(QStringLiteral("."));
}

void NumpadForm::on_backspace_clicked()
{
    QLineEdit *edit = target();
    QString current = edit->text();
    if (current.isEmpty())
        return;
    current.chop(1);
    edit->setText(current);
}

void NumpadForm::on_cancel_clicked()
{
    QLineEdit *edit = target();
    // The first press only empties the field; a second one, on the empty own field, gives up the
    // dialog.
    if (!edit->text().isEmpty()) {
        edit->clear();
        return;
    }
    if (!m_lineEdit)
        reject();
}

void NumpadForm::on_enter_clicked()
{
    QLineEdit *edit = target();
    const QString text = edit->text();
    bool ok = false;
    toNumber(text, &ok);
    // A text that is no number is wiped and the keypad stays open for another try.
    if (!ok) {
        edit->clear();
        return;
    }
    // Keeps the text as typed, not the converted number, and is set before the signal or accept()
    // so that their receivers can read it.
    value = text;
    if (m_lineEdit)
        emit m_lineEdit->returnPressed();
    else
        accept();
}

void NumpadForm::responsive()
{
    ui->title->hide();
    ui->number->hide();
    auto *keys = new QGridLayout;
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(0);
    // Regroups the keys into two rows of seven for a low, wide keypad.
    const QList<QList<QWidget *>> rows {
        { ui->digit1, ui->digit2, ui->digit3, ui->digit4, ui->digit5, ui->cancel, ui->backspace },
        { ui->digit6, ui->digit7, ui->digit8, ui->digit9, ui->digit0, ui->comma, ui->enter },
    };
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows.at(row).size(); ++column) {
            QWidget *key = rows.at(row).at(column);
            // Taken out of the old grid first, since a widget should be managed by one layout
            // only.
            ui->gridLayout->removeWidget(key);
            keys->addWidget(key, row, column);
        }
    }
    ui->verticalLayout->addLayout(keys);
    ui->verticalLayout->setSpacing(0);
}
