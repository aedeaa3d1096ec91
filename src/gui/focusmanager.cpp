#include "focusmanager.h"

#include "core/serviceowner.h"

FocusManager::FocusManager(QObject *parent)
    : QObject(parent)
{
}

FocusManager *FocusManager::instance()
{
    // Widgets live on the application's thread only, and so does this.
    static FocusManager *one = nullptr;
    if (!one) {
        one = new FocusManager;
        ServiceOwner::add(one, ServiceOwner::Lasting);
    }
    return one;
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
