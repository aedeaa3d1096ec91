#pragma once

#include <QList>
#include <QObject>

class QWidget;

// How a configured object offers a widget.
class WidgetInterface
{
public:
    // Creates the widget on the first call; every later call returns that same widget.
    QWidget *getWidget();

protected:
    virtual QWidget *newWidget() = 0;

private:
    QList<QWidget *> m_widget;
};

Q_DECLARE_INTERFACE(WidgetInterface, "tervanok.WidgetInterface")
