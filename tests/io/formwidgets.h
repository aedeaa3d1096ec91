#pragma once

#include <QWidget>

// The widget of a form by its object name; a form without it ends the test run.
template<class T> T *child(QWidget &form, const char *name)
{
    T *widget = form.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("%s has no widget %s", qPrintable(form.objectName()), name);
    return widget;
}
