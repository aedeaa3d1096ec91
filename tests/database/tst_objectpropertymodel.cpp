/*
 * Checks a table model that shows the properties of one object, ordered by id, with the columns
 * id, name and value. Rows are stored with SQL and loaded by object id, then cells and log texts
 * are read back; the cell roles are checked on a row added by hand, which needs no database. An
 * object without rows empties the model, whereas a failed query leaves the former rows in place.
 */
#include "database/baza.h"
#include "database/objectpropertymodel.h"
#include "logcapture.h"
#include "modelcells.h"
#include "testdatabase.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QSqlQuery>
#include <QTest>

// Lets a test ask for cells outside the model's columns.
class OpenPropertyModel : public ObjectPropertyModel
{
public:
    using ObjectPropertyModel::createIndex;
};

// The configuration items of one object as a three-column table.
class TestObjectPropertyModel : public QObject
{
    Q_OBJECT

private:
    // Needs an open database, since it writes through this thread's connection. Object 5 gets
    // three items and object 6 one, which a load of 5 must leave out.
    static void storeProperties()
    {
        QSqlQuery query(Baza::instance()->threadConnection());
        // Stored out of id order, and one item of another object.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES "
                                          "(12, 5, 'port', '/serial'), (3, 5, 'baud', '9600'), "
                                          "(7, 5, 'parity', 'none'), (4, 6, 'other', 'x')")));
    }

private slots:
    void cleanup() { TestDatabase::closeAll(); }

    void loadsOneObjectInIdOrder_data() { TestDatabase::driverRows(); }
    void loadsOneObjectInIdOrder()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        storeProperties();
        ObjectPropertyModel model;
        QCOMPARE(model.objectName(), QStringLiteral("ObjectPropertyModel"));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The capture starts before the load, because both the message about loading and the row
        // counts logged with the reset are checked: 0 rows before and 3 after.
        LogCapture log;
        model.load(5);
        QVERIFY(log.contains(QStringLiteral("\"ObjectPropertyModel\" Učitavanje osobina za objekat 5")));
        QVERIFY(log.contains(QStringLiteral("\"ObjectPropertyModel\" Model Reset, oldSize/newsize 0 3")));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 3);
        // The ids sort as numbers; as text, 12 would come before 3.
        const QStringList expected { "3 baud 9600", "7 parity none", "12 port /serial" };
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(rowCells(&model, row, 3).join(' '), expected.at(row));
        }
        QCOMPARE(model.data(model.index(0, 0)).type(), QVariant::Int);
        // 35 is selectable (1), editable (2) and enabled (32) in Qt's item flags, so this cell of
        // the value column can be edited.
        QCOMPARE(int(model.flags(model.index(0, 2))), 35);

        model.load(99);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(log.contains(QStringLiteral("Model Reset, oldSize/newsize 3 0")));
    }

    void failedQueryKeepsTheRows()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        storeProperties();
        ObjectPropertyModel model;
        // This load succeeds and gives the model its three rows; dropping the table then makes the
        // next load fail.
        model.load(5);
        QSqlQuery query(Baza::instance()->threadConnection());
        QVERIFY(query.exec(QStringLiteral("DROP TABLE object_property")));
        LogCapture log;
        model.load(5);
        QVERIFY(log.contains(QStringLiteral("\"ObjectPropertyModel\" Greska ucitavanja osobina za objekat  5"),
                             QtCriticalMsg));
        QCOMPARE(model.rowCount(), 3);
    }

    void cellRoles_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        QFont bold;
        bold.setWeight(75);
        // 129 is left (1) and 130 right (2), each with vertical centring (128), from Qt's
        // alignment flags.
        QTest::newRow("id alignment") << 0 << int(Qt::TextAlignmentRole) << QVariant(129);
        QTest::newRow("name alignment") << 1 << int(Qt::TextAlignmentRole) << QVariant(129);
        QTest::newRow("value alignment") << 2 << int(Qt::TextAlignmentRole) << QVariant(130);
        QTest::newRow("name font") << 1 << int(Qt::FontRole) << QVariant(QFont());
        QTest::newRow("value font") << 2 << int(Qt::FontRole) << QVariant(bold);
        // The property made below has an id and a name but no value, so its value cell is expected
        // to be an invalid QVariant.
        QTest::newRow("absent value") << 2 << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("column 3 display") << 3 << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("column 3 alignment") << 3 << int(Qt::TextAlignmentRole) << QVariant();
        QTest::newRow("column 3 font") << 3 << int(Qt::FontRole) << QVariant();
        QTest::newRow("other role") << 1 << int(Qt::ToolTipRole) << QVariant();
    }
    void cellRoles()
    {
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        OpenPropertyModel model;
        auto *property = new ObjectProperty();
        property->insert(QStringLiteral("id"), 1);
        property->insert(QStringLiteral("name"), QStringLiteral("baud"));
        model.add(property);
        // Column 3 is outside the model: its cells are asked through an index the model would not give.
        const QModelIndex cell = column < 3 ? model.index(0, column) : model.createIndex(0, column, property);
        QCOMPARE(model.data(cell, role), expected);
    }

    void rowBeyondTheRowsIsInvalid()
    {
        ObjectPropertyModel model;
        QCOMPARE(model.data(QModelIndex()), QVariant());
        LogCapture log;
        // An empty model answers an out-of-range row with a null pointer and a log line.
        QCOMPARE(model.at(0), nullptr);
        QVERIFY(log.contains(QStringLiteral("invalid list index  0")));
    }
};

// QFont needs a GUI application object, which this macro creates.
QTEST_MAIN(TestObjectPropertyModel)
#include "tst_objectpropertymodel.moc"
