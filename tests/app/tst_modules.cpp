/*
 * Checks that the classes registered with ObjectModel can be created from their names alone.
 * initTestCase() fills the shared class map once, and the tests then look names up in it or pass
 * them to newObject(). The objects come back without a parent, so the tests delete them.
 */
#include "app/modules.h"
#include "registry/objectmodel.h"
#include "sale/pos.h"

#include <QApplication>
#include <QTest>

class TestModules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Core::registerObjects();
        Lime::registerObjects();
        Network::registerObjects();
        Raspberry::registerObjects();
        Multimedia::registerObjects();
        Pos::registerObjects();
    }

    // Every registered class can be created by name without arguments.
    void everyClassIsCreatable()
    {
        // A copy, so the loop below does not depend on the shared map staying unchanged while
        // objects are constructed.
        const auto classes = ObjectModel::instance()->classMap;
        // The loop below sees only what is registered, so a class missing from the map would go
        // unnoticed without these checks by name.
        QVERIFY(classes.contains(QStringLiteral("TildeProtocol")));
        QVERIFY(classes.contains(QStringLiteral("SerialPort")));
        QVERIFY(classes.contains(QStringLiteral("FileSystemWatcher")));
        QVERIFY(classes.contains(QStringLiteral("ResourceBrowser")));
        QVERIFY(classes.contains(QStringLiteral("SoundEffect")));
        for (const char *name : { "ObjectExplorer", "GenericWidget", "ToolsMenu", "HelpMenu", "LimeReportMenu",
                                  "TicketPrinter", "Epson", "TicketPrinterForm", "DateTicketToolBar" })
            QVERIFY2(classes.contains(QString::fromLatin1(name)), name);
        QVERIFY(classes.contains(QStringLiteral("Updater")));
        QVERIFY(classes.contains(QStringLiteral("CollectionPickerForm")));
        for (auto it = classes.cbegin(); it != classes.cend(); ++it) {
            QObject *object = ObjectModel::newObject(it.key());
            QVERIFY2(object, qPrintable(it.key()));
            // A class without its own Q_OBJECT would report its base class's name here and fail.
            QCOMPARE(QString::fromLatin1(object->metaObject()->className()), it.key());
            QCOMPARE(object->parent(), nullptr);
            delete object;
        }
    }

    void nameIsCaseSensitive()
    {
        // Has to come before the call. The test also fails if this exact message is never logged.
        QTest::ignoreMessage(QtCriticalMsg, "\"Class tildeprotocol does not exist\"");
        QCOMPARE(ObjectModel::newObject(QStringLiteral("tildeprotocol")), nullptr);
    }

    void plainObjectAsGroupingNode()
    {
        QObject *node = ObjectModel::newObject(QStringLiteral("QObject"));
        QVERIFY(node);
        QCOMPARE(node->metaObject(), &QObject::staticMetaObject);
        delete node;
    }
};

QTEST_MAIN(TestModules)
#include "tst_modules.moc"
