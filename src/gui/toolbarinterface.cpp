/*
 * Keeps the first result of newToolBar; even a null is not retried.
 */
#include "toolbarinterface.h"

QToolBar *ToolBarInterface::getToolBar()
{
    if (m_toolBar.isEmpty())
        m_toolBar.append(newToolBar());
    return m_toolBar.first();
}
