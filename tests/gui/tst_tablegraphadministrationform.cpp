/*
 * Tests a form that shows the links stored in a table's "_graph" companion as a tree, one layer at
 * a time. The tests create a small node table with its link table, insert links, give the form the
 * table name and compare the tree, written out as text, with the expected one. Setting the table
 * name fills the combo box of layers, and a change of its text loads the tree. The links must
 * therefore be in the database before the form gets its table name.
 */
#include "gui/tablegraphadministrationform.h"
#include "logcapture.h"
#include "tabletestdatabase.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

// The relation page: the layers of a "_graph" table and the tree of one layer.
class TestTableGraphAdministrationForm : public QObject
{
    Q_OBJECT

private:
    static bool exec(const QString &statement) { return TestDatabase::exec(statement); }

    // Nodes ("cvor") linked in layers, without foreign keys, so that a link may name a missing node.
    static bool createTables(bool mysql)
    {
        // SQLite numbers an INTEGER PRIMARY KEY by itself, while MySQL needs AUTO_INCREMENT.
        // link() relies on this, as it inserts rows without an id.
        const QString key
            = mysql ? QStringLiteral("INT AUTO_INCREMENT PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY");
        // The chain stops at the first failing statement, and the false result fails the caller's
        // QVERIFY. The node ids are given explicitly because the tests refer to nodes by number: 1
        // is Grad, 2 Zona A, 3 Zona B, 4 Ulaz, 5 Izlaz.
        return exec(QStringLiteral("CREATE TABLE cvor (id %1, name VARCHAR(20))").arg(key))
            && exec(QStringLiteral("CREATE TABLE cvor_graph (id %1, layer VARCHAR(45), parent_id INT, child_id INT)")
                        .arg(key))
            && exec(QStringLiteral("INSERT INTO cvor (id, name) VALUES (1, 'Grad'), (2, 'Zona A'), (3, 'Zona B'), "
                                   "(4, 'Ulaz'), (5, 'Izlaz')"));
    }
    static bool link(const QString &layer, const QVariant &parent, int child)
    {
        // The layer is pasted into the statement, so each quote in it is doubled: o'sloj is
        // written as 'o''sloj'. A null parent becomes the SQL word NULL, not an empty string.
        return exec(QStringLiteral("INSERT INTO cvor_graph (layer, parent_id, child_id) VALUES ('%1', %2, %3)")
                        .arg(QString(layer).replace(QLatin1Char('\''), QLatin1String("''")),
                             parent.isNull() ? QStringLiteral("NULL") : parent.toString())
                        .arg(child));
    }
    // The tree as text: each item's name followed by its children in brackets.
    static QString tree(const QStandardItem *item)
    {
        // Works depth first. A leaf gives its bare name, so Grad with the leaf Zona B and with
        // Zona A above Ulaz gives "Grad(Zona B,Zona A(Ulaz))".
        QString text = item->text();
        if (item->rowCount() == 0)
            return text;
        QStringList children;
        for (int row = 0; row < item->rowCount(); ++row)
            children << tree(item->child(row));
        return text + QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    static QString tree(TableGraphAdministrationForm &form)
    {
        // Without a standard item model in the view the result is an empty string, which differs
        // from "/", the text of a layer without nodes.
        auto *model = qobject_cast<QStandardItemModel *>(form.findChild<QTreeView *>()->model());
        if (!model)
            return QString();
        QStringList top;
        for (int row = 0; row < model->rowCount(); ++row)
            top << tree(model->item(row));
        return top.join(QLatin1Char(';'));
    }
    static QComboBox *layers(TableGraphAdministrationForm &form)
    {
        // Shares its name with the test slot layers(); the form argument tells the two apart.
        return form.findChild<QComboBox *>(QStringLiteral("layer"));
    }

private slots:
    void construction()
    {
        TableGraphAdministrationForm form;
        QCOMPARE(form.size(), QSize(416, 456));
        QVERIFY(layers(form)->isEditable());
        auto *view = form.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(!view->rootIsDecorated());
        QCOMPARE(view->dragDropMode(), QAbstractItemView::DragDrop);
        QSignalSpy changed(&form, &TableGraphAdministrationForm::layerChanged);
        // No table is set here, yet the layer name is kept. The second call brings no new value,
        // so a single signal is expected.
        form.setLayer(QStringLiteral("zone"));
        form.setLayer(QStringLiteral("zone"));
        QCOMPARE(form.layer(), QStringLiteral("zone"));
        QCOMPARE(changed.count(), 1);
    }

    void layers_data() { TestDatabase::driverRows(); }
    void layers()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(createTables(database.isMysql()));
        // Layer "zone" puts Grad on top, Zona A and Zona B below it and Ulaz below Zona A. Layer
        // "prolaz" holds Izlaz alone, so a mix of layers would show in the tree.
        QVERIFY(link(QStringLiteral("zone"), QVariant(), 1));
        QVERIFY(link(QStringLiteral("zone"), 1, 2));
        QVERIFY(link(QStringLiteral("zone"), 1, 3));
        QVERIFY(link(QStringLiteral("zone"), 2, 4));
        QVERIFY(link(QStringLiteral("prolaz"), QVariant(), 5));
        TableGraphAdministrationForm form;
        QSignalSpy changed(&form, &TableGraphAdministrationForm::tableNameChanged);
        form.setTableName(QStringLiteral("cvor"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(form.isEnabled());
        QStringList names;
        for (int i = 0; i < layers(form)->count(); ++i)
            names << layers(form)->itemText(i);
        // Sorted so that the check does not depend on the order in which the combo box was filled.
        // Five links give two names, so each layer is listed once.
        names.sort();
        QCOMPARE(names, (QStringList { "prolaz", "zone" }));
        // The first layer is loaded as soon as it becomes the combo box's text.
        QVERIFY(!tree(form).isEmpty());
        // Changing the edit text is enough to load that layer; no item has to be picked from the
        // list.
        layers(form)->setEditText(QStringLiteral("zone"));
        // Children come in the reverse order of the rows, on SQLite the order of insertion.
        if (!database.isMysql())
            QCOMPARE(tree(form), QStringLiteral("/(Grad(Zona B,Zona A(Ulaz)))"));
        else
            QVERIFY(tree(form) == QLatin1String("/(Grad(Zona B,Zona A(Ulaz)))")
                    || tree(form) == QLatin1String("/(Grad(Zona A(Ulaz),Zona B))"));
        layers(form)->setEditText(QStringLiteral("prolaz"));
        QCOMPARE(tree(form), QStringLiteral("/(Izlaz)"));
        // A partly typed name shows the empty tree of that text.
        layers(form)->setEditText(QStringLiteral("zo"));
        QCOMPARE(tree(form), QStringLiteral("/"));
    }

    void trees_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QVariantList>("links");
        QTest::addColumn<QString>("tree");
        // The driver name goes into each row's tag, which keeps the tags of different drivers
        // apart.
        for (const auto &driver : TestDatabase::drivers()) {
            // The same link is stored twice, but the node appears once.
            QTest::newRow(driver.first + "all parents NULL")
                << driver.second << QVariantList { QVariant(), 2, QVariant(), 2 } << "/(Zona A)";
            // Node 5 is named as a parent but is nobody's child in this layer, so it is not shown
            // itself and node 4 moves up to the root.
            QTest::newRow(driver.first + "parent outside the layer hangs under the root")
                << driver.second << QVariantList { 5, 4 } << "/(Ulaz)";
            // Node 99 has no row in the node table, so the link from 1 to 99 adds nothing and Grad
            // stays a leaf.
            QTest::newRow(driver.first + "link to a missing node left out")
                << driver.second << QVariantList { QVariant(), 1, 1, 99 } << "/(Grad)";
            // The links are 2 to 1 and 1 to 2, so neither node is a natural top. Grad is placed
            // under the root and the way back to it is not followed, which keeps the tree finite.
            QTest::newRow(driver.first + "cycle") << driver.second << QVariantList { 2, 1, 1, 2 } << "/(Grad(Zona A))";
            // The link from 3 to 3 must not nest the node in itself; it appears once, directly
            // under the root.
            QTest::newRow(driver.first + "node its own parent")
                << driver.second << QVariantList { 3, 3 } << "/(Zona B)";
        }
    }
    // Pairs of parent and child ids make one layer.
    void trees()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(createTables(database.isMysql()));
        QFETCH(QVariantList, links);
        // Takes the list two values at a time: { 2, 1, 1, 2 } becomes the links 2 to 1 and 1 to 2.
        // The condition i + 1 < size keeps a leftover single value from being read as a pair.
        for (int i = 0; i + 1 < links.size(); i += 2)
            QVERIFY(link(QStringLiteral("sloj"), links.at(i), links.at(i + 1).toInt()));
        TableGraphAdministrationForm form;
        form.setTableName(QStringLiteral("cvor"));
        // No layer is chosen here: "sloj" is the only one, so it is loaded when the table name is
        // set.
        QTEST(tree(form), "tree");
    }

    // The layer name is a bound value: a quote in it is matched literally.
    void quotedLayer_data() { TestDatabase::driverRows(); }
    void quotedLayer()
    {
        TableTestDatabase database;
        if (!database)
            return;
        QVERIFY(createTables(database.isMysql()));
        QVERIFY(link(QStringLiteral("o'sloj"), QVariant(), 4));
        QVERIFY(link(QStringLiteral("drugi"), QVariant(), 5));
        TableGraphAdministrationForm form;
        form.setTableName(QStringLiteral("cvor"));
        // Loads the layer directly, without going through the combo box.
        form.loadRelationLayer(QStringLiteral("o'sloj"));
        QCOMPARE(tree(form), QStringLiteral("/(Ulaz)"));
        // Pasted into the SQL text, this name would make the condition true for all rows and bring
        // up nodes of both layers. As a bound value it matches no layer, so just the root remains.
        form.loadRelationLayer(QStringLiteral("x' OR '1' = '1"));
        QCOMPARE(tree(form), QStringLiteral("/"));
    }

    void withoutGraphTable_data() { TestDatabase::driverRows(); }
    void withoutGraphTable()
    {
        TableTestDatabase database;
        if (!database)
            return;
        TableGraphAdministrationForm form;
        QSignalSpy changed(&form, &TableGraphAdministrationForm::tableNameChanged);
        form.setTableName(QStringLiteral("tax"));
        // A table without a graph companion is refused: the form is disabled, keeps no table name
        // and reports no change.
        QVERIFY(!form.isEnabled());
        QVERIFY(form.tableName().isEmpty());
        QCOMPARE(changed.count(), 0);
    }

    // A graph table without a layer column fails its first statement: logged, the combo box stays empty.
    void withoutLayerColumn_data() { TestDatabase::driverRows(); }
    void withoutLayerColumn()
    {
        TableTestDatabase database;
        if (!database)
            return;
        TableGraphAdministrationForm form;
        // Starts after the form is built, so only messages logged from here on are counted.
        LogCapture log;
        form.setTableName(QStringLiteral("collection"));
        // Exactly one critical message means that the failure is not followed by further failing
        // statements.
        QCOMPARE(log.count(QString(), QtCriticalMsg), 1);
        QCOMPARE(layers(form)->count(), 0);
    }
};

QTEST_MAIN(TestTableGraphAdministrationForm)
#include "tst_tablegraphadministrationform.moc"
