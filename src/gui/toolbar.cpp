/*
 * Fills a tool bar with actions shared from a menu, made for the pages of a stack, or made to
 * select tabs. The two loaders take the title from the object name, so that name has to be set
 * before they run.
 */
#include "toolbar.h"

#include "gui/tabwidget.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QStackedWidget>

namespace {

// The TabWidget that shows the object as one of its tabs; tab pages sit in the tab widget's inner stack.
TabWidget *owningTabs(QObject *page)
{
    // The tab widget is usually the grandparent of a page, because of the inner stack; indexOf
    // then confirms that the object really is one of its pages.
    QObject *parent = page->parent();
    if (auto *tabs = qobject_cast<TabWidget *>(parent))
        return tabs;
    auto *widget = qobject_cast<QWidget *>(page);
    auto *tabs = parent ? qobject_cast<TabWidget *>(parent->parent()) : nullptr;
    return widget && tabs && tabs->indexOf(widget) >= 0 ? tabs : nullptr;
}

} // namespace

ToolBar::ToolBar(QWidget *parent)
    : QToolBar(parent)
{
}

void ToolBar::takeTitle()
{
    setWindowTitle(objectName());
    setToolTip(objectName());
}

void ToolBar::loadFromMenu(QMenu *menu)
{
    takeTitle();
    if (!menu)
        return;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (!action->icon().isNull())
            addAction(action);
    }
}

void ToolBar::loadFromStackedWidget(QStackedWidget *stack)
{
    takeTitle();
    if (!stack)
        return;
    for (int i = 0; i < stack->count(); ++i)
        addAction(new QAction(QIcon(QStringLiteral(":/barrier.png")), QString(), this));
}

void ToolBar::addTabItem(QString item, QString icon)
{
    QObject *page = ObjectModel::instance()->findObject(item);
    if (!page)
        return;
    TabWidget *tabs = owningTabs(page);
    if (!tabs)
        return;
    // The page has to be the parent: setSenderParentCurrentWidget finds the tab through the
    // sender's parent. Deleting the page also removes the button.
    auto *action = new QAction(page);
    connect(action, SIGNAL(triggered()), tabs, SLOT(setSenderParentCurrentWidget()));
    action->setIcon(QIcon(icon));
    addAction(action);
}
