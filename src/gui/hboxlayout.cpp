/*
 * Keeps the layout's icon path and sends two signals when it changes.
 */
#include "hboxlayout.h"

HBoxLayout::HBoxLayout(QWidget *parent)
    : QHBoxLayout(parent)
{
}

void HBoxLayout::setIcon(QString icon)
{
    if (m_icon == icon)
        return;
    // Stored before the signals go out, so a slot that reads the property already sees the new
    // path.
    m_icon = icon;
    emit iconChanged(m_icon);
    emit windowIconChanged(QIcon(m_icon));
}
