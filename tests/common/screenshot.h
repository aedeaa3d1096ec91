#pragma once

#include "registry/objectmodel.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// Helpers of the programs that save pictures of the widgets.
namespace Screenshot {

// A new object of the class, named and registered under the path, as the loader would make it.
template<class T> T *add(const QString &path, const QString &name)
{
    auto *object = new T;
    object->setObjectName(name);
    ObjectModel::instance()->registerObject(path, object);
    return object;
}

// Lets pending layouts and paints run.
inline void settle(int msecs = 400)
{
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

inline void save(QWidget *widget, const QString &path)
{
    if (widget->grab().save(path))
        std::printf("%s\n", qPrintable(path));
    else
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
}

} // namespace Screenshot
