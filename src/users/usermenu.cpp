/*
 * Passes the parent on to QMenu; the constructor adds no entries.
 */
#include "usermenu.h"

UserMenu::UserMenu(QWidget *parent)
    : QMenu(parent)
{
}
