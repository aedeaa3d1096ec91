/*
 * Copies files from the resource tree, whose paths start with ":", to disk under the working
 * directory. requireFile brings out one file on demand, while extractAll walks the whole tree
 * through the recursive extractFolder. QFile::copy refuses to overwrite, so files already on disk
 * stay as they are.
 */
#include "resourcebrowser.h"

#include "gui/guilog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Folders before their contents, every entry once.
void extractFolder(const QString &folder, const QDir &destination)
{
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.filePath();
        // For ":/img/a.png" mid(1) gives "/img/a.png", which is appended to the destination; for a
        // folder mid(2) also drops the slash, so that mkpath takes the path as relative to
        // destination.
        const QString target = destination.path() + path.mid(1);
        qCDebug(lcGui) << path << target;
        if (entry.isDir()) {
            destination.mkpath(path.mid(2));
            extractFolder(path, destination);
        } else {
            QFile::copy(path, target);
        }
    }
}

} // namespace

ResourceBrowser::ResourceBrowser(QObject *parent)
    : QObject(parent)
{
}

void ResourceBrowser::requireFile(const QString &folder, const QString &file)
{
    // Names may come from database rows: they must not reach outside the folder.
    if (file.isEmpty() || file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\'))
        || file.contains(QLatin1String(".."))) {
        qCWarning(lcGui) << "Kopiranje iz resursa odbijeno, neispravno ime fajla" << file;
        return;
    }
    const QString workingDirectory = QDir::currentPath();
    const QString target = workingDirectory + folder + file;
    if (QFileInfo::exists(target))
        return;
    const QString source = QLatin1Char(':') + folder + file;
    // The folder is made only when the resource exists, so a wrong name leaves no empty folder
    // behind; QFile::copy creates none itself.
    if (QFileInfo::exists(source))
        QDir().mkpath(workingDirectory + folder);
    const bool copied = QFile::copy(source, target);
    qCDebug(lcGui).noquote() << QStringLiteral("Kopiranje iz resursa %1 => %2 %3")
                                    .arg(source, target, copied ? QStringLiteral("true") : QStringLiteral("false"));
}

void ResourceBrowser::extractAll()
{
    QDir(QDir::currentPath()).mkdir(QStringLiteral("resources"));
    const QDir destination(QDir::currentPath() + QStringLiteral("/resources"));
    extractFolder(QStringLiteral(":"), destination);
}
