#include "resourceicon.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

namespace {

QHash<QString, QIcon> *cache = nullptr;

void releaseIcons()
{
    delete cache;
    cache = nullptr;
}

} // namespace

QIcon Gui::resourceIcon(const QString &path)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return QIcon(path);
    if (!cache) {
        cache = new QHash<QString, QIcon>();
        // Pictures do not outlive the application that painted them.
        qAddPostRoutine(releaseIcons);
    }
    auto found = cache->constFind(path);
    if (found == cache->constEnd())
        found = cache->insert(path, QIcon(path));
    return found.value();
}
