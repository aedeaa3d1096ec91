/*
 * Works the shift form through its own widgets, selecting names and clicking join or leave, then
 * compares both lists with the rows of shift_user. The form is not given a shift: it and the tests
 * meet at Shift::instance(), which is why a test can change the shift behind the form and call
 * refresh(). The tables are filled before each test first asks for that shift. Afterwards the kept
 * objects are dropped while the database still exists.
 */
#include "core/clock.h"
#include "core/serviceowner.h"
#include "logcapture.h"
#include "testdatabase.h"
#include "users/korisnik.h"
#include "users/shift.h"
#include "users/shiftform.h"
#include "users/usermodel.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

// Moving users into and out of the current shift.
class TestShiftForm : public QObject
{
    Q_OBJECT

private:
    static QListView *list(ShiftForm &form, const char *name)
    {
        return form.findChild<QListView *>(QLatin1String(name));
    }
    // Reads the model the view shows, so a filter in the form counts. The sort makes the result
    // independent of the order on screen and puts capitals first: Dragana comes before ana.
    static QStringList names(ShiftForm &form, const char *name)
    {
        QStringList shown;
        QAbstractItemModel *model = list(form, name)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            shown.append(model->index(row, 1).data().toString());
        shown.sort();
        return shown;
    }
    // The Select flag adds to what is already selected, so several names can be taken in one go. A
    // name that is not in the list is passed over without an error.
    static void selectAll(ShiftForm &form, const char *name, const QStringList &wanted)
    {
        QListView *view = list(form, name);
        QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (wanted.contains(model->index(row, 1).data().toString()))
                view->selectionModel()->select(model->index(row, 1), QItemSelectionModel::Select);
        }
    }
    static void click(ShiftForm &form, const char *name)
    {
        form.findChild<QToolButton *>(QLatin1String(name))->click();
    }
    static int count(const QString &statement) { return TestDatabase::value(statement).toInt(); }

private slots:
    void init()
    {
        m_database = new TestDatabase(QStringLiteral("QSQLITE"));
        QVERIFY(m_database->open());
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM user")));
        // User 3 is neither active nor visible and is still expected in the list of those outside
        // the shift.
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO user (id, username, password_hash, active, visible) VALUES (1, 'ana', 'x', 1, 1), "
            "(2, 'bojan', 'x', 1, 1), (3, 'cveta', 'x', 0, 0), (4, 'dusan', 'x', 1, 1), (5, 'Dragana', 'x', 1, 1)")));
        // The version 9 marks the shift as sent, so a later NULL shows that the form changed it.
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO shift (id, user_id, `start`, remote_version) VALUES (1, 1, '2026-12-16 08:00:00', 9)")));
    }
    void cleanup()
    {
        // The objects that use the database go before the database itself.
        ServiceOwner::resetTables();
        delete m_database;
        m_database = nullptr;
    }

    void joinThreeThenLeave()
    {
        ShiftForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Izmjena zaposlenih u aktivnoj smjeni"));
        QCOMPARE(names(form, "out"), QStringList({ "Dragana", "ana", "bojan", "cveta", "dusan" }));
        QCOMPARE(names(form, "in"), QStringList());
        // The lists show the user names.
        QCOMPARE(list(form, "out")->modelColumn(), 1);
        QCOMPARE(list(form, "in")->modelColumn(), 1);

        // Nothing selected: nobody joins and the shift stays as it was sent.
        click(form, "join");
        // The version must still be 9, so no row has NULL.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM shift WHERE remote_version IS NULL")), 0);

        selectAll(form, "out", { "ana", "bojan", "cveta" });
        click(form, "join");
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM shift_user WHERE shift_id = 1")), 3);
        // Joining also clears the version, which marks the shift to be sent again.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM shift WHERE id = 1 AND remote_version IS NULL")), 1);
        QCOMPARE(names(form, "in"), QStringList({ "ana", "bojan", "cveta" }));
        QCOMPARE(names(form, "out"), QStringList({ "Dragana", "dusan" }));

        // Twice in the shift, listed once; leaving takes both rows.
        Shift::instance()->userJoin(2);
        // The second row was added past the form, so the lists are read again before they are
        // compared.
        form.refresh();
        QCOMPARE(names(form, "in"), QStringList({ "ana", "bojan", "cveta" }));
        selectAll(form, "in", { "bojan" });
        click(form, "leave");
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM shift_user WHERE user_id = 2")), 0);
        QCOMPARE(names(form, "in"), QStringList({ "ana", "cveta" }));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        // Only Dragana has the two letters next to each other; dusan has a d but no r after it.
        QTest::newRow("inside the name, any case") << "DR" << QStringList({ "Dragana" });
        QTest::newRow("d anywhere") << "d" << QStringList({ "Dragana", "dusan" });
        // The text is taken literally. As a wildcard the star would match all five names, but here
        // it matches none.
        QTest::newRow("star is a star") << "*" << QStringList();
        QTest::newRow("question mark") << "?" << QStringList();
    }
    void filters()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        ShiftForm form;
        // Setting the text signals the change at once, so the list can be read on the next line.
        form.findChild<QLineEdit *>(QStringLiteral("outFilter"))->setText(text);
        QCOMPARE(names(form, "out"), shown);
    }

    void newShiftWhileOpen()
    {
        ShiftForm form;
        // The id is kept rather than the pointer, because the old shift object is deleted when a
        // new shift is taken.
        const int before = Shift::instance()->id();
        Korisnik user;
        user.load(4);
        user.Smjena();
        const int after = Shift::instance()->id();
        QVERIFY(after != before);
        // The user who took the new shift works in it.
        form.refresh();
        QCOMPARE(names(form, "in"), QStringList({ "dusan" }));
        // The form now changes the new shift, never the deleted object.
        selectAll(form, "out", { "ana" });
        click(form, "join");
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM shift_user WHERE shift_id = %1 AND user_id = 1").arg(after)), 1);
        // No row under the old id shows that the join went to the new shift alone.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM shift_user WHERE shift_id = %1").arg(before)), 0);
        QCOMPARE(names(form, "in"), QStringList({ "ana", "dusan" }));
    }

private:
    // Held by pointer because it is made in init() and has to outlive the test function until
    // cleanup().
    TestDatabase *m_database = nullptr;
};

QTEST_MAIN(TestShiftForm)
#include "tst_shiftform.moc"
