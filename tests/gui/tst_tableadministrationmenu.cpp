/*
 * Checks a menu whose entries come from a comma-separated list or, for "*", from the tables of the
 * connected database. The entries are read back as texts and object names, and triggering one must
 * open an administration window. The tests get no pointer to such a window, so they look for it
 * among the application's top-level widgets, which all tests share. A window that outlived its
 * menu would therefore upset the counts of a later test.
 */
#include "gui/tableadministrationform.h"
#include "gui/tableadministrationmenu.h"
#include "tabletestdatabase.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QSqlRelationalTableModel>
#include <QTabWidget>
#include <QTest>

// The menu of tables: its entries from the configured list or from the database, and the windows they open.
class TestTableAdministrationMenu : public QObject
{
    Q_OBJECT

private:
    static QStringList texts(const QMenu &menu)
    {
        // One item per action, in menu order and with duplicates kept, so a comparison checks
        // order and count as well as content.
        QStringList found;
        for (const QAction *action : menu.actions())
            found << action->text();
        return found;
    }
    static QStringList names(const QMenu &menu)
    {
        QStringList found;
        for (const QAction *action : menu.actions())
            found << action->objectName();
        return found;
    }
    static QList<TableAdministrationForm *> windows()
    {
        QList<TableAdministrationForm *> found;
        // Qt lists hidden top-level widgets too, so a closed window is still found until it is
        // deleted. Widgets of other types give a null cast and are passed over.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *form = qobject_cast<TableAdministrationForm *>(widget))
                found << form;
        }
        return found;
    }

private slots:
    void construction()
    {
        TableAdministrationMenu menu;
        QCOMPARE(menu.objectName(), QStringLiteral("tableAdministrationMenu"));
        QVERIFY(menu.tables().isEmpty());
        QSignalSpy changed(&menu, &TableAdministrationMenu::tablesChanged);
        // A null string equals the initial empty list, so the call adds no entry and emits no
        // signal.
        menu.setTables(QString());
        QVERIFY(menu.actions().isEmpty());
        QCOMPARE(changed.count(), 0);
    }

    void allTables_data() { TestDatabase::driverRows(); }
    void allTables()
    {
        TableTestDatabase database;
        // Without a usable database the test ends here and checks nothing further.
        if (!database)
            return;
        const QStringList tables = Baza::instance()->threadConnection().tables(QSql::Tables);
        TableAdministrationMenu menu;
        QSignalSpy changed(&menu, &TableAdministrationMenu::tablesChanged);
        menu.setTables(QStringLiteral("*"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("*"));
        QCOMPARE(menu.actions().size(), tables.size());
        const QStringList entries = names(menu);
        // The sizes are already equal, so finding each table by object name also rules out extra
        // entries. The order is left open.
        for (const QString &table : tables)
            QVERIFY2(entries.contains(QStringLiteral("tableAdministrationMenu_") + table), qPrintable(table));
        const int graph = entries.indexOf(QStringLiteral("tableAdministrationMenu_subject_graph"));
        // indexOf() gives -1 for a missing entry, which must not reach at() below.
        QVERIFY(graph >= 0);
        QCOMPARE(menu.actions().at(graph)->text(), QStringLiteral("Subject [Graph]"));
        QCOMPARE(menu.actions().at(entries.indexOf(QStringLiteral("tableAdministrationMenu_tax")))->text(),
                 QStringLiteral("Tax"));

        // The same value again adds nothing.
        menu.setTables(QStringLiteral("*"));
        QCOMPARE(menu.actions().size(), tables.size());
        QCOMPARE(changed.count(), 1);
    }

    void list_data()
    {
        QTest::addColumn<QString>("tables");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("names");
        // The visible text can differ from the table name: "object" reads "Object", while
        // "item_group" stays as it is. The object name carries the table name unchanged.
        QTest::newRow("names") << "object,subject,item,item_group"
                               << QStringList { "Object", "Subject", "Item", "item_group" }
                               << QStringList { "tableAdministrationMenu_object", "tableAdministrationMenu_subject",
                                                "tableAdministrationMenu_item", "tableAdministrationMenu_item_group" };
        // The list is split at commas without trimming. " subject" with its blank is another name
        // than "subject", so it gets no capitalised text.
        QTest::newRow("blank after a comma kept")
            << "tax, subject" << QStringList { "Tax", " subject" }
            << QStringList { "tableAdministrationMenu_tax", "tableAdministrationMenu_ subject" };
        // ",tax,," splits into four parts, "", "tax", "" and "", and each becomes an entry. Three
        // of them share one object name.
        QTest::newRow("empty entries") << ",tax,," << QStringList { "", "Tax", "", "" }
                                       << QStringList { "tableAdministrationMenu_", "tableAdministrationMenu_tax",
                                                        "tableAdministrationMenu_", "tableAdministrationMenu_" };
    }
    void list()
    {
        QFETCH(QString, tables);
        TableAdministrationMenu menu;
        menu.setTables(tables);
        QCOMPARE(menu.tables(), tables);
        QTEST(texts(menu), "texts");
        QTEST(names(menu), "names");
    }

    void secondValueAppends()
    {
        TableAdministrationMenu menu;
        menu.setTables(QStringLiteral("tax"));
        // A new value adds to the entries already there and does not merge duplicates: "tax" and
        // then "user,tax" leave three entries, two of them for tax.
        menu.setTables(QStringLiteral("user,tax"));
        QCOMPARE(texts(menu), (QStringList { "Tax", "User", "Tax" }));
    }

    void entryOpensWindow_data() { TestDatabase::driverRows(); }
    void entryOpensWindow()
    {
        TableTestDatabase database;
        if (!database)
            return;
        {
            // The menu lives in an inner block so that the last check runs after its destruction
            // but while the database still exists.
            TableAdministrationMenu menu;
            menu.setTables(QStringLiteral("subject,tax"));
            QVERIFY(windows().isEmpty());
            menu.actions().at(0)->trigger();
            // The second trigger opens another window instead of raising the first, hence two
            // windows for one entry.
            menu.actions().at(0)->trigger();
            const QList<TableAdministrationForm *> opened = windows();
            QCOMPARE(opened.size(), 2);
            for (TableAdministrationForm *form : opened) {
                QCOMPARE(form->objectName(), QStringLiteral("tableAdministrationForm_subject"));
                QCOMPARE(form->tableName(), QStringLiteral("subject"));
                QVERIFY(form->isVisible());
                // With no parent, the window is not deleted through Qt's object tree, yet it must
                // be gone once the menu is.
                QCOMPARE(form->parent(), nullptr);
            }
            // Closing hides the window; it stays until the menu goes.
            opened.at(0)->close();
            QCOMPARE(windows().size(), 2);
            QVERIFY(!opened.at(0)->isVisible());
        }
        QVERIFY(windows().isEmpty());
    }

    // An empty entry opens a window on no table: all five tabs, nothing in them.
    void emptyEntry_data() { TestDatabase::driverRows(); }
    void emptyEntry()
    {
        // Declared before the menu, so it is destroyed after the menu and its windows.
        TableTestDatabase database;
        if (!database)
            return;
        TableAdministrationMenu menu;
        menu.setTables(QStringLiteral("tax,"));
        // "tax," makes two entries; index 1 is the empty one after the comma.
        menu.actions().at(1)->trigger();
        QCOMPARE(windows().size(), 1);
        TableAdministrationForm *form = windows().at(0);
        QCOMPARE(form->objectName(), QStringLiteral("tableAdministrationForm_"));
        QVERIFY(form->tableName().isEmpty());
        QCOMPARE(form->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->count(), 5);
    }
};

// Widgets need the QApplication that this macro creates. The moc file is included because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTableAdministrationMenu)
#include "tst_tableadministrationmenu.moc"
