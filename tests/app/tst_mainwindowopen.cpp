#include "app/mainwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

// How the main window first appears on the screen.
class TestMainWindowOpen : public QObject
{
    Q_OBJECT

private slots:
    // The configuration's show() fills the screen, whatever the form's own size: the bottom of a sales
    // screen stays on a small one.
    void opensMaximised()
    {
        MainWindow window;
        window.setObjectName(QStringLiteral("POS"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.windowState() & Qt::WindowMaximized);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The offscreen screen is smaller than the form: only a maximised window fits on it.
        QTRY_VERIFY_WITH_TIMEOUT(screen.contains(window.frameGeometry()), 60000);
    }
};

QTEST_MAIN(TestMainWindowOpen)
#include "tst_mainwindowopen.moc"
