/*
 * Exercises the shared object registry: creating objects by class name, filing them under paths,
 * finding them by path, id or class, and dropping their entries when they are deleted. Filing a
 * plain parent also files its children below its path, and the lifetime tests count on that. The
 * tests work on the same ObjectModel instance, so the path map is emptied after each one. A lookup
 * that finds nothing logs a warning, which has to be announced beforehand. The last test reads the
 * registry from a second thread while the main thread changes it.
 */
#include "core/object.h"
#include "registry/objectmodel.h"

#include <QTest>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <thread>

class Creatable : public Object
{
    Q_OBJECT
public:
    // Q_INVOKABLE puts the constructor into the meta-object. Without it, the class could not be
    // created from its name.
    Q_INVOKABLE explicit Creatable(QObject *parent = nullptr)
        : Object(parent)
    {
    }
};

// Registered like Creatable, but its constructor is not invokable, so creation by name has to fail
// with a message and a null.
class NotCreatable : public QObject
{
    Q_OBJECT
public:
    explicit NotCreatable(int, QObject *parent = nullptr)
        : QObject(parent)
    {
    }
};

class TestObjectModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, and after each row of a table. Without it, paths
    // filed by one test would still be found by the next.
    void cleanup() { ObjectModel::instance()->pathMap.clear(); }

    void newObjectByClassName()
    {
        ObjectModel *model = ObjectModel::instance();
        QCOMPARE(model->objectName(), QStringLiteral("ObjectModel"));
        QCOMPARE(ObjectModel::active, QStringLiteral("3"));
        // Both classes are made known first, so the failure of NotCreatable below comes from its
        // constructor and not from an unknown name.
        model->registerMetaObject(&Creatable::staticMetaObject);
        model->registerMetaObject(&NotCreatable::staticMetaObject);

        QObject *object = ObjectModel::newObject(QStringLiteral("Creatable"));
        QVERIFY(qobject_cast<Creatable *>(object));
        // The new object has no parent, so the caller owns it and deletes it.
        QCOMPARE(object->parent(), nullptr);
        delete object;

        QTest::ignoreMessage(QtCriticalMsg, "\"Class Missing does not exist\"");
        QCOMPARE(ObjectModel::newObject(QStringLiteral("Missing")), nullptr);
        QTest::ignoreMessage(
            QtCriticalMsg,
            "\" Cannot create instance of class NotCreatable, is constuctor declared with Q_INVOKABLE?\"");
        QCOMPARE(ObjectModel::newObject(QStringLiteral("NotCreatable")), nullptr);
        // QString is a type known to Qt but not a QObject, so the message differs from that for an
        // unknown name.
        QTest::ignoreMessage(QtCriticalMsg, "\"Class QString does not inherit QObject\"");
        QCOMPARE(ObjectModel::newObject(QStringLiteral("QString")), nullptr);
    }

    void findByPathIdAndClass()
    {
        ObjectModel *model = ObjectModel::instance();
        Object app;
        Object port;
        port.setId(12);
        // A bare QObject that is never filed itself: it can be reached only through port and the
        // class name given to is().
        QObject companion;
        port.is(QStringLiteral("QSerialPort"), &companion);
        model->registerObject(QStringLiteral("/"), &app);
        model->registerObject(QStringLiteral("/port"), &port);

        // Filing also writes the path into the object.
        QCOMPARE(port.path(), QStringLiteral("/port"));
        QCOMPARE(model->findObject(QStringLiteral("/port")), &port);
        // Text without a leading slash is looked up as an id.
        QCOMPARE(model->findObject(QStringLiteral("12")), &port);
        // With a class name, the lookup may answer with the companion instead of the object that
        // holds the id.
        QCOMPARE(model->findObject(QStringLiteral("12"), QStringLiteral("QSerialPort")), &companion);
        QCOMPARE(model->findObject(QStringLiteral("/port"), QStringLiteral("Object")), &port);
        // Not a number reads as id 0: the application object under "/" comes first.
        QCOMPARE(model->findObject(QStringLiteral("x")), &app);

        // Paths are case-sensitive: /Port is not /port.
        QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path /Port not found\"");
        QCOMPARE(model->findObject(QStringLiteral("/Port")), nullptr);
        QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path 12 and class QWidget not found\"");
        QCOMPARE(model->findObject(QStringLiteral("12"), QStringLiteral("QWidget")), nullptr);
        // These are app and port. The companion is neither filed nor an Object.
        QCOMPARE(model->findClass(QStringLiteral("Object")).size(), 2);
        QVERIFY(model->findClass(QStringLiteral("QWidget")).isEmpty());
    }

    // The object comes back cast, or the caller is told whether there was none or one of another class.
    void findAsCastsOrTellsWhy_data()
    {
        // "expected" is the name of the object returned, "told" is what the callback should hear,
        // and "warning" is the log line. An empty text means none of it.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("warning");
        QTest::newRow("by path") << "/port" << QString() << "port" << QString() << QString();
        QTest::newRow("by id") << "12" << QString() << "port" << QString() << QString();
        QTest::newRow("class tested by the registry") << "/port"
                                                      << "Object"
                                                      << "port" << QString() << QString();
        // The path does hold an object, but app is not a Creatable. The lookup itself succeeds, so
        // no warning is due, and the callback gets the object that did not fit.
        QTest::newRow("another class") << "/" << QString() << QString() << "app" << QString();
        QTest::newRow("none") << "/Port" << QString() << QString() << "none"
                              << "\"Search object error, object with path /Port not found\"";
        QTest::newRow("none of that class name")
            << "12"
            << "QWidget" << QString() << "none"
            << "\"Search object error, object with path 12 and class QWidget not found\"";
    }
    void findAsCastsOrTellsWhy()
    {
        QFETCH(QString, path);
        QFETCH(QString, className);
        QFETCH(QString, expected);
        QFETCH(QString, told);
        QFETCH(QString, warning);
        ObjectModel *model = ObjectModel::instance();
        Object app;
        app.setObjectName(QStringLiteral("app"));
        Creatable port;
        port.setObjectName(QStringLiteral("port"));
        port.setId(12);
        model->registerObject(QStringLiteral("/"), &app);
        model->registerObject(QStringLiteral("/port"), &port);
        // Announced only for rows that expect it, because an announced message that never comes
        // fails the test.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

        QStringList tells;
        Creatable *found = model->findAs<Creatable>(
            path, [&](QObject *other) { tells << (other ? other->objectName() : QStringLiteral("none")); }, className);
        QCOMPARE(found ? found->objectName() : QString(), expected);
        // Comparing the whole list also checks the number of calls: one after a failure, none
        // after a success.
        QCOMPARE(tells, told.isEmpty() ? QStringList() : QStringList { told });
        // Without a caller to tell, a failed lookup is only the null.
        QCOMPARE(model->findAs<Creatable>(QStringLiteral("/")), nullptr);
    }

    void childrenAreFiled()
    {
        ObjectModel *model = ObjectModel::instance();
        QObject parent;
        // Has no path of its own, so it is filed by its position among the children. Being created
        // first makes it /p/0.
        auto *plain = new QObject(&parent);
        auto *named = new Object(&parent);
        // A path set beforehand replaces the position: the second child becomes /p/stock, not
        // /p/1.
        named->setPath(QStringLiteral("stock"));
        model->registerObject(QStringLiteral("/p"), &parent);
        QCOMPARE(model->findObject(QStringLiteral("/p/0")), plain);
        QCOMPARE(model->findObject(QStringLiteral("/p/stock")), named);

        // Children of a widget are not filed along with it, unlike those of the plain parent
        // above.
        QWidget widget;
        auto *inner = new QObject(&widget);
        inner->setObjectName(QStringLiteral("inner"));
        model->registerObject(QStringLiteral("/w"), &widget);
        QVERIFY(!model->pathMap.contains(QStringLiteral("/w/0")));

        Object second;
        // Filing under a path in use replaces its holder without a refusal.
        model->registerObject(QStringLiteral("/p"), &second);
        QCOMPARE(model->findObject(QStringLiteral("/p")), &second);
    }

    // A deleted object leaves every entry it was filed under, and only those: a path that another object
    // took over since keeps that object, and the others filed with the same id are still found by it.
    void deletedObjectLeavesItsEntries()
    {
        ObjectModel *model = ObjectModel::instance();
        auto *gone = new Object();
        gone->setId(41);
        auto *child = new QObject(gone);
        Q_UNUSED(child)
        model->registerObject(QStringLiteral("/gone"), gone);
        // The same object may be filed under several paths, and its child is filed below each of
        // them.
        model->registerObject(QStringLiteral("/again"), gone);
        model->registerObject(QStringLiteral("/taken"), gone);
        Object taker;
        taker.setId(41);
        // Takes over /taken itself but not /taken/0, which still belongs to the child of the first
        // object.
        model->registerObject(QStringLiteral("/taken"), &taker);
        // Both objects have id 41. The first still holds two paths and was filed earlier, so it is
        // the one found.
        QCOMPARE(model->findObject(QStringLiteral("41")), gone);

        delete gone;
        // /taken is left out on purpose, as it now belongs to taker. The child goes with its
        // parent, so its three paths must be gone too.
        for (const char *path : { "/gone", "/again", "/gone/0", "/again/0", "/taken/0" })
            QVERIFY2(!model->pathMap.contains(QLatin1String(path)), path);
        QCOMPARE(model->findObject(QStringLiteral("/taken")), &taker);
        QCOMPARE(model->findObject(QStringLiteral("41")), &taker);
        model->pathMap.remove(QStringLiteral("/taken"));
    }

    // A lookup by id finds only what the paths still hold: after a path was taken over, or the map was changed
    // from outside the registry.
    void idLookupsFollowThePaths()
    {
        ObjectModel *model = ObjectModel::instance();
        {
            // The block ends the life of this object while the test is still running, so the map
            // can be checked after it.
            Object first;
            first.setId(5);
            auto *taker = new Object();
            taker->setId(5);
            model->registerObject(QStringLiteral("/p"), &first);
            model->registerObject(QStringLiteral("/p"), taker);
            // The first object has id 5 as well but lost its only path, so it must no longer be
            // found.
            QCOMPARE(model->findObject(QStringLiteral("5")), taker);
            delete taker;
            QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path 5 not found\"");
            // The first object is still alive here with id 5. Being alive is not enough without a
            // path.
            QCOMPARE(model->findObject(QStringLiteral("5")), nullptr);
        }
        QVERIFY(model->pathMap.isEmpty());

        Object earlier;
        earlier.setId(7);
        Object later;
        later.setId(7);
        model->registerObject(QStringLiteral("/r"), &earlier);
        model->registerObject(QStringLiteral("/s"), &later);
        // Of two filed objects with the same id, the one filed earlier is found.
        QCOMPARE(model->findObject(QStringLiteral("7")), &earlier);
        // Changes the map directly, past the registry's own methods. The id lookup must notice and
        // go on to the next object with id 7.
        model->pathMap.remove(QStringLiteral("/r"));
        QCOMPARE(model->findObject(QStringLiteral("7")), &later);
        model->pathMap.clear();
        QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path 7 not found\"");
        QCOMPARE(model->findObject(QStringLiteral("7")), nullptr);
    }

    // Many filed objects deleted one after another, their children with them, leave no entry behind.
    void deletingManyLeavesNothing()
    {
        ObjectModel *model = ObjectModel::instance();
        // Ids run from 1000 to 2999 and paths are padded to four digits. For i = 500 that gives id
        // 1500 and /many/0500, the pair checked below.
        for (int i = 0; i < 2000; ++i) {
            auto *object = new Object();
            object->setId(1000 + i);
            // Owned by its parent, so it is not leaked, and it adds an entry such as /many/0500/0.
            new QObject(object);
            model->registerObject(QStringLiteral("/many/%1").arg(i, 4, 10, QLatin1Char('0')), object);
        }
        QCOMPARE(model->findObject(QStringLiteral("1500"))->property("path").toString(), QStringLiteral("/many/0500"));
        // Objects filed by hand are not the registry's own: deleted here, last first, each leaves its entries.
        QList<QObject *> objects = model->findClass(QStringLiteral("Object"));
        std::reverse(objects.begin(), objects.end());
        // The list holds only the parents, since the children are plain QObjects and not of class
        // Object. Each child is deleted once, by its parent.
        qDeleteAll(objects);
        QVERIFY(model->pathMap.isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path 1500 not found\"");
        QCOMPARE(model->findObject(QStringLiteral("1500")), nullptr);
    }

    // A worker looks objects up while the main thread files and deletes others.
    void lookupsFromAWorkerThread()
    {
        ObjectModel *model = ObjectModel::instance();
        // Filed before the worker starts and kept alive until after join(), so the worker can
        // compare with its address at any time.
        Creatable kept;
        model->registerObject(QStringLiteral("/keep"), &kept);
        std::atomic<bool> stop { false };
        std::atomic<int> found { 0 };
        // The lambda holds references to locals of this function, so the thread has to be joined
        // before they go out of scope.
        std::thread worker([&] {
            while (!stop) {
                if (model->findObject(QStringLiteral("/keep")) == &kept)
                    ++found;
                // The pointers are walked but not followed, as the main thread may delete those
                // objects at the same moment.
                for (QObject *object : model->findClass(QStringLiteral("Creatable")))
                    Q_UNUSED(object)
            }
        });
        for (int i = 0; i < 500; ++i) {
            auto *object = new Creatable();
            auto *child = new QObject(object);
            Q_UNUSED(child)
            model->registerObject(QStringLiteral("/w/%1").arg(i), object);
            delete object;
        }
        // The loop above may finish before the worker gets its first turn, so this waits up to 60
        // seconds for one successful lookup.
        QTRY_VERIFY_WITH_TIMEOUT(found > 0, 60000);
        // Must come before join(), which would otherwise wait for a loop that does not end.
        stop = true;
        worker.join();
        // Deleted objects, children too, left the map with them.
        QCOMPARE(model->pathMap.keys(), QStringList { "/keep" });
    }
};

// childrenAreFiled() creates a QWidget, which needs a QApplication, so the main function without
// GUI would not do here.
QTEST_MAIN(TestObjectModel)
#include "tst_objectmodel.moc"
