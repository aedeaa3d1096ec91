#pragma once

#include <QString>
#include <QToolBar>

class QMenu;
class QStackedWidget;

// A reusable tool bar filled from a menu, from the pages of a stack, or with buttons that select tabs.
class ToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit ToolBar(QWidget *parent = nullptr);

public slots:
    // Shares every action of the menu that has an icon.
    void loadFromMenu(QMenu *menu);
    void loadFromStackedWidget(QStackedWidget *stack);
    // A button that shows the tab page at the registry path or id `item`, when it is a page of a TabWidget.
    void addTabItem(QString item, QString icon);

private:
    void takeTitle();
};
