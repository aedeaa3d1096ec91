/*
 * Runs the record editor against real tables, with a fresh TableTestDatabase in each test that
 * needs one. A test creates the tables, gives the form a relational model, usually picks a row,
 * fills editors found by column name and clicks a button found by object name. The outcome is then
 * read back with plain SQL as well as from the model, so a change that got no further than the
 * model does not pass. LogCapture records the messages of the click, and ScriptedPrompt answers
 * the question asked before a removal.
 */
#include "gui/recordeditform.h"
#include "logcapture.h"
#include "scriptedprompt.h"
#include "tabletestdatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QTest>

// The field editor of a row: line edits and relation combo boxes, insert, save, remove and reload.
class TestRecordEditForm : public QObject
{
    Q_OBJECT

private:
    static bool exec(const QString &statement) { return TestDatabase::exec(statement); }
    static QVariant value(const QString &statement) { return TestDatabase::value(statement); }

    // Things ("stvar") of a colour ("boja") and a kind ("vrsta"); the relations come from the foreign keys on MySQL
    // and from the column names on SQLite.
    static bool createTables(bool mysql)
    {
        const QString key
            = mysql ? QStringLiteral("INT AUTO_INCREMENT PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY");
        // The referenced tables are created and filled before stvar because of its foreign keys,
        // and the chain stops at the first statement that fails. The colour keys 3 and 5 differ
        // from their row positions 0 and 1, so storing a position instead of a key would show up.
        return exec(QStringLiteral("CREATE TABLE boja (id %1, name VARCHAR(20))").arg(key))
            && exec(QStringLiteral("CREATE TABLE vrsta (id %1, name VARCHAR(20))").arg(key))
            && exec(QStringLiteral("CREATE TABLE stvar (id %1, name VARCHAR(20) NOT NULL, boja_id INT, vrsta_id INT, "
                                   "napomena VARCHAR(40), FOREIGN KEY (boja_id) REFERENCES boja (id), "
                                   "FOREIGN KEY (vrsta_id) REFERENCES vrsta (id))")
                        .arg(key))
            && exec(QStringLiteral("INSERT INTO boja (id, name) VALUES (3, 'plava'), (5, 'crvena')"))
            && exec(QStringLiteral("INSERT INTO vrsta (id, name) VALUES (8, 'alat')"))
            && exec(QStringLiteral("INSERT INTO stvar (id, name, boja_id, vrsta_id, napomena) VALUES "
                                   "(1, 'Sto', 5, 8, 'drveni')"));
    }
    // Editors carry the name of their column. The result is null when the form has no line edit of
    // that name, which fields() uses to check that an old field is gone.
    static QLineEdit *edit(RecordEditForm &form, const char *name)
    {
        return form.findChild<QLineEdit *>(QLatin1String(name));
    }
    static QComboBox *combo(RecordEditForm &form, const char *name)
    {
        return form.findChild<QComboBox *>(QLatin1String(name));
    }
    static void click(RecordEditForm &form, const char *name)
    {
        form.findChild<QPushButton *>(QLatin1String(name))->click();
    }
    // Finds the row by the id in column 0, so tests do not depend on the order of the model. It
    // gives -1 for an unknown id, and an index built from that is invalid.
    static int rowOf(QSqlRelationalTableModel *model, int id)
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toInt() == id)
                return row;
        }
        return -1;
    }

private slots:
    void construction()
    {
        RecordEditForm form;
        QCOMPARE(form.size(), QSize(485, 427));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        QStringList captions;
        for (const char *name : { "refresh", "insert", "remove", "save" })
            captions << form.findChild<QPushButton *>(QLatin1String(name))->text();
        QCOMPARE(captions, (QStringList { "Osvježi", "Dodaj", "Obriši", "Sačuvaj" }));
        QVERIFY(!form.currentRow().isValid());
    }

    void fields_data() { TestDatabase::driverRows(); }
    void fields()
    {
        TableTestDatabase database;
        // Without a usable database the test ends here, before it touches a table.
        if (!database)
            return;
        QVERIFY(createTables(database.isMysql()));
        RecordEditForm form;
        LogCapture log;
        QSqlRelationalTableModel *model = Baza::instance()->relationalTableModel(QStringLiteral("stvar"));
        form.setModel(model);
        // One message for each relation, boja_id and vrsta_id. The other three columns, id, name
        // and napomena, get line edits.
        QCOMPARE(log.count(QStringLiteral("kreiran combobox"), QtWarningMsg), 2);
        QCOMPARE(form.findChildren<QComboBox *>().size(), 2);
        QCOMPARE(form.findChildren<QLineEdit *>().size(), 3);

        // The relation shows the referenced name and the editors follow the current row.
        form.setCurrentRow(model->index(rowOf(model, 1), 0));
        QCOMPARE(edit(form, "name")->text(), QStringLiteral("Sto"));
        QCOMPARE(combo(form, "boja_id")->currentText(), QStringLiteral("crvena"));
        QCOMPARE(combo(form, "vrsta_id")->currentText(), QStringLiteral("alat"));

        // Another model replaces the fields instead of adding a second set.
        form.setModel(Baza::instance()->relationalTableModel(QStringLiteral("boja")));
        // The children are counted without a return to the event loop, so the old editors must be
        // gone from the form by the time setModel returns. Table boja has only id and name, hence
        // two line edits.
        QCOMPARE(form.findChildren<QComboBox *>().size(), 0);
        QCOMPARE(form.findChildren<QLineEdit *>().size(), 2);
        QVERIFY(!edit(form, "napomena"));
    }

    // Insert: an empty line edit stores NULL, a combo box its row's key, or NULL without a current row.
    void insert_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("colourRow");
        QTest::addColumn<QVariant>("colour");
        for (const auto &driver : TestDatabase::drivers()) {
            // The combo box row leads to a key: row 0 is plava with key 3, row 1 is crvena with
            // key 5, and -1 means no current row and stores NULL.
            QTest::newRow(driver.first + "first row of the combo box") << driver.second << 0 << QVariant(3);
            QTest::newRow(driver.first + "chosen row") << driver.second << 1 << QVariant(5);
            QTest::newRow(driver.first + "no current row") << driver.second << -1 << QVariant();
        }
    }
    void insert()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(createTables(database.isMysql()));
        QFETCH(int, colourRow);
        QFETCH(QVariant, colour);
        RecordEditForm form;
        QSqlRelationalTableModel *model = Baza::instance()->relationalTableModel(QStringLiteral("stvar"));
        form.setModel(model);
        // A newly filled combo box stands on its first row, so an insert stores that row's key
        // unless the user picks another.
        QCOMPARE(combo(form, "boja_id")->currentIndex(), 0);
        edit(form, "name")->setText(QStringLiteral("Stolica"));
        combo(form, "boja_id")->setCurrentIndex(colourRow);
        click(form, "insert");
        // napomena was left empty in the form, so looking for NULL here checks that no empty
        // string was stored.
        QCOMPARE(
            value(QStringLiteral("SELECT COUNT(*) FROM stvar WHERE name = 'Stolica' AND napomena IS NULL")).toInt(), 1);
        const QVariant stored = value(QStringLiteral("SELECT boja_id FROM stvar WHERE name = 'Stolica'"));
        // Nullness is compared first, because toInt() turns NULL into 0 and would hide the
        // difference.
        QCOMPARE(stored.isNull(), colour.isNull());
        if (!colour.isNull())
            QCOMPARE(stored.toInt(), colour.toInt());
        // This combo box was not touched; its first and only row has key 8.
        QCOMPARE(value(QStringLiteral("SELECT vrsta_id FROM stvar WHERE name = 'Stolica'")).toInt(), 8);
        QCOMPARE(model->rowCount(), 2);
        // The model is shared, so the form must leave it with the row-wise strategy whatever it
        // needed for its own write.
        QCOMPARE(model->editStrategy(), QSqlTableModel::OnRowChange);
    }

    // A refused insert is logged and leaves no half row in the shared model.
    void refusedInsert_data() { TestDatabase::driverRows(); }
    void refusedInsert()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(createTables(database.isMysql()));
        RecordEditForm form;
        QSqlRelationalTableModel *model = Baza::instance()->relationalTableModel(QStringLiteral("stvar"));
        form.setModel(model);
        LogCapture log;
        // Nothing was typed, so name goes in as NULL and the NOT NULL column refuses it.
        click(form, "insert");
        QCOMPARE(log.count(QString(), QtCriticalMsg), 1);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM stvar")).toInt(), 1);
        QCOMPARE(model->rowCount(), 1);
        // A row left pending in the model would be sent again with a later submit, so the refused
        // insert must be taken back and not just logged.
        QVERIFY(!model->isDirty());
    }

    void save_data() { TestDatabase::driverRows(); }
    void save()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(createTables(database.isMysql()));
        RecordEditForm form;
        QSqlRelationalTableModel *model = Baza::instance()->relationalTableModel(QStringLiteral("stvar"));
        form.setModel(model);
        form.setCurrentRow(model->index(rowOf(model, 1), 0));
        edit(form, "name")->setText(QStringLiteral("Stol"));
        // Clearing a line edit has the same meaning as in an insert: the column becomes NULL.
        edit(form, "napomena")->clear();
        // Picks the colour by its shown name; the save must turn plava back into key 3.
        combo(form, "boja_id")->setCurrentIndex(combo(form, "boja_id")->findText(QStringLiteral("plava")));
        click(form, "save");
        QCOMPARE(value(QStringLiteral("SELECT name FROM stvar WHERE id = 1")).toString(), QStringLiteral("Stol"));
        QCOMPARE(value(QStringLiteral("SELECT boja_id FROM stvar WHERE id = 1")).toInt(), 3);
        QVERIFY(value(QStringLiteral("SELECT napomena FROM stvar WHERE id = 1")).isNull());
        QCOMPARE(model->editStrategy(), QSqlTableModel::OnRowChange);

        // A refused save (NULL name) is logged; the stored row stays as it was.
        edit(form, "name")->clear();
        // Created after the successful save, so only messages of the refused one are counted.
        LogCapture log;
        click(form, "save");
        QVERIFY(log.count(QString(), QtCriticalMsg) > 0);
        QCOMPARE(value(QStringLiteral("SELECT name FROM stvar WHERE id = 1")).toString(), QStringLiteral("Stol"));
    }

    void refresh_data() { TestDatabase::driverRows(); }
    void refresh()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(createTables(database.isMysql()));
        RecordEditForm form;
        QSqlRelationalTableModel *model = Baza::instance()->relationalTableModel(QStringLiteral("stvar"));
        form.setModel(model);
        form.setCurrentRow(model->index(rowOf(model, 1), 0));
        // This text is not saved, so reloading must drop it and show the stored name again, with
        // the same row still current.
        edit(form, "name")->setText(QStringLiteral("nesto"));
        click(form, "refresh");
        QCOMPARE(edit(form, "name")->text(), QStringLiteral("Sto"));
    }

    void remove_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("confirmed");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "confirmed") << driver.second << true;
            QTest::newRow(driver.first + "cancelled") << driver.second << false;
        }
    }
    void remove()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(createTables(database.isMysql()));
        QFETCH(bool, confirmed);
        RecordEditForm form;
        form.setObjectName(QStringLiteral("urednik"));
        QSqlRelationalTableModel *model = Baza::instance()->relationalTableModel(QStringLiteral("stvar"));
        form.setModel(model);
        form.setCurrentRow(model->index(rowOf(model, 1), 0));
        // Must be scripted before the click, because the form asks its question while the click is
        // being handled.
        ScriptedPrompt prompt;
        if (confirmed)
            prompt.answer(QString());
        else
            prompt.cancel();
        LogCapture log;
        click(form, "remove");
        QCOMPARE(prompt.asked(), 1);
        const Prompt::Question question = prompt.questions().at(0);
        QCOMPARE(question.kind, Prompt::Confirm);
        QCOMPARE(question.title, QStringLiteral("Delete record?"));
        QCOMPARE(question.label, QStringLiteral("Are you sure that you want to delete current record"));
        QCOMPARE(question.okText, QStringLiteral("Delete"));
        QCOMPARE(question.cancelText, QStringLiteral("Cancel"));
        // The table starts with one row, so a confirmed removal leaves 0 and a cancelled one
        // leaves 1.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM stvar")).toInt(), confirmed ? 0 : 1);
        // The form's object name starts the message. The comparison works both ways: a cancelled
        // removal must not claim that a record was deleted.
        QCOMPARE(log.contains(QStringLiteral("urednik: Deleted record from stvar")), confirmed);
        QCOMPARE(model->editStrategy(), QSqlTableModel::OnRowChange);
    }

    void removeWithoutRow_data() { TestDatabase::driverRows(); }
    void removeWithoutRow()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(createTables(database.isMysql()));
        RecordEditForm form;
        form.setObjectName(QStringLiteral("urednik"));
        form.setModel(Baza::instance()->relationalTableModel(QStringLiteral("stvar")));
        ScriptedPrompt prompt;
        // No row was chosen, and a confirmation is ready in case the form asks. Whether it does is
        // not checked, only that the error is logged and the table keeps its row.
        prompt.answer(QString());
        LogCapture log;
        click(form, "remove");
        QVERIFY(log.contains(QStringLiteral("urednik: Error deleting record - "), QtCriticalMsg));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM stvar")).toInt(), 1);
    }

    // A save whose server connection was cut says so in the log and changes nothing.
    void droppedConnection_data()
    {
        QTest::addColumn<QString>("driver");
        // Only a server connection can be cut with KILL, so there is no SQLite row.
        QTest::newRow("mysql") << QStringLiteral("QMYSQL");
    }
    void droppedConnection()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(createTables(true));
        RecordEditForm form;
        QSqlRelationalTableModel *model = Baza::instance()->relationalTableModel(QStringLiteral("stvar"));
        form.setModel(model);
        form.setCurrentRow(model->index(rowOf(model, 1), 0));
        edit(form, "name")->setText(QStringLiteral("Stol"));
        // CONNECTION_ID() names the connection that runs the query. It has to be read before the
        // cut, and the save below fails only if the model writes through that same connection.
        const QString connection = value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
        QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL %1").arg(connection)));
        LogCapture log;
        click(form, "save");
        QVERIFY(log.count(QString(), QtCriticalMsg) > 0);
        // The test's own connection has been killed, so the row is read through the root
        // connection, with the database name in front of the table.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM `%1`.stvar WHERE id = 1").arg(Baza::dbName),
                                     TestDatabase::rootConnection())
                     .toString(),
                 QStringLiteral("Sto"));
    }

    // The server may quote a refused value in its error: values of secret columns are masked in the log.
    void secretValuesMasked_data() { TestDatabase::driverRows(); }
    void secretValuesMasked()
    {
        TableTestDatabase database;
        if (!database)
            return;
        const QString key = database.isMysql() ? QStringLiteral("INT AUTO_INCREMENT PRIMARY KEY")
                                               : QStringLiteral("INTEGER PRIMARY KEY");
        QVERIFY(exec(QStringLiteral("CREATE TABLE nalog (id %1, password VARCHAR(40) UNIQUE)").arg(key)));
        QVERIFY(exec(QStringLiteral("INSERT INTO nalog (password) VALUES ('Tajna-123')")));
        RecordEditForm form;
        form.setModel(Baza::instance()->relationalTableModel(QStringLiteral("nalog")));
        // Repeats the stored password, so the UNIQUE column refuses the insert and the server's
        // error may contain the value. The id stays empty and is generated, which leaves the
        // password as the only cause.
        edit(form, "password")->setText(QStringLiteral("Tajna-123"));
        LogCapture log;
        click(form, "insert");
        // Without this count the next check would also pass if nothing had been logged at all.
        QCOMPARE(log.count(QString(), QtCriticalMsg), 1);
        QVERIFY(!log.contains(QStringLiteral("Tajna-123")));
    }
};

QTEST_MAIN(TestRecordEditForm)
#include "tst_recordeditform.moc"
