/*
 * Checks a window that lists the objects registered in ObjectModel, filters them by text and shows
 * an inspector for the chosen row. Three objects registered in initTestCase are shared by the
 * tests, while each test builds its own explorer and drives it through child widgets found by
 * object name. Typing a filter rebuilds the rows but leaves the inspector alone; choosing a row
 * replaces it. The later tests register and delete further objects while the list is up, to check
 * that a row stays tied to its object.
 */
#include "gui/genericwidget.h"
#include "gui/objectexplorer.h"
#include "registry/objectmodel.h"

#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

// Named like the program's main window, so that its row reads as in a running configuration.
class MainWindow : public QMainWindow
{
    Q_OBJECT
};

class TestObjectExplorer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // This thread name is the part expected in brackets in the window titles later, as in "POS
        // (main)".
        QThread::currentThread()->setObjectName(QStringLiteral("main"));
        ObjectModel *model = ObjectModel::instance();
        m_window = new MainWindow;
        // Object name, path and class together make the row text: "POS", "/gui" and MainWindow
        // read as "POS /gui (MainWindow)".
        m_window->setObjectName(QStringLiteral("POS"));
        model->registerObject(QStringLiteral("/gui"), m_window);
        m_timer = new QTimer;
        m_timer->setObjectName(QStringLiteral("sat"));
        model->registerObject(QStringLiteral("/timer"), m_timer);
        m_bar = new QObject;
        m_bar->setObjectName(QStringLiteral("Alati"));
        model->registerObject(QStringLiteral("/qtb-Alati"), m_bar);
    }
    // Runs once after the last test. The members are QPointers, so deleting one whose object is
    // already gone deletes null, which does nothing.
    void cleanupTestCase()
    {
        delete m_window;
        delete m_timer;
        delete m_bar;
    }

    void builtAsDesigned()
    {
        ObjectExplorer explorer;
        QCOMPARE(explorer.windowTitle(), QStringLiteral("Objekti"));
        QCOMPARE(explorer.size(), QSize(1094, 539));
        QVERIFY(explorer.isWindow());
        QVERIFY(explorer.findChild<QLineEdit *>(QStringLiteral("filter")));
        QVERIFY(explorer.findChild<QListView *>(QStringLiteral("objekat")));
        // No row is chosen yet, so there is no inspector.
        QCOMPARE(explorer.inspector(), nullptr);
    }

    void listsEveryObject()
    {
        ObjectExplorer explorer;
        const QStringList rows = explorer.rowTexts();
        // With an empty filter there is one row for each path in the model, whatever else may be
        // registered besides the three objects above.
        QCOMPARE(rows.size(), ObjectModel::instance()->pathMap.size());
        QVERIFY(rows.contains(QStringLiteral("POS /gui (MainWindow)")));
        QVERIFY(rows.contains(QStringLiteral("Alati /qtb-Alati (QObject)")));
        QVERIFY(rows.contains(QStringLiteral("sat /timer (QTimer)")));
        // The view's model must hold the same number of rows as rowTexts() reports.
        QCOMPARE(explorer.findChild<QListView *>(QStringLiteral("objekat"))->model()->rowCount(), rows.size());
    }

    // The filter ignores case and matches part of the row text, be it class or path: "/qtb-" finds
    // only "Alati /qtb-Alati (QObject)". Text found nowhere leaves an empty list.
    void filterByText_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("class name, lower case")
            << QStringLiteral("mainwindow") << QStringList { "POS /gui (MainWindow)" };
        QTest::newRow("class name, upper case") << QStringLiteral("QTIMER") << QStringList { "sat /timer (QTimer)" };
        QTest::newRow("path") << QStringLiteral("/qtb-") << QStringList { "Alati /qtb-Alati (QObject)" };
        QTest::newRow("nothing") << QStringLiteral("nema takvog") << QStringList();
    }
    void filterByText()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        ObjectExplorer explorer;
        // setText() emits textChanged before it returns, so the rows are checked without waiting.
        explorer.findChild<QLineEdit *>(QStringLiteral("filter"))->setText(filter);
        QCOMPARE(explorer.rowTexts(), rows);
    }

    void selectionShowsAnInspector()
    {
        ObjectExplorer explorer;
        auto *list = explorer.findChild<QListView *>(QStringLiteral("objekat"));
        auto *filter = explorer.findChild<QLineEdit *>(QStringLiteral("filter"));
        filter->setText(QStringLiteral("MainWindow"));
        // The filter has left a single row, so index 0 is the window's.
        list->setCurrentIndex(list->model()->index(0, 0));
        // Held in a QPointer so that the check after the second choice can tell that this
        // inspector was deleted, not just hidden.
        QPointer<GenericWidget> first = explorer.inspector();
        QVERIFY(first);
        QCOMPARE(first->target(), m_window.data());
        QCOMPARE(explorer.windowTitle(), QStringLiteral("POS (main)"));
        QCOMPARE(first->parentWidget()->objectName(), QStringLiteral("panel"));

        // Typing resets the list; the inspector stays until another row is chosen.
        filter->setText(QStringLiteral("qtimer"));
        QCOMPARE(explorer.inspector(), first.data());
        list->setCurrentIndex(list->model()->index(0, 0));
        QVERIFY(!first);
        QCOMPARE(explorer.inspector()->target(), m_timer.data());
        QCOMPARE(explorer.windowTitle(), QStringLiteral("sat (main)"));
    }

    // Rows keep their objects: objects filed or deleted after the list was built do not shift them.
    void rowsKeepTheirObjects()
    {
        ObjectExplorer explorer;
        auto *list = explorer.findChild<QListView *>(QStringLiteral("objekat"));
        auto *filter = explorer.findChild<QLineEdit *>(QStringLiteral("filter"));
        // The paths registered by these tests begin with a slash, so this filter keeps their rows.
        filter->setText(QStringLiteral("/"));
        const int windowRow = explorer.rowTexts().indexOf(QStringLiteral("POS /gui (MainWindow)"));
        QVERIFY(windowRow >= 0);

        // Sorts before every other path, after the list was built.
        QObject early;
        early.setObjectName(QStringLiteral("rani"));
        ObjectModel::instance()->registerObject(QStringLiteral("/0rani"), &early);
        // Uses the row number taken before the new object was registered. If the window was at row
        // 0, a freshly built list would have /0rani there, since "0" sorts before "g"; the
        // existing row must still lead to the window.
        list->setCurrentIndex(list->model()->index(windowRow, 0));
        QCOMPARE(explorer.inspector()->target(), m_window.data());

        // The object filed late is listed once the filter is typed, and stays itself under later filings.
        filter->setText(QStringLiteral("rani"));
        QCOMPARE(explorer.rowTexts(), QStringList { "rani /0rani (QObject)" });
        // Its path /00raniji sorts before /0rani, because the third character is "0" against "r".
        // A row looked up again by position could now give this object instead of the one listed.
        QObject earlier;
        earlier.setObjectName(QStringLiteral("raniji"));
        ObjectModel::instance()->registerObject(QStringLiteral("/00raniji"), &earlier);
        list->setCurrentIndex(list->model()->index(0, 0));
        QCOMPARE(explorer.inspector()->target(), &early);
        QCOMPARE(explorer.windowTitle(), QStringLiteral("rani (main)"));
        QCOMPARE(explorer.goneText(), QString());
    }

    void rowOfADeletedObjectShowsNothing()
    {
        ObjectExplorer explorer;
        auto *list = explorer.findChild<QListView *>(QStringLiteral("objekat"));
        auto *filter = explorer.findChild<QLineEdit *>(QStringLiteral("filter"));
        auto *gone = new QObject;
        gone->setObjectName(QStringLiteral("prolazni"));
        // Registered before the filter is typed, so that the rebuilt list includes it.
        ObjectModel::instance()->registerObject(QStringLiteral("/0prolazni"), gone);
        filter->setText(QStringLiteral("/"));
        const int goneRow = explorer.rowTexts().indexOf(QStringLiteral("prolazni /0prolazni (QObject)"));
        const int windowRow = explorer.rowTexts().indexOf(QStringLiteral("POS /gui (MainWindow)"));
        QVERIFY(goneRow >= 0);
        // Shows a live object first, so that there is an inspector to be removed when the dead row
        // is chosen.
        list->setCurrentIndex(list->model()->index(windowRow, 0));
        QPointer<GenericWidget> shown = explorer.inspector();
        QVERIFY(shown);

        // The list is not rebuilt after this, so the row stays and can still be chosen without its
        // object.
        delete gone;
        list->setCurrentIndex(list->model()->index(goneRow, 0));
        QVERIFY(!shown);
        QCOMPARE(explorer.inspector(), nullptr);
        // The note names the path, which therefore has to be available without the deleted object.
        // The title falls back to the one used when nothing is shown.
        QCOMPARE(explorer.goneText(), QStringLiteral("Objekat /0prolazni više ne postoji"));
        QCOMPARE(explorer.windowTitle(), QStringLiteral("Objekti"));

        // Another row shows its object again and the note goes.
        list->setCurrentIndex(list->model()->index(windowRow, 0));
        QCOMPARE(explorer.inspector()->target(), m_window.data());
        QCOMPARE(explorer.goneText(), QString());
    }

private:
    // The window, timer and plain object are owned by this class from initTestCase to
    // cleanupTestCase; the pointers turn null if one is deleted earlier.
    QPointer<MainWindow> m_window;
    QPointer<QTimer> m_timer;
    QPointer<QObject> m_bar;
};

QTEST_MAIN(TestObjectExplorer)
#include "tst_objectexplorer.moc"
