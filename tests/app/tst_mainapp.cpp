#include "app/mainapp.h"
#include "app/mainwindow.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>

class TestMainApp : public QObject
{
    Q_OBJECT

private slots:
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
        QCOMPARE(app.property("error").toString(), QStringLiteral("Greska definisanja objekata\r\n"));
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
        QVERIFY(!log.contains(QStringLiteral("Učitavanje objekata")));
    }

    void startsTheConfiguredObjects()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QSqlQuery query(Baza::instance()->threadConnection());
        QVERIFY(query.exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) "
                                          "VALUES (1, '/gui', 'g', 'MainWindow', 'POS', 'init()', 1),"
                                          "(2, '/t', 'g', 'Timer', 'tajmer', 'interval=50;active=true', 1)")));
        MainApp app;
        app.init();
        QVERIFY(!app.property("error").isValid());
        auto *window = qobject_cast<MainWindow *>(ObjectModel::instance()->findObject(QStringLiteral("/gui")));
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("POS"));
        auto *timer = qobject_cast<QTimer *>(ObjectModel::instance()->findObject(QStringLiteral("/t")));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 50);

        window->setWindowState(Qt::WindowMinimized);
        app.serverCommand(QByteArrayLiteral("morvant"));
        QCOMPARE(window->windowState(), Qt::WindowActive);
        QVERIFY(window->isVisible());
        delete window;
        delete timer;
    }

    void unknownInstanceCommand()
    {
        MainApp app;
        app.setObjectName(QStringLiteral("Aplikacija"));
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
