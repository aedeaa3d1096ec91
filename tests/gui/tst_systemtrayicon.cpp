/*
 * Exercises the tray icon object without needing a real desktop tray: messages are watched through
 * a signal, icons through their rendered images, and the menu by triggering its actions. Widgets,
 * menus and actions reach the tray by path, so tests register local objects in the shared
 * ObjectModel first and cleanup() empties its map afterwards. Expected log lines are announced
 * before the call that writes them, because QTest fails a test whose announced message does not
 * arrive. Menu actions are picked by position, so the order checked in contextMenu() also matters
 * to the tests that hide, show and quit.
 */
#include "gui/systemtrayicon.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Without a desktop tray the constructor says so; the object works all the same.
SystemTrayIcon *makeTray()
{
    // The message is announced only when the tray is missing; announcing it on a desktop that has
    // one would fail the test.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        QTest::ignoreMessage(QtCriticalMsg, "SystemTrayIcon nije dostupan na ovom OS-u");
    auto *tray = new SystemTrayIcon;
    tray->setObjectName(QStringLiteral("tray"));
    return tray;
}

// QIcon has no comparison of its own, so two icons count as equal when they render to the same 16
// by 16 image.
QImage imageOf(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Separators become "-", which lets a single list comparison check the order and the grouping.
QStringList entries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

class TestSystemTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    // The model is shared by the whole run while the registered objects are locals of one test; a
    // path left behind would lead the next test to an object that is gone.
    void cleanup() { ObjectModel::instance()->pathMap.clear(); }

    void contextMenu()
    {
        QScopedPointer<SystemTrayIcon> tray(makeTray());
        QVERIFY(tray->contextMenu());
        // The menu opens with a separator even when nothing stands above it; configured entries
        // are later placed before it.
        QCOMPARE(
            entries(tray->contextMenu()),
            QStringList({ "-", QStringLiteral("Prikazi"), QStringLiteral("Sakrij"), "-", QStringLiteral("Izadji") }));
        // Hiding the last window to the tray must not end the application, so Qt's automatic quit
        // has to be off.
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    }

    void balloons_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::newRow("info") << QByteArray("showInfoMessage") << QStringLiteral("Poruka")
                              << int(QSystemTrayIcon::Information);
        // Debug messages have no look of their own and share the title and icon of the info ones.
        QTest::newRow("debug as info") << QByteArray("showDebugMessage") << QStringLiteral("Poruka")
                                       << int(QSystemTrayIcon::Information);
        QTest::newRow("warning") << QByteArray("showWarningMessage") << QStringLiteral("Upozorenje")
                                 << int(QSystemTrayIcon::Warning);
        QTest::newRow("critical") << QByteArray("showCriticalMessage") << QStringLiteral("Greska")
                                  << int(QSystemTrayIcon::Critical);
    }

    void balloons()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QScopedPointer<SystemTrayIcon> tray(makeTray());
        QSignalSpy balloons(tray.data(), &SystemTrayIcon::balloonShown);
        // The slot is called by name, as the data row gives it; invokeMethod returns false if
        // there is no such slot taking a QString.
        QVERIFY(QMetaObject::invokeMethod(tray.data(), slot.constData(), Q_ARG(QString, QStringLiteral("tekst"))));
        QCOMPARE(balloons.count(), 1);
        QCOMPARE(balloons.at(0).at(0).toString(), title);
        QCOMPARE(balloons.at(0).at(1).toString(), QStringLiteral("tekst"));
        QCOMPARE(balloons.at(0).at(2).toInt(), icon);
        QCOMPARE(balloons.at(0).at(3).toInt(), 10000);
    }

    void iconImages()
    {
        QScopedPointer<SystemTrayIcon> tray(makeTray());
        QWidget window;
        ObjectModel::instance()->registerObject(QStringLiteral("/gui"), &window);
        // The widget is set before the icons, because setting the default icon also puts it on
        // that window.
        tray->setWidget(QStringLiteral("/gui"));
        const QString home = QStringLiteral(":/RES/home.png");
        const QString log = QStringLiteral(":/RES/log.png");
        const QString cancel = QStringLiteral(":/RES/Cancel.png");

        QSignalSpy defaults(tray.data(), &SystemTrayIcon::defaultIconChanged);
        tray->setDefaultIcon(home);
        QCOMPARE(imageOf(tray->icon()), imageOf(QIcon(home)));
        QCOMPARE(imageOf(window.windowIcon()), imageOf(QIcon(home)));
        // The same path again: no signal, but the images are set again.
        tray->setIcon(QIcon());
        window.setWindowIcon(QIcon());
        tray->setDefaultIcon(home);
        QCOMPARE(defaults.count(), 1);
        QCOMPARE(imageOf(tray->icon()), imageOf(QIcon(home)));
        QCOMPARE(imageOf(window.windowIcon()), imageOf(QIcon(home)));

        QSignalSpy actives(tray.data(), &SystemTrayIcon::activeIconChanged);
        QSignalSpy errors(tray.data(), &SystemTrayIcon::errorIconChanged);
        tray->setActiveIcon(log);
        tray->setActiveIcon(log);
        tray->setErrorIcon(cancel);
        QCOMPARE(actives.count(), 1);
        QCOMPARE(errors.count(), 1);
        // Setting the active and error icons only stores them; the tray keeps showing the default
        // until one of the show calls below.
        QCOMPARE(imageOf(tray->icon()), imageOf(QIcon(home)));
        tray->showActiveIcon();
        QCOMPARE(imageOf(tray->icon()), imageOf(QIcon(log)));
        tray->showErrorIcon();
        QCOMPARE(imageOf(tray->icon()), imageOf(QIcon(cancel)));
        tray->showDefaultIcon();
        QCOMPARE(imageOf(tray->icon()), imageOf(QIcon(home)));
    }

    void widgetLookup()
    {
        QScopedPointer<SystemTrayIcon> tray(makeTray());
        QWidget window;
        window.setAttribute(Qt::WA_DeleteOnClose);
        QObject notAWidget;
        ObjectModel::instance()->registerObject(QStringLiteral("/gui"), &window);
        ObjectModel::instance()->registerObject(QStringLiteral("/db"), &notAWidget);
        QSignalSpy changed(tray.data(), &SystemTrayIcon::widgetChanged);

        tray->setWidget(QStringLiteral("/gui"));
        tray->setWidget(QStringLiteral("/gui"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tray->widget(), QStringLiteral("/gui"));
        // setWidget takes the attribute off: a window that deleted itself on close could not be
        // brought back from the tray.
        QVERIFY(!window.testAttribute(Qt::WA_DeleteOnClose));

        // An unknown path gives two messages, one from the lookup and one from the tray. "/db"
        // below exists but is not a widget, so there only the tray complains.
        QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path /nema not found\"");
        QTest::ignoreMessage(QtCriticalMsg, "\"tray\" Nije pronadjen widget za tray icon");
        tray->setWidget(QStringLiteral("/nema"));
        QTest::ignoreMessage(QtCriticalMsg, "\"tray\" Nije pronadjen widget za tray icon");
        tray->setWidget(QStringLiteral("/db"));
        // A failed lookup keeps the former widget and sends no signal.
        QCOMPARE(tray->widget(), QStringLiteral("/gui"));
        QCOMPARE(changed.count(), 1);

        // With a widget set only that widget is hidden and shown.
        QWidget other;
        window.show();
        other.show();
        tray->hideWidgets();
        QVERIFY(window.isHidden());
        QVERIFY(other.isVisible());
        tray->showWidgets();
        QVERIFY(window.isVisible());
    }

    void hideAndShowAllWindows()
    {
        QScopedPointer<SystemTrayIcon> tray(makeTray());
        QWidget first;
        QWidget second;
        QWidget neverShown;
        first.show();
        second.show();
        QMenu *menu = tray->contextMenu();
        // Positions in the menu: 0 separator, 1 Prikazi, 2 Sakrij, 3 separator, 4 Izadji.
        QAction *hide = menu->actions().at(2);
        QAction *show = menu->actions().at(1);

        hide->trigger();
        QVERIFY(first.isHidden());
        QVERIFY(second.isHidden());
        QTest::ignoreMessage(QtCriticalMsg, "\"tray\" \"\"");
        show->trigger();
        QVERIFY(first.isVisible());
        QVERIFY(second.isVisible());
        // Showing brings back the windows that hiding took away, not those that were hidden
        // before.
        QVERIFY(neverShown.isHidden());

        // Nothing is left to show; a window closed meanwhile is not shown again.
        first.hide();
        QTest::ignoreMessage(QtCriticalMsg, "\"tray\" \"\"");
        show->trigger();
        QVERIFY(first.isHidden());

        auto *gone = new QWidget;
        gone->show();
        // This hides second and gone. Deleting gone before the show checks that the tray does not
        // touch a window that no longer exists, while second still comes back.
        hide->trigger();
        delete gone;
        QTest::ignoreMessage(QtCriticalMsg, "\"tray\" \"\"");
        show->trigger();
        QVERIFY(second.isVisible());
    }

    void configuredMenusOnTop()
    {
        QScopedPointer<SystemTrayIcon> tray(makeTray());
        QMenu first(QStringLiteral("Printer"));
        QMenu second(QStringLiteral("Kasa"));
        QAction extra(QStringLiteral("Dodatno"), nullptr);
        ObjectModel::instance()->registerObject(QStringLiteral("/fp-menu"), &first);
        ObjectModel::instance()->registerObject(QStringLiteral("/cash-menu"), &second);
        ObjectModel::instance()->registerObject(QStringLiteral("/extra"), &extra);
        // Each addition goes to the very top, so the entries end up in reverse: Printer is added
        // first and stands third, Dodatno is added last and stands first.
        tray->addMenu(QStringLiteral("/fp-menu"));
        tray->addMenu(QStringLiteral("/cash-menu"));
        tray->addAction(QStringLiteral("/extra"));
        QCOMPARE(entries(tray->contextMenu()),
                 QStringList({ QStringLiteral("Dodatno"), QStringLiteral("Kasa"), QStringLiteral("Printer"), "-",
                               QStringLiteral("Prikazi"), QStringLiteral("Sakrij"), "-", QStringLiteral("Izadji") }));

        QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path /x not found\"");
        QTest::ignoreMessage(QtCriticalMsg, "\"tray\" Nije pronadjen meni za tray icon (addMenu)  \"/x\"");
        tray->addMenu(QStringLiteral("/x"));
        // The path exists but leads to a menu, not an action, so the lookup stays silent and only
        // the tray reports it.
        QTest::ignoreMessage(QtCriticalMsg, "\"tray\" Nije pronadjen meni za tray icon (addAction)  \"/fp-menu\"");
        tray->addAction(QStringLiteral("/fp-menu"));
        // Three added entries and the five built in make 8; the two refused calls added nothing.
        QCOMPARE(tray->contextMenu()->actions().size(), 8);

        // Without a context menu addAction can only report the fact, whereas addMenu makes the
        // given menu the context menu itself.
        tray->setContextMenu(nullptr);
        QTest::ignoreMessage(QtCriticalMsg, "\"tray\" Nije postavljen contextmenu za tray icon");
        tray->addAction(QStringLiteral("/extra"));
        tray->addMenu(QStringLiteral("/fp-menu"));
        QCOMPARE(tray->contextMenu(), &first);
    }

    void quitWhileWindowsHidden()
    {
        QScopedPointer<SystemTrayIcon> tray(makeTray());
        QWidget window;
        window.show();
        QMenu *menu = tray->contextMenu();
        // Both triggers wait for the event loop and run in this order, hide and then quit; a quit
        // asked for before exec() would have no effect.
        QTimer::singleShot(0, menu->actions().at(2), &QAction::trigger);
        QTimer::singleShot(0, menu->actions().at(4), &QAction::trigger);
        // If quitting fails, the loop ends after five seconds with code 3, so the test fails at
        // the comparison with 0 instead of hanging.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(3); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(window.isHidden());
    }
};

QTEST_MAIN(TestSystemTrayIcon)
#include "tst_systemtrayicon.moc"
