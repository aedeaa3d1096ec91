#pragma once

#include <QMenu>

// The users module's menu.
class UserMenu : public QMenu
{
    Q_OBJECT

public:
    explicit UserMenu(QWidget *parent = nullptr);
};
