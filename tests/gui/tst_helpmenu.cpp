/*
 * Checks a help menu whose entries come in four kinds: about, file, HTML and method. Adding an
 * entry creates an action that keeps its details in dynamic properties, and triggering the action
 * does the work. The tests trigger actions directly and watch the effects from outside: UrlCatcher
 * takes the file URLs in place of the desktop, Updater counts calls made through its registered
 * path, and LogCapture holds the messages.
 */
#include "gui/helpmenu.h"
#include "registry/objectmodel.h"

#include "logcapture.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QTest>
#include <QUrl>

// Catches the URLs the menu hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Kept in order of arrival, so the tests can match URLs to entries by index.
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class Updater : public QObject
{
    Q_OBJECT

public:
    int updates = 0;

public slots:
    // Called by name through the meta-object, so it has to remain a slot.
    void update() { ++updates; }
};

class TestHelpMenu : public QObject
{
    Q_OBJECT

private slots:
    void startsEmpty()
    {
        HelpMenu menu;
        QVERIFY(menu.actions().isEmpty());
    }

    void entriesInCallOrder()
    {
        HelpMenu menu;
        // The registry runs the text as a list of calls, separated by semicolons with arguments
        // separated by commas. In the HTML argument %20 arrives as a space.
        ObjectModel::instance()->init(&menu,
                                      QStringLiteral("addAbout();addFile(Uputstvo,doc/uputstvo.pdf);"
                                                     "addHtml(Novosti,<b>nova%20verzija</b>);"
                                                     "addMethod(Update,/updater,update)"));
        const QList<QAction *> actions = menu.actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("O Programu"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Uputstvo"));
        QCOMPARE(actions.at(1)->property("file").toString(), QStringLiteral("doc/uputstvo.pdf"));
        QCOMPARE(actions.at(2)->property("html").toString(), QStringLiteral("<b>nova verzija</b>"));
        QCOMPARE(actions.at(3)->property("object").toString(), QStringLiteral("/updater"));
        // The configured name "update" is stored as a full signature with brackets.
        QCOMPARE(actions.at(3)->property("method").toString(), QStringLiteral("update()"));
    }

    void aboutLogsTheQtVersion()
    {
        HelpMenu menu;
        menu.addAbout();
        LogCapture log;
        // Windows are counted before and after the trigger, which shows that the entry only logs
        // and opens nothing.
        const int windows = QApplication::topLevelWidgets().size();
        menu.actions().first()->trigger();
        QCOMPARE(log.count(QStringLiteral("Qt verzija: ") + QStringLiteral(QT_VERSION_STR), QtCriticalMsg), 1);
        QCOMPARE(log.messages().size(), 1);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    void fileOpensWithTheDesktop()
    {
        UrlCatcher catcher;
        // Qt calls the handler's slot by this name, and the slot must take a single QUrl.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        HelpMenu menu;
        menu.setObjectName(QStringLiteral("Pomoc"));
        // In a URL a bare # starts the fragment. Getting the full name back shows that the path
        // was turned into a URL as a file name.
        menu.addFile(QStringLiteral("Uputstvo"), QStringLiteral("/opt/kasa/uputstvo #2.pdf"));
        // A relative path is resolved against the current directory.
        menu.addFile(QStringLiteral("Lokalno"), QStringLiteral("doc/a.pdf"));
        LogCapture log;
        menu.actions().at(0)->trigger();
        menu.actions().at(1)->trigger();
        // Removed before the comparisons, because a failing QCOMPARE leaves the function at once
        // and would skip this line.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls.size(), 2);
        QCOMPARE(catcher.urls.at(0).toLocalFile(), QStringLiteral("/opt/kasa/uputstvo #2.pdf"));
        QCOMPARE(catcher.urls.at(1).toLocalFile(), QDir::current().absoluteFilePath(QStringLiteral("doc/a.pdf")));
        QVERIFY(log.contains(QStringLiteral("\"Pomoc\"  Otvaram fajl  \"/opt/kasa/uputstvo #2.pdf\"")));
    }

    void htmlEntryDoesNothing()
    {
        HelpMenu menu;
        menu.addHtml(QStringLiteral("Novosti"), QStringLiteral("<p>x</p>"));
        LogCapture log;
        const int windows = QApplication::topLevelWidgets().size();
        menu.actions().first()->trigger();
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        QVERIFY(log.messages().isEmpty());
    }

    void methodEntryInvokesTheObject()
    {
        Updater updater;
        updater.setObjectName(QStringLiteral("updater"));
        // The path has to equal the one given to the menu entry, as it is the only link between
        // the two.
        ObjectModel::instance()->registerObject(QStringLiteral("/updater"), &updater);
        HelpMenu menu;
        menu.addMethod(QStringLiteral("Update"), QStringLiteral("/updater"), QStringLiteral("update"));
        // An unknown path does not stop the entry from being added; the lookup fails, and is
        // logged, only when the entry is triggered.
        menu.addMethod(QStringLiteral("Nema"), QStringLiteral("/nema"), QStringLiteral("update"));
        menu.actions().at(0)->trigger();
        QCOMPARE(updater.updates, 1);
        LogCapture log;
        menu.actions().at(1)->trigger();
        QVERIFY(log.contains(QStringLiteral("Search object error, object with path /nema not found")));
        QCOMPARE(updater.updates, 1);
    }
};

QTEST_MAIN(TestHelpMenu)
#include "tst_helpmenu.moc"
