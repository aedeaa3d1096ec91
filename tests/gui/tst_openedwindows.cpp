/*
 * Checks what OpenedWindows does for top-level windows once it is installed: it finds the window
 * they were opened over, places them over it, and lets Esc close them. Installation happens once,
 * after which the tests simply show ordinary widgets and dialogs. Showing and activating a window
 * depends on the window system, so the tests wait for exposure or activation before they compare
 * positions or send keys. The last test covers the windows that count as opened over nothing and
 * must survive Esc.
 */
#include "gui/openedwindows.h"
#include "gui/tableadministrationform.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

// Windows opened over another one: placed over it, closed with Esc, the keyboard handed back.
class TestOpenedWindows : public QObject
{
    Q_OBJECT

private:
    // The program's window, active, somewhere inside the screen.
    static QWidget *showOpener(QWidget &opener)
    {
        opener.setWindowTitle(QStringLiteral("kasa"));
        opener.setGeometry(QRect(120, 60, 520, 440));
        opener.show();
        // A failed wait comes back as null, so that the QVERIFY in the calling test ends that
        // test.
        if (!QTest::qWaitForWindowActive(&opener))
            return nullptr;
        return &opener;
    }

private slots:
    void initTestCase() { OpenedWindows::install(); }
    // Runs after each test and each data row, so a window left by a failed check does not become
    // the opener in the next one. Windows set to delete on close are deleted later by the event
    // loop, so the pointers in the list stay valid during the loop.
    void cleanup()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->close();
    }

    void centredOverTheOpener_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("parented");
        QTest::newRow("dialog without a parent") << true << false;
        QTest::newRow("dialog with a parent") << true << true;
        QTest::newRow("form without a parent") << false << false;
    }
    void centredOverTheOpener()
    {
        QFETCH(bool, dialog);
        QFETCH(bool, parented);
        QWidget opener;
        QVERIFY(showOpener(opener));
        QWidget *parent = parented ? &opener : nullptr;
        // The window deletes itself once closed, so the QPointer keeps track of it. Without a
        // parent, the opener cannot be found through parentWidget().
        QPointer<QWidget> window = dialog ? new QDialog(parent) : new QWidget(parent, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(200, 120);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(OpenedWindows::opener(window), &opener);
        const QPoint offset = window->frameGeometry().center() - opener.frameGeometry().center();
        // Allows for rounding in the centring: an offset of 1,-1 has length 2 and passes, 2,1 has
        // length 3 and fails. Frames are compared, so title bars and borders count.
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        // The new window has the keyboard.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), window.data(), 60000);
        window->close();
    }

    // Larger than the room beside the opener: kept on the screen, its top left corner seen.
    void keptOnTheScreen()
    {
        QWidget opener;
        QVERIFY(showOpener(opener));
        const QRect screen = opener.screen()->availableGeometry();
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Plain centring would not fit here. On a screen 1920 wide, a window of 1910 centred on
        // the opener's middle, near x 380, would start at about -575, so it has to be moved back
        // inside.
        window->resize(screen.width() - 10, screen.height() / 2);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(screen.contains(window->frameGeometry()));
        window->close();
    }

    void positionOfItsOwnStays()
    {
        QWidget opener;
        QVERIFY(showOpener(opener));
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // setGeometry() before show() gives the window an explicit position, unlike the resize()
        // used in the tests above, and that position must win over centring.
        window->setGeometry(QRect(5, 7, 150, 100));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->geometry().topLeft(), QPoint(5, 7));
        window->close();
    }

    // Esc that nothing inside takes closes the window; the opener gets the keyboard back.
    void escapeCloses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("form") << "form";
        QTest::newRow("dialog") << "dialog";
        QTest::newRow("table administration") << "table";
    }
    void escapeCloses()
    {
        QFETCH(QString, kind);
        QWidget opener;
        QVERIFY(showOpener(opener));
        QPointer<QWidget> window;
        if (kind == QLatin1String("table")) {
            window = new TableAdministrationForm;
        } else {
            // Both kinds are created without a parent and given a line edit, so that Esc is first
            // offered to a focused child.
            window = kind == QLatin1String("dialog") ? new QDialog : new QWidget(nullptr, Qt::Window);
            (new QVBoxLayout(window))->addWidget(new QLineEdit(window));
        }
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), window.data(), 60000);
        auto *field = window->findChild<QLineEdit *>();
        QVERIFY(field);
        field->setFocus();
        // An ordinary key goes to the field and must leave the window open.
        QTest::keyClick(field, Qt::Key_A);
        QVERIFY(window->isVisible());
        QTest::keyClick(field, Qt::Key_Escape);
        // Waits for the QPointer to turn null, as deletion on close happens only when the event
        // loop runs.
        QTRY_VERIFY_WITH_TIMEOUT(!window, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &opener, 60000);
    }

    // The program's first window, a screen of its own and a form shown while a dialog is up (the main window
    // behind the first login) are opened over nothing: Esc leaves them.
    void screensStay_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("first window") << "first";
        QTest::newRow("maximised over another") << "maximised";
        QTest::newRow("set to the screen over another") << "fitted";
        QTest::newRow("while a dialog is up") << "dialog";
    }
    void screensStay()
    {
        QFETCH(QString, how);
        QWidget opener;
        // Shown only in the "dialog" row, where the opener stays hidden. In the "first" row
        // neither is shown, so the screen really is the first window.
        QDialog login;
        if (how == QLatin1String("dialog")) {
            login.show();
            QVERIFY(QTest::qWaitForWindowActive(&login));
        } else if (how != QLatin1String("first")) {
            QVERIFY(showOpener(opener));
        }
        QWidget screen;
        if (how == QLatin1String("maximised")) {
            screen.showMaximized();
        } else {
            if (how == QLatin1String("fitted"))
                screen.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
            screen.show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(OpenedWindows::opener(&screen), nullptr);
        login.close();
        // Esc is sent only once the screen is active, so its survival cannot be due to another
        // window having the keyboard.
        screen.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &screen, 60000);
        QTest::keyClick(&screen, Qt::Key_Escape);
        QVERIFY(screen.isVisible());
    }
};

QTEST_MAIN(TestOpenedWindows)
#include "tst_openedwindows.moc"
