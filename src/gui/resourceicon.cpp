#include "resourceicon.h"

#include <QCoreApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QThread>

namespace {

// The icon of a picture file, read the first time it is drawn or measured: a file's icon decodes the whole
// picture when it is made, and most icons of a screen are on pages and in menus not shown when it starts.
class PictureOnDemand : public QIconEngine
{
public:
    explicit PictureOnDemand(const QString &path)
        : m_path(path)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addFile(fileName, size, mode, state);
    }
    QString key() const override { return QStringLiteral("PictureOnDemand"); }
    QIconEngine *clone() const override
    {
        auto *copy = new PictureOnDemand(m_path);
        copy->m_icon = m_icon;
        copy->m_read = m_read;
        return copy;
    }
    void virtual_hook(int id, void *data) override
    {
        switch (id) {
        case AvailableSizesHook: {
            auto *argument = static_cast<AvailableSizesArgument *>(data);
            argument->sizes = icon().availableSizes(argument->mode, argument->state);
            break;
        }
        case IsNullHook:
            // Asked by every size hint, also of buttons not shown. An icon made from a file path is never null,
            // not even for a missing file, so nothing needs reading to answer.
            *static_cast<bool *>(data) = m_read && m_icon.isNull();
            break;
        default:
            QIconEngine::virtual_hook(id, data);
            break;
        }
    }

private:
    QIcon &icon() const
    {
        if (!m_read) {
            m_icon = QIcon(m_path);
            m_read = true;
        }
        return m_icon;
    }

    const QString m_path;
    mutable QIcon m_icon;
    mutable bool m_read = false;
};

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
        found = cache->insert(path, path.isEmpty() ? QIcon() : QIcon(new PictureOnDemand(path)));
    return found.value();
}
