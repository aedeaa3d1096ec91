/*
 * Makes a label click on press and holds its minimum size against style sheet changes.
 */
#include "pickerbutton.h"

#include <QEvent>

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

void PickerButton::setButtonMinimum(const QSize &size)
{
    m_minimum = size;
    setMinimumSize(size);
}

bool PickerButton::event(QEvent *event)
{
    // The label handles the event first, so the size compared below is the restyled one: 60x20
    // against a kept 40x40 gives 60x40.
    const bool handled = QLabel::event(event);
    // Polishing with the picker's style sheet (min-width, min-height) replaces the minimum size.
    if ((event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) && m_minimum.isValid())
        setMinimumSize(minimumSize().expandedTo(m_minimum));
    return handled;
}
