/*
 * Selects the tab page whose child object sent the signal.
 */
#include "tabwidget.h"

TabWidget::TabWidget(QWidget *parent)
    : QTabWidget(parent)
{
}

void TabWidget::setSenderParentCurrentWidget()
{
    // Null when the slot is called directly instead of by a signal.
    QObject *source = sender();
    if (!source)
        return;
    auto *page = qobject_cast<QWidget *>(source->parent());
    if (page && indexOf(page) >= 0)
        setCurrentWidget(page);
}
