/*
 * Checks how the application object starts from its database: init() reads the object table, makes
 * the listed objects by class name, applies their config text and registers them by path. The
 * start-up tests prepare a TestDatabase, change its table or file, run init() and judge the
 * outcome by the app's error property, the captured log and ObjectModel. The others need no
 * database and call registerObjects(), serverCommand(), makeConnection() or callMethod() directly.
 * ObjectModel is one shared instance, so what it holds passes from test to test unless cleared.
 */
#include "app/mainapp.h"
#include "app/mainwindow.h"
#include "io/digitalinput.h"
#include "logcapture.h"
#include "parking/garagedoor.h"
#include "parking/parkinggate.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestMainApp : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot before each test function and data row. The shared model would
    // otherwise still hold pointers to a MainApp from an earlier test's stack. classMap is left as
    // it is.
    void init() { ObjectModel::instance()->pathMap.clear(); }

    void emptyObjectTable()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        MainApp app;
        app.init();
        QCOMPARE(app.objectName(), QStringLiteral("Aplikacija"));
        QCOMPARE(app.property("id").toInt(), 0);
        QCOMPARE(ObjectModel::instance()->findObject(QStringLiteral("/")), &app);
        QCOMPARE(ObjectModel::instance()->findObject(QStringLiteral("/db"))->objectName(), QStringLiteral("Database"));
        // With no rows to read, the error is this line alone; an unreadable table adds the
        // database's reason after it.
        QCOMPARE(app.property("error").toString(), QStringLiteral("Greska definisanja objekata\r\n"));
    }

    // The object table may name the cash point, its stocks and its cash box, but not the recycler base.
    void registersTheCashClasses()
    {
        MainApp app;
        app.registerObjects();
        const auto classes = ObjectModel::instance()->classMap;
        for (const char *name : { "MultiRecycler", "CashBox", "BanknoteStock" })
            QVERIFY2(classes.contains(QString::fromLatin1(name)), name);
        QVERIFY(!classes.contains(QStringLiteral("CashRecycler")));
    }

    // The object table may name the NFC reader, the card reader panel and the loggers.
    void registersTheCardAndFuelClasses()
    {
        MainApp app;
        app.registerObjects();
        const auto classes = ObjectModel::instance()->classMap;
        for (const char *name : { "PN532Reader", "CardReaderForm", "FuelLogger", "ValueLogger", "PowerLogger" })
            QVERIFY2(classes.contains(QString::fromLatin1(name)), name);
    }

    // The first row removes the table, the second keeps it but renames a column that loading
    // needs. SQLite answers both with a text that has "no such" in it.
    void unreadableObjectTable_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("table gone") << "DROP TABLE object";
        QTest::newRow("column gone") << "ALTER TABLE object RENAME COLUMN active TO aktivan";
    }

    void unreadableObjectTable()
    {
        QFETCH(QString, damage);
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QSqlQuery query(Baza::instance()->threadConnection());
        QVERIFY2(query.exec(damage), qPrintable(query.lastError().text()));
        // Started after the damage is done, so the log holds only what the start-up writes.
        LogCapture log;
        MainApp app;
        app.init();
        const QString error = app.property("error").toString();
        QVERIFY2(error.startsWith(QStringLiteral("Greska definisanja objekata\r\n")), qPrintable(error));
        // The database's own reason, in the error and in the log.
        const QString reason = error.mid(error.indexOf(QLatin1Char('\n')) + 1);
        // The first line has 27 characters, with \r at position 27 and \n at 28, so the reason is
        // cut from position 29.
        QVERIFY2(reason.contains(QStringLiteral("no such"), Qt::CaseInsensitive), qPrintable(error));
        QVERIFY(log.contains(QStringLiteral("Greska ucitavanja objekata iz baze"), QtCriticalMsg));
        QVERIFY(log.contains(reason, QtCriticalMsg));
    }

    void corruptDatabaseFile()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        // Connections are closed before the file is overwritten, so init() has to read the damaged
        // pages from disk and not from an open connection's cache.
        TestDatabase::closeAll();
        // Garbage over every page after the first: the header still reads, the tables do not.
        QFile file(database.name());
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        // A file of 4096 bytes or less would leave nothing to damage. With 20480 bytes, for
        // example, 16384 bytes of filler go in from offset 4096 and the length stays the same.
        QVERIFY(size > 4096);
        QVERIFY(file.seek(4096));
        QVERIFY(file.write(QByteArray(int(size - 4096), char(0x5A))) == size - 4096);
        file.close();
        LogCapture log;
        MainApp app;
        app.init();
        const QString error = app.property("error").toString();
        // Needed before the cut below: without a line feed indexOf() gives -1, mid(0) returns the
        // whole text, and the first line would pass for the reason.
        QVERIFY2(error.contains(QLatin1Char('\n')), qPrintable(error));
        // Whichever step finds the damage, the box shows the database's reason after the first line.
        const QString reason = error.mid(error.indexOf(QLatin1Char('\n')) + 1).trimmed();
        QVERIFY2(!reason.isEmpty(), qPrintable(error));
        QVERIFY2(log.contains(reason), qPrintable(log.text()));
    }

    void refusedConnection()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        // A file that cannot be created: its folder does not exist.
        Baza::dbName = database.folder() + QStringLiteral("/missing/kasa.db");
        LogCapture log;
        MainApp app;
        app.init();
        QVERIFY(
            app.property("error").toString().startsWith(QStringLiteral("Greska povezivanja sa bazom podataka\r\n")));
        // init() has to stop at the failed connection, before it reports the loading of objects.
        QVERIFY(!log.contains(QStringLiteral("Učitavanje objekata")));
    }

    void startsTheConfiguredObjects()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QSqlQuery query(Baza::instance()->threadConnection());
        // In the config text semicolons separate the steps: name=value sets a property and name()
        // calls a method. The group column is quoted because GROUP is an SQL keyword.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) "
                                          "VALUES (1, '/gui', 'g', 'MainWindow', 'POS', 'init()', 1),"
                                          "(2, '/t', 'g', 'Timer', 'tajmer', 'interval=50;active=true', 1)")));
        MainApp app;
        app.init();
        // property() gives an invalid QVariant for a name that was never set, so a successful
        // start leaves no error property, not even an empty one.
        QVERIFY(!app.property("error").isValid());
        auto *window = qobject_cast<MainWindow *>(ObjectModel::instance()->findObject(QStringLiteral("/gui")));
        QVERIFY(window);
        // The title proves that init() from the config ran, and ran after the object got its name:
        // MainWindow::init() copies the name into the title.
        QCOMPARE(window->windowTitle(), QStringLiteral("POS"));
        auto *timer = qobject_cast<QTimer *>(ObjectModel::instance()->findObject(QStringLiteral("/t")));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 50);

        // Minimised first, so that the command has a state to undo. The exact comparison below
        // also fails if the minimised flag stays set beside the active one.
        window->setWindowState(Qt::WindowMinimized);
        app.serverCommand(QByteArrayLiteral("morvant"));
        QCOMPARE(window->windowState(), Qt::WindowActive);
        QVERIFY(window->isVisible());
        delete window;
        delete timer;
    }

    // The barrier classes are made by name from the object table, with their lines and timers by path.
    void createsTheBarriers()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QSqlQuery query(Baza::instance()->threadConnection());
        QVERIFY(
            query.exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) "
                                      "VALUES (1, '/plc-ulaz', 'g', 'ParkingGate', 'ulaz', "
                                      "'safeTicket=true;pwm=500:1500;close()', 1),"
                                      "(2, '/garaza', 'g', 'GarageDoor', 'garaza', 'address=66;setHoldOpen()', 1)")));
        MainApp app;
        app.init();
        ObjectModel *model = ObjectModel::instance();
        auto *gate = qobject_cast<ParkingGate *>(model->findObject(QStringLiteral("/plc-ulaz")));
        QVERIFY(gate);
        QVERIFY(gate->safeTicket());
        QCOMPARE(gate->pwm(), QStringLiteral("500:1500"));
        QCOMPARE(gate->command(), Barrier::cmdClose);
        QCOMPARE(model->findObject(QStringLiteral("/plc-ulaz/frontLoop")), gate->frontLoop());
        QVERIFY(qobject_cast<QTimer *>(model->findObject(QStringLiteral("/plc-ulaz/passTimer"))));
        auto *door = qobject_cast<GarageDoor *>(model->findObject(QStringLiteral("/garaza")));
        QVERIFY(door);
        QCOMPARE(door->getAddress(), 66);
        QCOMPARE(door->mode(), Barrier::HoldOpen);
        // setHoldOpen() sets the mode and gives the open command as well; the config has no
        // separate step for it.
        QCOMPARE(door->command(), Barrier::cmdOpen);
        delete gate;
        delete door;
    }

    // The card readers' module is registered with the rest.
    void registersTheCardReaders()
    {
        MainApp app;
        app.registerObjects();
        QVERIFY(ObjectModel::instance()->classMap.contains(QStringLiteral("CardReader")));
    }

    // The configuration may create the access-control centre.
    void registersTheAccessCentre()
    {
        MainApp app;
        app.registerObjects();
        QVERIFY(ObjectModel::instance()->classMap.contains(QStringLiteral("AccessCenter")));
    }

    void unknownInstanceCommand()
    {
        MainApp app;
        app.setObjectName(QStringLiteral("Aplikacija"));
        // The expected message is announced before the call, and the test fails if it does not
        // come. QDebug quotes the strings and escapes the line feed, hence the doubled backslash.
        // That trailing line feed alone makes the command unknown, so the match is exact.
        QTest::ignoreMessage(QtDebugMsg, "\"Aplikacija\" nepoznata naredba za instancu \"morvant\\n\"");
        app.serverCommand(QByteArrayLiteral("morvant\n"));
    }

    void makeConnectionAndCallMethod()
    {
        MainApp app;
        QTimer timer;
        ObjectModel::instance()->registerObject(QStringLiteral("/"), &app);
        ObjectModel::instance()->registerObject(QStringLiteral("/timer"), &timer);
        QSignalSpy changed(&app, &MainApp::clipboardTextChanged);
        // The leading 2 and 1 are the codes that Qt's SIGNAL() and SLOT() macros put before a
        // signature; callMethod() below takes a signature without one. start() has no parameter,
        // which Qt allows: a slot may drop the signal's trailing arguments.
        app.makeConnection(QStringLiteral("/"), QStringLiteral("2clipboardTextChanged(QString)"),
                           QStringLiteral("/timer"), QStringLiteral("1start()"));
        app.setClipboardText(QStringLiteral("kasa"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(timer.isActive());
        app.setClipboardText(QStringLiteral("kasa"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(app.getClipboardText(), QStringLiteral("kasa"));

        app.callMethod(QStringLiteral("/timer"), QStringLiteral("stop()"));
        QVERIFY(!timer.isActive());
        // A missing sender connects nothing and says nothing.
        app.makeConnection(QStringLiteral("/none"), QStringLiteral("2clipboardTextChanged(QString)"),
                           QStringLiteral("/timer"), QStringLiteral("1start()"));
    }
};

QTEST_MAIN(TestMainApp)
#include "tst_mainapp.moc"
