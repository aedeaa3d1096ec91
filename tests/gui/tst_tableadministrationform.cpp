/*
 * Checks the window that administers one database table, from the tabs it offers to the record its
 * pages show. Setting the table name decides which tabs remain, by looking for companion tables,
 * and passes the name on to the record list, the editor and the properties page. Choosing a row in
 * the list then moves the editor to that row and gives its id to the properties page. Most of the
 * tests need a database and run for the drivers listed; they return early when it cannot be used.
 * Tables and rows a test relies on are created before the call that reads them.
 */
#include "gui/recordeditform.h"
#include "gui/recordpropertiesadministrationform.h"
#include "gui/recordselectform.h"
#include "gui/tableadministrationform.h"
#include "gui/tablegraphadministrationform.h"
#include "tabletestdatabase.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTranslator>

// The administration window of a table: its tabs follow the companion tables, its pages follow the selected row.
class TestTableAdministrationForm : public QObject
{
    Q_OBJECT

private:
    // Lists the tabs now in the tab widget as "objectName=caption", in order; a page taken out of
    // the widget is missing here even if the form still holds it.
    static QStringList tabs(TableAdministrationForm &form)
    {
        auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QStringList found;
        for (int i = 0; i < tabs->count(); ++i)
            found << tabs->widget(i)->objectName() + QLatin1Char('=') + tabs->tabText(i);
        return found;
    }
    // The record list's view (the properties page has a view of that name too).
    static QTableView *list(TableAdministrationForm &form)
    {
        return form.findChild<RecordSelectForm *>()->findChild<QTableView *>(QStringLiteral("table"));
    }
    // Changing the current index goes through the view's selection model, as a click would, so the
    // connected pages hear of it. The table must be set first, since the row is looked up in its
    // model.
    static void selectRow(TableAdministrationForm &form, int row)
    {
        auto *table = list(form);
        table->setCurrentIndex(table->model()->index(row, 0));
    }
    static bool exec(const QString &statement) { return TestDatabase::exec(statement); }

private slots:
    void construction()
    {
        TableAdministrationForm form;
        QCOMPARE(form.size(), QSize(847, 611));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        QVERIFY(form.tableName().isEmpty());
        // Without a table name the five tabs are all there; it is setting a name that removes
        // those without a companion table.
        QCOMPARE(tabs(form),
                 (QStringList { "recordTab=General", "propertyTab=Properties", "graphTab=Graph", "historyTab=History",
                                "tab=Translation" }));
        QCOMPARE(form.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->currentIndex(), 0);
        QVERIFY(form.findChild<RecordSelectForm *>(QStringLiteral("recordSelectForm")));
        QVERIFY(form.findChild<RecordEditForm *>(QStringLiteral("recordEditForm")));
        QVERIFY(
            form.findChild<RecordPropertiesAdministrationForm *>(QStringLiteral("recordPropertiesAdministrationForm")));
        QVERIFY(form.findChild<TableGraphAdministrationForm *>(QStringLiteral("tableGraphAdministrationForm")));
    }

    void tabsFollowCompanionTables_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("tabs");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "subject")
                << driver.second << "subject"
                << QStringList { "recordTab=General", "propertyTab=Properties", "graphTab=Graph" };
            // item has a property table but nothing for the graph, so the Graph tab goes while
            // Properties stays.
            QTest::newRow(driver.first + "item")
                << driver.second << "item" << QStringList { "recordTab=General", "propertyTab=Properties" };
            QTest::newRow(driver.first + "no companion")
                << driver.second << "tax" << QStringList { "recordTab=General" };
            // The two companion tables of measure are made in the test body, before the name is
            // set.
            QTest::newRow(driver.first + "history and translation")
                << driver.second << "measure"
                << QStringList { "recordTab=General", "historyTab=History", "tab=Translation" };
            // The name is used as it stands, blank included, so no companion table matches and
            // only the General tab is left; the tableName check expects the blank back too.
            QTest::newRow(driver.first + "name with a blank")
                << driver.second << " subject" << QStringList { "recordTab=General" };
        }
    }
    void tabsFollowCompanionTables()
    {
        TableTestDatabase database;
        if (!database)
            return;
        // The tables must exist before setTableName, which is when the tabs are chosen. They are
        // made for each row but matter only to the measure one.
        QVERIFY(exec(QStringLiteral("CREATE TABLE measure_history (id INTEGER)")));
        QVERIFY(exec(QStringLiteral("CREATE TABLE measure_translation (id INTEGER)")));
        QFETCH(QString, table);
        TableAdministrationForm form;
        QSignalSpy changed(&form, &TableAdministrationForm::tableNameChanged);
        form.setTableName(table);
        QTEST(tabs(form), "tabs");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(form.tableName(), table);
        // The same name again changes nothing.
        form.setTableName(table);
        QTEST(tabs(form), "tabs");
        QCOMPARE(changed.count(), 1);
    }

    // Another table brings its own tabs and its own fields, once.
    void repointing_data() { TestDatabase::driverRows(); }
    void repointing()
    {
        TableTestDatabase database;
        if (!database)
            return;
        TableAdministrationForm form;
        auto *editor = form.findChild<RecordEditForm *>(QStringLiteral("recordEditForm"));
        // Starting with tax leaves one tab, so the change to subject shows that tabs removed
        // earlier can come back; they have to be kept, not destroyed.
        form.setTableName(QStringLiteral("tax"));
        QCOMPARE(tabs(form), QStringList { "recordTab=General" });
        form.setTableName(QStringLiteral("subject"));
        QCOMPARE(tabs(form), (QStringList { "recordTab=General", "propertyTab=Properties", "graphTab=Graph" }));
        // The column count is read from the database, so the test follows the schema. The editor
        // has one line edit per column; fields left over from tax would make the number too high.
        const int columns = Baza::instance()->threadConnection().record(QStringLiteral("subject")).count();
        QCOMPARE(editor->findChildren<QLineEdit *>().size(), columns);
        // vat belongs to subject and percent to tax, so the pair shows that the new fields came
        // and the old ones went.
        QVERIFY(editor->findChild<QLineEdit *>(QStringLiteral("vat")));
        QVERIFY(!editor->findChild<QLineEdit *>(QStringLiteral("percent")));
        QCOMPARE(form.findChild<RecordSelectForm *>()->tableName(), QStringLiteral("subject"));
        form.setTableName(QStringLiteral("item"));
        QCOMPARE(tabs(form), (QStringList { "recordTab=General", "propertyTab=Properties" }));
        QCOMPARE(form.findChild<RecordPropertiesAdministrationForm *>()->tableName(), QStringLiteral("item"));
    }

    void selectedRowReachesPages_data() { TestDatabase::driverRows(); }
    void selectedRowReachesPages()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (4, 'Ana'), (9, 'Boris')")));
        QVERIFY(
            exec(QStringLiteral("INSERT INTO subject_property (subject_id, name, value) VALUES (9, 'boja', 'plava')")));
        TableAdministrationForm form;
        form.setTableName(QStringLiteral("subject"));
        auto *properties = form.findChild<RecordPropertiesAdministrationForm *>();
        auto *editor = form.findChild<RecordEditForm *>();
        auto *model = form.findChild<RecordSelectForm *>()->model();
        // The order of the list is not taken for granted: with two rows, id 9 is in row 0 or
        // otherwise in row 1.
        const int row = model->index(0, model->fieldIndex(QStringLiteral("id"))).data().toInt() == 9 ? 0 : 1;
        selectRow(form, row);
        QCOMPARE(properties->recordId(), QStringLiteral("9"));
        QCOMPARE(editor->currentRow().row(), row);
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("name"))->text(), QStringLiteral("Boris"));
        // The one property stored belongs to subject 9, so the page must show exactly that row.
        QCOMPARE(properties->findChild<QTableView *>()->model()->rowCount(), 1);
        // An invalid index stands for no row, and the properties page must then drop the id 9
        // instead of keeping it.
        form.currentRowChanged(QModelIndex());
        QCOMPARE(properties->recordId(), QString());
    }

    // Two windows of one table share its model: a filter typed in one filters the other too.
    void windowsShareTheModel_data() { TestDatabase::driverRows(); }
    void windowsShareTheModel()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Ana'), (2, 'Boris'), (3, 'Jana')")));
        TableAdministrationForm first;
        TableAdministrationForm second;
        first.setTableName(QStringLiteral("subject"));
        second.setTableName(QStringLiteral("subject"));
        QCOMPARE(list(second)->model()->rowCount(), 3);
        // "na" occurs in Ana and Jana but not in Boris, so the list of the second window goes from
        // 3 rows to 2.
        first.findChild<RecordSelectForm *>()
            ->findChild<QLineEdit *>(QStringLiteral("filter"))
            ->setText(QStringLiteral("na"));
        QCOMPARE(list(second)->model()->rowCount(), 2);
    }

    void translatedCaptions_data() { TestDatabase::driverRows(); }
    void translatedCaptions()
    {
        TableTestDatabase database;
        if (!database)
            return;
        // Resources linked in from a static library are not registered by themselves; without this
        // call the path given to load() could be missing.
        Q_INIT_RESOURCE(translation);
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/translation/sr_ME.qm")));
        // The translator has to be installed before the form exists, because the captions are
        // translated while the form is built and given its table.
        QCoreApplication::installTranslator(&translator);
        TableAdministrationForm form;
        form.setTableName(QStringLiteral("subject"));
        // The translator is gone before the checks, so they read captions set while it was
        // installed, and a failed check cannot leave it in place for the next test.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(form.windowTitle(), QStringLiteral("Administracija Baze Podataka"));
        QCOMPARE(tabs(form),
                 (QStringList { "recordTab=Opšte osobine", "propertyTab=Konfiguracija", "graphTab=Relacije" }));
    }

    void historyDetection_data() { TestDatabase::driverRows(); }
    void historyDetection()
    {
        TableTestDatabase database;
        if (!database)
            return;
        TableAdministrationForm form;
        form.setTableName(QStringLiteral("tax"));
        // tax has no history table, so the page is no longer among the tabs, yet the form still
        // holds it and it is found by name.
        auto *history = form.findChild<QWidget *>(QStringLiteral("historyTab"));
        form.detectHistoryTable();
        QVERIFY(!history->isEnabled());
        // The table is created while the form is open, so a second detection must look again and
        // not reuse the first answer.
        QVERIFY(exec(QStringLiteral("CREATE TABLE tax_history (id INTEGER)")));
        form.detectHistoryTable();
        QVERIFY(history->isEnabled());
    }
};

QTEST_MAIN(TestTableAdministrationForm)
#include "tst_tableadministrationform.moc"
