/*
 * Tests the layout, splitter, tab and tool bar widgets, mostly by setting a property or loading a
 * source and then counting signals, items or actions. Some values go in as configuration text
 * through ObjectModel::instance(), which all the tests share, unlike the widgets, which each test
 * creates for itself. Tabs are switched by actions whose parent is the page to show, and the tool
 * bar's tab items build on the same relation.
 */
#include "gui/hboxlayout.h"
#include "gui/splitter.h"
#include "gui/stackedwidget.h"
#include "gui/tabwidget.h"
#include "gui/toolbar.h"
#include "gui/vboxlayout.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

class TestContainers : public QObject
{
    Q_OBJECT

private:
    // Serves both layout classes, which offer the same icon interface: a path text with
    // iconChanged, and a QIcon announced by windowIconChanged. Setting the same path twice must
    // give one signal of each kind.
    template<class Box> void checkIcon()
    {
        Box box;
        QSignalSpy paths(&box, &Box::iconChanged);
        QSignalSpy icons(&box, &Box::windowIconChanged);
        box.setIcon(QStringLiteral(":/RES/log.png"));
        box.setIcon(QStringLiteral(":/RES/log.png"));
        QCOMPARE(box.icon(), QStringLiteral(":/RES/log.png"));
        QCOMPARE(paths.count(), 1);
        QCOMPARE(paths.at(0).at(0).toString(), QStringLiteral(":/RES/log.png"));
        QCOMPARE(icons.count(), 1);
        QVERIFY(!icons.at(0).at(0).value<QIcon>().isNull());
        // Set from a configuration text like any property.
        ObjectModel::instance()->init(&box, QStringLiteral("icon=%3A%2FRES%2Fhome.png"));
        // %3A and %2F are the percent codes of the colon and the slash, so the text decodes to a
        // new path and gives the second signal.
        QCOMPARE(box.icon(), QStringLiteral(":/RES/home.png"));
        QCOMPARE(paths.count(), 2);
    }

private slots:
    void boxLayoutIcons()
    {
        checkIcon<HBoxLayout>();
        checkIcon<VBoxLayout>();
    }

    void separatorStrips_data()
    {
        QTest::addColumn<int>("separator");
        QTest::addColumn<int>("items");
        // The items column is the layout's count after two widgets were added: 2 without strips,
        // and 2 widgets plus 2 strips = 4 with them.
        QTest::newRow("no strips") << 0 << 2;
        QTest::newRow("strip before each widget") << 4 << 4;
    }

    void separatorStrips()
    {
        QFETCH(int, separator);
        QFETCH(int, items);
        QWidget host;
        auto *box = new VBoxLayout(&host);
        QSignalSpy changed(box, &VBoxLayout::separatorChanged);
        box->setSeparator(separator);
        box->setSeparator(separator);
        // The separator starts at 0, so setting 0 is no change, and 4 is reported once although it
        // is set twice.
        QCOMPARE(changed.count(), separator == 0 ? 0 : 1);
        auto *one = new QWidget;
        auto *two = new QWidget;
        box->addWidget(one);
        box->addWidget(two);
        QCOMPARE(box->count(), items);
        // With 4 items the order is strip, one, strip, two, which puts the widgets at 4 / 2 - 1 =
        // 1 and 3. With 2 items the same formulas give 0 and 1.
        QCOMPARE(box->itemAt(items / 2 - 1)->widget(), one);
        QCOMPARE(box->itemAt(items - 1)->widget(), two);
        if (separator > 0) {
            QWidget *strip = box->itemAt(0)->widget();
            QCOMPARE(strip->minimumHeight(), separator);
            QCOMPARE(strip->maximumHeight(), separator);
            QCOMPARE(strip->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            QCOMPARE(strip->styleSheet(), QStringLiteral("background-color: #c0c0c0;"));
        }
        // The base layout operation adds no strip.
        static_cast<QLayout *>(box)->addWidget(new QWidget);
        // One item more than before, whether or not a separator is set.
        QCOMPARE(box->count(), items + 1);
    }

    void splitterSizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<bool>>("empty");
        QTest::newRow("second pane closed") << QStringLiteral("600,0") << QList<bool>({ false, true });
        QTest::newRow("not a number counts as 0") << QStringLiteral("x,300") << QList<bool>({ true, false });
        QTest::newRow("both open") << QStringLiteral("600,300") << QList<bool>({ false, false });
    }

    void splitterSizes()
    {
        QFETCH(QString, text);
        QFETCH(QList<bool>, empty);
        Splitter splitter;
        splitter.setObjectName(QStringLiteral("split"));
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget);
        splitter.resize(900, 300);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        QSignalSpy changed(&splitter, &Splitter::sizesChanged);

        QList<int> parts;
        // Builds the numbers the splitter is expected to log. toInt() returns 0 for text that is
        // no number, so "x,300" becomes 0 and 300.
        for (const QString &part : text.split(QLatin1Char(',')))
            parts.append(part.toInt());
        QString listed;
        // Streaming the list through QDebug gives the expected message the list format of the Qt
        // in use, with no fixed copy of it here.
        QDebug(&listed) << parts;
        // Has to be announced before init() sets the sizes. QTest also fails the test if the
        // announced message never comes.
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("\"split\" Postavljene proporcije  ") + listed.trimmed()));
        ObjectModel::instance()->init(&splitter, QStringLiteral("sizes=") + text);
        // The same text again, which must not add a second sizesChanged.
        splitter.setSizes(text);

        // The text property hides the base class's list of sizes.
        const QList<int> sizes = static_cast<QSplitter &>(splitter).sizes();
        QCOMPARE(sizes.size(), 2);
        // Only closed or open is compared, because the splitter fits the requested sizes to its
        // real width and its handle takes some of it.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(sizes.at(i) == 0, empty.at(i));
        QCOMPARE(splitter.sizes(), text);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), text);
    }

    void tabFromSenderParent()
    {
        TabWidget tabs;
        auto *first = new QWidget;
        auto *second = new QWidget;
        tabs.addTab(first, QStringLiteral("1"));
        tabs.addTab(second, QStringLiteral("2"));
        QAction toSecond(second);
        // The slot takes no argument and works from the sender's parent, here the second page, so
        // the action must be a child of the page it opens.
        connect(&toSecond, SIGNAL(triggered()), &tabs, SLOT(setSenderParentCurrentWidget()));
        QWidget stranger;
        QAction elsewhere(&stranger);
        connect(&elsewhere, SIGNAL(triggered()), &tabs, SLOT(setSenderParentCurrentWidget()));

        toSecond.trigger();
        QCOMPARE(tabs.currentWidget(), second);
        tabs.setCurrentIndex(0);
        // This action's parent is no page of the tabs, so the current page stays as it was.
        elsewhere.trigger();
        QCOMPARE(tabs.currentWidget(), first);
        // Called directly, the slot has no sender and must leave the page alone.
        tabs.setSenderParentCurrentWidget();
        QCOMPARE(tabs.currentWidget(), first);
    }

    void toolBarFromMenu()
    {
        QMenu menu;
        QAction *withIcon = menu.addAction(QIcon(QStringLiteral(":/RES/home.png")), QStringLiteral("a"));
        menu.addAction(QStringLiteral("bez ikone"));
        menu.addSeparator();
        ToolBar bar;
        bar.setObjectName(QStringLiteral("Alati"));
        bar.loadFromMenu(&menu);
        // Of the three menu entries only the action with an icon is taken; the text-only action
        // and the separator are left out.
        QCOMPARE(bar.actions(), QList<QAction *>({ withIcon }));
        QCOMPARE(bar.windowTitle(), QStringLiteral("Alati"));
        QCOMPARE(bar.toolTip(), QStringLiteral("Alati"));
    }

    void toolBarFromStack()
    {
        QStackedWidget stack;
        stack.addWidget(new QWidget);
        stack.addWidget(new QWidget);
        ToolBar bar;
        bar.loadFromStackedWidget(&stack);
        QCOMPARE(bar.actions().size(), 2);
        // Each page of the stack gets one action, with an icon but no text, though the pages here
        // set no icon.
        for (QAction *action : bar.actions()) {
            QVERIFY(!action->icon().isNull());
            QVERIFY(action->text().isEmpty());
        }
    }

    void toolBarTabItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("added");
        QTest::newRow("page of a TabWidget") << QStringLiteral("/tabs/second") << true;
        QTest::newRow("page by id") << QStringLiteral("42") << true;
        QTest::newRow("no object") << QStringLiteral("/tabs/none") << false;
        QTest::newRow("parent not a TabWidget") << QStringLiteral("/plain/child") << false;
    }

    void toolBarTabItems()
    {
        QFETCH(QString, item);
        QFETCH(bool, added);
        ObjectModel *model = ObjectModel::instance();
        TabWidget tabs;
        auto *first = new QWidget;
        auto *second = new QWidget;
        // Lets the item "42" find the page by its id, since only the two paths are registered
        // below.
        second->setProperty("id", 42);
        tabs.addTab(first, QStringLiteral("1"));
        tabs.addTab(second, QStringLiteral("2"));
        QWidget plain;
        auto *child = new QWidget(&plain);
        model->registerObject(QStringLiteral("/tabs/second"), second);
        model->registerObject(QStringLiteral("/plain/child"), child);

        ToolBar bar;
        // Only the row with the unknown path expects this warning. Announcing it for the others
        // would fail them.
        if (item == QLatin1String("/tabs/none"))
            QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path /tabs/none not found\"");
        bar.addTabItem(item, QStringLiteral(":/RES/log.png"));
        QCOMPARE(bar.actions().size(), added ? 1 : 0);
        if (added) {
            QAction *action = bar.actions().first();
            // The action is a child of the page, like toSecond in tabFromSenderParent, and
            // triggering it brings that page to the front.
            QCOMPARE(action->parent(), second);
            QVERIFY(!action->icon().isNull());
            action->trigger();
            QCOMPARE(tabs.currentWidget(), second);
        }
        // The model outlives this function while the registered widgets do not, so their paths are
        // removed before the next row.
        model->pathMap.clear();
    }
};

QTEST_MAIN(TestContainers)
#include "tst_containers.moc"
