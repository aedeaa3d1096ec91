/*
 * Drives the Korisnici dialog as a user would, by selecting a table row, setting fields and
 * clicking buttons, then reads table user to see what was stored. Before a test runs, init() opens
 * an SQLite database holding the single user ana with id 1, and cleanup() drops it afterwards. The
 * helpers find widgets by object name, so renaming one in the form breaks the tests. One test
 * carries a saved password on into the Prijava dialog to show that both agree on the digest.
 */
#include "logcapture.h"
#include "testdatabase.h"
#include "users/korisnici.h"
#include "users/prijava.h"
#include "users/user.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

// User administration: selecting, adding and saving users through the form's fields.
class TestKorisnici : public QObject
{
    Q_OBJECT

private:
    static QLineEdit *field(Korisnici &dialog, const char *name)
    {
        return dialog.findChild<QLineEdit *>(QLatin1String(name));
    }
    static void click(Korisnici &dialog, const char *name)
    {
        // click() runs the connected slots before it returns, so a test can query the table on its
        // next line.
        dialog.findChild<QToolButton *>(QLatin1String(name))->click();
    }
    // Selects the row of the user id in the table.
    static void select(Korisnici &dialog, int id)
    {
        // Column 0 of the model holds the user id; selecting the row is what makes the dialog fill
        // its fields.
        auto *table = dialog.findChild<QTableView *>(QStringLiteral("TabelaKorisnici"));
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, 0).data().toInt() == id) {
                table->selectRow(row);
                return;
            }
        }
        // QFAIL returns from this helper only; the calling test goes on with the failure recorded.
        QFAIL("no such user");
    }
    static QVariant value(const QString &statement) { return TestDatabase::value(statement); }

private slots:
    void init()
    {
        m_database = new TestDatabase(QStringLiteral("QSQLITE"));
        QVERIFY(m_database->open());
        // Empties the table so that the row counts and ids in the tests depend on nothing that
        // open() may have put there.
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM user")));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO user (id, name, username, password_hash, flags) VALUES "
                                                  "(1, 'Ana', 'ana', '%1', 5)")
                                       .arg(User::passwordDigest(QStringLiteral("a1")))));
    }
    void cleanup()
    {
        // The dialogs are locals of the test functions, so they are destroyed before the database
        // goes.
        delete m_database;
        m_database = nullptr;
    }

    void form()
    {
        Korisnici dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Administracija korisnika"));
        QCOMPARE(dialog.size(), QSize(562, 297));
        auto *table = dialog.findChild<QTableView *>(QStringLiteral("TabelaKorisnici"));
        QVERIFY(!table->isColumnHidden(0) && !table->isColumnHidden(1));
        // Only id and the column next to it are shown; the hidden ones still belong to the model.
        for (int column = 2; column <= 9; ++column)
            QVERIFY(table->isColumnHidden(column));
        select(dialog, 1);
        QCOMPARE(field(dialog, "username")->text(), QStringLiteral("ana"));
        QCOMPARE(field(dialog, "flags")->text(), QStringLiteral("5"));
        // The field shows the stored digest, not a password, which is why a save must tell an
        // untouched field from a typed one.
        QCOMPARE(field(dialog, "password")->text(), User::passwordDigest(QStringLiteral("a1")));
        QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("active"))->isChecked());
    }

    void saveKeepsTheStoredDigest()
    {
        Korisnici dialog;
        select(dialog, 1);
        // Only the name changes here. The password field still holds the digest, and hashing that
        // again would lock ana out.
        field(dialog, "username")->setText(QStringLiteral("ana2"));
        click(dialog, "Sacuvaj");
        QCOMPARE(value(QStringLiteral("SELECT password_hash FROM user WHERE id = 1")).toString(),
                 User::passwordDigest(QStringLiteral("a1")));
        QCOMPARE(value(QStringLiteral("SELECT username FROM user WHERE id = 1")).toString(), QStringLiteral("ana2"));
        // The fields are emptied and the next save acts on no row.
        QVERIFY(field(dialog, "username")->text().isEmpty());
        click(dialog, "Sacuvaj");
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM user")).toInt(), 1);

        // The save emptied the form, so the row has to be selected again before its password can
        // be changed.
        select(dialog, 1);
        field(dialog, "password")->setText(QStringLiteral("nova"));
        click(dialog, "Sacuvaj");
        QCOMPARE(value(QStringLiteral("SELECT password_hash FROM user WHERE id = 1")).toString(),
                 User::passwordDigest(QStringLiteral("nova")));
    }

    // A new password typed over the shown digest, the field reached by a click or by Tab, logs the user in.
    void typedPasswordLogsIn_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("click") << true;
        QTest::newRow("tab") << false;
    }
    void typedPasswordLogsIn()
    {
        QFETCH(bool, byClick);
        Korisnici dialog;
        dialog.show();
        // Keyboard focus is given only in an active window, so the test waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        select(dialog, 1);
        QLineEdit *password = field(dialog, "password");
        QCOMPARE(password->text(), User::passwordDigest(QStringLiteral("a1")));
        // Focus starts in another field, so that reaching the password field is a real change of
        // focus in both rows.
        field(dialog, "username")->setFocus();
        QTRY_VERIFY(field(dialog, "username")->hasFocus());
        // The click lands a third of the way into the field, inside the digest, where an ordinary
        // click would just place the cursor. The Tab row also needs password to follow username in
        // the tab order.
        if (byClick)
            QTest::mouseClick(password, Qt::LeftButton, Qt::NoModifier,
                              QPoint(password->width() / 3, password->height() / 2));
        else
            QTest::keyClick(field(dialog, "username"), Qt::Key_Tab);
        QTRY_VERIFY(password->hasFocus());
        QTest::keyClicks(password, QStringLiteral("1234"));
        // The typing replaced the whole digest. Had the text not been selected on focus, 1234
        // would have been inserted into it and the mixture saved.
        QCOMPARE(password->text(), QStringLiteral("1234"));
        click(dialog, "Sacuvaj");
        QCOMPARE(value(QStringLiteral("SELECT password_hash FROM user WHERE id = 1")).toString(),
                 User::passwordDigest(QStringLiteral("1234")));

        // The login proves that the digest of the typed text was stored, and not a digest of
        // something longer.
        Prijava login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.findChild<QLineEdit *>(QStringLiteral("Korisnik"))->setText(QStringLiteral("ana"));
        login.findChild<QLineEdit *>(QStringLiteral("Lozinka"))->setText(QStringLiteral("1234"));
        login.findChild<QPushButton *>(QStringLiteral("Prijavi"))->click();
        QVERIFY(login.prijavljen);
        QCOMPARE(login.korisnik.id, 1);
    }

    // Once the field has the focus, a click places the cursor as usual.
    void clickInTheFocusedFieldPlacesTheCursor()
    {
        Korisnici dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QLineEdit *password = field(dialog, "password");
        // No user is selected, so the field is empty and this first click only brings the focus.
        QTest::mouseClick(password, Qt::LeftButton);
        QTRY_VERIFY(password->hasFocus());
        QTest::keyClicks(password, QStringLiteral("ab"));
        // Four pixels from the right edge is past the text, so the cursor goes behind "ab". If
        // this click selected everything again, typing c would leave "c" and not "abc".
        QTest::mouseClick(password, Qt::LeftButton, Qt::NoModifier,
                          QPoint(password->width() - 4, password->height() / 2));
        QTest::keyClicks(password, QStringLiteral("c"));
        QCOMPARE(password->text(), QStringLiteral("abc"));
    }

    void rights_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qlonglong>("stored");
        QTest::addColumn<QString>("shown");
        // Text that is no number gives the mask 0.
        QTest::newRow("letters") << "abc" << 0LL << "0";
        QTest::newRow("largest positive") << "2147483647" << 2147483647LL << "2147483647";
        // 2147483649 is 0x80000001, which as a signed 32-bit value is -2147483647; the field shows
        // it unsigned again.
        QTest::newRow("bit 31, unsigned") << "2147483649" << qlonglong(qint32(0x80000001U)) << "2147483649";
        QTest::newRow("all 32 bits") << "4294967295" << -1LL << "4294967295";
        QTest::newRow("signed column form") << "-2147483647" << qlonglong(qint32(0x80000001U)) << "2147483649";
        // 4294967296 is one more than 32 bits can hold, and it is stored as 0 instead of being cut
        // down.
        QTest::newRow("past 32 bits") << "4294967296" << 0LL << "0";
    }
    void rights()
    {
        QFETCH(QString, typed);
        QFETCH(qlonglong, stored);
        QFETCH(QString, shown);
        Korisnici dialog;
        field(dialog, "username")->setText(QStringLiteral("vesna"));
        field(dialog, "password")->setText(QStringLiteral("v"));
        field(dialog, "flags")->setText(typed);
        click(dialog, "Dodaj");
        QCOMPARE(value(QStringLiteral("SELECT flags FROM user WHERE username = 'vesna'")).toLongLong(), stored);
        // The database chose the id of the added user, so it is looked up by name.
        const int id = value(QStringLiteral("SELECT id FROM user WHERE username = 'vesna'")).toInt();
        select(dialog, id);
        QCOMPARE(field(dialog, "flags")->text(), shown);
        // Saved again unchanged, the mask stays as it was.
        click(dialog, "Sacuvaj");
        QCOMPARE(value(QStringLiteral("SELECT flags FROM user WHERE username = 'vesna'")).toLongLong(), stored);
    }

private:
    // Owned by the class: created in init(), deleted in cleanup().
    TestDatabase *m_database = nullptr;
};

QTEST_MAIN(TestKorisnici)
#include "tst_korisnici.moc"
