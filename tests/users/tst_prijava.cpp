/*
 * Fills table user with five users who differ in rights, visibility, activity and password, then
 * logs in through the Prijava dialog's own fields and buttons. The outcome is read from
 * prijavljen, korisnik, the error label and the log. The two flags of success are separate:
 * prijavljen says that name and password matched, while a non-zero korisnik.id says that the
 * required right was there too. Each test opens its own database before it builds the dialog, and
 * cleanup() closes the connections.
 */
#include "database/baza.h"
#include "logcapture.h"
#include "testdatabase.h"
#include "users/prijava.h"
#include "users/user.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// The login dialog against table user.
class TestPrijava : public QObject
{
    Q_OBJECT

private:
    // Cveta is invisible, dusan is inactive and ema has no rights and an empty password. Bojan's
    // shift starts a day after ana's, which decides their order in the list of users.
    static bool storeUsers()
    {
        auto digest = [](const char *password) { return User::passwordDigest(QLatin1String(password)); };
        return TestDatabase::exec(QStringLiteral("DELETE FROM user"))
            && TestDatabase::exec(
                   QStringLiteral("INSERT INTO user (id, username, password_hash, flags, visible, active) VALUES "
                                  "(1, 'ana', '%1', 2, 1, 1), (2, 'bojan', '%2', 1, 1, 1), "
                                  "(3, 'cveta', '%3', 0, 0, 1), (4, 'dusan', '%4', 6, 1, 0), "
                                  "(5, 'ema', '%5', 0, 1, 1)")
                       .arg(digest("a1"), digest("b2"), digest("c3"), digest("d4"), digest("")))
            && TestDatabase::exec(QStringLiteral("INSERT INTO shift (id, user_id, `start`) VALUES "
                                                 "(1, 1, '2026-12-01 08:00:00'), (2, 2, '2026-12-02 08:00:00')"));
    }
    static QString error(Prijava &dialog) { return dialog.findChild<QLabel *>(QStringLiteral("error"))->text(); }
    // click() runs the login before it returns, so the result can be checked straight away.
    static void attempt(Prijava &dialog, const QString &username, const QString &password)
    {
        dialog.findChild<QLineEdit *>(QStringLiteral("Korisnik"))->setText(username);
        dialog.findChild<QLineEdit *>(QStringLiteral("Lozinka"))->setText(password);
        dialog.findChild<QPushButton *>(QStringLiteral("Prijavi"))->click();
    }

private slots:
    void cleanup() { TestDatabase::closeAll(); }

    void form_data() { TestDatabase::driverRows(); }
    void form()
    {
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(storeUsers());
        Prijava dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("Prijava"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Prijava"));
        QCOMPARE(dialog.size(), QSize(275, 291));
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        // A new dialog asks for no right; a caller that needs one sets the mask before the login.
        QCOMPARE(dialog.potrebnoPravo, 0ULL);
        QVERIFY(!dialog.prijavljen);
        QCOMPARE(dialog.korisnik.id, 0);
        // The user of the newest shift first, then the others who ever took one, then the rest by name;
        // invisible and inactive users are not offered.
        QAbstractItemModel *users = dialog.findChild<QTableView *>(QStringLiteral("TVidljivi"))->model();
        QStringList names;
        for (int row = 0; row < users->rowCount(); ++row)
            names.append(users->index(row, 0).data().toString());
        // Bojan has the shift of 2 December, ana that of 1 December and ema none. Cveta is left
        // out as invisible and dusan as inactive.
        QCOMPARE(names, QStringList({ "bojan", "ana", "ema" }));

        auto *table = dialog.findChild<QTableView *>(QStringLiteral("TVidljivi"));
        // The signal is emitted directly, without a mouse event. Row 1 is ana, and clicking a name
        // copies it to the user field.
        emit table->clicked(users->index(1, 0));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("Korisnik"))->text(), QStringLiteral("ana"));
    }

    void attempts_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<qulonglong>("mask");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        // Kept apart from id, because a user without the required right is accepted and still ends
        // with id 0.
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("message");
        for (const auto &driver : TestDatabase::drivers()) {
            // Fills the driver column and puts the driver into the row name, so a row below
            // supplies the other six values.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow((driver.first + name).constData()) << driver.second;
            };
            row("right user and password") << 0ULL << "ana"
                                           << "a1" << true << 1 << "";
            row("wrong password") << 0ULL << "ana"
                                  << "xx" << false << 0 << "Pogresno korisnicko ime/lozinka";
            row("other letter case") << 0ULL << "Ana"
                                     << "a1" << false << 0 << "Pogresno korisnicko ime/lozinka";
            row("inactive user") << 0ULL << "dusan"
                                 << "d4" << false << 0 << "Pogresno korisnicko ime/lozinka";
            // Being invisible only keeps cveta off the list; she can still log in by typing her
            // name.
            row("invisible user typed") << 0ULL << "cveta"
                                        << "c3" << true << 3 << "";
            // Ema's password really is empty, so an empty field is compared like any other and not
            // refused outright.
            row("mask 0 admits rights 0") << 0ULL << "ema"
                                          << "" << true << 5 << "";
            // One common bit is enough: 6 & 2 is 2, although ana lacks the 4.
            row("mask 6 admits rights 2") << 6ULL << "ana"
                                          << "a1" << true << 1 << "";
            // 6 & 1 is 0, so bojan is known but refused: accepted is true and the id is 0.
            row("mask 6 refuses rights 1") << 6ULL << "bojan"
                                           << "b2" << true << 0 << "Korisnik: bojan nema potrebno pravo";
            // An empty password fits ema only and must not open ana's account.
            row("empty password of another") << 0ULL << "ana"
                                             << "" << false << 0 << "Pogresno korisnicko ime/lozinka";
            row("password typed into the user field") << 0ULL << "a1-secret"
                                                      << "" << false << 0 << "Pogresno korisnicko ime/lozinka";
        }
    }
    void attempts()
    {
        QFETCH(qulonglong, mask);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QFETCH(int, id);
        QFETCH(QString, message);
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(storeUsers());
        Prijava dialog;
        dialog.potrebnoPravo = mask;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList fields = { "Korisnik", "Lozinka", "Prijavi", "Odustani", "TVidljivi" };
        // The places are noted once the dialog is on screen and before the attempt, so that the
        // error message is the only thing that could move them.
        QList<QRect> places;
        for (const QString &name : fields)
            places.append(dialog.findChild<QWidget *>(name)->geometry());
        LogCapture log;
        attempt(dialog, username, password);
        QCOMPARE(dialog.prijavljen, accepted);
        QCOMPARE(dialog.korisnik.id, id);
        QCOMPARE(error(dialog), message);
        if (message.isEmpty()) {
            // A successful login closes the dialog; the message branch expects it to stay open for
            // another try.
            QVERIFY(!dialog.isVisible());
            QVERIFY(log.contains(QStringLiteral("Prijavljen korisnik: ") + username, QtInfoMsg));
            QCOMPARE(dialog.korisnik.korisnickoIme, username);
        } else {
            QVERIFY(dialog.isVisible());
            QVERIFY(log.contains(QStringLiteral("Prijava ") + message, QtCriticalMsg));
            // Nothing moves under the cursor when the message shows.
            QApplication::processEvents();
            // The pending events have been handled by now, so a layout change caused by the
            // message would show in these rectangles.
            for (int i = 0; i < fields.size(); ++i)
                QCOMPARE(dialog.findChild<QWidget *>(fields.at(i))->geometry(), places.at(i));
        }
        // What was typed into the user field is not repeated unless it named the user who was found.
        if (!accepted) {
            QVERIFY(!error(dialog).contains(username));
            QVERIFY(!log.text().contains(username));
        }
        // The typed password is never kept in the clear.
        if (!password.isEmpty())
            QVERIFY(dialog.korisnik.lozinka != password);
        // Editing a field clears the message.
        dialog.findChild<QLineEdit *>(QStringLiteral("Lozinka"))->setText(QStringLiteral("z"));
        QVERIFY(error(dialog).isEmpty());
    }

    void refusedRightThenCancel()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeUsers());
        Prijava dialog;
        // Bojan's rights are 1, and 4 & 1 is 0, so his correct password still gets him no further.
        dialog.potrebnoPravo = 4;
        dialog.show();
        attempt(dialog, QStringLiteral("bojan"), QStringLiteral("b2"));
        dialog.findChild<QPushButton *>(QStringLiteral("Odustani"))->click();
        QVERIFY(!dialog.isVisible());
        // Cancelling does not undo the match: prijavljen stays true and the rights stay 1. A
        // caller has to look at korisnik.id to know whether the login counts.
        QVERIFY(dialog.prijavljen);
        QCOMPARE(dialog.korisnik.id, 0);
        QCOMPARE(dialog.korisnik.getPrava(), 1ULL);
    }

    void databaseError()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeUsers());
        Prijava dialog;
        // The table is renamed after the dialog was built, so its list has been read already and
        // it is the search for the user that fails.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE user RENAME TO user_gone")));
        attempt(dialog, QStringLiteral("ana"), QStringLiteral("a1"));
        // Only the beginning is compared, so the rest of the message may differ.
        QVERIFY(error(dialog).startsWith(QStringLiteral("Greska pretrage korisnika ")));
        QVERIFY(!dialog.prijavljen);
    }
};

// The dialog consists of widgets and needs the full application object that this macro creates.
QTEST_MAIN(TestPrijava)
#include "tst_prijava.moc"
