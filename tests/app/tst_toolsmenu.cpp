/*
 * Drives ToolsMenu the way a user would: a test builds the menu, finds an entry by its text,
 * triggers it and then looks at what changed. The effects checked are new top-level windows,
 * captured log messages, a deleted database file and the entries of the Port Monitor submenu. That
 * submenu is built on request from the devices registered in ObjectModel, so the devices must be
 * registered before generatePortMonitorMenu is called.
 */
#include "app/toolsmenu.h"
#include "database/baza.h"
#include "gui/objectexplorer.h"
#include "gui/report/reportdesigner.h"
#include "io/forms/crckalkulator.h"
#include "io/forms/iodevicemonitorform.h"
#include "io/ports/tcp/tcpserver.h"
#include "io/ports/udp/udpsocket.h"
#include "registry/objectmodel.h"

#include "logcapture.h"
#include "testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The visible top-level windows of the class; closes them when asked.
template<class T> int shownWindows(bool close = true)
{
    int shown = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // A closed window can stay in the list until it is deleted, so only visible ones count.
        // Closing them here keeps them out of the next count.
        if (qobject_cast<T *>(widget) && widget->isVisible()) {
            ++shown;
            if (close)
                widget->close();
        }
    }
    return shown;
}

// Returns the first action whose text matches exactly, or null. Callers trigger the result
// directly, so the text must match the menu's own.
QAction *entry(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Matches the title of the attached menu. The loop runs on after a match, so the last of several
// equal titles wins; null when there is none.
QMenu *submenu(QMenu &menu, const QString &title)
{
    QMenu *found = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->menu() && action->menu()->title() == title)
            found = action->menu();
    }
    return found;
}

} // namespace

// The slots run in declaration order in one process and share Baza's static settings, ObjectModel
// and the environment, so a slot that changes these can affect the ones after it.
class TestToolsMenu : public QObject
{
    Q_OBJECT

private slots:
    void fixedEntriesInOrder()
    {
        Baza::dbName = QStringLiteral("kasa_test_db");
        ToolsMenu menu;
        QStringList texts;
        for (QAction *action : menu.actions())
            texts.append(action->menu() ? action->menu()->title() : action->text());
        // Comparing whole lists checks the order and also fails on an additional entry.
        QCOMPARE(texts, (QStringList { "CRC Kalkulator", "Kalkulator", "Object Explorer", "Report designer", "Baza" }));
        QMenu *database = submenu(menu, QStringLiteral("Baza"));
        QVERIFY(database);
        QCOMPARE(database->actions().size(), 1);
        // Each underscore of the name is doubled in the entry's text: kasa_test_db gives
        // kasa__test__db.
        QCOMPARE(database->actions().first()->text(), QStringLiteral("Drop kasa__test__db"));
    }

    void toolsOpenWindows()
    {
        ToolsMenu menu;
        entry(menu, QStringLiteral("CRC Kalkulator"))->trigger();
        entry(menu, QStringLiteral("CRC Kalkulator"))->trigger();
        // Two triggers must give two windows: the entry opens a new calculator each time instead
        // of raising the first.
        QCOMPARE(shownWindows<CrcKalkulator>(), 2);
        entry(menu, QStringLiteral("Object Explorer"))->trigger();
        QCOMPARE(shownWindows<ObjectExplorer>(), 1);
        entry(menu, QStringLiteral("Report designer"))->trigger();
        QCOMPARE(shownWindows<LimeReport::ReportDesigner>(), 1);
    }

    void missingCalculatorDoesNothing()
    {
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir empty;
        // With PATH pointing at an empty directory, no calculator program can be found through it.
        qputenv("PATH", empty.path().toLocal8Bit());
        ToolsMenu menu;
        LogCapture log;
        // Counted after the menu is made, because a QMenu without a parent is a top-level widget
        // itself.
        const int windows = QApplication::topLevelWidgets().size();
        entry(menu, QStringLiteral("Kalkulator"))->trigger();
        // Restored before the checks: a failing QCOMPARE returns at once and would leave the later
        // tests with the empty PATH.
        qputenv("PATH", path);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        QVERIFY(log.messages().isEmpty());
    }

    void dropDeletesTheDatabase()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        // Under SQLite the name is a file path. Checking the file first proves that the trigger
        // removed it.
        QVERIFY(QFile::exists(Baza::dbName));
        ToolsMenu menu;
        submenu(menu, QStringLiteral("Baza"))->actions().first()->trigger();
        QVERIFY(!QFile::exists(Baza::dbName));
    }

    void emptyPortMonitorMenu()
    {
        ToolsMenu menu;
        menu.generatePortMonitorMenu();
        QMenu *monitors = submenu(menu, QStringLiteral("Port Monitor"));
        QVERIFY(monitors);
        QVERIFY(monitors->actions().isEmpty());
        // The submenu is appended after the fixed entries, even when it has nothing to list.
        QCOMPARE(menu.actions().last()->menu(), monitors);
    }

    void portMonitorPerDevice()
    {
        auto *first = new UdpSocket;
        first->setObjectName(QStringLiteral("kasa port"));
        auto *second = new UdpSocket;
        second->setObjectName(QStringLiteral("rampa port"));
        // A server with the byte-stream names, but no byte-stream device.
        TcpServer plain;
        plain.setObjectName(QStringLiteral("nije uredjaj"));
        ObjectModel *model = ObjectModel::instance();
        model->registerObject(QStringLiteral("/ports/a"), first);
        model->registerObject(QStringLiteral("/ports/b"), second);
        model->registerObject(QStringLiteral("/ports/c"), &plain);

        ToolsMenu menu;
        menu.setObjectName(QStringLiteral("Alati"));
        menu.generatePortMonitorMenu();
        QMenu *monitors = submenu(menu, QStringLiteral("Port Monitor"));
        // Three objects are registered but only two entries appear, as the plain server is passed
        // over.
        QCOMPARE(monitors->actions().size(), 2);
        QAction *action = monitors->actions().first();
        QCOMPARE(action->text(), QStringLiteral("kasa port"));
        // As a child of the device, the action is deleted with it, which the end of this test
        // relies on.
        QCOMPARE(action->parent(), first);

        LogCapture log;
        action->trigger();
        QVERIFY(log.contains(QStringLiteral("\"Alati\" Ukljucen monitor za port  \"kasa port\"")));
        int monitorsShown = 0;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<IODeviceMonitorForm *>(widget) && widget->isVisible()) {
                QCOMPARE(widget->windowTitle(), QStringLiteral("kasa port"));
                ++monitorsShown;
                widget->close();
            }
        }
        QCOMPARE(monitorsShown, 1);

        // The entry goes with its device.
        QPointer<QAction> gone = action;
        delete first;
        QVERIFY(!gone);
        QCOMPARE(monitors->actions().size(), 1);
        QCOMPARE(monitors->actions().first()->text(), QStringLiteral("rampa port"));
        delete second;
    }

    void portMonitorWithoutDevice()
    {
        ToolsMenu menu;
        menu.setObjectName(QStringLiteral("Alati"));
        QAction orphan;
        orphan.setObjectName(QStringLiteral("siroce"));
        // The string form looks the slot up at run time, so renaming showPortMonitor would fail
        // this test, not the build.
        connect(&orphan, SIGNAL(triggered()), &menu, SLOT(showPortMonitor()));
        LogCapture log;
        orphan.trigger();
        QVERIFY(
            log.contains(QStringLiteral("Ne moze se ukluciti port monitor, nepoznat parent za akciju"), QtCriticalMsg));
        QCOMPARE(shownWindows<IODeviceMonitorForm>(), 0);
    }
};

QTEST_MAIN(TestToolsMenu)
#include "tst_toolsmenu.moc"
