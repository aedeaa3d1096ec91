/*
 * Tests the presence form and the display control form it uses. Offline tests feed a clone message
 * to a client that is not connected and read the labels, table and queue; live tests run a centre
 * on loopback and compare the requests it receives with what the form should send. The form
 * disables itself while a request is outstanding and is enabled again by the reply or the
 * time-out, which finished() waits for. Dialogs run their own event loop, so their answer has to
 * be scheduled before the call that opens them.
 */
#include "access/accesscenter.h"
#include "access/accessclient.h"
#include "access/accessclientform.h"
#include "access/accessmessage.h"
#include "access/displaycontrolform.h"
#include "access/presencemodel.h"
#include "access/subjectgraphmodel.h"
#include "access/ustrel.h"
#include "accessfixture.h"
#include "catalogue/itemmodel.h"
#include "core/clock.h"
#include "core/serviceowner.h"
#include "io/command.h"
#include "io/commanddevice.h"
#include "io/peripherals/textdisplay.h"
#include "io/ports/websocket/websocketserver.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// The hand-set time that durations and receipt times are counted from.
const QDateTime noon(QDate(2026, 3, 16), QTime(12, 0, 0));

// Invalid text gives an empty object without an error, so a broken literal shows as missing fields
// in a message.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Both client builders call this before they make the client, so it creates its own models;
// cleanup() calls it once the client is gone.
void resetFormModels()
{
    resetSharedModels();
    ServiceOwner::resetTables();
}

// The sign of the quantity places the item: above zero it is listed under load, below zero under
// unload, and a zero shows in neither.
QJsonObject line(int item, double quantity)
{
    return QJsonObject { { QStringLiteral("item_id"), item }, { QStringLiteral("quantity"), quantity } };
}

// An open presence document as the centre sends it, received the minutes before noon.
QJsonObject document(int id, int number, const QJsonValue &location, int minutes, const QJsonArray &lines = {})
{
    // For 125 minutes this gives 09:55, from which the form has to show a stay of 2 hours and 5
    // minutes. Receipt and location time are the same, as for a vehicle that has not moved since
    // it came.
    const QString received = noon.addSecs(-60 * minutes).toString(Qt::ISODate);
    return QJsonObject { { QStringLiteral("id"), id },
                         { QStringLiteral("number"), number },
                         { QStringLiteral("status"), QStringLiteral("open") },
                         { QStringLiteral("customer_id"), 10 },
                         { QStringLiteral("driver_id"), 20 },
                         { QStringLiteral("vehicle_id"), 30 },
                         { QStringLiteral("location_id"), location },
                         { QStringLiteral("receipt_date"), received },
                         { QStringLiteral("location_date"), received },
                         { QStringLiteral("note"), QStringLiteral("vaga") },
                         { QStringLiteral("documentItem"), lines } };
}

// A display command as the form sends it, on a black background.
QJsonObject displayCommand(const QString &code, int number, const QString &text, const QString &fontColor)
{
    // The number is the document's for a pass, 0 for clear and -1 for stop. Comparing whole
    // objects also catches a field too many in the form's request.
    return QJsonObject { { QStringLiteral("code"), code },
                         { QStringLiteral("number"), number },
                         { QStringLiteral("text"), text },
                         { QStringLiteral("fontColor"), fontColor },
                         { QStringLiteral("backColor"), QStringLiteral("#000") } };
}

// Answers the next modal dialog: hands it to the answer, which clicks a button or rejects it.
void answerDialog(std::function<void(QDialog *)> answer)
{
    // Must be called before the dialog is opened, because opening it blocks the caller. The timer
    // then fires inside the dialog's own event loop. The answer is captured by copy, as the
    // caller's argument may be gone by then.
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // No dialog is up yet, so it tries again after 20 ms. This goes on until one appears, so
        // each call needs an action that really opens a dialog; otherwise it would answer a later
        // one.
        if (!dialog) {
            QTimer::singleShot(20, [answer] { answerDialog(answer); });
            return;
        }
        answer(dialog);
    });
}

// Button texts have several lines, such as "B3 \nSkladište B", so a location code at the start is
// enough to find one. Returns null if no button fits.
QToolButton *buttonWithText(QDialog *dialog, const QString &start)
{
    for (QToolButton *button : dialog->findChildren<QToolButton *>()) {
        if (button->text().startsWith(start))
            return button;
    }
    return nullptr;
}

// Chooses the dialog's button whose text starts with the text; the dialog's title goes to title.
void choose(const QString &start, QString *title = nullptr, QStringList *texts = nullptr)
{
    // A text that fits no button, such as "none" in these tests, rejects the dialog, which is how
    // they close one without a choice. The title and texts are written while the dialog is open,
    // so the variables behind the pointers must live until then.
    answerDialog([start, title, texts](QDialog *dialog) {
        if (title)
            *title = dialog->windowTitle();
        // The texts are added to the list without clearing it, so a list used for two dialogs
        // would hold the buttons of both.
        if (texts) {
            for (QToolButton *button : dialog->findChildren<QToolButton *>())
                texts->append(button->text());
        }
        if (QToolButton *button = buttonWithText(dialog, start))
            button->click();
        else
            dialog->reject();
    });
}

} // namespace

// The presence register bound to a client: offline from fed messages, and live against the centre.
class TestAccessClientForm : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<AccessCenter> m_center;
    std::unique_ptr<AccessClient> m_client;
    std::unique_ptr<TextDisplay> m_display;
    // Numbers the registry paths, so that a client or display is not registered under a path an
    // earlier test has used.
    int m_counter = 0;

    // A client that never connects, filled by a clone of the site with the documents, bound at a fresh path.
    QString offlineClient(const QJsonArray &documents, const QString &editLocations = QStringLiteral("A1,D2"))
    {
        // The old models must go before the client is made, since a new client shares whatever
        // instances already exist.
        resetFormModels();
        m_client = std::make_unique<AccessClient>();
        // Set before the clone is read, so the documents arrive with the editable locations
        // already known.
        m_client->presences()->setEditLocations(editLocations);
        // From 40 the route leads to 41, 43 and 99. No subject has the id 99, so the dialog for
        // the next location must not offer it.
        QJsonArray route { object(R"({"id": 1, "layer": "route", "parent_id": 40, "child_id": 41})"),
                           object(R"({"id": 2, "layer": "route", "parent_id": 40, "child_id": 43})"),
                           object(R"({"id": 3, "layer": "route", "parent_id": 40, "child_id": 99})") };
        QJsonArray items { object(R"({"id": 1, "name": "Cement"})"), object(R"({"id": 2, "name": "Pijesak"})"),
                           object(R"({"id": 3, "name": "Šljunak"})") };
        // Reading the message directly fills the models as a clone from the centre would, with no
        // socket involved.
        m_client->read(AccessMessage::toText(QJsonObject { { QStringLiteral("command"), QStringLiteral("clone") },
                                                           { QStringLiteral("subject"), siteSubjects() },
                                                           { QStringLiteral("item"), items },
                                                           { QStringLiteral("route"), route },
                                                           { QStringLiteral("presence"), documents } }));
        const QString path = QStringLiteral("/test-form-acc-%1").arg(++m_counter);
        ObjectModel::instance()->registerObject(path, m_client.get());
        return path;
    }
    // The centre with a display at D2 and the site's subjects and route, and a connected, cloned client.
    QString liveClient()
    {
        // An empty path means that something failed on the way, so callers check it before they
        // use m_client or m_center.
        m_database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        if (!m_database->open())
            return QString();
        resetFormModels();
        if (!storeSiteSubjects()
            || !TestDatabase::exec(QStringLiteral("INSERT INTO subject_graph (id, layer, parent_id, child_id, name, "
                                                  "weight) VALUES (1, 'route', 40, 41, 'A-B', 1)")))
            return QString();
        m_center = std::make_unique<AccessCenter>();
        // Port 0 takes any free port; the client asks the server below which one it became.
        ObjectModel::instance()->init(m_center.get(),
                                      QStringLiteral("WebSocketServer::acceptList=127.0.0.1;WebSocketServer::port=0"));
        m_display = std::make_unique<TextDisplay>();
        const QString displayPath = QStringLiteral("/test-form-display-%1").arg(++m_counter);
        ObjectModel::instance()->registerObject(displayPath, m_display.get());
        // The display is bound at A1, which is also the client's editable location and where
        // enterVehicle() places the vehicle.
        m_center->setDisplay(QStringLiteral("A1"), displayPath);
        m_client = std::make_unique<AccessClient>();
        m_client->presences()->setEditLocations(QStringLiteral("A1"));
        m_client->setPort(m_center->server()->getPort());
        m_client->start(300);
        // Waits up to 200 times 50 ms, about 10 seconds, for the clone.
        for (int waited = 0; waited < 200 && !m_client->isCloned(); ++waited)
            QTest::qWait(50);
        const QString path = QStringLiteral("/test-form-live-%1").arg(m_counter);
        ObjectModel::instance()->registerObject(path, m_client.get());
        return m_client->isCloned() ? path : QString();
    }
    // A vehicle registered at the centre at location A1; its document once the client holds it.
    Document *enterVehicle()
    {
        // Goes through the client's queue like a form's request, but without a form, so a test can
        // have a vehicle on site before its form exists. The client owns the command.
        auto *command = new Command(m_client.get());
        QJsonObject request = m_client->jsonObjectInit();
        request.insert(QStringLiteral("command"), QStringLiteral("push"));
        request.insert(QStringLiteral("presence"),
                       object(R"({"customer_id": 10, "driver_id": 20, "vehicle_id": 30, "location_id": 40})"));
        command->requestHeader = QByteArray::number(request.value(QStringLiteral("index")).toInt());
        command->requestBody = AccessMessage::toText(request);
        // Attached before the command is queued, so the signal cannot be missed.
        QSignalSpy done(command, &Command::finished);
        m_client->queue(command);
        if (!done.wait(10000))
            return nullptr;
        const int id = AccessMessage::fromText(command->responseBody)
                           .value(QStringLiteral("presence"))
                           .toObject()
                           .value(QStringLiteral("id"))
                           .toInt();
        // The reply gives the id alone; the document itself comes in a separate notification, so
        // its arrival is awaited too.
        for (int waited = 0; waited < 200 && !m_client->presences()->idMap.contains(id); ++waited)
            QTest::qWait(50);
        // Null if the document did not arrive in time. The pointer belongs to the presence model,
        // which deletes the document when the visit closes.
        return static_cast<Document *>(m_client->presences()->idMap.value(id));
    }
    static void select(AccessClientForm &form, int row)
    {
        // Column 0 is hidden in this table, so the current cell is set in column 1. The row counts
        // in the filtered, sorted view and not in the model.
        form.tableView()->setCurrentIndex(form.proxy()->index(row, 1));
    }
    // Selects the row of the document.
    static void selectId(AccessClientForm &form, int id)
    {
        // Looks the row up by id because sorting decides where a document stands. If the filter
        // hides it, the selection stays as it was.
        for (int row = 0; row < form.proxy()->rowCount(); ++row) {
            // The cell text ends with the id on a line of its own. The line break in the pattern
            // keeps id 7 from matching a row with id 17.
            if (form.proxy()->index(row, 1).data().toString().endsWith(QStringLiteral("\n%1").arg(id)))
                select(form, row);
        }
    }
    // The requests the centre received while the call ran, decoded.
    QList<QJsonObject> requestsDuring(const std::function<void()> &call, int expected)
    {
        // The spy exists before the call, so a request sent during it is recorded. The wait ends
        // once the expected number is in, but whatever was received by then is returned, so a test
        // that checks the size can notice an extra one.
        QSignalSpy received(m_center->server(), &WebSocketServer::received);
        call();
        for (int waited = 0; waited < 200 && received.count() < expected; ++waited)
            QTest::qWait(50);
        QList<QJsonObject> requests;
        // The const view keeps the loop from detaching the spy's list and copying it.
        for (const QList<QVariant> &arguments : qAsConst(received))
            requests.append(AccessMessage::fromText(arguments.at(0).toByteArray()));
        return requests;
    }
    // A request leaves the form disabled until it is finished, so this waits for the reply, for up
    // to about 10 seconds.
    static bool finished(AccessClientForm &form)
    {
        for (int waited = 0; waited < 200 && !form.isEnabled(); ++waited)
            QTest::qWait(50);
        return form.isEnabled();
    }

private slots:
    void init() { Clock::setNow(noon); }
    void cleanup()
    {
        // The client goes before the centre it talks to, and the centre before the display it
        // writes to. The models and the database follow when nothing uses them any more.
        m_client.reset();
        m_center.reset();
        m_display.reset();
        resetFormModels();
        m_database.reset();
        TestDatabase::closeAll();
        Clock::reset();
    }

    // The form must be found in the class map under its own name with its own meta-object,
    // compared by pointer.
    void registered()
    {
        Ustrel::registerObjects();
        QCOMPARE(ObjectModel::instance()->classMap.value(QStringLiteral("AccessClientForm")),
                 &AccessClientForm::staticMetaObject);
    }

    void elided_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // 26 letters and 7 digits make 33 characters, the longest text shown whole. One more is
        // cut to its first 27 characters and three dots, 30 in total.
        const QString whole = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456");
        QTest::newRow("33 characters") << whole << whole;
        QTest::newRow("34 characters") << whole + QLatin1Char('7') << whole.left(27) + QStringLiteral("...");
        QTest::newRow("empty") << QString() << QString();
    }
    void elided()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        AccessClientForm form;
        QCOMPARE(form.elided(text), shown);
    }

    // Follows the detail pane from no client, through two documents, to resets of the model below
    // it. Load and unload show two line breaks when nothing is selected, which differs from the
    // empty text of a document without such items.
    void details()
    {
        // Items 1 and 3 are loaded and item 2 is unloaded, so the names must appear split between
        // the two labels, in the order of the lines.
        const QJsonArray lines { line(1, 1), line(2, -1), line(3, 1) };
        const QString path = offlineClient(
            { document(7, 3, 40, 125, lines), document(8, 4, QJsonValue(), 10, { line(1, 0), line(2, 0) }) });
        AccessClientForm form;
        QCOMPARE(form.label(QStringLiteral("load")), form.findChild<QLabel *>(QStringLiteral("load")));
        // Called with no client bound: the pane must show its empty state and not look for a
        // document.
        form.displayPresence();
        QCOMPARE(form.label(QStringLiteral("load"))->text(), QStringLiteral("\n\n"));
        QCOMPARE(form.label(QStringLiteral("unload"))->text(), QStringLiteral("\n\n"));
        QVERIFY(!form.vehicleControl()->isEnabled());
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("status"))->text(), QStringLiteral("client=?"));

        form.setClient(path);
        // The document without a location is listed too, since the filter is not limited to the
        // client's own locations here.
        QCOMPARE(form.proxy()->rowCount(), 2);
        QVERIFY(form.tableView()->isColumnHidden(0));
        selectId(form, 7);
        QCOMPARE(form.currentId(), 7);
        QCOMPARE(form.label(QStringLiteral("load"))->text(), QStringLiteral("  Cement\n  Šljunak"));
        QCOMPARE(form.label(QStringLiteral("unload"))->text(), QStringLiteral("  Pijesak"));
        // Received at 09:55 and read at 12:00: 125 minutes are 2 hours and 5 minutes.
        QCOMPARE(form.label(QStringLiteral("duration"))->text(), QStringLiteral("2 sati 5 minuta"));
        QCOMPARE(form.label(QStringLiteral("number"))->text(), QStringLiteral("3 (id: 7)"));
        QCOMPARE(form.label(QStringLiteral("location"))->text(), QStringLiteral("(A1) Parking A"));
        QCOMPARE(form.label(QStringLiteral("customer"))->text(), QStringLiteral("Transport AD"));
        QCOMPARE(form.label(QStringLiteral("note"))->text(), QStringLiteral(" vaga"));
        QCOMPARE(form.label(QStringLiteral("issue_date"))->text(), QStringLiteral("09:55:00"));
        QVERIFY(form.vehicleControl()->isEnabled());
        QVERIFY(form.button(QStringLiteral("print"))->isEnabled());

        selectId(form, 8);
        QCOMPARE(form.currentId(), 8);
        // Both lines of document 8 have a quantity of 0, so neither list gets a name.
        QVERIFY(form.label(QStringLiteral("load"))->text().isEmpty());
        QVERIFY(form.label(QStringLiteral("unload"))->text().isEmpty());
        // Its empty location code occurs in any text.
        QVERIFY(form.vehicleControl()->isEnabled());

        // A reset that keeps the document keeps it selected; one that drops it empties the pane.
        m_client->presences()->loadJson({ document(8, 4, QJsonValue(), 10) });
        QCOMPARE(form.currentId(), 8);
        // Document 8 is no longer among the rows. The form must let it go and must not move the
        // selection to document 7.
        m_client->presences()->loadJson({ document(7, 3, 40, 125) });
        QCOMPARE(form.currentId(), 0);
        QVERIFY(!form.currentDocument());
        QCOMPARE(form.label(QStringLiteral("load"))->text(), QStringLiteral("\n\n"));
        QVERIFY(!form.button(QStringLiteral("print"))->isEnabled());
    }

    void locationFilter_data()
    {
        QTest::addColumn<QString>("editLocations");
        QTest::addColumn<int>("mine");
        // With no editable locations the filter for own locations shows nothing, not everything.
        QTest::newRow("none editable") << QString() << 0;
        QTest::newRow("one of two") << QStringLiteral("A1") << 1;
        // The documents stand at A1 and B3. The text "A1" occurs inside "UA1" but is not an entry
        // of the list, so no row may pass.
        QTest::newRow("whole codes only") << QStringLiteral("D2,UA1") << 0;
    }
    void locationFilter()
    {
        QFETCH(QString, editLocations);
        QFETCH(int, mine);
        const QString path = offlineClient({ document(7, 3, 40, 5), document(8, 4, 41, 5) }, editLocations);
        AccessClientForm form;
        form.setClient(path);
        // Clicks the radio button itself, so its connection to the filter is tested as well.
        form.findChild<QRadioButton *>(QStringLiteral("myLocations"))->click();
        QCOMPARE(form.proxy()->rowCount(), mine);
        form.findChild<QRadioButton *>(QStringLiteral("allLocations"))->click();
        QCOMPARE(form.proxy()->rowCount(), 2);
    }

    // The label follows the client's state: connecting, then loading once connected, then the
    // editable locations once cloned. After that it is disabled.
    void status()
    {
        const QString path = offlineClient({});
        // The clone fed by offlineClient() has already set the flag, so it is taken back to begin
        // at the first state.
        m_client->setIsCloned(false);
        m_client->setUser(20);
        AccessClientForm form;
        form.setClient(path);
        auto *status = form.findChild<QLabel *>(QStringLiteral("status"));
        // The user is shown by id until the client counts as cloned, and by name afterwards. The
        // subjects are in the model all along, so the flag decides and not the lookup.
        QCOMPARE(status->text(), QStringLiteral("20@127.0.0.1\nConnecting..."));
        QVERIFY(status->isEnabled());
        m_client->setIsConnected(true);
        QCOMPARE(status->text(), QStringLiteral("20@127.0.0.1\nLoading..."));
        m_client->setIsCloned(true);
        QCOMPARE(status->text(), QStringLiteral("Petar Petrović@127.0.0.1\nA1,D2"));
        QVERIFY(!status->isEnabled());
        // Without an icon in the centre's status the mark is the steady success one.
        ActiveIcon steady;
        steady.setIcon(QIcon(QStringLiteral("://RES/checklist.png")));
        steady.success();
        // Icons have no comparison of their own, so both are drawn at the same size and compared
        // as images.
        const auto image = [](const QIcon &icon) { return icon.pixmap(32).toImage(); };
        QCOMPARE(image(form.windowIcon()), image(steady.icon()));
        // The status names another state: it takes over the window icon.
        m_client->read(AccessMessage::toText(QJsonObject {
            { QStringLiteral("command"), QStringLiteral("notify") },
            { QStringLiteral("status"), QJsonObject { { QStringLiteral("icon"), QStringLiteral("db") } } } }));
        QTRY_VERIFY_WITH_TIMEOUT(image(form.windowIcon()) != image(steady.icon()), 60000);

        LogCapture log;
        AccessClientForm unbound;
        // A path with nothing behind it is logged and not kept, so client() stays empty.
        unbound.setClient(QStringLiteral("/test-form-nowhere"));
        QCOMPARE(log.count(QStringLiteral("Nije pronadjen klijent"), QtWarningMsg), 1);
        QVERIFY(unbound.client().isEmpty());
    }

    // Printing checks its needs one after another, each with its own message: a client, then a
    // selected document, then a printer. Each step here supplies one more of them.
    void printing()
    {
        LogCapture log;
        AccessClientForm unbound;
        // The slot is called by name through the meta-object, which works whether or not it is
        // public.
        QMetaObject::invokeMethod(&unbound, "on_print_clicked");
        QCOMPARE(log.count(QStringLiteral("Stampa otkazana, podesite client"), QtCriticalMsg), 1);
        const QString path = offlineClient({ document(7, 3, 40, 5) });
        AccessClientForm form;
        form.setClient(path);
        QMetaObject::invokeMethod(&form, "on_print_clicked");
        QCOMPARE(log.count(QStringLiteral("Odaberite dokument za stampu"), QtCriticalMsg), 1);
        select(form, 0);
        QMetaObject::invokeMethod(&form, "on_print_clicked");
        QCOMPARE(log.count(QStringLiteral("Stampac nije postavljen"), QtCriticalMsg), 1);
    }

    // Covers every dialog of the form without a connection. A request that does go out stays in
    // the client's queue, where its exact content can be read.
    void dialogs()
    {
        const QString path = offlineClient({ document(7, 3, 40, 5) });
        AccessClientForm form;
        form.setClient(path);
        LogCapture log;
        // Nothing is selected yet, so the form must refuse before it opens a dialog; no answer is
        // scheduled, and an open dialog would hold the test here.
        form.setLocation(41);
        QCOMPARE(log.count(QStringLiteral("Niste odabrali dokument"), QtWarningMsg), 1);
        QMetaObject::invokeMethod(&form, "on_setNote_clicked");
        QCOMPARE(log.count(QStringLiteral("Niste odabrali dokument"), QtWarningMsg), 2);
        QCOMPARE(m_client->queueSize(), 0);
        select(form, 0);

        // Every dialog closed without a choice sends nothing.
        QString title;
        QStringList texts;
        choose(QStringLiteral("none"), &title, &texts);
        QMetaObject::invokeMethod(&form, "on_nextLocation_clicked");
        QCOMPARE(title, QStringLiteral("Potvrdite sledeću lokaciju vozila"));
        // The two known ends of the route from A1, and a last button for the exit. The third edge
        // leads to 99, which has no subject and so gets no button.
        QCOMPARE(texts,
                 (QStringList { QStringLiteral("B3 \nSkladište B"), QStringLiteral("D2 \nRampa D"),
                                QStringLiteral(">> \nIzlaz") }));
        choose(QStringLiteral("none"), &title);
        QMetaObject::invokeMethod(&form, "on_setLocation_clicked");
        QCOMPARE(title, QStringLiteral("Potvrdite lokaciju vozila"));
        // The dialog for the note is closed with its cancel button, so that way out is tested too.
        // The title is captured by reference and is still alive, as the slot returns after the
        // dialog closes.
        answerDialog([&title](QDialog *dialog) {
            title = dialog->windowTitle();
            dialog->findChild<QToolButton *>(QStringLiteral("cancel"))->click();
        });
        QMetaObject::invokeMethod(&form, "on_setNote_clicked");
        QCOMPARE(title, QStringLiteral("Izmjena napomene"));
        form.setDisplay(QStringLiteral("A1"));
        choose(QStringLiteral("none"), &title);
        form.displayPark(QStringLiteral("A1"));
        QCOMPARE(title, QStringLiteral("Pozovite vozila na lokaciju"));
        // Four dialogs were closed without a choice. The form must not have queued anything, nor
        // disabled itself for a reply that would not come.
        QCOMPARE(m_client->queueSize(), 0);
        QVERIFY(form.isEnabled());

        // The exit button sends the location as null; the request waits for the connection.
        choose(QStringLiteral(">>"));
        QMetaObject::invokeMethod(&form, "on_nextLocation_clicked");
        // The client is not connected, so the request stays in the queue, and the form stays
        // disabled as long as it does.
        QCOMPARE(m_client->queueSize(), 1);
        QVERIFY(!form.isEnabled());
        const QJsonObject exit = AccessMessage::fromText(form.commandDevice()->command->requestBody);
        QCOMPARE(exit.value(QStringLiteral("command")).toString(), QStringLiteral("push"));
        // Just the id and the changed field are sent. The location is there as null, which is what
        // tells the centre that the vehicle has left.
        QCOMPARE(exit.value(QStringLiteral("presence")).toObject(),
                 (QJsonObject { { QStringLiteral("id"), 7 }, { QStringLiteral("location_id"), QJsonValue() } }));
        // The header must carry the same index as the body, or the client could not match the
        // reply to this command.
        QCOMPARE(form.commandDevice()->command->requestHeader,
                 QByteArray::number(exit.value(QStringLiteral("index")).toInt()));

        // Without a client nothing goes out.
        AccessClientForm unbound;
        // The request is dropped with a warning. The form must stay usable, since no reply would
        // ever enable it again.
        unbound.displayClear(QStringLiteral("A1"));
        QCOMPARE(log.count(QStringLiteral("Klijent nije postavljen"), QtWarningMsg), 1);
        QVERIFY(unbound.isEnabled());
    }

    // Takes one vehicle through a visit against the centre: a move, a note and the exit. Each step
    // checks the request the centre received, and then that the form follows the change.
    void moves()
    {
        const QString path = liveClient();
        QVERIFY(!path.isEmpty());
        Document *entered = enterVehicle();
        QVERIFY(entered);
        const int id = entered->id();
        AccessClientForm form;
        form.setClient(path);
        select(form, 0);
        QCOMPARE(form.currentId(), id);

        // A move to the next location: the form waits for its reply, and F4 meanwhile sends nothing.
        QList<QJsonObject> sent = requestsDuring(
            [&] {
                // The choice is scheduled first, because the slot below does not return until its
                // dialog is closed.
                choose(QStringLiteral("B3"));
                QMetaObject::invokeMethod(&form, "on_nextLocation_clicked");
                QVERIFY(!form.isEnabled());
                // The command's name is its label with the location id added directly behind it,
                // 41 for B3.
                QCOMPARE(form.commandDevice()->command->name(), QStringLiteral("Postavljanje na lokaciju41"));
                const QList<QAction *> actions = form.tableView()->actions();
                QCOMPARE(actions.size(), 4);
                QCOMPARE(actions.at(0)->shortcut(), QKeySequence(Qt::Key_F4));
                QCOMPARE(actions.at(0)->text(), QStringLiteral("[F4]\nSledeca\nlokacija"));
                // Triggered while the first request is outstanding. The size check after the call
                // shows that one request arrived and not two.
                actions.at(0)->trigger();
            },
            1);
        QVERIFY(finished(form));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).value(QStringLiteral("presence")).toObject(),
                 (QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("location_id"), 41 } }));
        // The reply enables the form, but the new location comes with a notification, so it is
        // polled. The document is fetched afresh each time and may be null in between.
        QTRY_COMPARE_WITH_TIMEOUT(form.currentDocument() ? form.currentDocument()->locationId() : 0, 41, 60000);

        // A note, then the exit: "location_id" null closes the visit and empties the pane.
        sent = requestsDuring(
            [&] {
                // Enters the text and confirms, all inside the dialog's event loop.
                answerDialog([](QDialog *dialog) {
                    dialog->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("istovar"));
                    dialog->findChild<QToolButton *>(QStringLiteral("confirm"))->click();
                });
                QMetaObject::invokeMethod(&form, "on_setNote_clicked");
            },
            1);
        QVERIFY(finished(form));
        // The location is not repeated in the request, so changing a note cannot move the vehicle.
        QCOMPARE(sent.at(0).value(QStringLiteral("presence")).toObject(),
                 (QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("note"), QStringLiteral("istovar") } }));
        QTRY_COMPARE_WITH_TIMEOUT(form.label(QStringLiteral("note"))->text(), QStringLiteral(" istovar"), 60000);

        // Called directly with 0, which stands for the exit. It must be sent as null and not as
        // the number 0.
        sent = requestsDuring([&] { form.setLocation(0); }, 1);
        QVERIFY(finished(form));
        const QJsonObject exit = sent.at(0).value(QStringLiteral("presence")).toObject();
        QVERIFY(exit.contains(QStringLiteral("location_id")));
        QVERIFY(exit.value(QStringLiteral("location_id")).isNull());
        // The centre closes the visit and its notification removes the document, so the selection
        // ends without any action in the form.
        QTRY_COMPARE_WITH_TIMEOUT(form.currentId(), 0, 60000);
        QCOMPARE(m_client->presences()->rowCount(), 0);
    }

    // Checks the requests of the display buttons against the centre, and the way back: the text of
    // the centre's display must show up in the control for the same code.
    void displays()
    {
        const QString path = liveClient();
        QVERIFY(!path.isEmpty());
        AccessClientForm form;
        // One control for the location with a display and one for a location without, so that a
        // button or text meant for one can be seen not to touch the other.
        form.setDisplay(QStringLiteral("A1"));
        form.setDisplay(QStringLiteral("B3"));
        form.setClient(path);
        DisplayControlForm *here = form.displayControls().value(QStringLiteral("A1"));
        DisplayControlForm *there = form.displayControls().value(QStringLiteral("B3"));
        QVERIFY(here && there);

        LogCapture log;
        // A pass needs a selected document for its number. Without one nothing is sent, and the
        // form must not wait for a reply.
        form.displayPass(QStringLiteral("A1"));
        QCOMPARE(log.count(QStringLiteral("displayPass Nije odabrano zapis za slanje na displej"), QtWarningMsg), 1);
        QVERIFY(form.isEnabled());

        // Each entry has a name for the failure message, the click to make, and the display object
        // the centre must receive for it.
        const QList<std::tuple<QString, std::function<void()>, QJsonObject>> operations {
            { QStringLiteral("clear"), [&] { here->button(QStringLiteral("displayClear"))->click(); },
              displayCommand(QStringLiteral("A1"), 0, QString(), QStringLiteral("#FFF")) },
            { QStringLiteral("stop"), [&] { here->button(QStringLiteral("displayStop"))->click(); },
              displayCommand(QStringLiteral("A1"), -1, QStringLiteral("STOP"), QStringLiteral("#F00")) },
        };
        for (const auto &operation : operations) {
            const QList<QJsonObject> sent = requestsDuring(std::get<1>(operation), 1);
            QVERIFY2(finished(form), qPrintable(std::get<0>(operation)));
            // value(0) gives an empty object if nothing arrived, so the test fails in the
            // comparison and does not stop on an index out of range.
            QCOMPARE(sent.value(0).value(QStringLiteral("display")).toObject(), std::get<2>(operation));
        }
        // The display's own text comes back to its control.
        QTRY_VERIFY_WITH_TIMEOUT(m_display->text().contains(QStringLiteral("STOP")), 60000);
        // The display's text has its colours behind the first "#". The control shows the part
        // before it, so the expected text is cut at the same place.
        QTRY_COMPARE_WITH_TIMEOUT(here->textLabel()->text(), m_display->text().section(QLatin1Char('#'), 0, 0), 60000);

        Document *entered = enterVehicle();
        QVERIFY(entered);
        select(form, 0);
        // The vehicle stands at A1, so it can be called or sent on from that display alone. Stop
        // does not depend on a vehicle and stays enabled at B3.
        QVERIFY(here->button(QStringLiteral("displayPass"))->isEnabled());
        QVERIFY(!there->button(QStringLiteral("displayPass"))->isEnabled());
        QVERIFY(there->button(QStringLiteral("displayStop"))->isEnabled());

        const int number = entered->number();
        // A pass shows the document's number with "<<<" in green.
        QList<QJsonObject> sent = requestsDuring([&] { form.displayPass(QStringLiteral("A1")); }, 1);
        QVERIFY(finished(form));
        QCOMPARE(sent.value(0).value(QStringLiteral("display")).toObject(),
                 displayCommand(QStringLiteral("A1"), number, QStringLiteral("<<<"), QStringLiteral("#0F0")));

        // The selected vehicle is not at B3, so this is refused with an error before any dialog
        // opens.
        form.displayPark(QStringLiteral("B3"));
        QCOMPARE(log.count(QStringLiteral(" Ne mozete postaviti displej "), QtCriticalMsg), 1);

        QStringList texts;
        // From A1 the route leads to B3 alone, and the code chosen in the dialog becomes the text
        // of the display. Unlike the dialog for the next location, this one has no exit button.
        sent = requestsDuring(
            [&] {
                choose(QStringLiteral("B3"), nullptr, &texts);
                form.displayPark(QStringLiteral("A1"));
            },
            1);
        QVERIFY(finished(form));
        QCOMPARE(texts, QStringList { QStringLiteral("B3 \nSkladište B") });
        QCOMPARE(sent.value(0).value(QStringLiteral("display")).toObject().value(QStringLiteral("text")).toString(),
                 QStringLiteral("B3"));
        // With 0 in place of a location id the display shows "^^^" and no code. No dialog comes up
        // on this path.
        form.displayParkId(0);
        QVERIFY(finished(form));
        QTRY_VERIFY_WITH_TIMEOUT(m_display->text().contains(QStringLiteral("^^^")), 60000);

        // A display object of an unknown code changes nothing.
        form.onDisplayUpdated(object(R"({"code": "Z9", "text": "x", "connected": true})"));
        QCOMPARE(there->textLabel()->text(), QString());
    }

    // A request that gets no reply must not leave the form disabled for good. The client is not
    // started here, so the test drives its queue by calling checkSend().
    void unansweredRequest()
    {
        const QString path = offlineClient({ document(7, 3, 40, 5) });
        // Only the flag is set; there is no socket, so the request counts as sent while no reply
        // can come.
        m_client->setIsConnected(true);
        AccessClientForm form;
        form.setClient(path);
        form.displayStop(QStringLiteral("A1"));
        QVERIFY(!form.isEnabled());
        // A second request never takes the place of the one outstanding.
        const QByteArray body = form.commandDevice()->command->requestBody;
        LogCapture log;
        form.displayClear(QStringLiteral("A1"));
        // The unchanged body shows that the refused command did not overwrite the one still
        // waiting.
        QCOMPARE(form.commandDevice()->command->requestBody, body);
        QCOMPARE(log.count(QStringLiteral("Prethodna komanda jos nije zavrsena"), QtWarningMsg), 1);
        // The client retires it when its reply does not come.
        m_client->checkSend();
        QCOMPARE(m_client->current.data(), form.commandDevice()->command);
        // The request was sent at or before the time read here, so adding the whole time-out is
        // enough to make it due at the next check.
        Clock::setElapsed(Clock::elapsed() + AccessClient::replyTimeoutMs);
        m_client->checkSend();
        // The client ended the command without a response, and that has to enable the form just as
        // a reply does.
        QVERIFY(form.isEnabled());
        Clock::reset();
    }

    void displayControl()
    {
        DisplayControlForm form;
        form.setDisplay(QStringLiteral("D2"));
        QCOMPARE(form.group()->title(), QStringLiteral("Kontrola Displeja D2"));
        QSignalSpy stop(&form, &DisplayControlForm::displayStop);
        // The signal carries the display's code, which is how a form with several controls knows
        // which one was clicked.
        form.button(QStringLiteral("displayStop"))->click();
        QCOMPARE(stop.count(), 1);
        QCOMPARE(stop.at(0).at(0).toString(), QStringLiteral("D2"));

        // Disabling covers the buttons that need a vehicle, pass and park. Clearing, stopping and
        // editing a display must stay possible without one.
        form.disableControls();
        for (const char *name : { "displayClear", "displayStop", "displayEdit" })
            QVERIFY2(form.button(QLatin1String(name))->isEnabled(), name);
        for (const char *name : { "displayPass", "displayPark" })
            QVERIFY2(!form.button(QLatin1String(name))->isEnabled(), name);
        form.enableControls();
        QVERIFY(form.button(QStringLiteral("displayPark"))->isEnabled());

        // The link icon shows its base image only once the display is linked.
        const QImage base = QIcon(QStringLiteral("://RES/Edit.png")).pixmap(48).toImage();
        // Before a link is reported the icon must differ from the plain image, or the user could
        // not see that the display is missing.
        QVERIFY(form.button(QStringLiteral("displayEdit"))->icon().pixmap(48).toImage() != base);
        form.setConnected(true);
        QCOMPARE(form.button(QStringLiteral("displayEdit"))->icon().pixmap(48).toImage(), base);
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("style");
        // The text may be followed by a font colour and then a background colour, each starting
        // with "#". Missing ones fall back to white on black.
        QTest::newRow("no colours") << "  4STOP"
                                    << "  4STOP"
                                    << "QLabel { background-color : #000000; color : #FFFFFF; }";
        // A single colour is taken as that of the font. The spaces before it belong to the text
        // and are kept.
        QTest::newRow("font colour only") << "  4A1  #F00"
                                          << "  4A1  "
                                          << "QLabel { background-color : #000000; color : #F00; }";
        // Split at "#", this gives the text " 12<<< ", the font colour 0F0 and the background 000,
        // and the "#" is put back in front of each colour.
        QTest::newRow("pass") << " 12<<< #0F0#000"
                              << " 12<<< "
                              << "QLabel { background-color : #000; color : #0F0; }";
    }
    void displayText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, style);
        DisplayControlForm form;
        form.setText(text);
        QCOMPARE(form.textLabel()->text(), shown);
        QCOMPARE(form.textLabel()->styleSheet(), style);
    }

    void buttonStyle_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("style");
        // The rows stand on both sides of each limit. Above a height of 150 the text goes under
        // the icon whatever the width; up to 150 a width above 800 puts it beside the icon, and a
        // width of 800 or less leaves the icon alone.
        QTest::newRow("wide and low") << QSize(801, 150) << int(Qt::ToolButtonTextBesideIcon);
        QTest::newRow("narrow and low") << QSize(800, 150) << int(Qt::ToolButtonIconOnly);
        QTest::newRow("high") << QSize(600, 151) << int(Qt::ToolButtonTextUnderIcon);
    }
    void buttonStyle()
    {
        QFETCH(QSize, size);
        QFETCH(int, style);
        DisplayControlForm form;
        // The form's own minimum size could otherwise enlarge it and hide the small cases.
        form.setMinimumSize(0, 0);
        form.resize(size);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The window system may apply the size some time after the window is shown, so the style
        // is not read before the size is right.
        QTRY_COMPARE_WITH_TIMEOUT(form.size(), size, 60000);
        QCOMPARE(int(form.buttonStyle()), style);
        // The computed style must also have been passed on to the buttons, so one of them is
        // checked as well.
        QCOMPARE(int(form.button(QStringLiteral("displayPark"))->toolButtonStyle()), style);
    }
};

// The moc output is included after this because the test class with Q_OBJECT has no header of its
// own.
QTEST_MAIN(TestAccessClientForm)
#include "tst_accessclientform.moc"
