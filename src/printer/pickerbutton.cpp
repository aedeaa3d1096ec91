/*
 * Emits clicked on the press itself; the release just sets the style.
 */
#include "pickerbutton.h"

PickerButton::PickerButton(QWidget *parent)
    : QLabel(parent)
{
}

void PickerButton::mousePressEvent(QMouseEvent *)
{
    emit clicked();
}

void PickerButton::mouseReleaseEvent(QMouseEvent *)
{
    setStyleSheet(QStringLiteral("QLabel { color : blue; }"));
}
