/*
 * Plays a user changing a password: the three fields are filled, the button is clicked, then the
 * row in table user, the log and the life of the window are checked. The rows of change_data feed
 * one test body, which opens its own SQLite database and loads the user from it before the form
 * gets him. The language test needs no database, as it only looks at a label and the title.
 */
#include "logcapture.h"
#include "testdatabase.h"
#include "users/korisnik.h"
#include "users/promjenalozinke.h"
#include "users/user.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// The password change window over a user value.
class TestPromjenaLozinke : public QObject
{
    Q_OBJECT

private:
    // The widgets are looked up by object name, so a renamed child gives a null pointer here. The
    // click comes last because the form reads the fields when the button is pressed.
    static void type(PromjenaLozinke *form, const QString &old, const QString &next, const QString &again)
    {
        form->findChild<QLineEdit *>(QStringLiteral("stara"))->setText(old);
        form->findChild<QLineEdit *>(QStringLiteral("nova"))->setText(next);
        form->findChild<QLineEdit *>(QStringLiteral("ponova"))->setText(again);
        form->findChild<QPushButton *>(QStringLiteral("promijeni"))->click();
    }

private slots:
    void change_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("again");
        // True when the click is to end in the form being deleted. The column after it holds the
        // plain password whose digest the row must have at the end.
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("stored");
        QTest::newRow("changed") << "b2"
                                 << "nova"
                                 << "nova" << true << "nova";
        QTest::newRow("repeat differs in case") << "b2"
                                                << "nova"
                                                << "Nova" << false << "b2";
        // The window closes here too, so closing alone does not prove a change; the digest still
        // being that of b2 does.
        QTest::newRow("wrong current password") << "xx"
                                                << "nova"
                                                << "nova" << true << "b2";
        QTest::newRow("empty new password") << "b2"
                                            << ""
                                            << "" << true << "";
    }
    void change()
    {
        QFETCH(QString, old);
        QFETCH(QString, next);
        QFETCH(QString, again);
        QFETCH(bool, closes);
        QFETCH(QString, stored);
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO user (id, username, password_hash) VALUES (2, 'bojan', '%1')")
                .arg(User::passwordDigest(QStringLiteral("b2")))));
        Korisnik user;
        user.load(2);
        // The form may delete itself during the test. QPointer then turns null, which a plain
        // pointer would not.
        QPointer<PromjenaLozinke> form = new PromjenaLozinke(nullptr);
        form->setKorisnik(&user);
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("korisnik"))->text(), QStringLiteral("bojan"));
        form->show();
        LogCapture log;
        type(form, old, next, again);
        // A deferred delete is only a posted event and no event loop runs here, so it is delivered
        // by hand before isNull() is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(form.isNull(), closes);
        if (!closes) {
            QVERIFY(log.contains(QStringLiteral("Razlicita ponovljena lozinka"), QtCriticalMsg));
            QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("nova"))->text(), next);
            // A form that stayed open has no parent to delete it.
            delete form;
        }
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT password_hash FROM user WHERE id = 2")).toString(),
                 User::passwordDigest(stored));
        QVERIFY(!log.text().contains(User::passwordDigest(QStringLiteral("b2"))));
    }

    void languageChangeShowsNoName()
    {
        Korisnik user;
        user.korisnickoIme = QStringLiteral("bojan");
        PromjenaLozinke form(nullptr);
        // The form lives on the stack, so Qt must not delete it on a close.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.setKorisnik(&user);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&form, &change);
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("korisnik"))->text(), QStringLiteral("-"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Promjena lozinke"));
    }
};

QTEST_MAIN(TestPromjenaLozinke)
#include "tst_promjenalozinke.moc"
