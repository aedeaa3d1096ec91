/*
 * Drives the SQL form the way a user would and checks the text it answers with. The data functions
 * repeat their cases for the drivers the test database lists; the tests then open a table
 * database, put known rows into tax where they need them and hand one text to run(). That helper
 * reduces a whole form run to one string: a row count, or an error prefix followed by the reason.
 */
#include "gui/sqlform.h"
#include "tabletestdatabase.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// The SQL form runs the typed text on the application's database and shows the count or the error.
class TestSQLForm : public QObject
{
    Q_OBJECT

private:
    // The label is read straight after the click, so this works only while the form runs its
    // statement inside the click handler. The widgets are found by object name; renaming one would
    // leave a null pointer here.
    static QString run(SQLForm &form, const QString &statement)
    {
        form.findChild<QPlainTextEdit *>(QStringLiteral("sql"))->setPlainText(statement);
        form.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        return form.findChild<QLabel *>(QStringLiteral("response"))->text();
    }

private slots:
    void widgets()
    {
        SQLForm form;
        QCOMPARE(form.objectName(), QStringLiteral("SQLForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("SQLForm"));
        auto *button = form.findChild<QPushButton *>(QStringLiteral("pushButton"));
        QCOMPARE(button->text(), QStringLiteral("Izvrši upit"));
        QCOMPARE(button->minimumHeight(), 50);
        QVERIFY(form.findChild<QLabel *>(QStringLiteral("response"))->text().isEmpty());
    }

    void statements_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("response");
        for (const auto &driver : TestDatabase::drivers()) {
            // Of the ids 1, 2 and 3 two are above 1, hence 2.
            QTest::newRow(driver.first + "update") << driver.second << "UPDATE tax SET name = 'x' WHERE id > 1"
                                                   << "Upit izvršen za 2 zapisa";
            // A statement that matches nothing is still a success and reports 0, not an error.
            QTest::newRow(driver.first + "no row changed") << driver.second << "UPDATE tax SET name = 'x' WHERE id > 99"
                                                           << "Upit izvršen za 0 zapisa";
            QTest::newRow(driver.first + "select counts its rows") << driver.second << "SELECT * FROM tax"
                                                                   << "Upit izvršen za 3 zapisa";
            // Id 7 is free beside the rows 1 to 3, so the insert cannot clash with a key.
            QTest::newRow(driver.first + "insert")
                << driver.second << "INSERT INTO tax (id, name, percent) VALUES (7, 'y', 5)"
                << "Upit izvršen za 1 zapisa";
            // Blank text counts as an error with no reason given: the answer ends right after the
            // prefix and its space.
            QTest::newRow(driver.first + "empty text") << driver.second << "  \n"
                                                       << "Greska: ";
        }
    }
    void statements()
    {
        TableTestDatabase database;
        if (!database)
            return;
        // The expected counts hold only if the three rows inserted next are the whole table, so
        // whatever tax held before goes first.
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM tax")));
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'A', 21), (2, 'B', 7), (3, 'C', 0)")));
        // A statement before counts nothing for the next one: the driver's change count does not carry over.
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE tax SET percent = percent")));
        QFETCH(QString, statement);
        SQLForm form;
        // QTEST compares with the response column of the current data row.
        QTEST(run(form, statement), "response");
    }

    void errors_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("inError");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "bad sql") << driver.second << "UPDATE nema_tabele SET x = 1"
                                                    << "nema_tabele";
        }
    }
    void errors()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QFETCH(QString, statement);
        QFETCH(QString, inError);
        SQLForm form;
        const QString response = run(form, statement);
        QVERIFY2(response.startsWith(QStringLiteral("Greska: ")), qPrintable(response));
        // The prefix "Greska: " is 8 characters long, so a size above 8 means that a reason
        // follows it.
        QVERIFY2(response.size() > 8 && response.contains(inError), qPrintable(response));
    }

    // Several statements go as one text: SQLite refuses them, the MySQL driver lets the server run them all.
    void severalStatements_data() { TestDatabase::driverRows(); }
    void severalStatements()
    {
        TableTestDatabase database;
        if (!database)
            return;
        // With a single row the count is 1 for either UPDATE, so the stored name has to tell what
        // ran: 'b' means the second statement was reached, 'A' means that neither changed the row.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'A', 21)")));
        SQLForm form;
        const QString response = run(form, QStringLiteral("UPDATE tax SET name = 'a'; UPDATE tax SET name = 'b'"));
        if (database.isMysql()) {
            QCOMPARE(response, QStringLiteral("Upit izvršen za 1 zapisa"));
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM tax WHERE id = 1")).toString(),
                     QStringLiteral("b"));
        } else {
            QVERIFY2(response.startsWith(QStringLiteral("Greska: ")) && response.size() > 8, qPrintable(response));
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM tax WHERE id = 1")).toString(),
                     QStringLiteral("A"));
        }
    }
};

QTEST_MAIN(TestSQLForm)
#include "tst_sqlform.moc"
