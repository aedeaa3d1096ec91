/*
 * Checks a shared manager that remembers one widget and gives the focus back to it on request. All
 * steps run in one test against the same instance, so each step relies on what the earlier ones
 * left behind.
 */
#include "gui/focusmanager.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

class TestFocusManager : public QObject
{
    Q_OBJECT

private slots:
    void returnsFocusToTheCurrentWidget()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *a = new QLineEdit;
        auto *b = new QLineEdit;
        auto *c = new QLineEdit;
        layout->addWidget(a);
        layout->addWidget(b);
        layout->addWidget(c);
        window.show();
        window.activateWindow();
        // A widget has the focus only while its window is active, and activation arrives
        // asynchronously.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        FocusManager *manager = FocusManager::instance();
        QCOMPARE(FocusManager::instance(), manager);
        // Nothing to return to yet.
        c->setFocus();
        manager->returnFocus();
        QTRY_VERIFY_WITH_TIMEOUT(c->hasFocus(), 60000);

        manager->addFocusWidget(a);
        manager->addFocusWidget(b);
        // The first widget added becomes the current one; adding b afterwards does not replace a.
        manager->returnFocus();
        QTRY_VERIFY_WITH_TIMEOUT(a->hasFocus(), 60000);

        c->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(c->hasFocus(), 60000);
        // Of several calls the last one counts.
        manager->setCurrentFocus(b);
        manager->setCurrentFocus(a);
        manager->returnFocus();
        QTRY_VERIFY_WITH_TIMEOUT(a->hasFocus(), 60000);

        manager->setCurrentFocus(c);
        a->setFocus();
        manager->returnFocus();
        QTRY_VERIFY_WITH_TIMEOUT(c->hasFocus(), 60000);

        // A widget that is gone is no longer given the focus.
        a->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(a->hasFocus(), 60000);
        // c is the remembered widget at this point, so the call below has no target and a keeps
        // the focus.
        delete c;
        manager->returnFocus();
        QVERIFY(a->hasFocus());
    }
};

QTEST_MAIN(TestFocusManager)
#include "tst_focusmanager.moc"
