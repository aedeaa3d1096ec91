#include "focusmanager.h"

FocusManager::FocusManager(QObject *parent)
    : QObject(parent)
{
}

FocusManager *FocusManager::instance()
{
    // Lives until the process ends.
    static FocusManager *manager = new FocusManager;
    return manager;
}

void FocusManager::addFocusWidget(QWidget *widget)
{
    if (m_widgets.isEmpty())
        m_current = widget;
    m_widgets.append(widget);
}

void FocusManager::setCurrentFocus(QWidget *widget)
{
    m_current = widget;
    if (!m_widgets.contains(widget))
        m_widgets.append(widget);
}

void FocusManager::returnFocus()
{
    if (m_current)
        m_current->setFocus(Qt::OtherFocusReason);
}
