// A generic Qt plugin that a benchmark loads into a program it starts (QT_QPA_GENERIC_PLUGINS=kasafirstpaint, with
// its folder in QT_PLUGIN_PATH), so that the program is timed as it ships: at the first paint of a widget of the
// class KASA_FIRST_PAINT_CLASS (any window when unset) it writes the steady clock in nanoseconds to the file
// KASA_FIRST_PAINT_FILE and ends the program's event loop, which then shuts down as it always does.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QWidget>

#include <chrono>

namespace {

class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch()
        : m_className(qgetenv("KASA_FIRST_PAINT_CLASS"))
        , m_file(QString::fromLocal8Bit(qgetenv("KASA_FIRST_PAINT_FILE")))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_done || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        const auto *widget = static_cast<QWidget *>(watched);
        const bool wanted = m_className.isEmpty() ? widget->isWindow() : watched->inherits(m_className.constData());
        if (!wanted)
            return QObject::eventFilter(watched, event);
        m_done = true;
        const auto painted
            = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
        QFile file(m_file);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray::number(qint64(painted)));
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    const QByteArray m_className;
    const QString m_file;
    bool m_done = false;
};

} // namespace

class FirstPaintPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "firstpaint.json")

public:
    QObject *create(const QString &key, const QString &) override
    {
        return key.compare(QLatin1String("kasafirstpaint"), Qt::CaseInsensitive) == 0 ? new FirstPaintWatch() : nullptr;
    }
};

#include "firstpaint.moc"
