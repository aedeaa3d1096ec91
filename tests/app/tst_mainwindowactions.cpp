/*
 * Calls the main window's user and shift slots by name and checks what they do to the
 * application's current user, the shift table, the log and the open windows. init() gives every
 * test its own database, application object and main window, and cleanup() deletes them in reverse
 * order. The login dialog is modal and holds up the slot that opens it, so a test sets up the
 * reply with answerLogin() before it invokes the slot.
 */
#include "access/accesspointform.h"
#include "app/mainapp.h"
#include "app/mainwindow.h"
#include "core/clock.h"
#include "core/serviceowner.h"
#include "database/baza.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "scriptedprompt.h"
#include "testdatabase.h"
#include "users/korisnici.h"
#include "users/korisnik.h"
#include "users/prijava.h"
#include "users/promjenalozinke.h"
#include "users/shift.h"
#include "users/shiftform.h"
#include "users/user.h"
#include "users/usermodel.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

// Answers the next login dialog with a user name and password, or cancels it when the name is empty.
void answerLogin(const QString &username, const QString &password)
{
    // The dialog does not exist yet when this is called, so a timer looks for it every 20 ms,
    // fired by the dialog's own event loop. If no login dialog comes, the timer goes on and would
    // answer a later one.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, username, password] {
        auto *dialog = qobject_cast<Prijava *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before any click, so that one call answers one dialog. deleteLater() keeps the
        // timer and the lambda it owns alive until this call has returned.
        poll->stop();
        poll->deleteLater();
        if (username.isEmpty()) {
            dialog->findChild<QPushButton *>(QStringLiteral("Odustani"))->click();
            return;
        }
        dialog->findChild<QLineEdit *>(QStringLiteral("Korisnik"))->setText(username);
        dialog->findChild<QLineEdit *>(QStringLiteral("Lozinka"))->setText(password);
        dialog->findChild<QPushButton *>(QStringLiteral("Prijavi"))->click();
        // A refused right keeps the dialog open: cancel it then.
        if (dialog->isVisible())
            dialog->findChild<QPushButton *>(QStringLiteral("Odustani"))->click();
    });
    poll->start(20);
}

// Counts the top-level windows of class T, or derived from it, that are visible; a hidden one
// counts as 0.
template<class T> int openWindows()
{
    int found = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        found += qobject_cast<T *>(widget) && widget->isVisible() ? 1 : 0;
    return found;
}

// A window that deletes itself on close does so through a posted DeferredDelete event. Sending
// those events here keeps such a form from outliving the application and the database, which
// cleanup() deletes next.
void closeAll()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<Korisnici *>(widget) || qobject_cast<PromjenaLozinke *>(widget)
            || qobject_cast<ShiftForm *>(widget))
            widget->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The main window's user and shift actions on the application's current user.
class TestMainWindowActions : public QObject
{
    Q_OBJECT

private:
    // The test owns these three: init() creates them in this order and cleanup() deletes the
    // window first and the database last.
    TestDatabase *m_database = nullptr;
    MainApp *m_app = nullptr;
    MainWindow *m_window = nullptr;

private slots:
    void init()
    {
        m_database = new TestDatabase(QStringLiteral("QSQLITE"));
        QVERIFY(m_database->open());
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM user")));
        // Flags 1 has bit 0 set, which admits admin to the user management. Flags 2 leaves that
        // bit clear, so the same action asks kasir for a login. The passwords are "a" and "k",
        // stored as digests.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO user (id, username, password_hash, flags) VALUES "
                           "(1, 'admin', '%1', 1), (2, 'kasir', '%2', 2)")
                .arg(User::passwordDigest(QStringLiteral("a")), User::passwordDigest(QStringLiteral("k")))));
        // No end is given, so this shift of user 2 is open. It goes in before the window is made,
        // because the status bar is expected to read "kasir" even without a show().
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO shift (id, user_id, `start`) VALUES (1, 2, '2026-12-16 08:00:00')")));
        m_app = new MainApp;
        ObjectModel::instance()->registerObject(QStringLiteral("/"), m_app);
        m_window = new MainWindow;
        m_window->setObjectName(QStringLiteral("POS"));
    }
    void cleanup()
    {
        // Forms close while the window and the application still exist. The path map is emptied
        // before the application goes, so no path is left pointing at a deleted object.
        closeAll();
        delete m_window;
        ObjectModel::instance()->pathMap.clear();
        delete m_app;
        ServiceOwner::resetTables();
        delete m_database;
        // shiftStartsForTheLogin() sets the clock; without the reset its time would carry over
        // into the tests after it.
        Clock::reset();
    }

    void shiftLabelNamesTheShiftsUser()
    {
        QCOMPARE(m_window->statusBar()->findChildren<QLabel *>().first()->text(), QStringLiteral("kasir"));
    }

    // A shift started after the window was made (the sales screen's login at start) shows when the window does.
    void shiftLabelFollowsAShiftStartedBeforeTheShow()
    {
        Korisnik admin;
        admin.load(1);
        admin.Smjena();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QCOMPARE(m_window->statusBar()->findChildren<QLabel *>().first()->text(), QStringLiteral("admin"));
    }

    // The sales screen's login when no shift is open comes after the window shows: the label follows it.
    void shiftLabelFollowsAShiftStartedWhileShown()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The pointer is kept across the change of shift, so the window has to update this same
        // label and not replace it.
        QLabel *label = m_window->statusBar()->findChildren<QLabel *>().first();
        QCOMPARE(label->text(), QStringLiteral("kasir"));
        Korisnik admin;
        admin.load(1);
        admin.Smjena();
        // Runs the event loop until the text matches or the time is up, so the label may change
        // after Smjena() has returned.
        QTRY_COMPARE(label->text(), QStringLiteral("admin"));
    }

    void loginAndLogout()
    {
        answerLogin(QStringLiteral("kasir"), QStringLiteral("k"));
        // Returns only once the login dialog has closed, so the results can be compared at once. A
        // wrong slot name would give just a runtime warning, and the checks below would fail.
        QMetaObject::invokeMethod(m_window, "on_actionPrijava_korisnika_triggered");
        QCOMPARE(m_app->korisnik.id, 2);
        QCOMPARE(m_app->korisnik.korisnickoIme, QStringLiteral("kasir"));
        QVERIFY(m_window->windowTitle().contains(QStringLiteral("kasir")));

        // Created after the login, so it holds only what is logged from the logout on.
        LogCapture log;
        QMetaObject::invokeMethod(m_window, "on_actionOdjava_korisnika_triggered");
        QCOMPARE(m_app->korisnik.id, 0);
        QCOMPARE(m_window->windowTitle(), QStringLiteral(" - "));
        QVERIFY(log.contains(QStringLiteral("Odjavljen korisnik: kasir"), QtCriticalMsg));

        // Nobody logged in: the password change only says so.
        QMetaObject::invokeMethod(m_window, "on_actionPromjena_lozinke_triggered");
        QVERIFY(log.contains(QStringLiteral(" Korisnik nije prijavljen"), QtCriticalMsg));
        QCOMPARE(openWindows<PromjenaLozinke>(), 0);
    }

    void passwordChangeActsOnTheCurrentUser()
    {
        // Sets the current user without a dialog. The slot returns while the password form is
        // still open, and cleanup() closes it.
        m_app->korisnik.load(2);
        QMetaObject::invokeMethod(m_window, "on_actionPromjena_lozinke_triggered");
        QCOMPARE(openWindows<PromjenaLozinke>(), 1);
    }

    void userManagementWithTheRight()
    {
        // No login answer is prepared here: user 1 has the right, and a login dialog would hold
        // the test up.
        m_app->korisnik.load(1);
        QMetaObject::invokeMethod(m_window, "on_actionPodesavanja_triggered");
        QCOMPARE(openWindows<Korisnici>(), 1);
        QCOMPARE(m_app->korisnik.id, 1);
    }

    // A new shop, as ./run.sh installs it: its first user opens the settings and the user administration.
    void installedFirstUserAdministers()
    {
        // The shift from init() belongs to user 2, so it is removed before the users are.
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM shift")));
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM user")));
        {
            // The block ends the scripted answers and the log capture with the installation. The
            // script has to ask exactly once, as a secret question, and the password must not
            // reach the log.
            ScriptedPrompt prompt;
            prompt.answer(QStringLiteral("Prva-7"));
            LogCapture log;
            Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite.sql"));
            QCOMPARE(prompt.asked(), 1);
            QCOMPARE(prompt.questions().first().kind, Prompt::Secret);
            QCOMPARE(log.count(QStringLiteral("Error executing query")), 0);
            QVERIFY(!log.text().contains(QStringLiteral("Prva-7")));
        }
        answerLogin(QStringLiteral("morvant"), QStringLiteral("Prva-7"));
        QMetaObject::invokeMethod(m_window, "on_actionPodesavanja_triggered");
        QCOMPARE(openWindows<Korisnici>(), 1);
    }

    // "opened" is the number of Korisnici windows expected. The empty name makes answerLogin()
    // cancel. In the last row the password is right but the user has flags 2, so the login gives
    // no access and 0 windows open.
    void userManagementAsksForTheRight_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("opened");
        QTest::newRow("admin logs in") << "admin"
                                       << "a" << 1;
        QTest::newRow("cancelled") << ""
                                   << "" << 0;
        QTest::newRow("user without the right") << "kasir"
                                                << "k" << 0;
    }
    void userManagementAsksForTheRight()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(int, opened);
        m_app->korisnik.load(2);
        answerLogin(username, password);
        QMetaObject::invokeMethod(m_window, "on_actionPodesavanja_triggered");
        QCOMPARE(openWindows<Korisnici>(), opened);
        // The earlier user is current again, whatever happened.
        QCOMPARE(m_app->korisnik.id, 2);
        QCOMPARE(m_app->korisnik.korisnickoIme, QStringLiteral("kasir"));
    }

    void shiftStartsForTheLogin()
    {
        // Sets the time to 07:00 on the day after the start of the shift that init() left open.
        Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(7, 0)));
        QSignalSpy changed(m_app, &MainApp::shiftChanged);
        answerLogin(QStringLiteral("admin"), QStringLiteral("a"));
        QMetaObject::invokeMethod(m_window, "on_actionSmjena_triggered");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_app->korisnik.id, 1);
        QCOMPARE(Shift::instance()->value(QStringLiteral("user_id")).toInt(), 1);
        // One open shift, not two: starting admin's shift has to end the one kasir had open.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM shift WHERE `end` IS NULL")).toInt(), 1);
        QCOMPARE(m_window->statusBar()->findChildren<QLabel *>().first()->text(), QStringLiteral("admin"));

        // A cancelled login starts no shift, so the signal count stays at 1.
        answerLogin(QString(), QString());
        QMetaObject::invokeMethod(m_window, "on_actionSmjena_triggered");
        QCOMPARE(changed.count(), 1);
    }

    void shiftStaffForm()
    {
        QMetaObject::invokeMethod(m_window, "on_actionKorisnici_u_smjeni_triggered");
        QCOMPARE(openWindows<ShiftForm>(), 1);
    }

    // closeAll() does not cover this form, so the test closes it and sends the deferred deletes
    // itself.
    void accessPointFormUnbound()
    {
        QMetaObject::invokeMethod(m_window, "on_actionAccessControlForm_triggered");
        QCOMPARE(openWindows<AccessPointForm>(), 1);
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *form = qobject_cast<AccessPointForm *>(widget)) {
                QCOMPARE(form->group()->title(), QStringLiteral("Form is not configured!"));
                QVERIFY(!form->parentWidget());
                form->close();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(openWindows<AccessPointForm>(), 0);
    }

    // Last: it ends an event loop.
    void endOfShiftExits()
    {
        m_window->createTrayIcon();
        // Queued so that the slot runs inside exec() below; an exit requested before the loop
        // starts would have no effect.
        QTimer::singleShot(0, m_window,
                           [this] { QMetaObject::invokeMethod(m_window, "on_actionKraj_smjene_triggered"); });
        // If the slot does not end the loop within 20 seconds, this does so with code 3, and the
        // comparison with 0 fails instead of the test hanging.
        QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM shift WHERE `end` IS NULL")).toInt(), 0);
    }
};

QTEST_MAIN(TestMainWindowActions)
#include "tst_mainwindowactions.moc"
