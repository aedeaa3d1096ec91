/*
 * Looks up an object for a panel and checks its class by name, so callers need to handle only a
 * null result.
 */
#include "viewee.h"
#include "io/iolog.h"

#include "registry/objectmodel.h"

#include <QByteArray>
#include <QDebug>

QObject *findViewee(const QObject *panel, const QString &viewee, const char *className)
{
    QObject *object = ObjectModel::instance()->findObject(viewee);
    if (!object) {
        qCCritical(lcIo) << panel->objectName() << ": " << viewee << " nije pronadjen";
        return nullptr;
    }
    // qt_metacast also accepts the name of a base class, so derived objects pass.
    if (className && !object->qt_metacast(className)) {
        qCCritical(lcIo) << panel->objectName() << ": " << object->objectName()
                         << (QByteArray(" nije klase ") + className + ',').constData();
        return nullptr;
    }
    return object;
}
