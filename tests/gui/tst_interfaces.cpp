/*
 * Checks small interfaces through which an object offers a menu, a tool bar or a widget, each
 * built on the first request and handed out again afterwards. Provider implements them all and
 * counts the builds. Further tests cover casts by name, adding to a layout from a configuration
 * string, and the starting value of a global flag.
 */
#include "gui/layout.h"
#include "gui/menuinterface.h"
#include "gui/responsivewidget.h"
#include "gui/stackedwidget.h"
#include "gui/toolbarinterface.h"
#include "gui/widgetinterface.h"
#include "registry/objectmodel.h"

#include <QMenu>
#include <QTest>
#include <QToolBar>

// Offers all three, counting how often each is built; `nothing` makes every create operation return null.
class Provider : public QObject, public MenuInterface, public ToolBarInterface, public WidgetInterface, public Layout
{
    Q_OBJECT
    Q_INTERFACES(MenuInterface ToolBarInterface WidgetInterface)

public:
    explicit Provider(bool nothing = false)
        : m_nothing(nothing)
    {
    }

    int menus = 0;
    int toolBars = 0;
    int widgets = 0;
    QString addedObject;
    // Starts at -1 so that the default location 0 can be told apart from a call that never came.
    int addedLocation = -1;

public slots:
    // The default argument matters for configuration strings that name only the object.
    void add(QString object, int location = 0) override
    {
        addedObject = object;
        addedLocation = location;
    }

protected:
    // The counter goes up even when null is returned, so a repeated attempt would show.
    QMenu *newMenu() override
    {
        ++menus;
        return m_nothing ? nullptr : new QMenu;
    }
    QToolBar *newToolBar() override
    {
        ++toolBars;
        return m_nothing ? nullptr : new QToolBar;
    }
    QWidget *newWidget() override
    {
        ++widgets;
        return m_nothing ? nullptr : new QWidget;
    }

private:
    bool m_nothing;
};

class TestInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void gettersBuildOnce_data()
    {
        QTest::addColumn<bool>("nothing");
        QTest::newRow("created objects") << false;
        // A getter cannot take a null pointer as the sign that nothing was built yet, or it would
        // ask again on every call.
        QTest::newRow("null kept, not asked again") << true;
    }

    void gettersBuildOnce()
    {
        QFETCH(bool, nothing);
        Provider provider(nothing);
        QMenu *menu = provider.getMenu();
        QToolBar *bar = provider.getToolBar();
        QWidget *widget = provider.getWidget();
        QCOMPARE(menu == nullptr, nothing);
        QCOMPARE(bar == nullptr, nothing);
        QCOMPARE(widget == nullptr, nothing);
        // The second round of calls must return the same pointers and leave all counters at 1.
        QCOMPARE(provider.getMenu(), menu);
        QCOMPARE(provider.getToolBar(), bar);
        QCOMPARE(provider.getWidget(), widget);
        QCOMPARE(provider.menus, 1);
        QCOMPARE(provider.toolBars, 1);
        QCOMPARE(provider.widgets, 1);
        // The interfaces do not own what they made.
        delete menu;
        // In the null row these deletes act on null pointers, which C++ defines as doing nothing.
        delete bar;
        delete widget;
    }

    void castsByInterfaceIdAndName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("provider");
        QTest::addColumn<bool>("stack");
        QTest::newRow("menu id") << QByteArray("tervanok.MenuInterface") << true << false;
        QTest::newRow("tool bar id") << QByteArray("tervanok.ToolBarInterface") << true << true;
        QTest::newRow("widget id") << QByteArray("tervanok.WidgetInterface") << true << false;
        QTest::newRow("tool bar class name") << QByteArray("ToolBarInterface") << true << true;
        // Layout is not listed in Q_INTERFACES, yet the cast finds it, because moc also compares
        // the names of the further base classes.
        QTest::newRow("layout class name") << QByteArray("Layout") << true << true;
    }

    void castsByInterfaceIdAndName()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, provider);
        QFETCH(bool, stack);
        Provider object;
        StackedWidget pages;
        QCOMPARE(object.qt_metacast(name.constData()) != nullptr, provider);
        QCOMPARE(pages.qt_metacast(name.constData()) != nullptr, stack);
        // With several base classes the interface lies at an offset inside the object, so the cast
        // must return the adjusted address and not the object's own.
        QCOMPARE(qobject_cast<ToolBarInterface *>(&pages), static_cast<ToolBarInterface *>(&pages));
        QCOMPARE(qobject_cast<MenuInterface *>(&pages), nullptr);
    }

    void layoutAddFromConfiguration()
    {
        Provider provider;
        ObjectModel::instance()->init(&provider, QStringLiteral("add(/gui/tab)"));
        QCOMPARE(provider.addedObject, QStringLiteral("/gui/tab"));
        QCOMPARE(provider.addedLocation, 0);
        // The second argument is text in the configuration and has to arrive as the int 3.
        ObjectModel::instance()->init(&provider, QStringLiteral("add(/gui/x,3)"));
        QCOMPARE(provider.addedObject, QStringLiteral("/gui/x"));
        QCOMPARE(provider.addedLocation, 3);
    }

    // The flag is static and shared by the whole process, so this holds only as long as no earlier
    // test sets it.
    void responsiveFlagStartsOff() { QCOMPARE(ResponsiveWidget::isResponsive, false); }
};

QTEST_MAIN(TestInterfaces)
#include "tst_interfaces.moc"
