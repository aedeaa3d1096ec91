#pragma once

#include <QObject>
#include <QString>

// The object a device panel shows, found by path or id. A missing object, or one that is not of the class
// (when a class is given), is logged under the panel's name and gives null.
QObject *findViewee(const QObject *panel, const QString &viewee, const char *className = nullptr);
