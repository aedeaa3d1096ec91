/*
 * Checks that a stacked widget and the tool bar it hands out stay in step. A page added to the
 * stack gets a checkable button, which is a child of the page and takes its tool tip and icon from
 * it; triggering the button or calling selectDefault() changes both the current page and the
 * checked button. The tests cover a bar fetched before the pages as well as one fetched after
 * them. The bar has no parent, so a test that fetches it also deletes it.
 */
#include "gui/stackedwidget.h"

#include <QAction>
#include <QIcon>
#include <QTest>
#include <QToolBar>

namespace {

// The page is made without a parent; adding it to a stack hands it over, which is why the tests
// don't delete their pages at the end.
QWidget *page(const QString &title)
{
    auto *w = new QWidget;
    w->setWindowTitle(title);
    return w;
}

// One value per button in bar order, so a single comparison shows both which button is checked and
// that the others are not.
QList<bool> checkedStates(QToolBar *bar)
{
    QList<bool> states;
    const QList<QAction *> actions = bar->actions();
    for (QAction *action : actions)
        states.append(action->isChecked());
    return states;
}

} // namespace

class TestStackedWidget : public QObject
{
    Q_OBJECT

private slots:
    void barNamedAfterStack()
    {
        StackedWidget stack;
        stack.setObjectName(QStringLiteral("Stranice"));
        QToolBar *bar = stack.getToolBar();
        QVERIFY(bar);
        // A second call must return the same bar, not build another.
        QCOMPARE(stack.getToolBar(), bar);
        QCOMPARE(bar->windowTitle(), QStringLiteral("Stranice"));
        QCOMPARE(bar->toolTip(), QStringLiteral("Stranice"));
        // Only the title and the tool tip take the stack's name; the bar's own object name stays
        // empty.
        QCOMPARE(bar->objectName(), QString());
        QCOMPARE(bar->parent(), nullptr);
        QVERIFY(bar->actions().isEmpty());
        delete bar;
    }

    void firstPageStaysCurrent()
    {
        StackedWidget stack;
        QToolBar *bar = stack.getToolBar();
        QWidget *first = page(QStringLiteral("Prodaja"));
        QWidget *second = page(QStringLiteral("Poruke"));
        first->setWindowIcon(QIcon(QStringLiteral(":/RES/home.png")));
        QCOMPARE(stack.addWidget(first), 0);
        QCOMPARE(stack.addWidget(second), 1);

        // Adding the second page must not move the stack away from the first.
        QCOMPARE(stack.currentWidget(), first);
        const QList<QAction *> actions = bar->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->parent(), first);
        QCOMPARE(actions.at(1)->parent(), second);
        QVERIFY(actions.at(0)->isCheckable() && actions.at(1)->isCheckable());
        QCOMPARE(checkedStates(bar), QList<bool>({ true, false }));
        QCOMPARE(actions.at(0)->toolTip(), QStringLiteral("Prodaja"));
        // The page title goes to the tool tip alone, so the button carries no text.
        QCOMPARE(actions.at(0)->text(), QString());
        QVERIFY(!actions.at(0)->icon().isNull());
        QVERIFY(actions.at(1)->icon().isNull());
        delete bar;
    }

    void buttonsSwitchPages()
    {
        StackedWidget stack;
        QToolBar *bar = stack.getToolBar();
        QWidget *first = page(QStringLiteral("1"));
        QWidget *second = page(QStringLiteral("2"));
        stack.addWidget(first);
        stack.addWidget(second);
        const QList<QAction *> actions = bar->actions();

        actions.at(1)->trigger();
        QCOMPARE(stack.currentWidget(), second);
        QCOMPARE(checkedStates(bar), QList<bool>({ false, true }));

        // Clicking the button of the page shown keeps it checked.
        actions.at(1)->trigger();
        QCOMPARE(stack.currentWidget(), second);
        QCOMPARE(checkedStates(bar), QList<bool>({ false, true }));

        stack.selectDefault();
        QCOMPARE(stack.currentWidget(), first);
        QCOMPARE(checkedStates(bar), QList<bool>({ true, false }));
        // Selecting the default page twice must not toggle its button off.
        stack.selectDefault();
        QCOMPARE(stack.currentWidget(), first);
        QCOMPARE(checkedStates(bar), QList<bool>({ true, false }));
        delete bar;
    }

    void buttonsFollowPages()
    {
        StackedWidget stack;
        QToolBar *bar = stack.getToolBar();
        QWidget *first = page(QStringLiteral("Prije"));
        stack.addWidget(first);
        QAction *action = bar->actions().first();
        first->setWindowTitle(QStringLiteral("Poslije"));
        first->setWindowIcon(QIcon(QStringLiteral(":/RES/log.png")));
        QCOMPARE(action->toolTip(), QStringLiteral("Poslije"));
        QVERIFY(!action->icon().isNull());

        // A page that goes takes its button along; the default button is then gone too.
        delete first;
        // The action was a child of the page and died with it, so the pointer taken above must not
        // be used from here on.
        QVERIFY(bar->actions().isEmpty());
        stack.selectDefault();
        QCOMPARE(stack.count(), 0);
        delete bar;
    }

    void selectDefaultWithoutPages()
    {
        StackedWidget stack;
        stack.selectDefault();
        // QStackedWidget gives -1 as the current index when it has no pages.
        QCOMPARE(stack.currentIndex(), -1);
    }

    void lateBarGivesEachPageOneButton()
    {
        StackedWidget stack;
        QWidget *first = page(QStringLiteral("1"));
        QWidget *second = page(QStringLiteral("2"));
        QWidget *third = page(QStringLiteral("3"));
        // addWidget is not virtual in QStackedWidget, so the cast calls the base version and the
        // pages enter the stack without passing through the StackedWidget one.
        static_cast<QStackedWidget &>(stack).addWidget(first);
        static_cast<QStackedWidget &>(stack).addWidget(second);
        stack.setCurrentWidget(second);

        QToolBar *bar = stack.getToolBar();
        QCOMPARE(bar->actions().size(), 2);
        // A bar made late takes over the page already shown: the second button is checked, not the
        // first.
        QCOMPARE(checkedStates(bar), QList<bool>({ false, true }));
        QCOMPARE(stack.currentWidget(), second);

        stack.addWidget(third);
        // The third page has its button by now; asking for it again must leave the count at 3.
        QMetaObject::invokeMethod(&stack, "addWidgetToToolBar", Q_ARG(QWidget *, third));
        QCOMPARE(bar->actions().size(), 3);
        QCOMPARE(bar->actions().at(2)->parent(), third);
        stack.selectDefault();
        // The default stays the first page, although the second was current when the bar was made.
        QCOMPARE(stack.currentWidget(), first);
        delete bar;
    }
};

QTEST_MAIN(TestStackedWidget)
#include "tst_stackedwidget.moc"
