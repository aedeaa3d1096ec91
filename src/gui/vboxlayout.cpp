/*
 * Puts optional strips between widgets and signals changes of the strip height and the icon.
 */
#include "vboxlayout.h"

#include <QWidget>

VBoxLayout::VBoxLayout(QWidget *parent)
    : QVBoxLayout(parent)
{
}

// Hides the base method, which is not virtual: a call through a QVBoxLayout pointer adds no strip.
void VBoxLayout::addWidget(QWidget *widget)
{
    // The height is read at each call, so later changes do not alter strips already added.
    if (m_separator > 0) {
        auto *strip = new QWidget;
        strip->setFixedHeight(m_separator);
        strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        strip->setStyleSheet(QStringLiteral("background-color: #c0c0c0;"));
        QVBoxLayout::addWidget(strip);
    }
    QVBoxLayout::addWidget(widget, 0, Qt::Alignment());
}

void VBoxLayout::setSeparator(int arg)
{
    if (m_separator == arg)
        return;
    m_separator = arg;
    emit separatorChanged(m_separator);
}

void VBoxLayout::setIcon(QString icon)
{
    if (m_icon == icon)
        return;
    m_icon = icon;
    emit iconChanged(m_icon);
    emit windowIconChanged(QIcon(m_icon));
}
