// Builds the shell of a small point-of-sale configuration and saves pictures of it.
#include "core/coremessagehandler.h"
#include "gui/hboxlayout.h"
#include "app/mainwindow.h"
#include "gui/messageloggerform.h"
#include "gui/splitter.h"
#include "gui/stackedwidget.h"
#include "gui/tabwidget.h"
#include "gui/vboxlayout.h"
#include "registry/objectmodel.h"

#include "screenshot.h"
#include <QAction>

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>

#include <cstdio>

namespace {

using Screenshot::add;
using Screenshot::save;
using Screenshot::settle;

} // namespace

// Objects are added by path, each parent before the objects below it, then configured through the
// model, fed with sample messages and saved as three pictures. The optional first argument is the
// output directory, by default "screenshots" under the working directory.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    // If the style sheet can't be opened, the pictures are taken with the default style.
    QFile style(QStringLiteral(":/style/pos.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    auto *log = add<CoreMessageHandler>(QStringLiteral("/log"), QStringLiteral("log"));
    add<QObject>(QStringLiteral("/"), QStringLiteral("app"));
    auto *window = add<MainWindow>(QStringLiteral("/gui"), QStringLiteral("POS"));
    auto *stack = add<StackedWidget>(QStringLiteral("/gui/tab"), QStringLiteral("Stranice"));

    auto *sale = add<Splitter>(QStringLiteral("/gui/tab/1h"), QStringLiteral("Prodaja"));
    auto *items = add<QListWidget>(QStringLiteral("/gui/tab/1h/1retail"), QStringLiteral("Racun"));
    items->setWindowIcon(QIcon(QStringLiteral(":/RES/home.png")));
    items->setWindowTitle(QStringLiteral("Prodaja"));
    items->addItems({ QStringLiteral("Kafa espresso          1 x 1.20"),
                      QStringLiteral("Voda 0.5 l             2 x 1.00"),
                      QStringLiteral("Sendvic                1 x 3.50") });
    auto *tabs = add<TabWidget>(QStringLiteral("/gui/tab/1h/2tab"), QStringLiteral("Alati"));
    auto *keys = add<VBoxLayout>(QStringLiteral("/gui/tab/1h/2tab/1keys"), QStringLiteral("Tastatura"));
    auto *amount = add<QSpinBox>(QStringLiteral("/gui/tab/1h/2tab/1keys/1amount"), QStringLiteral("kolicina"));
    amount->setValue(1);
    auto *pay = add<QPushButton>(QStringLiteral("/gui/tab/1h/2tab/1keys/2pay"), QStringLiteral("naplata"));
    pay->setText(QStringLiteral("Naplata"));
    add<QLabel>(QStringLiteral("/gui/tab/1h/2tab/2info"), QStringLiteral("Info"))->setText(QStringLiteral("Smjena 1"));
    Q_UNUSED(tabs)

    auto *logger = add<MessageLoggerForm>(QStringLiteral("/gui/tab/2log"), QStringLiteral("Poruke"));
    auto *people = add<HBoxLayout>(QStringLiteral("/gui/tab/3users"), QStringLiteral("Korisnici"));
    add<QLabel>(QStringLiteral("/gui/tab/3users/1who"), QStringLiteral("ko"))->setText(QStringLiteral("Operater: Ana"));

    ObjectModel *model = ObjectModel::instance();
    // Runs after the pages have been added, as a list of calls separated by semicolons.
    model->init(window, QStringLiteral("init();show();responsive()"));
    model->init(sale, QStringLiteral("sizes=620,380"));
    // The value is percent-encoded: %3A is a colon and %2F a slash, so it reads :/RES/People.png.
    model->init(people, QStringLiteral("icon=%3A%2FRES%2FPeople.png"));
    // Set before the messages below are sent, one for each of the four levels, so that the debug
    // one is covered too.
    logger->findChild<QCheckBox *>(QStringLiteral("debug"))->setChecked(true);
    qInfo() << "POS"
            << "Pokrenuta kasa";
    qDebug() << "/gui/tab"
             << "Stranica dodata";
    qWarning() << "Printer"
               << "Nema papira";
    qCritical() << "Printer"
                << "Greska u komunikaciji";

    // A fixed size keeps the pictures comparable between runs; settle() comes before each change
    // of view is saved.
    window->resize(1000, 640);
    settle();
    save(window, out + QStringLiteral("/mainwindow.png"));
    // Index 1 is the second action of the toolbar, which brings up the message page for the next
    // picture.
    stack->getToolBar()->actions().at(1)->trigger();
    settle();
    save(window, out + QStringLiteral("/messagelogger.png"));
    save(stack->getToolBar(), out + QStringLiteral("/toolbar.png"));
    // The window goes before the message handler, the reverse of their creation, and both go
    // before the QApplication, which widgets must not outlive.
    delete window;
    delete log;
    return 0;
}
