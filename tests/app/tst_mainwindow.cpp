/*
 * Checks how the main window builds its interface from objects registered under paths. A test
 * fills a Tree with widgets, layouts, menus and tool bars, calls MainWindow::init(), and the
 * window then puts them into the parent named by the front part of their path, with siblings in
 * text order. The tests read the result back from the Qt containers, the menu bar and the tool bar
 * areas, and also check what is logged and left alone when an object has no place. Objects must be
 * added before init(), since that call does the walk. The last tests cover window size, state and
 * exit.
 */
#include "app/mainwindow.h"
#include "gui/hboxlayout.h"
#include "gui/menuinterface.h"
#include "gui/messageloggerform.h"
#include "gui/splitter.h"
#include "gui/stackedwidget.h"
#include "gui/tabwidget.h"
#include "gui/vboxlayout.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// The objects of one configuration, registered under their paths; what nothing adopted goes at the end.
class Tree
{
public:
    // The map is cleared first, so the model keeps no pointers to objects that are about to go.
    // The loop then deletes only what has no parent; an adopted object is left to its parent, and
    // one that is already gone reads as null through its QPointer. Going backwards, the window,
    // added near the start, goes after the later objects, and takes the adopted ones with it.
    ~Tree()
    {
        ObjectModel::instance()->pathMap.clear();
        for (int i = m_objects.size() - 1; i >= 0; --i) {
            QObject *object = m_objects.at(i);
            auto *widget = qobject_cast<QWidget *>(object);
            if (object && !(widget ? widget->parentWidget() != nullptr : object->parent() != nullptr))
                delete object;
        }
    }

    // Makes the object without a parent, so the Tree owns it until the window adopts it. Without a
    // name the last part of the path serves: /gui/tab/1h gives 1h. The name matters, because
    // titles, tab texts and tool bar paths are made from it.
    template<class T> T *add(const QString &path, const QString &name = QString())
    {
        auto *object = new T;
        object->setObjectName(name.isEmpty() ? path.section(QLatin1Char('/'), -1) : name);
        ObjectModel::instance()->registerObject(path, object);
        m_objects.append(object);
        return object;
    }

    // Registers the root and the window but does not call init(), so that a test can add the rest
    // of its tree first.
    MainWindow *window(const QString &path = QStringLiteral("/gui"))
    {
        add<QObject>(QStringLiteral("/"), QStringLiteral("app"));
        return add<MainWindow>(path, QStringLiteral("POS"));
    }

private:
    QList<QPointer<QObject>> m_objects;
};

QStringList actionTexts(QWidget *holder)
{
    QStringList texts;
    for (QAction *action : holder->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QToolBar *registeredBar(const QString &path)
{
    // value() gives null for an unknown path without adding an entry, and the cast gives null for
    // an object of another class, so a caller has to check the result before using it.
    return qobject_cast<QToolBar *>(ObjectModel::instance()->pathMap.value(path));
}

// A device menu: a menu in the menu bar and a tool bar of its own.
class DeviceMenu : public QMenu, public ToolBarInterface
{
    Q_OBJECT
    Q_INTERFACES(ToolBarInterface)

protected:
    // The bar's name comes from the menu's own name, so that must be set before the bar is asked
    // for: Printer gives PrinterBar, which the window registers as /tbi-PrinterBar. The bar starts
    // without a parent and becomes a child of the window when init() places it.
    QToolBar *newToolBar() override
    {
        auto *bar = new QToolBar;
        bar->setObjectName(objectName() + QStringLiteral("Bar"));
        return bar;
    }
};

// Not a menu itself, it offers one.
class MenuProvider : public QObject, public MenuInterface
{
    Q_OBJECT
    Q_INTERFACES(MenuInterface)

public:
    // The menu has no parent to delete it, so the provider does. If no menu was made, or it is
    // already gone, the QPointer is null and the delete does nothing.
    ~MenuProvider() override { delete m_made; }

protected:
    QMenu *newMenu() override
    {
        m_made = new QMenu(QStringLiteral("Prodaja"));
        return m_made;
    }

private:
    QPointer<QMenu> m_made;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void windowAlone()
    {
        Tree tree;
        MainWindow *window = tree.window();
        QCOMPARE(window->size(), QSize(1002, 750));
        QCOMPARE(window->windowTitle(), QStringLiteral("MainWindow"));
        window->init();

        QCOMPARE(window->windowTitle(), QStringLiteral("POS"));
        // The path is made of the prefix /tbi- and the bar's object name, here mainToolBar. A
        // plain QToolBar from the tree gets /qtb- instead, as menusAndToolBars() shows.
        QToolBar *bar = registeredBar(QStringLiteral("/tbi-mainToolBar"));
        QVERIFY(bar);
        QCOMPARE(bar->parent(), window);
        QCOMPARE(bar->windowTitle(), QStringLiteral("POS"));
        QCOMPARE(bar->property("path").toString(), QStringLiteral("/tbi-mainToolBar"));
        QCOMPARE(window->toolBarArea(bar), Qt::LeftToolBarArea);
        QCOMPARE(actionTexts(bar), QStringList({ QStringLiteral("Potvrdi izlaz"), "-", QStringLiteral("Smjena") }));
        QCOMPARE(bar->actions().at(0)->objectName(), QStringLiteral("actionPotvrdi_izlaz"));
        QCOMPARE(bar->actions().at(2)->objectName(), QStringLiteral("actionSmjena"));
        QVERIFY(!bar->actions().at(0)->icon().isNull());
        QVERIFY(!bar->actions().at(2)->icon().isNull());
        QCOMPARE(window->centralWidget()->objectName(), QStringLiteral("centralWidget"));
        QCOMPARE(window->findChildren<QToolBar *>().size(), 1);

        // The window's own menus: the users menu, and the access-control menu hidden.
        const QList<QAction *> menus = window->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus.at(0)->text(), QStringLiteral("Korisnici"));
        QVERIFY(menus.at(0)->isVisible());
        QCOMPARE(menus.at(1)->text(), QStringLiteral("Kontrola pristupa"));
        QVERIFY(!menus.at(1)->isVisible());
        QStringList users;
        // Hidden entries are marked in the text, so one comparison covers order, separators and
        // visibility together. The first three, for login, logout and lock, are expected hidden.
        for (QAction *action : menus.at(0)->menu()->actions())
            users.append(action->isSeparator() ? QStringLiteral("-")
                                               : action->text() + (action->isVisible() ? "" : " (skriveno)"));
        QCOMPARE(
            users,
            QStringList({ "Prijava (skriveno)", "Odjava (skriveno)", "Zaključaj (skriveno)", "Smjena",
                          "Korisnici u smjeni", "Kraj smjene", "Izlaz", "-", "Promjena lozinke", "Podesavanja", "-" }));
        QVERIFY(window->findChild<QAction *>(QStringLiteral("actionDocumentSearch")));

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Showing may have changed the size, so it is asked for again. The label follows through
        // events, hence the waiting comparison: it goes on as soon as the text fits, and 60000 ms
        // is just the upper limit.
        window->resize(1002, 750);
        QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->findChildren<QLabel *>().last()->text(),
                                  QStringLiteral("1002x750"), 60000);
        // No database here: the current shift names no known user.
        QCOMPARE(window->statusBar()->findChildren<QLabel *>().first()->text(), QStringLiteral("korisnik?"));
    }

    // An empty action name stands for the icon of the window itself; the other rows name an action
    // of the form. Logout and lock share one picture.
    void formIcons_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("picture");
        QTest::newRow("window") << QString() << ":/RES/home.png";
        QTest::newRow("login") << "actionPrijava_korisnika"
                               << ":/RES/Key.png";
        QTest::newRow("logout") << "actionOdjava_korisnika"
                                << ":/RES/Lock.png";
        QTest::newRow("lock") << "actionLock"
                              << ":/RES/Lock.png";
        QTest::newRow("shift") << "actionSmjena"
                               << ":/RES/People.png";
        QTest::newRow("shift staff") << "actionKorisnici_u_smjeni"
                                     << ":/RES/Group.png";
        QTest::newRow("end of shift") << "actionKraj_smjene"
                                      << ":/RES/ExitShift.png";
        QTest::newRow("exit") << "actionExit"
                              << ":/RES/Exit.png";
        QTest::newRow("password") << "actionPromjena_lozinke"
                                  << ":/RES/Writing pencil.png";
        QTest::newRow("user management") << "actionPodesavanja"
                                         << ":/RES/Settings.png";
        QTest::newRow("exit from the tool bar") << "actionPotvrdi_izlaz"
                                                << ":/RES/off.png";
    }
    // The form's icons are made when the window is, read when first drawn: each shows its own picture.
    void formIcons()
    {
        QFETCH(QString, action);
        QFETCH(QString, picture);
        Tree tree;
        MainWindow *window = tree.window();
        QIcon icon = window->windowIcon();
        if (!action.isEmpty()) {
            auto *found = window->findChild<QAction *>(action, Qt::FindDirectChildrenOnly);
            QVERIFY(found);
            icon = found->icon();
        }
        QVERIFY(!icon.isNull());
        // QIcon has no comparison of its own, so both are drawn at 32 by 32 and compared as
        // images. The null check comes first because two null icons would give equal empty images.
        QCOMPARE(icon.pixmap(QSize(32, 32)).toImage(), QIcon(picture).pixmap(QSize(32, 32)).toImage());
    }

    void iconAndTray()
    {
        Tree tree;
        MainWindow *window = tree.window();
        QSignalSpy changed(window, &MainWindow::iconChanged);
        QCOMPARE(window->icon(), QString());
        window->setIcon(QStringLiteral(":/RES/Key.png"));
        window->setIcon(QStringLiteral(":/RES/Key.png"));
        // Setting the same path a second time must not emit the signal again.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(window->icon(), QStringLiteral(":/RES/Key.png"));
        QCOMPARE(window->property("icon").toString(), QStringLiteral(":/RES/Key.png"));

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // trayAction() is called directly, so no real click in a system tray is needed. Context
        // must leave the window as it is, while Trigger toggles it: visible, hidden, visible
        // again.
        window->createTrayIcon();
        window->trayAction(QSystemTrayIcon::Context);
        QVERIFY(window->isVisible());
        window->trayAction(QSystemTrayIcon::Trigger);
        QVERIFY(!window->isVisible());
        window->trayAction(QSystemTrayIcon::Trigger);
        QVERIFY(window->isVisible());
    }

    // Builds three levels of nesting. Only direct children become pages of the stack: 1h is page 0
    // and 2log is page 1, while 1retail and 2tab go into the splitter and 2touch into the tab
    // widget. The digits in the paths set the order, and the object names supply the visible
    // texts, such as the tab text Dodir.
    void pageStack()
    {
        Tree tree;
        MainWindow *window = tree.window();
        auto *stack = tree.add<StackedWidget>(QStringLiteral("/gui/tab"), QStringLiteral("Stranice"));
        auto *splitter = tree.add<Splitter>(QStringLiteral("/gui/tab/1h"));
        auto *sale = tree.add<QWidget>(QStringLiteral("/gui/tab/1h/1retail"), QStringLiteral("Kasa"));
        auto *tabs = tree.add<TabWidget>(QStringLiteral("/gui/tab/1h/2tab"));
        auto *touch = tree.add<QWidget>(QStringLiteral("/gui/tab/1h/2tab/2touch"), QStringLiteral("Dodir"));
        auto *log = tree.add<MessageLoggerForm>(QStringLiteral("/gui/tab/2log"), QStringLiteral("Poruke"));
        window->init();

        QCOMPARE(window->centralWidget(), stack);
        QCOMPARE(stack->count(), 2);
        QCOMPARE(stack->widget(0), splitter);
        QCOMPARE(stack->widget(1), log);
        QCOMPARE(splitter->widget(0), sale);
        QCOMPARE(splitter->widget(1), tabs);
        QCOMPARE(tabs->indexOf(touch), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Dodir"));

        // The page bar is registered under the bare prefix, with no name after it. It is the
        // stack's own bar, which the window adopts and places on the left like its main bar.
        QToolBar *pages = registeredBar(QStringLiteral("/tbi-"));
        QVERIFY(pages);
        QCOMPARE(pages, stack->getToolBar());
        QCOMPARE(pages->parent(), window);
        QCOMPARE(window->toolBarArea(pages), Qt::LeftToolBarArea);
        // There is one checkable button for each page, in page order. The first starts checked to
        // match the current page, and triggering the second switches the stack to the log.
        const QList<QAction *> buttons = pages->actions();
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons.at(0)->isCheckable() && buttons.at(1)->isCheckable());
        QVERIFY(buttons.at(0)->isChecked());
        QVERIFY(!buttons.at(1)->isChecked());
        QCOMPARE(buttons.at(1)->toolTip(), QStringLiteral("Poruke"));
        QCOMPARE(stack->currentWidget(), splitter);

        // The splitter carries its first pane's icon to the page button, also when set after the walk.
        sale->setWindowIcon(QIcon(QStringLiteral(":/RES/home.png")));
        // The icon travels upwards from the sale pane to the splitter, then to its page button and
        // to the stack.
        QVERIFY(!splitter->windowIcon().isNull());
        QVERIFY(!buttons.at(0)->icon().isNull());
        QVERIFY(!stack->windowIcon().isNull());

        buttons.at(1)->trigger();
        QCOMPARE(stack->currentWidget(), log);
    }

    // In each row the objects are registered in the opposite order to the one expected, so
    // registration order cannot pass by chance. Paths are compared character by character: 10a
    // comes before 2b because 1 is less than 2, and B (66) comes before a (97).
    void siblingsInTextOrder_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("digit prefixes") << QStringList({ "2log", "1h" }) << QStringList({ "1h", "2log" });
        QTest::newRow("text, not numbers") << QStringList({ "2b", "10a" }) << QStringList({ "10a", "2b" });
        QTest::newRow("upper case first") << QStringList({ "a", "B" }) << QStringList({ "B", "a" });
    }

    void siblingsInTextOrder()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, pages);
        Tree tree;
        MainWindow *window = tree.window();
        auto *stack = tree.add<QStackedWidget>(QStringLiteral("/gui/tab"));
        for (const QString &name : names)
            tree.add<QWidget>(QStringLiteral("/gui/tab/") + name);
        window->init();
        QStringList placed;
        for (int i = 0; i < stack->count(); ++i)
            placed.append(stack->widget(i)->objectName());
        QCOMPARE(placed, pages);
    }

    void missingParentLoggedAndWalkGoesOn()
    {
        Tree tree;
        MainWindow *window = tree.window();
        auto *lost = tree.add<QWidget>(QStringLiteral("/gui/missing/x"));
        auto *panel = tree.add<QWidget>(QStringLiteral("/panel"));
        auto *stack = tree.add<StackedWidget>(QStringLiteral("/gui/tab"));
        auto *page = tree.add<QWidget>(QStringLiteral("/gui/tab/1"));
        // Two messages are expected for the lost widget: a warning from the path search and a
        // critical one from the window, which starts with its object name. The path /gui/missing/x
        // sorts before /gui/tab, so the stack and its page prove that the walk went on after the
        // failure.
        QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path /gui/missing not found\"");
        QTest::ignoreMessage(QtCriticalMsg, "\"POS\" : QWidget objekat  \"/gui/missing/x\" Nema roditelja");
        window->init();
        QCOMPARE(lost->parent(), nullptr);
        // A widget directly under the root does not belong to the window's path, so it stays on
        // its own.
        QCOMPARE(panel->parent(), nullptr);
        QCOMPARE(window->centralWidget(), stack);
        QCOMPARE(stack->widget(0), page);
    }

    // Each container is tried as a plain Qt class, a class of this program, or both. A plain
    // widget or object offers no place for a child widget, so there the child has to stay without
    // a parent.
    void widgetPlacement_data()
    {
        QTest::addColumn<QString>("parentClass");
        QTest::addColumn<bool>("placed");
        QTest::newRow("TabWidget") << QStringLiteral("TabWidget") << true;
        QTest::newRow("QTabWidget") << QStringLiteral("QTabWidget") << true;
        QTest::newRow("StackedWidget") << QStringLiteral("StackedWidget") << true;
        QTest::newRow("QStackedWidget") << QStringLiteral("QStackedWidget") << true;
        QTest::newRow("Splitter") << QStringLiteral("Splitter") << true;
        QTest::newRow("box layout") << QStringLiteral("VBoxLayout") << true;
        QTest::newRow("plain widget") << QStringLiteral("QWidget") << false;
        QTest::newRow("plain object") << QStringLiteral("QObject") << false;
    }

    void widgetPlacement()
    {
        QFETCH(QString, parentClass);
        QFETCH(bool, placed);
        Tree tree;
        MainWindow *window = tree.window();
        auto *host = tree.add<QWidget>(QStringLiteral("/gui/host"));
        // Held as QObject because the parent may be a widget, a layout or neither. It sits one
        // level below the host, which takes the place of the central widget in every row.
        QObject *parent = nullptr;
        if (parentClass == QLatin1String("TabWidget"))
            parent = tree.add<TabWidget>(QStringLiteral("/gui/host/p"));
        else if (parentClass == QLatin1String("QTabWidget"))
            parent = tree.add<QTabWidget>(QStringLiteral("/gui/host/p"));
        else if (parentClass == QLatin1String("StackedWidget"))
            parent = tree.add<StackedWidget>(QStringLiteral("/gui/host/p"));
        else if (parentClass == QLatin1String("QStackedWidget"))
            parent = tree.add<QStackedWidget>(QStringLiteral("/gui/host/p"));
        else if (parentClass == QLatin1String("Splitter"))
            parent = tree.add<Splitter>(QStringLiteral("/gui/host/p"));
        else if (parentClass == QLatin1String("VBoxLayout"))
            parent = tree.add<VBoxLayout>(QStringLiteral("/gui/host/p"));
        else if (parentClass == QLatin1String("QWidget"))
            parent = tree.add<QWidget>(QStringLiteral("/gui/host/p"));
        else
            parent = tree.add<QObject>(QStringLiteral("/gui/host/p"));
        auto *child = tree.add<QWidget>(QStringLiteral("/gui/host/p/child"), QStringLiteral("Stavka"));
        window->init();

        QCOMPARE(window->centralWidget(), host);
        if (!placed) {
            QCOMPARE(child->parentWidget(), nullptr);
            return;
        }
        // Casting to the Qt base class covers the derived class as well. If the child were
        // missing, indexOf() would give -1 and tabText(-1) an empty text, so the comparison fails
        // as it should. The child is the only one, hence index 0 in the other containers.
        if (auto *tabs = qobject_cast<QTabWidget *>(parent))
            QCOMPARE(tabs->tabText(tabs->indexOf(child)), QStringLiteral("Stavka"));
        else if (auto *stack = qobject_cast<QStackedWidget *>(parent))
            QCOMPARE(stack->indexOf(child), 0);
        else if (auto *splitter = qobject_cast<QSplitter *>(parent))
            QCOMPARE(splitter->indexOf(child), 0);
        else
            QCOMPARE(qobject_cast<QLayout *>(parent)->indexOf(child), 0);
    }

    // Unlike a child widget, a layout does find a place in a plain widget, so here every row
    // expects success.
    void layoutPlacement_data()
    {
        QTest::addColumn<QString>("parentClass");
        QTest::newRow("TabWidget") << QStringLiteral("TabWidget");
        QTest::newRow("StackedWidget") << QStringLiteral("StackedWidget");
        QTest::newRow("QStackedWidget") << QStringLiteral("QStackedWidget");
        QTest::newRow("Splitter") << QStringLiteral("Splitter");
        QTest::newRow("plain widget") << QStringLiteral("QWidget");
        QTest::newRow("box layout") << QStringLiteral("HBoxLayout");
    }

    void layoutPlacement()
    {
        QFETCH(QString, parentClass);
        Tree tree;
        MainWindow *window = tree.window();
        auto *host = tree.add<QWidget>(QStringLiteral("/gui/host"));
        // The host gets a layout first, so that the parent under test can itself be a layout
        // nested in another. A parent's path is the beginning of its child's path and therefore
        // sorts before it.
        auto *hostLayout = tree.add<VBoxLayout>(QStringLiteral("/gui/host/0"));
        QObject *parent = nullptr;
        if (parentClass == QLatin1String("TabWidget"))
            parent = tree.add<TabWidget>(QStringLiteral("/gui/host/0/p"));
        else if (parentClass == QLatin1String("StackedWidget"))
            parent = tree.add<StackedWidget>(QStringLiteral("/gui/host/0/p"));
        else if (parentClass == QLatin1String("QStackedWidget"))
            parent = tree.add<QStackedWidget>(QStringLiteral("/gui/host/0/p"));
        else if (parentClass == QLatin1String("Splitter"))
            parent = tree.add<Splitter>(QStringLiteral("/gui/host/0/p"));
        else if (parentClass == QLatin1String("QWidget"))
            parent = tree.add<QWidget>(QStringLiteral("/gui/host/0/p"));
        else
            parent = tree.add<HBoxLayout>(QStringLiteral("/gui/host/0/p"));
        auto *layout = tree.add<VBoxLayout>(QStringLiteral("/gui/host/0/p/box"), QStringLiteral("Kutija"));
        window->init();

        QCOMPARE(window->centralWidget(), host);
        QCOMPARE(host->layout(), hostLayout);
        // One box layout can take another directly, without a widget between them. The new layout
        // is looked for as the last item.
        if (auto *nested = qobject_cast<QBoxLayout *>(parent)) {
            QCOMPARE(layout->parent(), nested);
            QCOMPARE(nested->itemAt(nested->count() - 1)->layout(), layout);
            return;
        }
        // Tabs, stacks and splitters take only widgets, so the layout has to arrive on a holder
        // widget, which becomes the page and carries the layout's name as its tab text. With a
        // plain widget as parent no extra holder is made: the parent itself gets the layout.
        QWidget *holder = layout->parentWidget();
        QVERIFY(holder);
        QCOMPARE(holder->layout(), layout);
        if (auto *tabs = qobject_cast<QTabWidget *>(parent))
            QCOMPARE(tabs->tabText(tabs->indexOf(holder)), QStringLiteral("Kutija"));
        else if (auto *stack = qobject_cast<QStackedWidget *>(parent))
            QCOMPARE(stack->indexOf(holder), 0);
        else if (auto *splitter = qobject_cast<QSplitter *>(parent))
            QCOMPARE(splitter->indexOf(holder), 0);
        else
            QCOMPARE(holder, parent);
    }

    // An empty text means that no such message is expected. A layout directly under the root, or
    // with no slash in its path, gets the window's critical message; an unknown parent gets the
    // warning from the path search.
    void layoutsWithoutPlace_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("critical");
        QTest::addColumn<QString>("warning");
        QTest::newRow("top level") << QStringLiteral("/box")
                                   << QStringLiteral("\"POS\" : QLayout  \"/box\" Nema roditelja") << QString();
        QTest::newRow("no slash") << QStringLiteral("box")
                                  << QStringLiteral("\"POS\" : QLayout  \"box\" Nema roditelja") << QString();
        QTest::newRow("missing parent") << QStringLiteral("/gui/none/box") << QString()
                                        << QStringLiteral(
                                               "\"Search object error, object with path /gui/none not found\"");
    }

    void layoutsWithoutPlace()
    {
        QFETCH(QString, path);
        QFETCH(QString, critical);
        QFETCH(QString, warning);
        Tree tree;
        MainWindow *window = tree.window();
        auto *layout = tree.add<VBoxLayout>(path);
        // The check is needed because ignoreMessage() with an empty text would wait for an empty
        // message and fail the test when none came.
        if (!critical.isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(critical));
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        window->init();
        // The refused layout stays without a parent, so the Tree deletes it, and the window keeps
        // the central widget it was made with.
        QCOMPARE(layout->parent(), nullptr);
        QCOMPARE(window->centralWidget()->objectName(), QStringLiteral("centralWidget"));
    }

    void layoutPageCarriesIcon()
    {
        Tree tree;
        MainWindow *window = tree.window();
        auto *stack = tree.add<StackedWidget>(QStringLiteral("/gui/tab"));
        auto *first = tree.add<HBoxLayout>(QStringLiteral("/gui/tab/1page"));
        auto *second = tree.add<VBoxLayout>(QStringLiteral("/gui/tab/2page"));
        // Set before the walk, so the button must take over an icon that is already there. The
        // second layout has none yet and gets its icon afterwards, which tests the later update.
        first->setIcon(QStringLiteral(":/RES/home.png"));
        window->init();
        const QList<QAction *> buttons = stack->getToolBar()->actions();
        QCOMPARE(buttons.size(), 2);
        QVERIFY(!buttons.at(0)->icon().isNull());
        QVERIFY(buttons.at(1)->icon().isNull());
        // Its own configuration runs after the walk.
        ObjectModel::instance()->init(second, QStringLiteral("icon=:/RES/log.png"));
        QCOMPARE(buttons.at(1)->icon().pixmap(16).toImage(),
                 QIcon(QStringLiteral(":/RES/log.png")).pixmap(16).toImage());
        QCOMPARE(stack->widget(1)->layout(), second);
    }

    void secondCentralWidgetRefused_data()
    {
        QTest::addColumn<bool>("firstIsLayout");
        QTest::addColumn<bool>("secondIsLayout");
        QTest::newRow("widget, then widget") << false << false;
        QTest::newRow("widget, then layout") << false << true;
        QTest::newRow("layout, then widget") << true << false;
    }

    void secondCentralWidgetRefused()
    {
        QFETCH(bool, firstIsLayout);
        QFETCH(bool, secondIsLayout);
        Tree tree;
        MainWindow *window = tree.window();
        // The casts give both branches of the conditional a common type. The path /gui/a sorts
        // before /gui/b, so the first object gets the place. QMainWindow disposes of its old
        // central widget when it is given a new one, so the second has to be refused before it
        // gets that far.
        QPointer<QObject> first
            = firstIsLayout ? static_cast<QObject *>(tree.add<VBoxLayout>("/gui/a")) : tree.add<QWidget>("/gui/a");
        QPointer<QObject> second
            = secondIsLayout ? static_cast<QObject *>(tree.add<VBoxLayout>("/gui/b")) : tree.add<QWidget>("/gui/b");
        QTest::ignoreMessage(QtCriticalMsg,
                             secondIsLayout
                                 ? "\"POS\" : QLayout  \"/gui/b\" Centralni widget je vec postavljen"
                                 : "\"POS\" : QWidget objekat  \"/gui/b\" Centralni widget je vec postavljen");
        window->init();
        QVERIFY(first);
        QVERIFY(second);
        // A layout cannot be a central widget itself, so in that case the window has a holder
        // widget with the layout on it.
        QWidget *central = window->centralWidget();
        if (firstIsLayout)
            QCOMPARE(central->layout(), first.data());
        else
            QCOMPARE(central, first.data());
        QCOMPARE(second->parent(), nullptr);
    }

    void menusAndToolBars()
    {
        Tree tree;
        MainWindow *window = tree.window();
        auto *fp = tree.add<DeviceMenu>(QStringLiteral("/fp-menu"), QStringLiteral("Printer"));
        auto *provider = tree.add<MenuProvider>(QStringLiteral("/pos"));
        auto *tools = tree.add<QMenu>(QStringLiteral("/tools"), QStringLiteral("Alati"));
        auto *bar = tree.add<QToolBar>(QStringLiteral("/bar"), QStringLiteral("Trake"));
        auto *stack = tree.add<StackedWidget>(QStringLiteral("/gui/tab"));
        auto *pageMenu = tree.add<QMenu>(QStringLiteral("/gui/tab/menu"), QStringLiteral("Stranica"));
        window->init();

        // After the window's own two menus the others follow in path order, not in the order they
        // were added: /fp-menu, /gui/tab/menu, /pos, /tools. The entry for /pos is the menu that
        // the provider made, and Alati shows that an untitled menu takes its object name as title.
        QCOMPARE(
            actionTexts(window->menuBar()),
            QStringList({ QStringLiteral("Korisnici"), QStringLiteral("Kontrola pristupa"), QStringLiteral("Printer"),
                          QStringLiteral("Stranica"), QStringLiteral("Prodaja"), QStringLiteral("Alati") }));
        QCOMPARE(tools->title(), QStringLiteral("Alati"));
        // The menu under the stack is used twice, as a page and as an entry in the menu bar.
        QCOMPARE(stack->widget(0), pageMenu);
        // The menu bar shows the menu without adopting it, so it still belongs to the Tree.
        QCOMPARE(tools->parentWidget(), nullptr);
        QVERIFY(provider->getMenu());

        // The plain bar was added as /bar, but init() registers it under a path made from its name
        // and writes that path into its property.
        QCOMPARE(registeredBar(QStringLiteral("/qtb-Trake")), bar);
        QCOMPARE(bar->property("path").toString(), QStringLiteral("/qtb-Trake"));
        QCOMPARE(registeredBar(QStringLiteral("/tbi-PrinterBar")), fp->getToolBar());
        QCOMPARE(window->toolBarArea(bar), Qt::LeftToolBarArea);
        QCOMPARE(window->toolBarArea(fp->getToolBar()), Qt::LeftToolBarArea);
        // The four are the main bar, the stack's page bar, the device menu's bar and the plain
        // one.
        QCOMPARE(window->findChildren<QToolBar *>().size(), 4);
    }

    void responsiveMovesBarsToTop()
    {
        Tree tree;
        MainWindow *window = tree.window();
        tree.add<StackedWidget>(QStringLiteral("/gui/tab"));
        tree.add<QWidget>(QStringLiteral("/gui/tab/1"));
        tree.add<QToolBar>(QStringLiteral("/bar"));
        window->init();
        window->show();
        // The flag is static and shared by all windows. Nothing in this test sets it back, so a
        // test that expects false has to run before this one; Qt Test runs the slots in the order
        // they are declared.
        QCOMPARE(ResponsiveWidget::isResponsive, false);
        ObjectModel::instance()->init(window, QStringLiteral("responsive()"));
        QCOMPARE(ResponsiveWidget::isResponsive, true);
        const QList<QToolBar *> bars = window->findChildren<QToolBar *>();
        QCOMPARE(bars.size(), 3);
        for (QToolBar *bar : bars) {
            QCOMPARE(window->toolBarArea(bar), Qt::TopToolBarArea);
            QVERIFY(bar->isVisible());
        }
    }

    void sizeLabelAndScreen()
    {
        Tree tree;
        MainWindow *window = tree.window();
        window->init();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->resize(640, 480);
        // The shift label comes first, the size label after it.
        const QList<QLabel *> labels = window->statusBar()->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 2);
        QLabel *label = labels.last();
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("640x480"), 60000);
        // Masked, because the alignment may also hold a vertical flag.
        QCOMPARE(label->alignment() & Qt::AlignRight, Qt::AlignRight);

        // The available geometry leaves out areas the desktop reserves, such as a task bar. The
        // window system may apply the change later, hence the wait.
        window->fitScreen();
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QGuiApplication::primaryScreen()->availableGeometry(), 60000);
        window->showMinimized();
        window->setOnTop();
        // Only the minimised flag is tested, as other flags, such as the active one, may be set or
        // not.
        QVERIFY(!(window->windowState() & Qt::WindowMinimized));
        QVERIFY(window->isVisible());
    }

    // Last: it ends an event loop.
    void exitFromToolBar()
    {
        Tree tree;
        MainWindow *window = tree.window();
        window->init();
        QAction *exit = registeredBar(QStringLiteral("/tbi-mainToolBar"))->actions().first();
        QTest::ignoreMessage(QtDebugMsg, "\"POS\" Pokrenuto gašenje aplikacije");
        // The trigger is put off until exec() runs, because a request to quit made before the loop
        // has started would have no effect on it.
        QTimer::singleShot(0, exit, &QAction::trigger);
        // A guard against hanging: if the exit action does not end the loop within 5000 ms, this
        // does so with code 3, and the comparison with 0 fails.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(3); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
