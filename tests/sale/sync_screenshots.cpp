// Saves pictures of the synchronisation menu and its tool bar, with the send icon in its success state.
#include "database/baza.h"
#include "fiscal/fiscalprinter.h"
#include "gui/activeicon.h"
#include "sale/possync.h"
#include "sale/possyncmenu.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QSqlDatabase>
#include <QToolBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    // The style sheet comes from the program's resources. If it cannot be opened the pictures are
    // still taken, in the default style.
    QFile style(QStringLiteral(":/style/pos.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    // The engine reads its lists at start: an empty database gives empty lists.
    Baza::dbType = QStringLiteral("QSQLITE");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();

    // The path is the link between the two objects: setPosSync below is given the same text, so a
    // change here has to be made there too.
    auto *sync = Screenshot::add<PosSync>(QStringLiteral("/pos-sync"), QStringLiteral("Sinhronizacija"));
    QMainWindow window;
    auto *menu = new PosSyncMenu(&window);
    menu->setObjectName(QStringLiteral("Sinhronizacija"));
    menu->setTitle(menu->objectName());
    menu->setPosSync(QStringLiteral("/pos-sync"));
    window.menuBar()->addMenu(menu);
    QToolBar *bar = menu->getToolBar();
    bar->setIconSize(QSize(32, 32));
    window.addToolBar(bar);
    // The success state is set by hand on the icon, so no synchronisation has to run. It comes
    // before show so that the first painting already has it.
    sync->pushIcon->success();
    window.resize(420, 120);
    window.show();
    Screenshot::settle();
    Screenshot::save(&window, QDir(out).filePath(QStringLiteral("sinhronizacija-toolbar.png")));

    // popup returns at once, where exec would wait for a choice and the picture would never be
    // taken.
    menu->popup(QPoint(0, 0));
    Screenshot::settle();
    Screenshot::save(menu, QDir(out).filePath(QStringLiteral("sinhronizacija-meni.png")));
    menu->hide();
    return 0;
}
