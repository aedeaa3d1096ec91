/*
 * Runs the Korisnik operations on real tables and checks three things after them: the fields of
 * the object, the stored rows and the log entries. The tests that need a database get it from
 * TestDatabase, with one data row per driver or more, and end early when openForRow() gives none.
 * The clock is set before a test so that shift times can be compared exactly, and cleanup() resets
 * the tables, the clock and the connections. Shift::instance() is shared state: starting or ending
 * a shift through a Korisnik shows up there too.
 */
#include "core/clock.h"
#include "core/serviceowner.h"
#include "database/baza.h"
#include "logcapture.h"
#include "scriptedprompt.h"
#include "testdatabase.h"
#include "users/korisnik.h"
#include "users/shift.h"
#include "users/shiftusermodel.h"
#include "users/user.h"
#include "users/usermodel.h"

#include <QSqlQuery>
#include <QTest>

// The user value and its statements on tables user and shift.
class TestKorisnik : public QObject
{
    Q_OBJECT

private:
    static QVariant value(const QString &statement) { return TestDatabase::value(statement); }
    static bool storeTwoUsers()
    {
        // The ids are fixed because the tests load users by number. The rights -1 set all bits of
        // the column, and bojan's 6 sets bits 1 and 2. The && chain stops at the first statement
        // that fails.
        return TestDatabase::exec(QStringLiteral("DELETE FROM user"))
            && TestDatabase::exec(
                   QStringLiteral("INSERT INTO user (id, username, password_hash, flags) VALUES "
                                  "(1, 'ana', '%1', -1), (2, 'bojan', '%2', 6)")
                       .arg(User::passwordDigest(QStringLiteral("a1")), User::passwordDigest(QStringLiteral("b2"))));
    }

private slots:
    // A whole second, so that a time read back from a column equals Clock::now().
    void init() { Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(9, 0))); }
    void cleanup()
    {
        ServiceOwner::resetTables();
        Clock::reset();
        TestDatabase::closeAll();
    }

    void loadWidensTheRights_data() { TestDatabase::driverRows(); }
    void loadWidensTheRights()
    {
        // The handle stays in a local variable for the length of the test; a false one ends the
        // row without a check.
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(storeTwoUsers());
        Korisnik user;
        user.load(1);
        QCOMPARE(user.id, 1);
        QCOMPARE(user.korisnickoIme, QStringLiteral("ana"));
        // The column holds -1, and the load extends it to 64 set bits, not just 32.
        QCOMPARE(user.getPrava(), ~0ULL);
        // After a load both fields hold the digest. insertAndSave() depends on that: a lozinka
        // left as it was loaded is written back unhashed.
        QCOMPARE(user.lozinka, user.hashLozinke);
        QVERIFY(user.aktivan);
        QVERIFY(user.vidljiv);

        LogCapture log;
        Korisnik copy = user;
        // A load that finds no row warns and leaves the object as it was, so the copy is still ana
        // with id 1. A caller cannot tell from a non-zero id that the load worked.
        copy.load(42);
        QCOMPARE(copy.id, 1);
        QCOMPARE(copy.korisnickoIme, QStringLiteral("ana"));
        QVERIFY(log.contains(QStringLiteral("Nije pronadjen korisnik id = 42"), QtWarningMsg));
    }

    void insertAndSave_data() { TestDatabase::driverRows(); }
    void insertAndSave()
    {
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(storeTwoUsers());
        LogCapture log;
        Korisnik user;
        user.korisnickoIme = QStringLiteral("vesna");
        user.lozinka = QStringLiteral("tajna-7");
        user.aktivan = true;
        // Bits 31 and 0. The value is too large for a positive qint32, so the column holds
        // -2147483647.
        user.setPrava(0x80000001ULL);
        user.insert();
        // Ids 1 and 2 are taken; insert() puts the id of the new row into the object.
        QVERIFY(user.id > 2);
        // Ordinary changes to users are logged at critical level, and the tests hold them to it.
        QVERIFY(log.contains(QStringLiteral("Novi korisnik: vesna"), QtCriticalMsg));
        const QString digest = User::passwordDigest(QStringLiteral("tajna-7"));
        QCOMPARE(value(QStringLiteral("SELECT password_hash FROM user WHERE username = 'vesna'")).toString(), digest);
        // Bit 31 is stored as the column's sign and read back the same.
        QCOMPARE(value(QStringLiteral("SELECT flags FROM user WHERE username = 'vesna'")).toLongLong(),
                 qlonglong(qint32(0x80000001U)));
        // insert() leaves no typed password in the object.
        QVERIFY(!user.lozinka.contains(QStringLiteral("tajna")));

        // An untouched password field writes the stored digest back.
        Korisnik edited;
        edited.load(user.id);
        edited.korisnickoIme = QStringLiteral("vesna2");
        edited.save();
        QCOMPARE(value(QStringLiteral("SELECT password_hash FROM user WHERE username = 'vesna2'")).toString(), digest);
        // Only the low 32 bits are compared, because a load can set the upper ones as well, as -1
        // does in loadWidensTheRights().
        QCOMPARE(Korisnik(edited).getPrava() & 0xffffffffULL, 0x80000001ULL);
        // A new text stores its digest.
        edited.lozinka = QStringLiteral("nova");
        edited.save();
        // The digest replaces the typed text in the object, so another save finds an untouched
        // password and does not hash it a second time.
        QCOMPARE(edited.lozinka, User::passwordDigest(QStringLiteral("nova")));
        QCOMPARE(value(QStringLiteral("SELECT password_hash FROM user WHERE username = 'vesna2'")).toString(),
                 User::passwordDigest(QStringLiteral("nova")));
        QVERIFY(log.contains(QStringLiteral("Promijenjeni podaci za korisnika: vesna2"), QtCriticalMsg));

        // Id 0 changes no row and still reports.
        Korisnik nobody;
        nobody.korisnickoIme = QStringLiteral("niko");
        nobody.save();
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM user WHERE username = 'niko'")).toInt(), 0);
        // Neither the typed password nor its digest may reach the log, although the changes
        // themselves are reported.
        QVERIFY(!log.text().contains(digest));
        QVERIFY(!log.text().contains(QStringLiteral("tajna-7")));
    }

    void failedWritesLogNoSecret_data() { TestDatabase::driverRows(); }
    void failedWritesLogNoSecret()
    {
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(storeTwoUsers());
        Korisnik user;
        user.load(2);
        // With the table renamed, statements on user fail in the database. That is the case in
        // which an error report could give away the values it was trying to write.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE user RENAME TO user_gone")));
        LogCapture log;
        user.lozinka = QStringLiteral("Tajna-99");
        user.save();
        Korisnik fresh;
        fresh.korisnickoIme = QStringLiteral("novi");
        fresh.lozinka = QStringLiteral("Tajna-98");
        fresh.insert();
        // A failed insert leaves the id at 0, so the object does not pass for a stored user.
        QCOMPARE(fresh.id, 0);
        user.staraLozinka = QStringLiteral("b2");
        user.lozinka = QStringLiteral("Tajna-97");
        user.promjenaLozinke();
        // One failed save, one failed insert and one failed password change: at least three
        // critical entries together.
        QVERIFY(log.count(QString(), QtCriticalMsg) >= 3);
        // For b2 only the digest is looked for, since a text that short can turn up in a log by
        // chance.
        for (const char *secret : { "Tajna-99", "Tajna-98", "Tajna-97", "b2" }) {
            QVERIFY2(!log.text().contains(User::passwordDigest(QLatin1String(secret))), secret);
            QVERIFY2(!log.text().contains(QLatin1String(secret)) || QByteArray(secret) == "b2", secret);
        }
        // The old password is cleared even though the change failed.
        QVERIFY(user.staraLozinka.isEmpty());
        // Undoes the rename, so the database is left with its user table.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE user_gone RENAME TO user")));
    }

    void passwordChange_data() { TestDatabase::driverRows(); }
    void passwordChange()
    {
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(storeTwoUsers());
        Korisnik user;
        user.load(2);
        LogCapture log;
        // A wrong old password must leave the row alone; bojan still has the digest of b2
        // afterwards.
        user.staraLozinka = QStringLiteral("pogresna");
        user.lozinka = QStringLiteral("nova");
        user.promjenaLozinke();
        QVERIFY(log.contains(QStringLiteral("Pogrešna stara lozinka bojan"), QtCriticalMsg));
        QCOMPARE(value(QStringLiteral("SELECT password_hash FROM user WHERE id = 2")).toString(),
                 User::passwordDigest(QStringLiteral("b2")));

        // Both texts are set again, because promjenaLozinke() can leave the old password empty, as
        // failedWritesLogNoSecret() checks.
        user.staraLozinka = QStringLiteral("b2");
        user.lozinka = QStringLiteral("nova");
        user.promjenaLozinke();
        QVERIFY(log.contains(QStringLiteral("Promijenjena lozinka za korisnika: bojan"), QtCriticalMsg));
        QCOMPARE(value(QStringLiteral("SELECT password_hash FROM user WHERE id = 2")).toString(),
                 User::passwordDigest(QStringLiteral("nova")));
        // A save afterwards keeps the new password.
        user.save();
        // If the object still held the digest of b2, this save would have written it over the new
        // one.
        QCOMPARE(value(QStringLiteral("SELECT password_hash FROM user WHERE id = 2")).toString(),
                 User::passwordDigest(QStringLiteral("nova")));
    }

    void removeAsksFirst_data() { TestDatabase::driverRows(); }
    void removeAsksFirst()
    {
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(storeTwoUsers());
        Korisnik user;
        user.load(2);
        {
            ScriptedPrompt prompt;
            // The cancelled question must leave the row in place; the count further down is still
            // 1.
            prompt.cancel();
            user.remove();
            QCOMPARE(prompt.asked(), 1);
            // Copied out of the prompt, so the question's kind and texts are compared one by one
            // and a change of wording fails here.
            const Prompt::Question question = prompt.questions().first();
            QCOMPARE(question.kind, Prompt::Confirm);
            QCOMPARE(question.title, QStringLiteral("Brisanje zapisa"));
            QCOMPARE(question.label, QStringLiteral("Da li ste sigurni da zelite da obrisete korisnika bojan?"));
            QCOMPARE(question.okText, QStringLiteral("obriši"));
            QCOMPARE(question.cancelText, QStringLiteral("odustani"));
        }
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM user WHERE id = 2")).toInt(), 1);
        LogCapture log;
        {
            ScriptedPrompt prompt;
            // This time the question is accepted, so the row goes.
            prompt.answer(QString());
            user.remove();
        }
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM user WHERE id = 2")).toInt(), 0);
        QVERIFY(log.contains(QStringLiteral("Obrisan korisnik: bojan"), QtCriticalMsg));
        // Only the row is gone. The object keeps its id, which therefore does not prove that the
        // user still exists.
        QCOMPARE(user.id, 2);
    }

    void logout()
    {
        LogCapture log;
        Korisnik empty;
        // Nobody is logged in, so there is nothing to report and the log stays empty.
        empty.Odjavi();
        QVERIFY(log.text().isEmpty());
        // A new user object starts active but not visible.
        QVERIFY(empty.aktivan);
        QVERIFY(!empty.vidljiv);

        Korisnik user;
        user.id = 3;
        user.korisnickoIme = QStringLiteral("ana");
        user.naslov = QStringLiteral("ana - kasa");
        user.lozinka = QStringLiteral("x");
        user.hashLozinke = QStringLiteral("h");
        user.vidljiv = true;
        user.setPrava(7);
        user.Odjavi();
        QVERIFY(log.contains(QStringLiteral("Odjavljen korisnik: ana"), QtCriticalMsg));
        QCOMPARE(user.id, 0);
        QVERIFY(user.korisnickoIme.isEmpty() && user.naslov.isEmpty() && user.lozinka.isEmpty());
        // Logging out clears the id, the names, the typed password and the rights, but leaves
        // hashLozinke as it was.
        QCOMPARE(user.hashLozinke, QStringLiteral("h"));
        QCOMPARE(user.getPrava(), 0ULL);
    }

    void startShiftEndsTheOpenOnes_data() { TestDatabase::driverRows(); }
    void startShiftEndsTheOpenOnes()
    {
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(storeTwoUsers());
        QVERIFY(
            TestDatabase::exec(QStringLiteral("INSERT INTO shift (id, user_id, `start`, remote_version) VALUES "
                                              "(1, 1, '2026-12-16 08:00:00', 5), (2, 2, '2026-12-16 09:00:00', 6)")));
        // Both shifts are open, and the current one is 2, the later by id and by start.
        QCOMPARE(Shift::instance()->id(), 2);
        Korisnik user;
        user.load(1);
        LogCapture log;
        user.Smjena();
        // Ana's old shift and bojan's are both ended, not just the current one, so only the new
        // shift is open.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM shift WHERE `end` IS NULL")).toInt(), 1);
        // The two ended shifts lose their versions 5 and 6, and the new one has none yet, which
        // makes three.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM shift WHERE remote_version IS NULL")).toInt(), 3);
        QCOMPARE(value(QStringLiteral("SELECT `end` FROM shift WHERE id = 1")).toDateTime(), Clock::now());
        QCOMPARE(value(QStringLiteral("SELECT `end` FROM shift WHERE id = 2")).toDateTime(), Clock::now());
        QCOMPARE(log.count(QStringLiteral("završio smjenu"), QtInfoMsg), 2);
        QVERIFY(log.contains(QStringLiteral("Korisnik: ana preuzeo smjenu"), QtInfoMsg));
        // Starting a shift moves the shared Shift on to the new row; without that, currentId()
        // would still name an ended one.
        QVERIFY(Shift::instance()->id() > 2);
        QCOMPARE(Shift::instance()->value(QStringLiteral("user_id")).toInt(), 1);
        QCOMPARE(Shift::currentId(), Shift::instance()->id());

        Korisnik resumed;
        // The user is taken from the open shift, here ana's, which is how a session carries on
        // without a new login.
        resumed.loadFromShift();
        QCOMPARE(resumed.id, 1);
        QVERIFY(log.contains(QStringLiteral("Korisnik: ana nastavio smjenu"), QtWarningMsg));

        Korisnik::endShift();
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM shift WHERE `end` IS NULL")).toInt(), 0);
        Korisnik none;
        // With no shift open there is no user to resume, and the object keeps id 0.
        none.loadFromShift();
        QCOMPARE(none.id, 0);
    }

    void startShiftNumbersAndStaffsIt_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<int>("expected");
        for (const auto &driver : TestDatabase::drivers()) {
            // The numbers go into the INSERT as they stand: shift 1 gets 7 and shift 2 NULL. The
            // next number is 8, so a newer shift without a number does not restart the count.
            QTest::newRow(driver.first + "numbered shifts") << driver.second << "7, NULL" << 8;
            // With no number to continue from, the count begins at 1.
            QTest::newRow(driver.first + "no number yet") << driver.second << "NULL, NULL" << 1;
        }
    }
    void startShiftNumbersAndStaffsIt()
    {
        QFETCH(QString, numbers);
        QFETCH(int, expected);
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(storeTwoUsers());
        // The separator must match the ", " in the data rows, or number.at(1) would be out of
        // range.
        const QStringList number = numbers.split(QStringLiteral(", "));
        QVERIFY(TestDatabase::exec(
            QStringLiteral(
                "INSERT INTO shift (id, `number`, user_id, `start`, `end`) VALUES "
                "(1, %1, 1, '2026-12-16 08:00:00', '2026-12-16 12:00:00'), (2, %2, 1, '2026-12-16 12:00:00', NULL)")
                .arg(number.at(0), number.at(1))));
        // The 530 milliseconds are there to be dropped: 10:14:06.530 has to be stored as 10:14:06,
        // neither with a fraction nor rounded up to 07.
        Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(10, 14, 6, 530)));
        Korisnik second;
        // Bojan takes over from ana, whose shift 2 is still open.
        second.load(2);
        second.startShift();

        const int shift = Shift::instance()->id();
        QVERIFY(shift > 2);
        QCOMPARE(value(QStringLiteral("SELECT `number` FROM shift WHERE id = %1").arg(shift)).toInt(), expected);
        // Both ends of a shift in the one stored form, so that they order as the times they are.
        QCOMPARE(value(QStringLiteral("SELECT CAST(`start` AS CHAR) FROM shift WHERE id = %1").arg(shift)).toString(),
                 QStringLiteral("2026-12-17 10:14:06"));
        // CAST returns the stored text itself, so a difference in form cannot be hidden by a
        // conversion to a date.
        QCOMPARE(value(QStringLiteral("SELECT CAST(`end` AS CHAR) FROM shift WHERE id = 2")).toString(),
                 QStringLiteral("2026-12-17 10:14:06"));
        // The new shift has a NULL end, which the comparison does not count.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM shift WHERE `end` < `start`")).toInt(), 0);
        // The user who took it is in its staff, in the table and in the current shift's model.
        QCOMPARE(value(QStringLiteral("SELECT GROUP_CONCAT(user_id) FROM shift_user WHERE shift_id = %1").arg(shift))
                     .toString(),
                 QStringLiteral("2"));
        // The model is checked first because the next line uses it through the pointer.
        QVERIFY(Shift::instance()->staff());
        QCOMPARE(Shift::instance()->staff()->rowCount(), 1);
    }
};

// No widgets are used here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestKorisnik)
#include "tst_korisnik.moc"
