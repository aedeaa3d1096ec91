/*
 * Drives the gate entry form as its user would, filling fields and clicking buttons, then checks
 * its widgets, the log and the request held by its command. offlineClient() feeds a client from a
 * message instead of a socket and registers it at a path, where setClient() lets the form find it.
 * reply() then plays the server, and the form reacts to the command's change of state.
 * againstCentre() goes over a real socket, centre and database instead. The tables are shared by
 * the whole process, so cleanup() clears them after each test.
 */
#include "access/accesscenter.h"
#include "access/accessclient.h"
#include "access/accessmessage.h"
#include "access/gateinputform.h"
#include "access/presencemodel.h"
#include "access/subjectgraphmodel.h"
#include "access/ustrel.h"
#include "accessfixture.h"
#include "catalogue/itemmodel.h"
#include "core/clock.h"
#include "core/serviceowner.h"
#include "io/command.h"
#include "io/commanddevice.h"
#include "io/ports/websocket/websocketserver.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Called before a client is built and again in cleanup(), so that no test builds on tables another
// one filled.
void resetGateModels()
{
    resetSharedModels();
    ServiceOwner::resetTables();
}

} // namespace

// The gate entry form on a client fed by messages, and once against the real centre.
class TestGateInputForm : public QObject
{
    Q_OBJECT

private:
    // Members rather than locals, because a failing QCOMPARE or QVERIFY returns from the test at
    // once; cleanup() still runs then and takes them down in its own order. The offline tests
    // leave the database and the centre null.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<AccessCenter> m_center;
    std::unique_ptr<AccessClient> m_client;
    // Grows with each offlineClient() call and keeps the paths apart: the first client is at
    // /test-gate-acc-1, the next at /test-gate-acc-2.
    int m_counter = 0;

    // A client that never connects, holding the site's subjects and two items, bound at a fresh path.
    QString offlineClient()
    {
        resetGateModels();
        m_client = std::make_unique<AccessClient>();
        QJsonArray subjects = siteSubjects();
        // The type is written with a capital, unlike the lower-case types the form sends, so
        // editTracking() can tell a subject that is merely offered from one that is accepted.
        subjects.append(object(R"({"id": 50, "type": "Company", "name": "Transit Bar", "code": "TB"})"));
        // The message goes through read(), so the tables are filled by the client's own parsing.
        // Items 1 and 2 become the rows of both takeList and giveList in a form bound to this
        // client.
        m_client->read(AccessMessage::toText(QJsonObject {
            { QStringLiteral("command"), QStringLiteral("clone") },
            { QStringLiteral("subject"), subjects },
            { QStringLiteral("item"),
              QJsonArray { object(R"({"id": 1, "name": "Cement"})"), object(R"({"id": 2, "name": "Pijesak"})") } } }));
        const QString path = QStringLiteral("/test-gate-acc-%1").arg(++m_counter);
        ObjectModel::instance()->registerObject(path, m_client.get());
        return path;
    }
    static QToolButton *button(GateInputForm &form, const char *name)
    {
        return form.part<QToolButton>(QLatin1String(name));
    }
    static QLineEdit *edit(GateInputForm &form, const char *name) { return form.part<QLineEdit>(QLatin1String(name)); }
    // Looks in the client's table at the time of the call, so a subject added by a reply is found
    // as well. An id that is not there gives null. The client must exist, also in a test whose
    // form is not bound to it.
    Subject *subject(int id) const { return static_cast<Subject *>(m_client->subjects()->idMap.value(id)); }
    // Parses the request back from the command's body, so a test sees the message itself and not
    // the form's own state.
    static QJsonObject sentRequest(GateInputForm &form)
    {
        return AccessMessage::fromText(form.commandDevice()->command->requestBody);
    }
    // Answers the form's command with the reply.
    static void reply(GateInputForm &form, const QByteArray &body)
    {
        // The body has to be in place before Finished, the state on which the form handles the
        // answer. Going through Queued first makes Finished a real change even when the same
        // command is answered again, as replies() does.
        Command *command = form.commandDevice()->command;
        command->responseBody = body;
        command->setState(Command::Queued);
        command->setState(Command::Finished);
    }

private slots:
    void cleanup()
    {
        // The client goes before the centre it may be connected to, and the database only after
        // the centre and the tables that were filled from it. closeAll() comes last, when the
        // objects above are gone.
        m_client.reset();
        m_center.reset();
        resetGateModels();
        m_database.reset();
        TestDatabase::closeAll();
    }

    void registered()
    {
        // The map leads from the class name to the meta-object, so comparing the addresses proves
        // that this very class was registered.
        Ustrel::registerObjects();
        QCOMPARE(ObjectModel::instance()->classMap.value(QStringLiteral("GateInputForm")),
                 &GateInputForm::staticMetaObject);
    }

    void editTracking()
    {
        const QString path = offlineClient();
        GateInputForm form;
        form.setClient(path);
        QCOMPARE(form.takeList.size(), 2);
        QCOMPARE(form.giveList.at(1)->text(), QStringLiteral("Pijesak"));
        // The box carries the item's id as a property, apart from its row: row 1 holds item 2.
        QCOMPARE(form.giveList.at(1)->property("item_id").toInt(), 2);

        QTest::keyClicks(edit(form, "cName"), QStringLiteral("Tra"));
        // Text is typed but no company is accepted yet, so there is something to add and nothing
        // to edit.
        QVERIFY(button(form, "addCompany")->isEnabled());
        QVERIFY(!button(form, "editCompany")->isEnabled());

        // The completer offers the companies whose name holds the text; choosing one accepts it.
        QCompleter *completer = edit(form, "cName")->completer();
        // The prefix is set by hand and the completion model read directly, so no popup has to
        // open. The map sorts the names, which frees the comparison from the order of the rows.
        completer->setCompletionPrefix(QStringLiteral("Tra"));
        QMap<QString, QModelIndex> offered;
        for (int row = 0; row < completer->completionModel()->rowCount(); ++row) {
            const QModelIndex index = completer->completionModel()->index(row, 1);
            offered.insert(index.data().toString(), index);
        }
        QCOMPARE(offered.keys(), (QStringList { QStringLiteral("Transit Bar"), QStringLiteral("Transport AD") }));
        // The other case is offered, but accepting it changes nothing.
        emit completer->activated(offered.value(QStringLiteral("Transit Bar")));
        QVERIFY(!form.accepted(QStringLiteral("company")));
        emit completer->activated(offered.value(QStringLiteral("Transport AD")));
        // The same pointer is expected, so the form refers to the row in the client's table and
        // not to a copy.
        QCOMPARE(form.accepted(QStringLiteral("company")), subject(10));
        QCOMPARE(edit(form, "cName")->text(), QStringLiteral("Transport AD"));
        QCOMPARE(edit(form, "cCode")->text(), QStringLiteral("TR"));
        // Filling the fields from an accepted subject is no edit, so both buttons are off. Typing
        // on makes the text differ from subject 10 and turns both on: it can be stored as a new
        // company or over the accepted one.
        QVERIFY(!button(form, "addCompany")->isEnabled());
        QVERIFY(!button(form, "editCompany")->isEnabled());
        QTest::keyClicks(edit(form, "cName"), QStringLiteral(" d.o.o."));
        QVERIFY(button(form, "addCompany")->isEnabled());
        QVERIFY(button(form, "editCompany")->isEnabled());
    }

    // Each row fails one check of the confirm button and names the message expected for it. A null
    // plate types nothing, so the first two rows leave the trailer field untouched.
    void confirmChecks_data()
    {
        QTest::addColumn<bool>("driver");
        QTest::addColumn<bool>("vehicle");
        QTest::addColumn<QString>("trailerPlate");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no driver") << false << true << QString() << "Unos vozača je obavezan";
        QTest::newRow("no vehicle") << true << false << QString() << "Unos vozila je obavezan";
        QTest::newRow("trailer typed, not added") << true << true << "PG-T-1"
                                                  << "Sačujvajte izmjene i pokušajte opet";
    }
    void confirmChecks()
    {
        QFETCH(bool, driver);
        QFETCH(bool, vehicle);
        QFETCH(QString, trailerPlate);
        QFETCH(QString, logged);
        const QString path = offlineClient();
        GateInputForm form;
        form.setClient(path);
        // The subject itself decides which part of the form takes it: 20 becomes the driver and 30
        // the vehicle, through the same call.
        if (driver)
            form.subjectAccepted(subject(20));
        if (vehicle)
            form.subjectAccepted(subject(30));
        QTest::keyClicks(edit(form, "tCode"), trailerPlate);
        // Capturing starts just before the click, so messages from filling the form are not
        // counted.
        LogCapture log;
        button(form, "confirm")->click();
        QCOMPARE(log.count(logged, QtCriticalMsg), 1);
        // A refused confirm has to stop before the queue and leave the form enabled, or the entry
        // could not be corrected.
        QCOMPARE(m_client->queueSize(), 0);
        QVERIFY(form.isEnabled());
    }

    void confirmPayload()
    {
        const QString path = offlineClient();
        GateInputForm form;
        form.setClient(path);
        form.setLocation(40);
        form.subjectAccepted(subject(20));
        form.subjectAccepted(subject(30));
        form.part<QPlainTextEdit>(QStringLiteral("note"))->setPlainText(QStringLiteral("hitno"));
        auto *emptyIn = form.part<QCheckBox>(QStringLiteral("emptyIn"));
        auto *emptyOut = form.part<QCheckBox>(QStringLiteral("emptyOut"));
        // Each list is tied to its own "empty" box: takeList to emptyIn, giveList to emptyOut.
        // Ticking a row in takeList clears emptyIn, while emptyOut keeps the tick it started with.
        form.takeList.at(0)->setChecked(true);
        QVERIFY(!emptyIn->isChecked());
        QVERIFY(emptyOut->isChecked());
        form.giveList.at(0)->setChecked(true);
        form.giveList.at(1)->setChecked(true);
        QVERIFY(!emptyOut->isChecked());
        // Checking "empty" again unchecks its own group only.
        emptyOut->setChecked(true);
        QVERIFY(!form.giveList.at(0)->isChecked());
        QVERIFY(form.takeList.at(0)->isChecked());
        // Only item 1 is ticked again. Item 2 was cleared by emptyOut and must therefore be
        // missing from the request.
        form.giveList.at(0)->setChecked(true);

        button(form, "confirm")->click();
        // The form stays disabled until its command is answered, which rules out a second click
        // for the same visit. The client is not connected, so the command is still waiting in the
        // queue.
        QVERIFY(!form.isEnabled());
        QCOMPARE(m_client->queueSize(), 1);
        const QJsonObject request = sentRequest(form);
        // The header is the body's index as decimal text. The two are compared with each other, so
        // no fixed index is assumed.
        QCOMPARE(form.commandDevice()->command->requestHeader,
                 QByteArray::number(request.value(QStringLiteral("index")).toInt()));
        QCOMPARE(request.value(QStringLiteral("command")).toString(), QStringLiteral("push"));
        const QJsonObject presence = request.value(QStringLiteral("presence")).toObject();
        // Parts that were not entered are left out of the object, not sent as null or 0. Only
        // contains() tells these apart, as toInt() would give 0 for each.
        QVERIFY(!presence.contains(QStringLiteral("customer_id")));
        QVERIFY(!presence.contains(QStringLiteral("trailer_id")));
        QCOMPARE(presence.value(QStringLiteral("location_id")).toInt(), 40);
        QCOMPARE(presence.value(QStringLiteral("driver_id")).toInt(), 20);
        QCOMPARE(presence.value(QStringLiteral("vehicle_id")).toInt(), 30);
        QCOMPARE(presence.value(QStringLiteral("note")).toString(), QStringLiteral("hitno"));
        QList<QPair<int, double>> lines;
        for (const QJsonValue &line : presence.value(QStringLiteral("documentItem")).toArray())
            lines.append({ line.toObject().value(QStringLiteral("item_id")).toInt(),
                           line.toObject().value(QStringLiteral("quantity")).toDouble() });
        // Item 1 is ticked in both lists and gives two lines, with quantities 1 and -1, which are
        // not netted to 0. The order counts too, since the lists are compared element by element.
        QCOMPARE(lines, (QList<QPair<int, double>> { { 1, 1.0 }, { 1, -1.0 } }));
    }

    // The command is named by the code for a vehicle or a trailer and by the name for a driver or
    // a company. The vehicle row has no name and the driver row no code, so one filled field has
    // to be enough.
    void addRequests_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("codeField");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("type");
        QTest::newRow("vehicle") << "addVehicle"
                                 << "vName"
                                 << "vCode"
                                 << ""
                                 << "PG 77-AB"
                                 << "Dodavanje vozila PG 77-AB"
                                 << "vehicle";
        QTest::newRow("driver") << "addDriver"
                                << "dName"
                                << "dCode"
                                << "Ana Anić"
                                << ""
                                << "Dodavanje subjekta Ana Anić"
                                << "driver";
        QTest::newRow("company") << "addCompany"
                                 << "cName"
                                 << "cCode"
                                 << "Luka"
                                 << "123"
                                 << "Dodavanje preduzeća Luka"
                                 << "company";
        QTest::newRow("trailer") << "addTrailer"
                                 << "tName"
                                 << "tCode"
                                 << "20 t"
                                 << "PG-T-2"
                                 << "Dodavanje prikolice PG-T-2"
                                 << "trailer";
    }
    void addRequests()
    {
        QFETCH(QString, button);
        QFETCH(QString, nameField);
        QFETCH(QString, codeField);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, command);
        QFETCH(QString, type);
        const QString path = offlineClient();
        GateInputForm form;
        form.setClient(path);
        // A field typed and emptied again still counts as an edit.
        form.part<QLineEdit>(nameField)->setText(QStringLiteral("x"));
        form.part<QLineEdit>(nameField)->setText(name);
        form.part<QLineEdit>(codeField)->setText(code);
        form.part<QToolButton>(button)->click();
        QCOMPARE(form.commandDevice()->command->name(), command);
        // The whole object is compared, so an extra key would fail: a new subject goes out without
        // an id, and an empty field as an empty string.
        QCOMPARE(sentRequest(form).value(QStringLiteral("subject")).toObject(),
                 (QJsonObject { { QStringLiteral("type"), type },
                                { QStringLiteral("name"), name },
                                { QStringLiteral("code"), code } }));
        QVERIFY(!form.isEnabled());
    }

    void editRequest()
    {
        const QString path = offlineClient();
        GateInputForm form;
        form.setClient(path);
        form.subjectAccepted(subject(30));
        edit(form, "vName")->setText(QStringLiteral("40 t"));
        button(form, "editVehicle")->click();
        QCOMPARE(form.commandDevice()->command->name(), QStringLiteral("Azuriranje vozila PG123AB"));
        // The id makes this a change of subject 30; an added subject is sent without one.
        QCOMPARE(sentRequest(form).value(QStringLiteral("subject")).toObject().value(QStringLiteral("id")).toInt(), 30);
    }

    // One form goes through a chain of replies, each step starting from the state the last one
    // left. Only the first reply and the refused confirm follow a click; the others answer the
    // same command again.
    void replies()
    {
        const QString path = offlineClient();
        GateInputForm form;
        form.setClient(path);
        form.subjectAccepted(subject(20));
        edit(form, "vCode")->setText(QStringLiteral("KO 1"));
        button(form, "addVehicle")->click();
        LogCapture log;

        // A subject the table holds is updated in place and accepted.
        const int rows = m_client->subjects()->rowCount();
        // The site already holds id 30 under the code PG123AB, so the row count stays the same
        // while the code of that row becomes KO 1.
        reply(form,
              R"({"command": "push", "subject": {"id": 30, "type": "vehicle", "name": "MAN 40", "code": "KO 1"}})");
        QVERIFY(form.isEnabled());
        QCOMPARE(m_client->subjects()->rowCount(), rows);
        QCOMPARE(subject(30)->code(), QStringLiteral("KO 1"));
        QCOMPARE(form.accepted(QStringLiteral("vehicle")), subject(30));
        QCOMPARE(log.count(QStringLiteral("Subjekat uspjesno poslat "), QtInfoMsg), 1);
        // The accepted vehicle now has the code that was typed, so nothing is left to add.
        QVERIFY(!button(form, "addVehicle")->isEnabled());

        // A new one becomes the last row.
        reply(form, R"({"command": "push", "subject": {"id": 60, "type": "trailer", "name": "Krone", "code": "T9"}})");
        QCOMPARE(m_client->subjects()->rowCount(), rows + 1);
        QCOMPARE(form.accepted(QStringLiteral("trailer")), subject(60));
        QCOMPARE(edit(form, "tCode")->text(), QStringLiteral("T9"));

        // A refused confirm keeps the data.
        button(form, "confirm")->click();
        QVERIFY(!form.isEnabled());
        reply(form, R"({"command": "push", "error": "Greska cuvanja dokumenta "})");
        QCOMPARE(log.count(QStringLiteral("Komanda  nije uspjela, odgovor servera: Greska cuvanja dokumenta "),
                           QtCriticalMsg),
                 1);
        QVERIFY(form.isEnabled());
        QCOMPARE(form.accepted(QStringLiteral("driver")), subject(20));

        // A body that is not JSON and an empty body get different messages, and neither may leave
        // the form disabled.
        reply(form, "<html>");
        QCOMPARE(log.count(QStringLiteral("Primljeni dokument nije json "), QtCriticalMsg), 1);
        reply(form, QByteArray());
        QCOMPARE(log.count(QStringLiteral("Nema odgovora"), QtCriticalMsg), 1);
        QVERIFY(form.isEnabled());

        // The created document: the form clears and hands the id over for its ticket.
        QSignalSpy created(&form, &GateInputForm::documentCreated);
        // A presence object in place of a subject marks a created document. Its id, 77, goes out
        // with the signal and is kept by the client; the number, 3, is not what is passed on.
        reply(form, R"({"command": "push", "presence": {"id": 77, "number": 3}})");
        QCOMPARE(created.count(), 1);
        QCOMPARE(created.at(0).at(0).toInt(), 77);
        QCOMPARE(m_client->documentToPrint(), 77);
        QVERIFY(!form.accepted(QStringLiteral("driver")));
        QVERIFY(edit(form, "tCode")->text().isEmpty());
        QVERIFY(!button(form, "addTrailer")->isEnabled());
        QVERIFY(form.part<QCheckBox>(QStringLiteral("emptyIn"))->isChecked());
    }

    void unansweredRequest()
    {
        const QString path = offlineClient();
        // Set by hand, without a socket, so that checkSend() takes the queued command as the
        // current one.
        m_client->setIsConnected(true);
        GateInputForm form;
        form.setClient(path);
        form.subjectAccepted(subject(20));
        form.subjectAccepted(subject(30));
        button(form, "confirm")->click();
        m_client->checkSend();
        QCOMPARE(m_client->current.data(), form.commandDevice()->command);
        QVERIFY(!form.isEnabled());
        LogCapture log;
        // The clock is moved on by the whole reply timeout, so the next checkSend() finds the
        // request overdue without any waiting. The reset comes before the checks, because a failed
        // check returns at once and would leave the clock shifted for later tests.
        Clock::setElapsed(Clock::elapsed() + AccessClient::replyTimeoutMs);
        m_client->checkSend();
        Clock::reset();
        QCOMPARE(log.count(QStringLiteral("Nema odgovora"), QtCriticalMsg), 1);
        QVERIFY(form.isEnabled());
        // The data stay for another try.
        QCOMPARE(form.accepted(QStringLiteral("driver")), subject(20));
    }

    void withoutClient()
    {
        // Needed only to give subject() a table to look in; the form is bound to another path,
        // where nothing is registered.
        offlineClient();
        GateInputForm form;
        LogCapture log;
        form.setClient(QStringLiteral("/test-gate-nowhere"));
        QCOMPARE(log.count(QStringLiteral("Nije pronadjen klijent"), QtWarningMsg), 1);
        edit(form, "dName")->setText(QStringLiteral("Ana"));
        button(form, "addDriver")->click();
        form.subjectAccepted(subject(20));
        form.subjectAccepted(subject(30));
        button(form, "confirm")->click();
        // One warning each comes from setClient(), the add button and the confirm button. The form
        // must not be disabled here, since no reply would come to enable it again.
        QCOMPARE(log.count(QStringLiteral("Nije pronadjen klijent"), QtWarningMsg), 3);
        QVERIFY(form.isEnabled());
        QVERIFY(form.commandDevice()->command->requestBody.isEmpty());
    }

    void againstCentre()
    {
        // The order matters: the database is open and holds the subjects before the centre is
        // built, and the centre is initialised before the client asks for its port.
        m_database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(m_database->open());
        resetGateModels();
        QVERIFY(storeSiteSubjects());
        m_center = std::make_unique<AccessCenter>();
        ObjectModel::instance()->init(m_center.get(),
                                      QStringLiteral("WebSocketServer::acceptList=127.0.0.1;WebSocketServer::port=0"));
        m_client = std::make_unique<AccessClient>();
        // Port 0 lets the system pick a free port, so the real one has to be read back from the
        // server.
        m_client->setPort(m_center->server()->getPort());
        m_client->start(300);
        // Waiting runs the event loop, which both ends need because they live in this process. The
        // form is bound only after the client has its copy of the tables.
        QTRY_VERIFY_WITH_TIMEOUT(m_client->isCloned(), 60000);
        ObjectModel::instance()->registerObject(QStringLiteral("/test-gate-live"), m_client.get());

        GateInputForm form;
        form.setClient(QStringLiteral("/test-gate-live"));
        form.setLocation(40);
        QSignalSpy created(&form, &GateInputForm::documentCreated);
        // The vehicle is new: added first, then the visit confirmed.
        edit(form, "vCode")->setText(QStringLiteral("NK 55"));
        button(form, "addVehicle")->click();
        // The click disables the form, so being enabled again means that the request has ended.
        // That alone does not show success, hence the check for an accepted vehicle.
        QTRY_VERIFY_WITH_TIMEOUT(form.isEnabled(), 60000);
        Subject *vehicle = form.accepted(QStringLiteral("vehicle"));
        QVERIFY(vehicle);
        // The form sent no id, so this one was given on the centre's side.
        QVERIFY(vehicle->id() > 43);
        QCOMPARE(vehicle->code(), QStringLiteral("NK 55"));
        // The subject table of the process is the centre's here: a later subject notification changes nothing.
        form.subjectAccepted(static_cast<Subject *>(SubjectModel::instance()->idMap.value(20)));
        button(form, "confirm")->click();
        // wait() sees only signals emitted while it runs. That is enough, because the reply needs
        // the event loop and cannot arrive during click().
        QVERIFY(created.wait(60000));
        const int id = created.at(0).at(0).toInt();
        QVERIFY(id > 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_client->presences()->idMap.contains(id), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(form.isEnabled(), 60000);
        // In replies() the id stays with the client; here it has to be 0 once the presence is in
        // the client's table and the form is enabled.
        QCOMPARE(m_client->documentToPrint(), 0);
    }
};

QTEST_MAIN(TestGateInputForm)
#include "tst_gateinputform.moc"
