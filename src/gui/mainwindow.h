#pragma once

#include "gui/responsivewidget.h"
#include "gui/toolbarinterface.h"

#include <QMainWindow>
#include <QPointer>

class QLabel;
class QLayout;
class QSystemTrayIcon;

namespace Ui {
class MainWindow;
}

// The main window: builds its menus, tool bars and pages from the paths of the configured objects.
class MainWindow : public QMainWindow, public ResponsiveWidget, public ToolBarInterface
{
    Q_OBJECT
    Q_INTERFACES(ToolBarInterface)

public:
    Q_INVOKABLE explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

public slots:
    // Places every registered menu, tool bar, widget and layout under its parent path, in path order.
    void init();
    void setOnTop();
    void fitScreen();
    void responsive() override;

protected slots:
    void resizeEvent(QResizeEvent *event) override;

protected:
    QToolBar *newToolBar() override;

private slots:
    void on_actionPotvrdi_izlaz_triggered();
    void on_actionSmjena_triggered();
    void wakeLock();

private:
    void placeWidget(const QString &path, QWidget *widget);
    void placeLayout(const QString &path, QLayout *layout);
    // False, with a critical line, when the window's central widget holds a configured object.
    bool centralFree(QMainWindow *window, const char *kind, const QString &path);

    Qt::ToolBarArea m_toolBarArea = Qt::LeftToolBarArea;
    QPointer<QSystemTrayIcon> m_trayIcon;
    Ui::MainWindow *ui;
    QLabel *m_sizeLabel = nullptr;
};
