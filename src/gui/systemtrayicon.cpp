/*
 * Builds a tray icon with its own context menu and lets configuration extend it with a widget,
 * menus and actions looked up by path in the object model. Hiding and showing work in two ways: on
 * the one widget that was set, or, without one, on all visible top-level windows, which are
 * remembered until they are shown again. The message slots differ only in title and icon and share
 * one helper.
 */
#include "systemtrayicon.h"
#include "gui/guilog.h"

#include "registry/objectmodel.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QMenu>
#include <QWidget>

SystemTrayIcon::SystemTrayIcon()
    : QSystemTrayIcon(nullptr)
{
    build();
}

SystemTrayIcon::SystemTrayIcon(QObject *parent)
    : QSystemTrayIcon(parent)
{
    build();
}

void SystemTrayIcon::build()
{
    // Closing the last window must not end the program while it lives on in the tray; the menu's
    // last entry quits it instead.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCCritical(lcGui) << "SystemTrayIcon nije dostupan na ovom OS-u";
    // The tray does not own its context menu; this object does.
    auto *menu = new QMenu;
    m_menu = menu;
    menu->addSeparator();
    connect(menu->addAction(tr("Prikazi")), &QAction::triggered, this, &SystemTrayIcon::showWidgets);
    connect(menu->addAction(tr("Sakrij")), &QAction::triggered, this, &SystemTrayIcon::hideWidgets);
    menu->addSeparator();
    connect(menu->addAction(tr("Izadji")), &QAction::triggered, qApp, &QCoreApplication::quit);
    setContextMenu(menu);
}

SystemTrayIcon::~SystemTrayIcon()
{
    // The icon goes away before its menu is deleted, so it cannot be clicked with the menu gone.
    // Menus and actions inserted by path are not owned by the context menu and survive it.
    hide();
    delete m_menu;
}

void SystemTrayIcon::setDefaultIcon(QString icon)
{
    // Only the signal depends on a change. The images are set on every call, so repeating the same
    // path also brings the default image back after another one was shown.
    if (m_defaultIcon != icon) {
        m_defaultIcon = icon;
        emit defaultIconChanged(m_defaultIcon);
    }
    if (m_widget)
        m_widget->setWindowIcon(QIcon(icon));
    setIcon(QIcon(icon));
}

void SystemTrayIcon::setActiveIcon(QString icon)
{
    if (m_activeIcon == icon)
        return;
    m_activeIcon = icon;
    emit activeIconChanged(m_activeIcon);
}

void SystemTrayIcon::setErrorIcon(QString icon)
{
    if (m_errorIcon == icon)
        return;
    m_errorIcon = icon;
    emit errorIconChanged(m_errorIcon);
}

void SystemTrayIcon::setWidget(QString path)
{
    if (path == m_widgetPath)
        return;
    auto *found = ObjectModel::instance()->findAs<QWidget>(
        path, [&](QObject *) { qCCritical(lcGui) << objectName() << "Nije pronadjen widget za tray icon"; });
    if (!found)
        return;
    // Closing the widget then only hides it.
    found->setAttribute(Qt::WA_DeleteOnClose, false);
    // Together with setDefaultIcon this gives the widget the icon whichever of the two properties
    // is set first.
    if (!m_defaultIcon.isEmpty())
        found->setWindowIcon(QIcon(m_defaultIcon));
    m_widget = found;
    // The path is kept only after a successful lookup, so a path that was not found can be tried
    // again later.
    m_widgetPath = path;
    emit widgetChanged(m_widgetPath);
}

void SystemTrayIcon::addMenu(QString path)
{
    auto *menu = ObjectModel::instance()->findAs<QMenu>(path, [&](QObject *) {
        qCCritical(lcGui) << objectName() << "Nije pronadjen meni za tray icon (addMenu) " << path;
    });
    if (!menu)
        return;
    // New entries go before the present first one: adding A and then B gives B, A. An empty menu
    // yields a null action, and inserting before null appends.
    if (QMenu *context = contextMenu())
        context->insertMenu(context->actions().value(0), menu);
    else
        setContextMenu(menu);
}

void SystemTrayIcon::addAction(QString path)
{
    auto *action = ObjectModel::instance()->findAs<QAction>(path, [&](QObject *) {
        qCCritical(lcGui) << objectName() << "Nije pronadjen meni za tray icon (addAction) " << path;
    });
    if (!action)
        return;
    QMenu *context = contextMenu();
    if (!context) {
        qCCritical(lcGui) << objectName() << "Nije postavljen contextmenu za tray icon";
        return;
    }
    context->insertAction(context->actions().value(0), action);
}

void SystemTrayIcon::balloon(const QString &title, const QString &message, QSystemTrayIcon::MessageIcon icon)
{
    showMessage(title, message, icon, balloonTimeout);
    emit balloonShown(title, message, int(icon), balloonTimeout);
}

void SystemTrayIcon::showInfoMessage(QString message)
{
    balloon(tr("Poruka"), message, QSystemTrayIcon::Information);
}

void SystemTrayIcon::showDebugMessage(QString message)
{
    showInfoMessage(message);
}

void SystemTrayIcon::showWarningMessage(QString message)
{
    balloon(tr("Upozorenje"), message, QSystemTrayIcon::Warning);
}

void SystemTrayIcon::showCriticalMessage(QString message)
{
    balloon(tr("Greska"), message, QSystemTrayIcon::Critical);
}

void SystemTrayIcon::showDefaultIcon()
{
    setIcon(QIcon(m_defaultIcon));
}

void SystemTrayIcon::showActiveIcon()
{
    setIcon(QIcon(m_activeIcon));
}

void SystemTrayIcon::showErrorIcon()
{
    setIcon(QIcon(m_errorIcon));
}

void SystemTrayIcon::hideWidgets()
{
    if (m_widget) {
        m_widget->hide();
    } else {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            // Windows that were hidden already are left out, so showWidgets does not bring up ones
            // that were not on screen.
            if (window->isHidden())
                continue;
            // A window may have been shown by other means since the last hide and still be listed.
            if (!m_hiddenWidgets.contains(window))
                m_hiddenWidgets.append(window);
            window->hide();
        }
    }
    // Ends with the icon visible whatever its state was, which leaves the user a way back to the
    // hidden windows.
    setVisible(false);
    setVisible(true);
}

void SystemTrayIcon::showWidgets()
{
    if (m_widget) {
        m_widget->show();
        return;
    }
    qCCritical(lcGui) << objectName() << m_widgetPath;
    // The list is copied and emptied before anything is shown, so a hide set off by a show starts
    // a new list and does not disturb this loop.
    const QList<QPointer<QWidget>> windows = m_hiddenWidgets;
    m_hiddenWidgets.clear();
    for (const QPointer<QWidget> &window : windows) {
        // Null when the window was destroyed while hidden.
        if (window)
            window->show();
    }
}
