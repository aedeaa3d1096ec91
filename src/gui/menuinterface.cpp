/*
 * Creates the menu through newMenu() when first asked and keeps it.
 */
#include "menuinterface.h"

QMenu *MenuInterface::getMenu()
{
    if (m_menu.isEmpty())
        m_menu.append(newMenu());
    return m_menu.first();
}
