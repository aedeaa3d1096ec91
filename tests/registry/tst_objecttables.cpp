#include "core/object.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QSignalSpy>
#include <QTest>

// A configurable object with a signal to wire and slots that record their calls.
class Node : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString label MEMBER m_label)

public:
    Q_INVOKABLE explicit Node(QObject *parent = nullptr)
        : Object(parent)
    {
    }

    QString m_label;
    QStringList calls;

signals:
    void ping(QString text);

public slots:
    void pong(QString text) { calls << QStringLiteral("pong(%1)").arg(text); }
    void start() { calls << QStringLiteral("start()"); }
};

static bool exec(const QString &statement)
{
    return TestDatabase::exec(statement);
}

class TestObjectTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ObjectModel::instance()->registerMetaObject(&Node::staticMetaObject); }
    void init()
    {
        ObjectModel::instance()->pathMap.clear();
        ObjectModel::active = QStringLiteral("3");
    }
    void cleanup()
    {
        ObjectModel::instance()->shutdown();
        ObjectModel::instance()->pathMap.clear();
    }

    void loadConfigureAndWire_data() { TestDatabase::driverRows(); }
    void loadConfigureAndWire()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                                    "(1, '/a', 'g', 'Node', 'first', 'label=x%3By;start()', 1),"
                                    "(2, NULL, 'g', 'Node', 'second', NULL, 2),"
                                    "(3, '/off', 'g', 'Node', 'inactive', NULL, 0),"
                                    "(4, '/bad', 'g', 'NoSuchClass', 'bad', NULL, 1)")));
        QVERIFY(exec(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES "
                                    "(1, 2, 'label', 'a%3Db'), (2, 2, '', 'pong(%41)')")));
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, active) VALUES "
            "(1, '/a', '2ping(QString)', '2', '1pong(QString)', 1),"
            "(2, '/a', 'ping(QString)', '2', '1pong(QString)', 1),"
            "(3, '/missing', '2ping(QString)', '2', '1pong(QString)', 1),"
            "(4, '/a', '2ping(QString)', '/a', '1pong(QString)', 0)")));

        ObjectModel *model = ObjectModel::instance();
        LogCapture log;
        model->loadTable();
        QVERIFY2(log.contains(QStringLiteral("Ne moze se kreirati objekat klase NoSuchClass")), qPrintable(log.text()));
        QCOMPARE(model->pathMap.keys(), (QStringList { "/2", "/a" }));
        auto *first = qobject_cast<Node *>(model->findObject(QStringLiteral("/a")));
        auto *second = qobject_cast<Node *>(model->findObject(QStringLiteral("2")));
        QVERIFY(first && second);
        QCOMPARE(first->objectName(), QStringLiteral("first"));
        QCOMPARE(first->id(), 1);
        QCOMPARE(first->property("configString").toString(), QStringLiteral("label=x%3By;start()"));

        model->loadConnections();
        QVERIFY(log.contains(QStringLiteral(
            "error connecting signal ping(QString) of /a to slot 1pong(QString) of 2, connection 2 failed")));
        QVERIFY(log.contains(QStringLiteral(" emiter object id: /missing not found")));

        model->configureObjects();
        QCOMPARE(first->m_label, QStringLiteral("x;y"));
        QCOMPARE(first->calls, QStringList { "start()" });
        // Property rows are taken as they are; a row without a name is a call with decoded arguments.
        QCOMPARE(second->m_label, QStringLiteral("a%3Db"));
        QCOMPARE(second->calls, QStringList { "pong(A)" });

        emit first->ping(QStringLiteral("hi"));
        QCOMPARE(second->calls, (QStringList { "pong(A)", "pong(hi)" }));
        QCOMPARE(first->calls, QStringList { "start()" });
    }

    // Property rows of several objects, interleaved by id, reach each object in id order; objects named by
    // several connection rows are wired for each row.
    void rowsOfManyObjects_data() { TestDatabase::driverRows(); }
    void rowsOfManyObjects()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                                    "(1, '/a', 'g', 'Node', 'a', 'label=x=y;;label=plain', 1),"
                                    "(2, '/b', 'g', 'Node', 'b', NULL, 1),"
                                    "(3, '/c', 'g', 'Node', 'c', NULL, 1)")));
        QVERIFY(exec(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES "
                                    "(5, 1, '', 'pong(five)'), (2, 2, '', 'pong(two)'), (3, 1, '', 'pong(three)'),"
                                    "(9, 2, 'label', 'last'), (4, 2, 'label', 'first'), (7, 99, 'label', 'none')")));
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, active) VALUES "
            "(1, '1', '2ping(QString)', '2', '1pong(QString)', 1),"
            "(2, '1', '2ping(QString)', '3', '1pong(QString)', 1),"
            "(3, '2', '2ping(QString)', '3', '1pong(QString)', 1),"
            "(4, '7', '2ping(QString)', '3', '1pong(QString)', 1),"
            "(5, '1', '2ping(QString)', '7', '1pong(QString)', 1)")));
        ObjectModel *model = ObjectModel::instance();
        LogCapture log;
        model->loadTable();
        model->loadConnections();
        QVERIFY(log.contains(QStringLiteral(" emiter object id: 7 not found")));
        QVERIFY(log.contains(QStringLiteral(" receiver object id: 7 not found")));
        model->configureObjects();
        auto *a = qobject_cast<Node *>(model->findObject(QStringLiteral("/a")));
        auto *b = qobject_cast<Node *>(model->findObject(QStringLiteral("/b")));
        auto *c = qobject_cast<Node *>(model->findObject(QStringLiteral("/c")));
        QVERIFY(a && b && c);
        // An item with two "=" is a call text without parentheses: refused, the next item still runs.
        QVERIFY(log.contains(QStringLiteral("method label=x=y not recognized label=x=y")));
        QCOMPARE(a->m_label, QStringLiteral("plain"));
        QCOMPARE(a->calls, (QStringList { "pong(three)", "pong(five)" }));
        QCOMPARE(b->calls, QStringList { "pong(two)" });
        QCOMPARE(b->m_label, QStringLiteral("last"));
        QVERIFY(c->calls.isEmpty());

        emit a->ping(QStringLiteral("from a"));
        emit b->ping(QStringLiteral("from b"));
        QCOMPARE(b->calls, (QStringList { "pong(two)", "pong(from a)" }));
        QCOMPARE(c->calls, (QStringList { "pong(from a)", "pong(from b)" }));
    }

    // Texts moved to property rows after the load: configuration takes the texts read again, once each.
    void configTextsReadAgain_data() { TestDatabase::driverRows(); }
    void configTextsReadAgain()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                                    "(1, '/a', 'g', 'Node', 'a', 'label=old;start()', 1),"
                                    "(2, '/b', 'g', 'Node', 'b', 'label=kept', 1)")));
        ObjectModel *model = ObjectModel::instance();
        model->loadTable();
        QVERIFY(exec(QStringLiteral("UPDATE object SET config = '' WHERE id = 1")));
        QVERIFY(exec(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES "
                                    "(1, 1, 'label', 'moved')")));
        model->reloadConfigTexts();
        auto *a = qobject_cast<Node *>(model->findObject(QStringLiteral("/a")));
        auto *b = qobject_cast<Node *>(model->findObject(QStringLiteral("/b")));
        QVERIFY(a && b);
        QCOMPARE(a->property("configString").toString(), QString());
        model->configureObjects();
        QCOMPARE(a->m_label, QStringLiteral("moved"));
        QVERIFY(a->calls.isEmpty());
        QCOMPARE(b->m_label, QStringLiteral("kept"));
    }

    void activityMask_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("default") << "3" << QStringList { "/1", "/2", "/3" };
        QTest::newRow("bit 1 only") << "2" << QStringList { "/2", "/3" };
        QTest::newRow("not a number") << "x" << QStringList();
    }

    void activityMask()
    {
        QFETCH(QString, mask);
        QFETCH(QStringList, paths);
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, active) VALUES "
                                    "(1, NULL, 'g', 'Node', 'a', 1), (2, NULL, 'g', 'Node', 'b', 2),"
                                    "(3, NULL, 'g', 'Node', 'c', 3), (4, NULL, 'g', 'Node', 'd', 0)")));
        ObjectModel::active = mask;
        ObjectModel::instance()->loadTable();
        QCOMPARE(ObjectModel::instance()->pathMap.keys(), paths);
    }
};

QTEST_GUILESS_MAIN(TestObjectTables)
#include "tst_objecttables.moc"
