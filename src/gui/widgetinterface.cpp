/*
 * Keeps the first result of newWidget; even a null is not retried.
 */
#include "widgetinterface.h"

QWidget *WidgetInterface::getWidget()
{
    if (m_widget.isEmpty())
        m_widget.append(newWidget());
    return m_widget.first();
}
