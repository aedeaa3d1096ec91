/*
 * Checks a list form that shows a table's key beside one filter column and narrows the rows by the
 * text typed into its line edit. The tests type as a user would and then look at three places: the
 * rows and columns on view, the filter string in the model, and the signals or log messages sent
 * on the way. Rows are inserted before setTableName(), which loads the list. Spies and log
 * captures start just ahead of the step they measure, so their place in a test matters.
 */
#include "gui/nullsqlrelationaldelegate.h"
#include "gui/recordselectform.h"
#include "logcapture.h"
#include "tabletestdatabase.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

// The record list: key and name columns, filtered by what the user types.
class TestRecordSelectForm : public QObject
{
    Q_OBJECT

private:
    static QLineEdit *filterEdit(RecordSelectForm &form)
    {
        return form.findChild<QLineEdit *>(QStringLiteral("filter"));
    }
    static QTableView *view(RecordSelectForm &form) { return form.findChild<QTableView *>(QStringLiteral("table")); }
    // Collects the texts of the column that filterField() names at the time of the call, so it
    // follows setFilterField(). Sorting frees the comparison from the database's row order.
    // rowCount() may cover just the rows fetched so far on a driver that cannot report a result
    // size, which matters only for far larger tables than these.
    static QStringList shown(RecordSelectForm &form)
    {
        QStringList names;
        QSqlRelationalTableModel *model = form.model();
        const int column = model->fieldIndex(form.filterField());
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, column).data().toString();
        names.sort();
        return names;
    }
    // Takes the field names from the model's record and not from the header, so a translated or
    // changed caption does not affect the result.
    static QStringList visibleColumns(RecordSelectForm &form)
    {
        QStringList columns;
        for (int column = 0; column < form.model()->columnCount(); ++column) {
            if (!view(form)->isColumnHidden(column))
                columns << form.model()->record().fieldName(column);
        }
        return columns;
    }
    static bool exec(const QString &statement) { return TestDatabase::exec(statement); }

private slots:
    void construction()
    {
        RecordSelectForm form;
        QCOMPARE(form.objectName(), QStringLiteral("RecordSelectForm"));
        QCOMPARE(form.size(), QSize(481, 368));
        QCOMPARE(form.filterField(), QStringLiteral("name"));
        QVERIFY(form.tableName().isEmpty());
        QVERIFY(!form.currentRow().isValid());
        QCOMPARE(form.findChild<QGroupBox *>(QStringLiteral("title"))->title(), QStringLiteral("Tabela"));
        QCOMPARE(form.findChild<QToolButton *>(QStringLiteral("toolButton"))->text(), QStringLiteral("*"));
        QVERIFY(!view(form)->verticalHeader()->isVisible());
        QVERIFY(view(form)->horizontalHeader()->stretchLastSection());
        QCOMPARE(view(form)->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(qobject_cast<NullSqlRelationalDelegate *>(view(form)->itemDelegate()));
    }

    void filter_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        for (const auto &driver : TestDatabase::drivers()) {
            // "ab" has to match without regard to case and at any position: "Abdul" has it
            // capitalised at the start, "Kabal" in the middle, and "Jana" does not have it.
            QTest::newRow(driver.first + "contains") << driver.second << "ab" << QStringList { "Abdul", "Kabal" };
            QTest::newRow(driver.first + "quote matched literally")
                << driver.second << "O'B" << QStringList { "O'Brien" };
            // The typed text is wrapped to "%a%l%", so it finds an a followed later by an l:
            // "Abdul" and "Kabal" match, "Jana" has no l and "O'Brien" no a.
            QTest::newRow(driver.first + "percent keeps its meaning")
                << driver.second << "a%l" << QStringList { "Abdul", "Kabal" };
            QTest::newRow(driver.first + "no match") << driver.second << "zz" << QStringList {};
        }
    }
    void filter()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Abdul'), (2, 'Kabal'), (3, 'Jana'), "
                                    "(4, 'O''Brien')")));
        QFETCH(QString, typed);
        RecordSelectForm form;
        // The spy is in place before the table is chosen, so a count of 1 also shows that
        // setTableName() itself does not report a filter change.
        QSignalSpy changed(&form, &RecordSelectForm::filterChanged);
        form.setTableName(QStringLiteral("subject"));
        filterEdit(form)->setText(typed);
        QCOMPARE(form.filter(), typed);
        QCOMPARE(changed.count(), 1);
        // A failed statement leaves the list empty as well, which the "no match" row would take
        // for success, so the error is ruled out first.
        QVERIFY2(!form.model()->lastError().isValid(), qPrintable(form.model()->lastError().text()));
        QTEST(shown(form), "names");
    }

    // The pattern reaches the database as the driver's literal, the column names with the driver's escaping.
    void filterText_data() { TestDatabase::driverRows(); }
    void filterText()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Ana')")));
        RecordSelectForm form;
        form.setTableName(QStringLiteral("subject"));
        filterEdit(form)->setText(QStringLiteral("ab"));
        if (database.isMysql())
            QCOMPARE(form.model()->filter(), QStringLiteral("`subject`.`name` LIKE '%ab%'"));
        else
            QCOMPARE(form.model()->filter(), QStringLiteral("\"subject\".\"name\" LIKE '%ab%'"));
        // The quote in the text is doubled, which keeps the rest inside the literal. Only the end
        // of the filter is compared, as the column name in front is escaped differently by the two
        // kinds of driver. The count of 1 afterwards shows that the row is still there.
        filterEdit(form)->setText(QStringLiteral("x'); DELETE FROM subject; --"));
        QVERIFY2(form.model()->filter().endsWith(QStringLiteral(" LIKE '%x''); DELETE FROM subject; --%'")),
                 qPrintable(form.model()->filter()));
        QVERIFY(!form.model()->lastError().isValid());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM subject")).toInt(), 1);
    }

    // Before any typing all rows show; after typing and erasing the pattern is "%%", which hides NULL names.
    void nullNames_data() { TestDatabase::driverRows(); }
    void nullNames()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(exec(QStringLiteral("INSERT INTO item (id, name) VALUES (1, 'Kafa'), (2, NULL)")));
        RecordSelectForm form;
        form.setTableName(QStringLiteral("item"));
        QCOMPARE(form.model()->rowCount(), 2);
        // Typing something first is necessary: clearing a line edit that is already empty changes
        // nothing and sends no signal, so the "%%" pattern would not be set.
        filterEdit(form)->setText(QStringLiteral("K"));
        filterEdit(form)->clear();
        QCOMPARE(form.model()->rowCount(), 1);
    }

    void columns_data() { TestDatabase::driverRows(); }
    void columns()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(
            exec(QStringLiteral("INSERT INTO subject (id, name, code) VALUES (1, 'Ana', 'A1'), (2, 'Boris', 'B2')")));
        RecordSelectForm form;
        QSignalSpy tableChanged(&form, &RecordSelectForm::tableNameChanged);
        form.setTableName(QStringLiteral("subject"));
        QCOMPARE(tableChanged.count(), 1);
        QCOMPARE(visibleColumns(form), (QStringList { "id", "name" }));

        // Another filter column takes the name column's place and clears the typed text.
        filterEdit(form)->setText(QStringLiteral("Ana"));
        // Created after the typing above, so it counts just the one change of filter column.
        QSignalSpy fieldChanged(&form, &RecordSelectForm::filterFieldChanged);
        form.setFilterField(QStringLiteral("code"));
        QCOMPARE(fieldChanged.count(), 1);
        QCOMPARE(visibleColumns(form), (QStringList { "id", "code" }));
        QVERIFY(filterEdit(form)->text().isEmpty());
        filterEdit(form)->setText(QStringLiteral("B"));
        // The rows are now matched and read by code, so "B" finds "B2" although the name "Boris"
        // is no longer on view.
        QCOMPARE(shown(form), QStringList { "B2" });
    }

    // A filter column the table lacks never reaches the statement: the list is empty and says why.
    void missingColumn_data() { TestDatabase::driverRows(); }
    void missingColumn()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Ana')")));
        RecordSelectForm form;
        form.setTableName(QStringLiteral("subject"));
        // The backtick would end a quoted MySQL identifier and turn the rest into a condition. As
        // no column has this name, only the key stays visible.
        form.setFilterField(QStringLiteral("name` = 1 OR `id"));
        QCOMPARE(visibleColumns(form), QStringList { "id" });
        // Started after the column was set, so the warning must come from the typing and not from
        // setFilterField().
        LogCapture log;
        filterEdit(form)->setText(QStringLiteral("A"));
        QCOMPARE(form.model()->rowCount(), 0);
        // "OR" could get into the filter only from the column name, as the typed text is a single
        // "A".
        QVERIFY(!form.model()->filter().contains(QStringLiteral("OR")));
        QVERIFY(log.contains(QStringLiteral("nema kolonu"), QtWarningMsg));
    }

    void unknownTable_data() { TestDatabase::driverRows(); }
    void unknownTable()
    {
        TableTestDatabase database;
        if (!database)
            return;
        RecordSelectForm form;
        QSignalSpy changed(&form, &RecordSelectForm::tableNameChanged);
        LogCapture log;
        form.setTableName(QStringLiteral("nema_tabele"));
        QVERIFY(log.contains(QStringLiteral("Greska izbora tabele"), QtCriticalMsg));
        // A refused table is not announced: listeners to tableNameChanged hear of successful
        // choices only.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(form.model()->rowCount(), 0);
    }

    void currentRow_data() { TestDatabase::driverRows(); }
    void currentRow()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Ana'), (2, 'Boris')")));
        RecordSelectForm form;
        form.setTableName(QStringLiteral("subject"));
        QSignalSpy changed(&form, &RecordSelectForm::currentRowChanged);
        // Model indexes stay usable only until the model is reset, so the table and the filter
        // must not change while these two are compared.
        const QModelIndex second = form.model()->index(1, 0);
        view(form)->setCurrentIndex(second);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(form.currentRow(), second);
        // Choosing the row that is already current is silent, and the count stays at 1. The move
        // to the first row below goes the other way, from form to view, and does signal.
        form.setCurrentRow(second);
        QCOMPARE(changed.count(), 1);
        const QModelIndex first = form.model()->index(0, 0);
        form.setCurrentRow(first);
        QCOMPARE(view(form)->currentIndex(), first);
        QCOMPARE(changed.count(), 2);
    }

    // Works without a table or a database: the text is set while no table is chosen, and
    // keyClick() hands the key straight to the line edit. Selecting the whole text lets the next
    // typed character replace it.
    void returnSelectsText()
    {
        RecordSelectForm form;
        filterEdit(form)->setText(QStringLiteral("abc"));
        QTest::keyClick(filterEdit(form), Qt::Key_Return);
        QCOMPARE(filterEdit(form)->selectedText(), QStringLiteral("abc"));
    }
};

QTEST_MAIN(TestRecordSelectForm)
#include "tst_recordselectform.moc"
