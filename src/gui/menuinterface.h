#pragma once

#include <QList>
#include <QObject>

class QMenu;

// How a configured object that is not a menu itself offers one for the menu bar.
class MenuInterface
{
public:
    // Creates the menu on the first call; every later call returns that same menu.
    QMenu *getMenu();

protected:
    virtual QMenu *newMenu() = 0;

private:
    QList<QMenu *> m_menu;
};

Q_DECLARE_INTERFACE(MenuInterface, "tervanok.MenuInterface")
