/*
 * Keeps one current widget, at first the first one added, and focuses it on request. The pointers
 * are QPointers, so a deleted widget reads as null and returnFocus then does nothing.
 */
#include "focusmanager.h"

#include "core/singleton.h"

FocusManager *FocusManager::one = nullptr;

FocusManager::FocusManager(QObject *parent)
    : QObject(parent)
{
}

FocusManager *FocusManager::instance()
{
    // Widgets live on the application's thread only, and so does this.
    return ownedSingleton(one, ServiceOwner::Lasting, [] { return new FocusManager(); });
}

void FocusManager::addFocusWidget(QWidget *widget)
{
    if (m_widgets.isEmpty())
        m_current = widget;
    m_widgets.append(widget);
}

// The list gets each widget once here, however often it becomes current.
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
