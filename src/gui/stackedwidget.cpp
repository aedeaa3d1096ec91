/*
 * Keeps one checkable tool bar action for each page and makes the action a child of its page. That
 * parent link is the only record of which button belongs to which page: it serves the lookup, the
 * switch on a click, and the removal of the button when the page is destroyed. A click runs
 * through toolBarActivateWidget, which shows the page and then leaves only its button checked.
 */
#include "stackedwidget.h"

#include <QAction>
#include <QToolBar>

StackedWidget::StackedWidget(QWidget *parent)
    : QStackedWidget(parent)
{
}

int StackedWidget::addWidget(QWidget *w)
{
    // The bar first: created now, it gives buttons to the pages already here, not to this one twice.
    getToolBar();
    const int index = QStackedWidget::addWidget(w);
    addWidgetToToolBar(w);
    return index;
}

void StackedWidget::addWidgetToToolBar(QWidget *w)
{
    if (!w)
        return;
    QToolBar *bar = getToolBar();
    // A page that newToolBar has already given a button must not get a second one.
    if (!bar || pageAction(bar, w))
        return;
    QAction *action = addPageAction(bar, w);
    // The guarded pointer turns null when the default page is destroyed with its action; the next
    // page added then takes over the role and is shown.
    if (!m_defaultAction) {
        m_defaultAction = action;
        QStackedWidget::setCurrentWidget(w);
        checkOnly(bar, action);
    }
    w->adjustSize();
}

QAction *StackedWidget::pageAction(QToolBar *bar, QWidget *page) const
{
    const QList<QAction *> actions = bar->actions();
    for (QAction *action : actions) {
        if (action->parent() == page)
            return action;
    }
    return nullptr;
}

QAction *StackedWidget::addPageAction(QToolBar *bar, QWidget *page)
{
    auto *action = new QAction(page);
    action->setCheckable(true);
    // Pages may get their icon or title after they were added, so the button follows later changes
    // as well as copying the present values.
    connect(page, &QWidget::windowIconChanged, action, &QAction::setIcon);
    connect(page, &QWidget::windowTitleChanged, action, &QAction::setToolTip);
    action->setIcon(page->windowIcon());
    action->setToolTip(page->windowTitle());
    bar->addAction(action);
    // Only a click or trigger() emits triggered; setChecked does not, so checkOnly cannot call the
    // slot again.
    connect(action, SIGNAL(triggered(bool)), this, SLOT(toolBarActivateWidget(bool)));
    return action;
}

void StackedWidget::checkOnly(QToolBar *bar, QAction *a)
{
    const QList<QAction *> actions = bar->actions();
    for (QAction *action : actions)
        action->setChecked(action == a);
}

QToolBar *StackedWidget::newToolBar()
{
    auto *bar = new QToolBar;
    bar->setWindowTitle(objectName());
    bar->setToolTip(objectName());
    // Pages added past the bar (through the base class) get their buttons now; the shown page stays.
    for (int i = 0; i < count(); ++i) {
        QAction *action = addPageAction(bar, widget(i));
        if (!m_defaultAction)
            m_defaultAction = action;
        if (widget(i) == currentWidget())
            checkOnly(bar, action);
    }
    return bar;
}

void StackedWidget::add(QString object, int location)
{
    Q_UNUSED(object)
    Q_UNUSED(location)
}

void StackedWidget::selectDefault()
{
    // Triggering toggles the button: if it is already checked, the slot receives false and just
    // checks it again.
    if (m_defaultAction)
        m_defaultAction->trigger();
}

void StackedWidget::toolBarActivateWidget(bool activate)
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    if (!activate) {
        // The button of the page shown cannot be unchecked by clicking it.
        action->setChecked(true);
        return;
    }
    if (auto *page = qobject_cast<QWidget *>(action->parent()))
        QStackedWidget::setCurrentWidget(page);
    setCurrentAction(action);
}

void StackedWidget::setCurrentWidget(QWidget *w)
{
    QStackedWidget::setCurrentWidget(w);
}

void StackedWidget::setCurrentAction(QAction *a)
{
    if (QToolBar *bar = getToolBar())
        checkOnly(bar, a);
}
