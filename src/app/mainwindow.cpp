/*
 * Shows the configured objects in one window and handles its users, shifts, tray icon and exit.
 * init walks the registry in path order, puts menus and tool bars on the window, and passes
 * widgets and layouts to placeWidget and placeLayout, which put each into the object its path
 * names as parent. The current user is not kept here but in MainApp, reached through currentUser;
 * login replaces it, and the actions read it. Exit actions only end the event loop, after which
 * main shuts the objects down.
 */
#include "mainwindow.h"
#include "access/accesspointform.h"
#include "app/applog.h"

#include "app/mainapp.h"
#include "gui/hboxlayout.h"
#include "gui/menuinterface.h"
#include "gui/resourceicon.h"
#include "gui/stackedwidget.h"
#include "gui/vboxlayout.h"
#include "registry/objectmodel.h"
#include "ui_mainwindow.h"
#include "users/korisnici.h"
#include "users/korisnik.h"
#include "users/prijava.h"
#include "users/promjenalozinke.h"
#include "users/shift.h"
#include "users/shiftform.h"
#include "users/shiftwatch.h"
#include "users/user.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>
#include <utility>

namespace {

// The target shows the source's window icon from now on.
void followIcon(QWidget *source, QWidget *target)
{
    // The signal reports later changes only, so the present icon has to be copied first.
    target->setWindowIcon(source->windowIcon());
    QObject::connect(source, &QWidget::windowIconChanged, target, &QWidget::setWindowIcon);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    // Only a single screen in portrait moves the tool bars to the top; in other cases the member's
    // initial area stays. init uses the area, so it must be settled before that.
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() == 1 && screens.first()->orientation() == Qt::PortraitOrientation)
        m_toolBarArea = Qt::TopToolBarArea;
    // Creates the actions used below and connects the on_..._triggered slots to them by object
    // name. Renaming an action or its slot alone breaks that link without a compile error.
    ui->setupUi(this);
    // The form's icons are set here, read when first drawn: a form's own icons decode every picture as it is
    // built, and most of these actions sit in a closed menu.
    setWindowIcon(Gui::resourceIcon(QStringLiteral(":/RES/home.png")));
    const std::pair<QAction *, const char *> icons[] = {
        { ui->actionPotvrdi_izlaz, ":/RES/off.png" },
        { ui->actionPrijava_korisnika, ":/RES/Key.png" },
        { ui->actionOdjava_korisnika, ":/RES/Lock.png" },
        { ui->actionLock, ":/RES/Lock.png" },
        { ui->actionSmjena, ":/RES/People.png" },
        { ui->actionKorisnici_u_smjeni, ":/RES/Group.png" },
        { ui->actionKraj_smjene, ":/RES/ExitShift.png" },
        { ui->actionExit, ":/RES/Exit.png" },
        { ui->actionPromjena_lozinke, ":/RES/Writing pencil.png" },
        { ui->actionPodesavanja, ":/RES/Settings.png" },
    };
    for (const auto &[action, path] : icons)
        action->setIcon(Gui::resourceIcon(QString::fromUtf8(path)));
    // Opens filling the screen: the form's own size leaves the bottom of the sales screen off a 1024x768 one.
    setWindowState(windowState() | Qt::WindowMaximized);
    m_shiftLabel = new QLabel(this);
    m_shiftLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Both labels have stretch 1, so they share the status bar equally: shift user on the left,
    // window size on the right.
    statusBar()->addWidget(m_shiftLabel, 1);
    updateShiftInfo();
    // A shift may start while the window shows (the sales screen's login when no shift is open).
    connect(ShiftWatch::instance(), &ShiftWatch::currentChanged, this, &MainWindow::updateShiftInfo);
    m_sizeLabel = new QLabel(this);
    m_sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->addWidget(m_sizeLabel, 1);
    // An entry in the menu bar is shown through the menu's action, so the action is hidden, not
    // the menu.
    ui->menuAccessControl->menuAction()->setVisible(false);
    // Null if "/" holds no MainApp; currentUser then returns null as well, which is why its
    // callers test the result.
    m_app = ObjectModel::instance()->findAs<MainApp>(QStringLiteral("/"));
}

MainWindow::~MainWindow()
{
    // Frees only the structure of pointers; the widgets are children of the window and go with it.
    delete ui;
}

void MainWindow::init()
{
    setWindowTitle(objectName());
    ObjectModel *model = ObjectModel::instance();
    // Paths registered during the walk are not visited.
    QStringList paths = model->pathMap.keys();
    // A parent's path is the beginning of its child's and so sorts first: "/main" before
    // "/main/tabs". The order also decides how menus, bars and tabs follow each other, and it
    // compares text, so "/tabs/10" comes before "/tabs/2".
    std::sort(paths.begin(), paths.end());
    for (const QString &path : qAsConst(paths)) {
        QObject *object = model->pathMap.value(path, nullptr);
        if (!object)
            continue;
        // The tests down to the tool bar interface are separate, not a chain: one form can offer a
        // menu and a tool bar and still be placed as a widget itself.
        if (auto *provider = qobject_cast<MenuInterface *>(object)) {
            if (QMenu *menu = provider->getMenu())
                menuBar()->addMenu(menu);
        }
        if (auto *menu = qobject_cast<QMenu *>(object)) {
            menu->setTitle(menu->objectName());
            menuBar()->addMenu(menu);
        }
        if (auto *bar = qobject_cast<QToolBar *>(object)) {
            // Gives the bar a second path built from its name, such as "/qtb-mainToolBar", under
            // which it can be looked up. Bars that come from another object get "/tbi-" instead.
            model->registerObject(QStringLiteral("/qtb-") + bar->objectName(), bar);
            addToolBar(m_toolBarArea, bar);
        }
        if (auto *provider = qobject_cast<ToolBarInterface *>(object)) {
            if (QToolBar *bar = provider->getToolBar()) {
                model->registerObject(QStringLiteral("/tbi-") + bar->objectName(), bar);
                addToolBar(m_toolBarArea, bar);
            }
        }
        if (auto *widget = qobject_cast<QWidget *>(object))
            placeWidget(path, widget);
        else if (auto *layout = qobject_cast<QLayout *>(object))
            placeLayout(path, layout);
    }
}

// Tells whether a central widget may be set: yes if there is none, or if neither it nor anything
// beneath it is registered, as with an empty page. A refusal is logged here, so callers simply
// skip the placing.
bool MainWindow::centralFree(QMainWindow *window, const char *kind, const QString &path)
{
    QWidget *central = window->centralWidget();
    if (!central)
        return true;
    // Replacing the central widget deletes it, and with it whatever configured objects it holds.
    const QList<QObject *> registered = ObjectModel::instance()->pathMap.values();
    // A set, because membership is tested for every object below the central widget until one is
    // found.
    const QSet<QObject *> known(registered.cbegin(), registered.cend());
    bool holds = known.contains(central);
    const QList<QObject *> inside = central->findChildren<QObject *>();
    for (int i = 0; !holds && i < inside.size(); ++i)
        holds = known.contains(inside.at(i));
    if (holds)
        qCCritical(lcApp) << objectName() << kind << path << "Centralni widget je vec postavljen";
    return !holds;
}

// Puts a widget into its parent in the way that parent's type requires. StackedWidget is tested
// before QStackedWidget so that it gets the branch that also follows the icon. A parent of none of
// these types leaves the widget where it is.
void MainWindow::placeWidget(const QString &path, QWidget *widget)
{
    // The parent is everything before the last slash: "/main/tabs/sale" has it at index 10, which
    // gives "/main/tabs". For "/main" the index is 0, and without a slash it is -1; both mean
    // there is no parent and the widget is left alone.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 1)
        return;
    QObject *parent = ObjectModel::instance()->findObject(path.left(slash));
    if (!parent) {
        qCCritical(lcApp) << objectName() << ": QWidget objekat " << path << "Nema roditelja";
        return;
    }
    if (auto *window = qobject_cast<QMainWindow *>(parent)) {
        if (centralFree(window, ": QWidget objekat ", path))
            window->setCentralWidget(widget);
    } else if (auto *layout = qobject_cast<QLayout *>(parent)) {
        layout->addWidget(widget);
    } else if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
        tabs->addTab(widget, widget->objectName());
    } else if (auto *stack = qobject_cast<StackedWidget *>(parent)) {
        stack->addWidget(widget);
        // Counted after adding, so 1 means this is the first page. The stack follows the icon of
        // that page only, and later pages do not change it.
        if (stack->count() == 1)
            followIcon(widget, stack);
    } else if (auto *plainStack = qobject_cast<QStackedWidget *>(parent)) {
        plainStack->addWidget(widget);
    } else if (auto *splitter = qobject_cast<QSplitter *>(parent)) {
        splitter->addWidget(widget);
        if (splitter->count() == 1)
            followIcon(widget, splitter);
    }
}

// A layout cannot be shown without a widget, so in tabs, stacks, splitters and main windows a
// plain page is made to carry it. This is also why a layout without a parent path is logged, while
// such a widget is not.
void MainWindow::placeLayout(const QString &path, QLayout *layout)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // A path without any "/" is refused like a top-level one.
    if (slash < 1) {
        qCCritical(lcApp) << objectName() << ": QLayout " << path << "Nema roditelja";
        return;
    }
    QObject *parent = ObjectModel::instance()->findObject(path.left(slash));
    if (!parent)
        return;
    if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
        auto *page = new QWidget(tabs);
        page->setLayout(layout);
        tabs->addTab(page, layout->objectName());
    } else if (auto *stack = qobject_cast<StackedWidget *>(parent)) {
        auto *page = new QWidget;
        // The page stands in for the layout inside the stack, so it takes the layout's icon now
        // and follows each later change. Other kinds of layout leave the page without one.
        if (auto *box = qobject_cast<VBoxLayout *>(layout)) {
            connect(box, &VBoxLayout::windowIconChanged, page, &QWidget::setWindowIcon);
            page->setWindowIcon(QIcon(box->icon()));
        } else if (auto *box = qobject_cast<HBoxLayout *>(layout)) {
            connect(box, &HBoxLayout::windowIconChanged, page, &QWidget::setWindowIcon);
            page->setWindowIcon(QIcon(box->icon()));
        }
        page->setLayout(layout);
        stack->addWidget(page);
    } else if (auto *plainStack = qobject_cast<QStackedWidget *>(parent)) {
        auto *page = new QWidget;
        page->setLayout(layout);
        plainStack->addWidget(page);
    } else if (auto *splitter = qobject_cast<QSplitter *>(parent)) {
        auto *pane = new QWidget;
        pane->setLayout(layout);
        splitter->addWidget(pane);
    } else if (auto *window = qobject_cast<QMainWindow *>(parent)) {
        // Asked before the page is made, so a refusal leaves no unused widget behind.
        if (!centralFree(window, ": QLayout ", path))
            return;
        auto *central = new QWidget;
        central->setLayout(layout);
        window->setCentralWidget(central);
    } else if (auto *widget = qobject_cast<QWidget *>(parent)) {
        // The tab widgets, stacks, splitters and main windows tested above are QWidgets too, so
        // this branch has to stay after them. Qt refuses the layout if the widget already has one.
        widget->setLayout(layout);
    } else if (auto *box = qobject_cast<QBoxLayout *>(parent)) {
        box->addLayout(layout, 0);
    }
}

// Builds a bar with an exit and a shift action. It has no parent until it is added to a window;
// the actions belong to the bar and go with it.
QToolBar *MainWindow::newToolBar()
{
    auto *bar = new QToolBar;
    bar->setWindowTitle(objectName());
    bar->setToolTip(objectName());
    bar->setObjectName(QStringLiteral("mainToolBar"));

    auto *exit = new QAction(Gui::resourceIcon(QStringLiteral(":/RES/off.png")), tr("Potvrdi izlaz"), bar);
    exit->setObjectName(QStringLiteral("actionPotvrdi_izlaz"));
    exit->setVisible(true);
    // Connected by hand: the link by object name is made once in setupUi, and this action is
    // created later, although it bears the same name as the form's.
    connect(exit, &QAction::triggered, this, &MainWindow::on_actionPotvrdi_izlaz_triggered);

    auto *shift = new QAction(Gui::resourceIcon(QStringLiteral(":/RES/People.png")), tr("Smjena"), bar);
    shift->setObjectName(QStringLiteral("actionSmjena"));
    connect(shift, &QAction::triggered, this, &MainWindow::on_actionSmjena_triggered);

    bar->addAction(exit);
    bar->addSeparator();
    bar->addAction(shift);
    return bar;
}

// Switches to the layout with all bars on top. The new area alone would affect only bars that are
// added later, so those already in the window are moved one by one.
void MainWindow::responsive()
{
    m_toolBarArea = Qt::TopToolBarArea;
    ResponsiveWidget::isResponsive = true;
    const QList<QToolBar *> bars = findChildren<QToolBar *>();
    for (QToolBar *bar : bars) {
        removeToolBar(bar);
        addToolBar(Qt::TopToolBarArea, bar);
        // removeToolBar also hides the bar, and adding it again does not bring it back into view.
        bar->show();
    }
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_sizeLabel->setText(QStringLiteral("%1x%2").arg(width()).arg(height()));
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Where no window manager maximises it (a till that runs this program alone), a maximised window takes the
    // screen itself: the form's own size leaves the sales screen's amounts and keys cut on a 1024x768 screen.
    if (!event->spontaneous() && !m_shownOnce) {
        // Spontaneous events come from the window system, for example on return from the minimised
        // state. With the flag this block runs for the program's first show only, so coming back
        // from the tray keeps the size and focus.
        m_shownOnce = true;
        if (QScreen *screen = QGuiApplication::primaryScreen(); screen && (windowState() & Qt::WindowMaximized))
            setGeometry(screen->availableGeometry());
        // The objects made after the window may have started a shift (the sales screen's login at start).
        updateShiftInfo();
        // Without a window manager nothing gives the window the keyboard: typed text would still reach its
        // field, its keys (F9, F10) nothing. Asked once it is on the screen.
        QMetaObject::invokeMethod(
            this,
            [this]() {
                // By the time this queued call runs, a login dialog may be open; it must keep the
                // keyboard.
                if (!isVisible() || QApplication::activeModalWidget())
                    return;
                activateWindow();
                raise();
                // A field that already has the focus keeps it; the window takes the keys only when
                // none does.
                if (!focusWidget())
                    setFocus(Qt::ActiveWindowFocusReason);
            },
            Qt::QueuedConnection);
    }
    QMainWindow::showEvent(event);
}

void MainWindow::fitScreen()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
}

void MainWindow::setOnTop()
{
    // Shows a hidden window and also clears the minimised, maximised and full-screen states, so a
    // maximised window returns to its normal size.
    showNormal();
    activateWindow();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void MainWindow::wakeLock() { }

// The pointer leads into MainApp's own member, so a write through it changes the user for the
// whole application, and it must not be deleted.
Korisnik *MainWindow::currentUser() const
{
    return m_app ? &m_app->korisnik : nullptr;
}

// Runs the login dialog and waits for it. The mask names the rights the user must have; 0 asks for
// none in particular. The current user is overwritten only after an accepted login, so a cancelled
// one changes nothing.
bool MainWindow::login(unsigned long long mask)
{
    Prijava dialog;
    dialog.potrebnoPravo = mask;
    dialog.exec();
    // A refused right leaves the flag set and the id 0: nobody logged in.
    const bool accepted = dialog.prijavljen && dialog.korisnik.id != 0;
    if (accepted) {
        if (Korisnik *user = currentUser())
            *user = dialog.korisnik;
    }
    return accepted;
}

void MainWindow::hideTrayIcon()
{
    if (m_trayIcon)
        m_trayIcon->hide();
}

void MainWindow::updateShiftInfo()
{
    const User *user = Shift::instance()->user();
    // A user made at this start is in the user model only from the next one: the shift's own reading names it.
    const QString name = user ? user->username() : Shift::currentUserName();
    // "korisnik?" appears when neither the user model nor the shift's own reading gives a name.
    m_shiftLabel->setText(name.isEmpty() ? QStringLiteral("korisnik?") : name);
}

// Every bit of the mask must be present: with mask 5, rights 7 pass, while rights 1 give 1 and
// lead to a login. It returns no result, so the caller has to look at the user again afterwards.
void MainWindow::provjeriPravo(unsigned int mask)
{
    Korisnik *user = currentUser();
    if (!user || (user->getPrava() & mask) == mask)
        return;
    // Cleared before the dialog opens, so that a cancelled login leaves nobody logged in instead
    // of the user who lacked the right.
    user->id = 0;
    login(mask);
}

void MainWindow::on_actionPrijava_korisnika_triggered()
{
    if (login(0)) {
        Korisnik *user = currentUser();
        // A user's own title wins; otherwise a window named "Kasa" and the user name "user1" give
        // "Kasa - user1".
        setWindowTitle(user && !user->naslov.isEmpty()
                           ? user->naslov
                           : objectName() + QStringLiteral(" - ") + (user ? user->korisnickoIme : QString()));
    }
}

void MainWindow::on_actionOdjava_korisnika_triggered()
{
    if (Korisnik *user = currentUser())
        user->Odjavi();
    setWindowTitle(QStringLiteral(" - "));
}

void MainWindow::on_actionSmjena_triggered()
{
    // The shift action asks for a login each time, even when someone is logged in, so Smjena runs
    // for the person who has just signed in.
    if (!login(0))
        return;
    if (Korisnik *user = currentUser())
        user->Smjena();
    if (m_app)
        emit m_app->shiftChanged();
    updateShiftInfo();
}

void MainWindow::on_actionKraj_smjene_triggered()
{
    hideTrayIcon();
    // The shift is ended before the exit is requested, while the configured objects still exist;
    // main shuts them down once the loop has stopped.
    Korisnik::endShift();
    QCoreApplication::exit(0);
}

// Leaves without calling endShift, unlike the end-of-shift action.
void MainWindow::on_actionExit_triggered()
{
    hideTrayIcon();
    QCoreApplication::exit(0);
}

void MainWindow::on_actionPotvrdi_izlaz_triggered()
{
    qCDebug(lcApp) << objectName() << "Pokrenuto gašenje aplikacije";
    hideTrayIcon();
    QCoreApplication::exit(0);
}

void MainWindow::on_actionPromjena_lozinke_triggered()
{
    Korisnik *user = currentUser();
    // Id 0 stands for nobody logged in, as in login and provjeriPravo.
    if (!user || user->id == 0) {
        qCCritical(lcApp).noquote() << " Korisnik nije prijavljen";
        return;
    }
    auto *form = new PromjenaLozinke(nullptr);
    form->setKorisnik(user);
    form->show();
}

void MainWindow::on_actionPodesavanja_triggered()
{
    Korisnik *user = currentUser();
    if (!user)
        return;
    // A full copy, because provjeriPravo clears the id and a login replaces the whole user.
    const Korisnik kept = *user;
    provjeriPravo(1);
    // Checked again because provjeriPravo reports nothing. If a user with rights 2 cancels the
    // login, the id is 0, no dialog opens, and the copy below restores that user.
    if (user->id != 0 && (user->getPrava() & 1) != 0) {
        // show returns at once, so the earlier user is back in place while this dialog is still
        // open.
        auto *dialog = new Korisnici();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    }
    // A login made for this action lasts only for it.
    *user = kept;
}

void MainWindow::on_actionKorisnici_u_smjeni_triggered()
{
    auto *form = new ShiftForm(nullptr);
    // The form has no parent to delete it, so closing it has to free it.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
}

void MainWindow::on_actionAccessControlForm_triggered()
{
    // Unbound: it shows that it is not configured.
    auto *form = new AccessPointForm(nullptr);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
}

void MainWindow::on_actionDotest_triggered() { }

void MainWindow::on_actionKartice_triggered() { }

void MainWindow::on_actionLock_triggered() { }

void MainWindow::Prikazi() { }

void MainWindow::setIcon(QString icon)
{
    // The same path again changes nothing and sends no signal. The new path is stored before
    // iconChanged goes out, so a receiver that reads it back gets the new value.
    if (icon == m_icon)
        return;
    setWindowIcon(QIcon(icon));
    m_icon = icon;
    emit iconChanged(icon);
}

void MainWindow::createTrayIcon()
{
    auto *tray = new QSystemTrayIcon(this);
    // Takes the path as it is now, and setIcon does not touch the tray, so the icon should be set
    // first. Without a path the tray icon is empty.
    tray->setIcon(m_icon.isEmpty() ? QIcon() : QIcon(m_icon));
    m_trayIcon = tray;
    connect(tray, &QSystemTrayIcon::activated, this, &MainWindow::trayAction);
    tray->show();
}

void MainWindow::trayAction(QSystemTrayIcon::ActivationReason reason)
{
    // Only a plain click switches the window between shown and hidden; a double click or a request
    // for the context menu is ignored.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    setVisible(!isVisible());
}
