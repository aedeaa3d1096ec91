/*
 * Declares a tray icon that is set up through four text properties: three image paths and the path
 * of the widget it serves. The paths are kept as given, while the objects behind them are held by
 * guarded pointers, since windows can be destroyed independently of the icon.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

class QMenu;
class QWidget;

// A configured tray icon: shows and hides the application's windows, shows balloons, switches three images.
class SystemTrayIcon : public QSystemTrayIcon
{
    Q_OBJECT
    Q_PROPERTY(QString defaultIcon READ defaultIcon WRITE setDefaultIcon NOTIFY defaultIconChanged)
    Q_PROPERTY(QString activeIcon READ activeIcon WRITE setActiveIcon NOTIFY activeIconChanged)
    Q_PROPERTY(QString errorIcon READ errorIcon WRITE setErrorIcon NOTIFY errorIconChanged)
    Q_PROPERTY(QString widget READ widget WRITE setWidget NOTIFY widgetChanged)

public:
    // Being invokable, both constructors can be called through the meta-object.
    Q_INVOKABLE SystemTrayIcon();
    Q_INVOKABLE explicit SystemTrayIcon(QObject *parent);
    ~SystemTrayIcon() override;

    QString defaultIcon() const { return m_defaultIcon; }
    QString activeIcon() const { return m_activeIcon; }
    QString errorIcon() const { return m_errorIcon; }
    QString widget() const { return m_widgetPath; }

    // In milliseconds, so ten seconds; the same value is passed to the balloon and to
    // balloonShown.
    static constexpr int balloonTimeout = 10000;

public slots:
    void setDefaultIcon(QString icon);
    // Only stores the path; the image appears with showActiveIcon. The error icon works alike,
    // while the default icon is applied at once.
    void setActiveIcon(QString icon);
    void setErrorIcon(QString icon);
    void setWidget(QString path);
    void addMenu(QString path);
    void addAction(QString path);
    void showInfoMessage(QString message);
    void showDebugMessage(QString message);
    void showWarningMessage(QString message);
    void showCriticalMessage(QString message);
    void showDefaultIcon();
    void showActiveIcon();
    void showErrorIcon();
    void showWidgets();
    void hideWidgets();

signals:
    void defaultIconChanged(QString icon);
    void activeIconChanged(QString icon);
    void errorIconChanged(QString icon);
    void widgetChanged(QString path);
    // Every balloon asked for, also where the platform has no tray to show it.
    void balloonShown(QString title, QString message, int icon, int msecs);

private:
    void build();
    void balloon(const QString &title, const QString &message, QSystemTrayIcon::MessageIcon icon);

    QString m_defaultIcon;
    QString m_widgetPath;
    // Null until setWidget succeeds and again once the widget is destroyed; hideWidgets and
    // showWidgets then work on the top-level windows.
    QPointer<QWidget> m_widget;
    QString m_activeIcon;
    QString m_errorIcon;
    // Filled by hideWidgets when no widget is set, and emptied by showWidgets.
    QList<QPointer<QWidget>> m_hiddenWidgets;
    // The menu made by build(), not one added by path; the destructor deletes it.
    QPointer<QMenu> m_menu;
};
