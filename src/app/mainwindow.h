#pragma once

#include "gui/responsivewidget.h"
#include "gui/toolbarinterface.h"

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>

class QLabel;
class QLayout;
class QSystemTrayIcon;

namespace Ui {
class MainWindow;
}

class Korisnik;
class MainApp;

// The main window: builds its menus, tool bars and pages from the paths of the configured objects; its own
// menu logs users in and out and starts and ends shifts for the application's current user.
class MainWindow : public QMainWindow, public ResponsiveWidget, public ToolBarInterface
{
    Q_OBJECT
    Q_INTERFACES(ToolBarInterface)

public:
    Q_INVOKABLE explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)

    QString icon() const { return m_icon; }
    // Runs a login for the mask unless the current user holds every bit of it.
    void provjeriPravo(unsigned int mask);

signals:
    void iconChanged(QString icon);

public slots:
    // Places every registered menu, tool bar, widget and layout under its parent path, in path order.
    void init();
    void trayAction(QSystemTrayIcon::ActivationReason reason);
    void setOnTop();
    void createTrayIcon();
    void fitScreen();
    void setIcon(QString icon);
    void responsive() override;
    void updateShiftInfo();

protected slots:
    void resizeEvent(QResizeEvent *event) override;

protected:
    QToolBar *newToolBar() override;
    void showEvent(QShowEvent *event) override;

private slots:
    void on_actionDotest_triggered();
    void on_actionPromjena_lozinke_triggered();
    void on_actionSmjena_triggered();
    void on_actionKartice_triggered();
    void on_actionAccessControlForm_triggered();
    void Prikazi();
    void on_actionPodesavanja_triggered();
    void on_actionOdjava_korisnika_triggered();
    void on_actionPrijava_korisnika_triggered();
    void on_actionPotvrdi_izlaz_triggered();
    void on_actionKraj_smjene_triggered();
    void on_actionLock_triggered();
    void on_actionExit_triggered();
    void on_actionKorisnici_u_smjeni_triggered();
    void wakeLock();

private:
    void placeWidget(const QString &path, QWidget *widget);
    void placeLayout(const QString &path, QLayout *layout);
    // False, with a critical line, when the window's central widget holds a configured object.
    bool centralFree(QMainWindow *window, const char *kind, const QString &path);

    // The current user is the application object's; null when "/" is no application object.
    Korisnik *currentUser() const;
    // Runs a login dialog for the mask; true, with the login taken over, when it accepted a user.
    bool login(unsigned long long mask);
    void hideTrayIcon();

    Qt::ToolBarArea m_toolBarArea = Qt::LeftToolBarArea;
    QPointer<MainApp> m_app;
    QString m_icon;
    QLabel *m_shiftLabel = nullptr;
    QPointer<QSystemTrayIcon> m_trayIcon;
    Ui::MainWindow *ui;
    QLabel *m_sizeLabel = nullptr;
    // The first show has given a maximised window the screen and shown the shift of that moment.
    bool m_shownOnce = false;
};
