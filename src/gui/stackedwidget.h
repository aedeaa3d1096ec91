#pragma once

#include "gui/layout.h"
#include "gui/toolbarinterface.h"

#include <QPointer>
#include <QStackedWidget>

class QAction;

// A page stack with a tool bar of checkable buttons, one per page, that switch between the pages.
class StackedWidget : public QStackedWidget, public ToolBarInterface, public Layout
{
    Q_OBJECT
    Q_INTERFACES(ToolBarInterface)

public:
    Q_INVOKABLE explicit StackedWidget(QWidget *parent = nullptr);

    // Adds the page and its button; the first page ever added becomes current.
    int addWidget(QWidget *w);

public slots:
    void add(QString object, int location = 0) override;
    // Triggers the first page's button as a click would.
    void selectDefault();
    void toolBarActivateWidget(bool activate);
    void setCurrentWidget(QWidget *w);
    // Checks the action and unchecks every other button of the bar.
    void setCurrentAction(QAction *a);

protected slots:
    void addWidgetToToolBar(QWidget *w);

protected:
    QToolBar *newToolBar() override;

private:
    QAction *pageAction(QToolBar *bar, QWidget *page) const;
    QAction *addPageAction(QToolBar *bar, QWidget *page);
    static void checkOnly(QToolBar *bar, QAction *a);

    QPointer<QAction> m_defaultAction;
};
