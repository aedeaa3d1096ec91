/*
 * Checks how a menu binds to a synchronising engine and turns its entries into HTTP requests. An
 * engine is registered in ObjectModel under a path, the menu is given that path, and triggering
 * its entries or invoking its slots makes the engine post to a local fake server, whose recorded
 * requests the tests read back. Dialogs are replaced by scripted answers, and log output is
 * captured where a binding must be refused. The server has to exist before an engine is made,
 * because the engine takes its URL from it.
 */
#include "../documents/documentlists.h"
#include "core/clock.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "enginedatabase.h"
#include "fakehttpserver.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "gui/activeicon.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "sale/possync.h"
#include "sale/possyncmenu.h"
#include "scriptedprompt.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace {

using enginedatabase::resetTables;

// Flattens actions to their captions so that a whole menu can be compared in one step. A separator
// becomes "|", which keeps its position visible in the result.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList found;
    for (const QAction *action : actions)
        found.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    return found;
}

// Drops the first five characters of the body, undoes the percent encoding and parses the rest as
// JSON. A body that does not parse gives an empty object, so a later value() is undefined and the
// comparison fails instead of crashing.
QJsonObject requestOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(QByteArray::fromPercentEncoding(body.mid(5))).object();
}

// Six items for five actions, since the separator counts too. Hence the menu sizes 6 and 12 below,
// and the load entries starting at index 3.
const QStringList fiveActions {
    QStringLiteral("Slanje podataka"),  QStringLiteral("Preuzimanje podataka"), QStringLiteral("|"),
    QStringLiteral("Učitaj predračun"), QStringLiteral("Učitaj račun"),         QStringLiteral("Učitaj nalog za servis")
};

} // namespace

// Qt Test runs init() and cleanup() around every test function and again around every data row, so
// each row gets a new server and engine. The database is shared by the whole run.
class TestPosSyncMenu : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<FakeHttpServer> server;
    // Owned by the test: made in init(), deleted in cleanup().
    PosSync *sync = nullptr;

    // A synchronising engine registered at the path, as the loader makes it.
    PosSync *addSync(const QString &path, const QString &name)
    {
        // Created without a parent, so whoever calls this must delete the engine.
        auto *added = new PosSync();
        added->setObjectName(name);
        added->setUrl(server->url(QStringLiteral("/sync")));
        ObjectModel::instance()->registerObject(path, added);
        return added;
    }

private slots:
    void initTestCase()
    {
        // The clock is pinned before the database opens, so code that reads Clock sees the same
        // moment on every run.
        Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(8, 30)));
        resetTables();
        database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(database->open());
    }
    void init()
    {
        // A new server per test starts with no recorded requests, which lets the tests compare
        // absolute counts.
        server = std::make_unique<FakeHttpServer>();
        server->route("/sync", 200, "{}");
        sync = addSync(QStringLiteral("/pos-sync"), QStringLiteral("Sync"));
    }
    void cleanup()
    {
        // The engine goes before the server whose URL it holds.
        delete sync;
        sync = nullptr;
        server.reset();
    }
    void cleanupTestCase()
    {
        resetTables();
        database.reset();
    }

    void binds()
    {
        PosSyncMenu menu;
        menu.setObjectName(QStringLiteral("Sinhronizacija"));
        // The spy is attached before binding, otherwise the first change would be missed.
        QSignalSpy changed(&menu, &PosSyncMenu::posSyncChanged);
        menu.setPosSync(QStringLiteral("/pos-sync"));
        QCOMPARE(menu.posSync(), QStringLiteral("/pos-sync"));
        QCOMPARE(menu.bound(), sync);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(texts(menu.actions()), fiveActions);
        for (const QAction *action : menu.actions()) {
            QCOMPARE(action->statusTip(), action->isSeparator() ? QString() : action->text());
            QCOMPARE(action->parent(), &menu);
        }
        // The tool bar takes its title and tip from the menu's object name and holds only the send
        // and receive actions. Asking again returns the same bar, and the test deletes it itself.
        QToolBar *bar = menu.getToolBar();
        QCOMPARE(bar->windowTitle(), QStringLiteral("Sinhronizacija"));
        QCOMPARE(bar->toolTip(), QStringLiteral("Sinhronizacija"));
        QCOMPARE(bar->actions(), (QList<QAction *> { menu.actions().at(0), menu.actions().at(1) }));
        QCOMPARE(menu.getToolBar(), bar);
        // The same path again changes nothing.
        menu.setPosSync(QStringLiteral("/pos-sync"));
        QCOMPARE(menu.actions().size(), 6);
        QCOMPARE(changed.count(), 1);
        delete bar;
    }

    // Reverses the order used in binds(): the bar is made while the menu is still unbound, starts
    // empty, and must be filled by the later setPosSync().
    void toolBarFirst()
    {
        PosSyncMenu menu;
        QToolBar *bar = menu.getToolBar();
        QVERIFY(bar->actions().isEmpty());
        menu.setPosSync(QStringLiteral("/pos-sync"));
        QCOMPARE(texts(bar->actions()), fiveActions.mid(0, 2));

        // A second engine adds its own five; the tool bar keeps the first pair.
        PosSync *second = addSync(QStringLiteral("/pos-sync-2"), QStringLiteral("Sync 2"));
        const QList<QAction *> first = bar->actions();
        menu.setPosSync(QStringLiteral("/pos-sync-2"));
        // Entries are appended, not replaced: 6 from the first engine plus 6 from the second. The
        // menu is nevertheless bound to the second one afterwards.
        QCOMPARE(menu.actions().size(), 12);
        QCOMPARE(texts(menu.actions().mid(6)), fiveActions);
        QCOMPARE(bar->actions(), first);
        QCOMPARE(menu.bound(), second);
        delete bar;
        // cleanup() deletes only the engine made in init(), so this one is deleted here.
        delete second;
    }

    // Two ways to fail with different severity: an object of another class is a warning, a path
    // with nothing registered is critical.
    void refused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::newRow("other class") << QStringLiteral("/other") << QStringLiteral("Nije objekat klase PosSync")
                                     << int(QtWarningMsg);
        QTest::newRow("not found") << QStringLiteral("/missing") << QStringLiteral("Nije pronadjen uredjaj")
                                   << int(QtCriticalMsg);
    }
    void refused()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(int, type);
        // A plain QObject stands at "/other" for both rows; the second row simply asks for a path
        // nobody registered.
        QObject other;
        other.setObjectName(QStringLiteral("Drugi"));
        ObjectModel::instance()->registerObject(QStringLiteral("/other"), &other);
        PosSyncMenu menu;
        QToolBar *bar = menu.getToolBar();
        LogCapture log;
        menu.setPosSync(path);
        QVERIFY(log.contains(text, type));
        QVERIFY(menu.posSync().isEmpty());
        QVERIFY(menu.actions().isEmpty());
        QVERIFY(bar->actions().isEmpty());
        // Unbound, a load asks nothing and sends nothing.
        ScriptedPrompt prompt;
        // An answer is queued although none should be used, so a prompt shown by mistake would
        // count in asked().
        prompt.answer(QStringLiteral("5"));
        menu.getInvoice();
        QCOMPARE(prompt.asked(), 0);
        QCOMPARE(server->requests.size(), 0);
        delete bar;
    }

    // Each row names a slot, the exact wording of its prompt and the JSON key that must carry the
    // id. Labels are compared character by character, including the trailing space in the first
    // two.
    void loads_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("okText");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("type");
        QTest::newRow("pro-invoice") << QStringLiteral("getProinvoice") << QStringLiteral("Učitaj predračun")
                                     << QStringLiteral("Sinhronizacija: Učitavanje predračuna")
                                     << QStringLiteral("Unesite id predračuna ") << QStringLiteral("proinvoice");
        QTest::newRow("invoice") << QStringLiteral("getInvoice") << QStringLiteral("Učitaj račun")
                                 << QStringLiteral("Sinhronizacija: Učitavanje računa")
                                 << QStringLiteral("Unesite id računa ") << QStringLiteral("invoice");
        QTest::newRow("service order") << QStringLiteral("getServiceOrder") << QStringLiteral("Učitaj nalog za servis")
                                       << QStringLiteral("Sinhronizacija: Učitavanje naloga za servis")
                                       << QStringLiteral("Unesite id naloga za servis") << QStringLiteral("service");
    }
    void loads()
    {
        QFETCH(QString, slot);
        QFETCH(QString, okText);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, type);
        PosSyncMenu menu;
        menu.setObjectName(QStringLiteral("Sinhronizacija"));
        menu.setPosSync(QStringLiteral("/pos-sync"));
        ScriptedPrompt prompt;
        // Answers are used in this order: the menu entry is cancelled, the first slot call gets
        // 12, the second gets 12a.
        prompt.cancel().answer(QStringLiteral("12")).answer(QStringLiteral("12a"));
        // The menu entry asks as the slot does.
        QAction *entry
            = menu.actions().at(3 + QStringList { "getProinvoice", "getInvoice", "getServiceOrder" }.indexOf(slot));
        // The cancelled prompt is still counted as asked, but no request may leave.
        entry->trigger();
        QCOMPARE(prompt.asked(), 1);
        QCOMPARE(server->requests.size(), 0);
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.kind, Prompt::Text);
        QCOMPARE(question.title, title);
        QCOMPARE(question.label, label);
        QCOMPARE(question.okText, okText);
        QCOMPARE(question.cancelText, QStringLiteral("Odustani"));

        // Invoked by name because the slot comes from the data row. The count is checked straight
        // after with no waiting, so the request must have reached the server by the time the slot
        // returns.
        QVERIFY(QMetaObject::invokeMethod(&menu, slot.toLatin1().constData()));
        QCOMPARE(server->requests.size(), 1);
        QCOMPARE(requestOf(server->requests.last().body).value(type), QJsonValue(12));
        QVERIFY(sync->monitor->showForm());
        QVERIFY(QMetaObject::invokeMethod(&menu, slot.toLatin1().constData()));
        QCOMPARE(server->requests.size(), 2);
        // Text that is not a whole number does not stop the load: "12a" is sent as id 0.
        QCOMPARE(requestOf(server->requests.last().body).value(type), QJsonValue(0));
    }

    // The send entry follows the push icon while the job runs in the pool; the receive entry asks first.
    void entries()
    {
        PosSyncMenu menu;
        menu.setPosSync(QStringLiteral("/pos-sync"));
        QAction *send = menu.actions().at(0);
        QAction *receive = menu.actions().at(1);
        // Seeded with the icon shown before the job, so the list grows only when the picture
        // really changes. QAction::changed also fires for other properties, and comparing with the
        // last key filters those out.
        QList<qint64> keys { send->icon().cacheKey() };
        connect(send, &QAction::changed, this, [&] {
            if (keys.last() != send->icon().cacheKey())
                keys.append(send->icon().cacheKey());
        });
        send->trigger();
        // The job runs off this thread, so these checks keep the event loop turning and retry for
        // up to 60 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!sync->jobRunning(), 60000);
        QCOMPARE(requestOf(server->requests.first().body).value(QStringLiteral("command")).toString(),
                 QStringLiteral("push"));
        // Database while it ran, then success.
        QTRY_VERIFY_WITH_TIMEOUT(keys.size() >= 3, 60000);
        QCOMPARE(send->icon().cacheKey(), sync->pushIcon->icon().cacheKey());

        ScriptedPrompt prompt;
        prompt.cancel();
        receive->trigger();
        QCOMPARE(prompt.asked(), 1);
        QCOMPARE(prompt.questions().first().title, QStringLiteral("Sinhronizacija"));
        // Still the one request from the push: cancelling the receive prompt sends nothing.
        QCOMPARE(server->requests.size(), 1);
    }
};

// Supplies main() with an application object, needed here for the widgets. The moc output is
// included below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestPosSyncMenu)
#include "tst_possyncmenu.moc"
