// Saves pictures of the fiscal printer service form on its first tab, the printer menu and its tool bar.
#include "catalogue/taxmodel.h"
#include "core/clock.h"
#include "core/serviceowner.h"
#include "fakeserviceprinter.h"
#include "fiscal/fiscalprinterform.h"
#include "fiscal/fiscalprintermenu.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    QFile style(QStringLiteral(":/style/pos.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));
    // The clock is set to a fixed moment before any form exists, so a time taken from it is the
    // same in the pictures of every run.
    Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(8, 0)));
    // The tax tab lists no database taxes here.
    ServiceOwner::install(TaxModel::one, new TaxModel(), ServiceOwner::Table);

    // The form and the menu are given the path "/fp" rather than the object, so the printer has to
    // stand under that path before either is set up.
    auto *printer = Screenshot::add<FakeServicePrinter>(QStringLiteral("/fp"), QStringLiteral("FP Kasa 1"));
    // The first three values are yes/no states, the fourth is a number, so the picture shows both
    // kinds.
    printer->defineStatus(1, QStringLiteral("Papir"), true);
    printer->defineStatus(2, QStringLiteral("Fiskalni dan otvoren"), true);
    printer->defineStatus(3, QStringLiteral("Ladica otvorena"), false);
    printer->defineStatus(4, QStringLiteral("Broj racuna"), 1287);
    // Naming the base class calls its own version, even where the fake declares one of the same
    // name.
    printer->FiscalPrinter::setHeader(QStringLiteral("PRODAVNICA CENTAR\nNjegoseva 12, Podgorica"));
    printer->FiscalPrinter::setFooter(QStringLiteral("Hvala na posjeti"));
    printer->setLastError(QStringLiteral("Stampac spreman"));

    FiscalPrinterForm form;
    form.setPrinter(QStringLiteral("/fp"));
    form.resize(1100, 560);
    form.show();
    Screenshot::settle();
    Screenshot::save(&form, QDir(out).filePath(QStringLiteral("fiskalni-servis.png")));

    QMainWindow window;
    // The window is the menu's parent and deletes it.
    auto *menu = new FiscalPrinterMenu(&window);
    menu->setObjectName(QStringLiteral("Fiskalni štampac"));
    menu->setTitle(menu->objectName());
    menu->setPrinter(QStringLiteral("/fp"));
    window.menuBar()->addMenu(menu);
    QToolBar *bar = menu->getToolBar();
    bar->setIconSize(QSize(32, 32));
    window.addToolBar(bar);
    // Emitted by hand once the menu and its tool bar exist, because a signal sent before they
    // connect would be lost to them.
    emit printer->ready();
    window.resize(420, 120);
    window.show();
    Screenshot::settle();
    Screenshot::save(&window, QDir(out).filePath(QStringLiteral("fiskalni-toolbar.png")));

    // popup() returns at once, where exec() would wait for a choice and the picture would not be
    // taken.
    menu->popup(QPoint(0, 0));
    Screenshot::settle();
    Screenshot::save(menu, QDir(out).filePath(QStringLiteral("fiskalni-meni.png")));
    menu->hide();
    return 0;
}
