#include "viewee.h"

#include "registry/objectmodel.h"

#include <QByteArray>
#include <QDebug>

QObject *findViewee(const QObject *panel, const QString &viewee, const char *className)
{
    QObject *object = ObjectModel::instance()->findObject(viewee);
    if (!object) {
        qCritical() << panel->objectName() << ": " << viewee << " nije pronadjen";
        return nullptr;
    }
    if (className && !object->qt_metacast(className)) {
        qCritical() << panel->objectName() << ": " << object->objectName()
                    << (QByteArray(" nije klase ") + className + ',').constData();
        return nullptr;
    }
    return object;
}
