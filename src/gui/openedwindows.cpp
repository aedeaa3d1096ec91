#include "openedwindows.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

namespace {

OpenedWindows *s_installed = nullptr;

// Windows of their own that a user works in; popups, tool tips and floating tool bars are not.
bool isOwnWindow(const QWidget *widget)
{
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// Gives the window the keyboard once the events in hand are done, if it is still shown by then.
void activateSoon(QObject *context, QWidget *window)
{
    const QPointer<QWidget> target = window;
    QMetaObject::invokeMethod(
        context,
        [target]() {
            if (target && target->isVisible())
                target->activateWindow();
        },
        Qt::QueuedConnection);
}

} // namespace

OpenedWindows::OpenedWindows(QObject *parent)
    : QObject(parent)
{
}

void OpenedWindows::install()
{
    if (s_installed || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    s_installed = new OpenedWindows(QCoreApplication::instance());
    connect(s_installed, &QObject::destroyed, []() { s_installed = nullptr; });
    QCoreApplication::instance()->installEventFilter(s_installed);
}

QWidget *OpenedWindows::opener(const QWidget *window)
{
    return s_installed ? s_installed->m_openers.value(window).data() : nullptr;
}

bool OpenedWindows::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide && type != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (!isOwnWindow(widget))
        return false;
    if (type == QEvent::Show) {
        if (!event->spontaneous() && !m_openers.contains(widget))
            firstShow(widget);
    } else if (type == QEvent::Hide) {
        if (!event->spontaneous())
            hidden(widget);
    } else if (m_openers.value(widget)) {
        // Reaches the window only when nothing inside it took the key. A dialog rejects on Esc itself.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !qobject_cast<QDialog *>(widget)) {
            widget->close();
            return true;
        }
    }
    return false;
}

void OpenedWindows::firstShow(QWidget *window)
{
    QWidget *opener = QApplication::activeWindow();
    if (!opener || opener == window) {
        QWidget *parent = window->parentWidget();
        opener = parent ? parent->window() : nullptr;
    }
    const bool dialog = qobject_cast<QDialog *>(window);
    // A screen of its own (the main window, a form set to fill the screen) is opened over nothing, and so is a
    // form that shows while a dialog is up (the main window behind the first login).
    const QRect screenArea = opener && opener->screen() ? opener->screen()->availableGeometry() : QRect();
    const bool fills = (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        || (window->testAttribute(Qt::WA_Moved) && screenArea.isValid() && window->geometry().contains(screenArea));
    if (!opener || opener == window || !opener->isVisible() || fills || (!dialog && qobject_cast<QDialog *>(opener)))
        opener = nullptr;
    m_openers.insert(window, opener);
    connect(window, &QObject::destroyed, this, [this, window]() { m_openers.remove(window); });
    if (!opener)
        return;
    // Without a window manager a new window does not get the keyboard by itself: it stays with the opener.
    activateSoon(this, window);
    // A position of its own (from its configuration, or kept from before) stays.
    if (window->testAttribute(Qt::WA_Moved))
        return;
    const QRect over = opener->frameGeometry();
    const QSize size = window->frameGeometry().size();
    QPoint topLeft = over.center() - QPoint(size.width() / 2, size.height() / 2);
    if (screenArea.isValid()) {
        // Whole on the opener's screen where it fits, its top left corner seen where it does not.
        topLeft.setX(qMax(screenArea.left(), qMin(topLeft.x(), screenArea.right() + 1 - size.width())));
        topLeft.setY(qMax(screenArea.top(), qMin(topLeft.y(), screenArea.bottom() + 1 - size.height())));
    }
    window->move(topLeft);
}

void OpenedWindows::hidden(QWidget *window)
{
    QWidget *opener = m_openers.value(window);
    if (!opener)
        return;
    // Without a window manager nobody else gives the keyboard back: it would go nowhere. Asked once the window
    // is gone, so that a dialog's end no longer holds the opener.
    activateSoon(this, opener);
}
