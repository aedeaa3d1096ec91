#pragma once

#include <QList>
#include <QObject>

class QToolBar;

// How a configured object offers a tool bar to the main window.
class ToolBarInterface
{
public:
    // Creates the tool bar on the first call; every later call returns that same bar.
    QToolBar *getToolBar();

protected:
    virtual QToolBar *newToolBar() = 0;

private:
    QList<QToolBar *> m_toolBar;
};

Q_DECLARE_INTERFACE(ToolBarInterface, "tervanok.ToolBarInterface")
