/*
 * Drives the property form of one record against a test database and checks both what its grid
 * shows and what the table then holds. The widgets are reached by object name, so the names
 * "table", "insert", "remove", "save" and "refresh" are part of what is tested. A test fills the
 * tables, chooses the table, then the record id, and only then presses buttons, because an id
 * given before a table is dropped. Tests with a _data slot repeat for the rows added by
 * driverRows().
 */
#include "gui/recordpropertiesadministrationform.h"
#include "logcapture.h"
#include "tabletestdatabase.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QTest>

// The property rows of one record, from the table's "_property" companion.
class TestRecordPropertiesAdministrationForm : public QObject
{
    Q_OBJECT

private:
    static bool exec(const QString &statement) { return TestDatabase::exec(statement); }
    static QVariant value(const QString &statement) { return TestDatabase::value(statement); }
    static QTableView *view(RecordPropertiesAdministrationForm &form)
    {
        return form.findChild<QTableView *>(QStringLiteral("table"));
    }
    // Reads the grid's model as "name=value" strings and sorts them, so a comparison does not
    // depend on the order the database returns. A NULL and an empty string look the same here: a
    // row with a blank name and the value "?" reads "=?".
    static QStringList rows(RecordPropertiesAdministrationForm &form)
    {
        QStringList found;
        auto *model = qobject_cast<QSqlTableModel *>(view(form)->model());
        for (int row = 0; row < model->rowCount(); ++row)
            found << model->record(row).value(QStringLiteral("name")).toString() + QLatin1Char('=')
                    + model->record(row).value(QStringLiteral("value")).toString();
        found.sort();
        return found;
    }
    // The name must be the object name of a button in the form, as the pointer found is used
    // without a test for null.
    static void click(RecordPropertiesAdministrationForm &form, const char *name)
    {
        form.findChild<QPushButton *>(QLatin1String(name))->click();
    }
    // Both subjects own a property called "boja", so a filter on the wrong record shows up as a
    // wrong value and not just as a wrong row count. Subject 9 has two rows, subject 4 has one.
    static bool fixture()
    {
        return exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (4, 'Ana'), (9, 'Boris')"))
            && exec(QStringLiteral("INSERT INTO subject_property (subject_id, name, value) VALUES "
                                   "(9, 'boja', 'plava'), (9, 'mjesto', 'Bar'), (4, 'boja', 'zuta')"));
    }

private slots:
    void construction()
    {
        RecordPropertiesAdministrationForm form;
        QCOMPARE(form.size(), QSize(473, 392));
        QVERIFY(form.isEnabled());
        QVERIFY(form.tableName().isEmpty());
        QVERIFY(form.recordId().isEmpty());
    }

    void records_data() { TestDatabase::driverRows(); }
    void records()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(fixture());
        RecordPropertiesAdministrationForm form;
        // An id before the table has no effect and is not remembered.
        form.setRecordId(QStringLiteral("9"));
        QVERIFY(form.recordId().isEmpty());
        QSignalSpy tableChanged(&form, &RecordPropertiesAdministrationForm::tableNameChanged);
        form.setTableName(QStringLiteral("subject"));
        QCOMPARE(tableChanged.count(), 1);
        QVERIFY(rows(form).isEmpty());
        auto *model = view(form)->model();
        QStringList columns;
        // The fixture also writes a subject_id column, so the expected three captions hold only if
        // the grid hides that one.
        for (int column = 0; column < model->columnCount(); ++column) {
            if (!view(form)->isColumnHidden(column))
                columns << model->headerData(column, Qt::Horizontal).toString();
        }
        QCOMPARE(columns, (QStringList { "id", "name", "value" }));

        form.setRecordId(QStringLiteral("9"));
        QCOMPARE(rows(form), (QStringList { "boja=plava", "mjesto=Bar" }));
        form.setRecordId(QStringLiteral("4"));
        QCOMPARE(rows(form), QStringList { "boja=zuta" });
        // The id reaches the database as a literal, never as SQL.
        form.setRecordId(QStringLiteral("x' OR '1' = '1"));
        QVERIFY(rows(form).isEmpty());
        // A null id must empty the grid, not lift the filter and show the properties of both
        // subjects.
        form.setRecordId(QString());
        QVERIFY(rows(form).isEmpty());
    }

    void missingTable_data() { TestDatabase::driverRows(); }
    void missingTable()
    {
        TableTestDatabase database;
        if (!database)
            return;
        RecordPropertiesAdministrationForm form;
        // The object name is the prefix of the warning expected below, so it has to be set before
        // the table is chosen.
        form.setObjectName(QStringLiteral("osobine"));
        LogCapture log;
        form.setTableName(QStringLiteral("tax"));
        QVERIFY(!form.isEnabled());
        QVERIFY(form.tableName().isEmpty());
        QVERIFY(log.contains(QStringLiteral("osobine: table `tax_property` not found"), QtWarningMsg));
        // A failed choice is not final: a table that has its companion enables the form again.
        form.setTableName(QStringLiteral("item"));
        QVERIFY(form.isEnabled());
        QCOMPARE(form.tableName(), QStringLiteral("item"));
    }

    void insertAndRemove_data() { TestDatabase::driverRows(); }
    void insertAndRemove()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(fixture());
        RecordPropertiesAdministrationForm form;
        form.setTableName(QStringLiteral("subject"));
        form.setRecordId(QStringLiteral("4"));
        click(form, "insert");
        // The new row sorts first because '=' comes before 'b'. The count that follows asks the
        // database itself, which shows that the row was written and not just held in the model.
        QCOMPARE(rows(form), (QStringList { "=?", "boja=zuta" }));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM subject_property WHERE subject_id = 4 AND name = '' "
                                      "AND value = '?'"))
                     .toInt(),
                 1);

        // A second blank row repeats the first: the MySQL schema's unique key refuses it, and the refusal is logged.
        LogCapture log;
        click(form, "insert");
        const int blank
            = value(QStringLiteral("SELECT COUNT(*) FROM subject_property WHERE subject_id = 4 AND value = '?'"))
                  .toInt();
        if (database.isMysql()) {
            QCOMPARE(blank, 1);
            QVERIFY(log.contains(QStringLiteral("Duplicate"), QtWarningMsg));
        } else {
            QCOMPARE(blank, 2);
        }

        // Remove deletes the current row at once.
        auto *model = view(form)->model();
        int row = 0;
        // Finds the row by its last column, the value, since the row order is not fixed. The loop
        // has no upper bound: the "zuta" row must exist, because past the end data() stays empty
        // and would never match.
        while (model->index(row, model->columnCount() - 1).data().toString() != QLatin1String("zuta"))
            ++row;
        view(form)->setCurrentIndex(model->index(row, 0));
        click(form, "remove");
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM subject_property WHERE value = 'zuta'")).toInt(), 0);
    }

    void saveAndRefresh_data() { TestDatabase::driverRows(); }
    void saveAndRefresh()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(fixture());
        RecordPropertiesAdministrationForm form;
        form.setTableName(QStringLiteral("subject"));
        form.setRecordId(QStringLiteral("4"));
        auto *model = qobject_cast<QSqlTableModel *>(view(form)->model());
        // With manual submit an edit waits in the model until it is submitted. Under a strategy
        // that writes on change, setData() could reach the table at once and refresh would have
        // nothing to discard.
        model->setEditStrategy(QSqlTableModel::OnManualSubmit);
        const int valueColumn = model->fieldIndex(QStringLiteral("value"));
        // Row 0 is the sole property of subject 4, so no search is needed.
        QVERIFY(model->setData(model->index(0, valueColumn), QStringLiteral("crna")));
        click(form, "refresh");
        QCOMPARE(rows(form), QStringList { "boja=zuta" });
        // The edit is made again because refresh threw the first one away.
        QVERIFY(model->setData(model->index(0, valueColumn), QStringLiteral("crna")));
        click(form, "save");
        // Asks the database, as the model would show "crna" even if save had written nothing.
        QCOMPARE(value(QStringLiteral("SELECT value FROM subject_property WHERE subject_id = 4")).toString(),
                 QStringLiteral("crna"));
    }
};

QTEST_MAIN(TestRecordPropertiesAdministrationForm)
#include "tst_recordpropertiesadministrationform.moc"
