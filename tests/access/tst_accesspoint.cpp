/*
 * Sends subjects through access points and checks the signals, log lines, stock counts and stored
 * presence documents that follow. For most tests openSite() opens a database, loads the subjects
 * and registers a presence model; a pass then finds or makes the subject's open document there,
 * and the result is read back from the model and by SQL. Time moves only when a test sets Clock,
 * so waiting times and stay lengths are exact. Clock and the registered models are shared by the
 * whole process, which is why cleanup() runs a fixed teardown after every test and data row.
 */
#include "access/accesspoint.h"
#include "access/accesspointform.h"
#include "access/presence.h"
#include "access/presencemodel.h"
#include "accessfixture.h"
#include "commitdropproxy.h"
#include "core/clock.h"
#include "database/baza.h"
#include "documents/access.h"
#include "documents/accessmodel.h"
#include "io/stock.h"
#include "lineproxy.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Every test starts at this moment, so later times are written as seconds added to it.
const QDateTime start(QDate(2026, 3, 16), QTime(8, 0, 0));

// Also used for durations and comparisons, not just counts. A NULL reads as 0, so an expected 0
// does not prove that a value was stored.
int count(const QString &statement)
{
    return TestDatabase::value(statement).toInt();
}

// The subjects of one point's signals, in order.
struct Decisions
{
    // The lambdas hold this object's address, so it must not be copied or moved and must live as
    // long as the point can emit. Declaring it after the point in a test is enough, as nothing is
    // emitted while the two are destroyed.
    explicit Decisions(AccessPoint *point)
    {
        QObject::connect(point, &AccessPoint::accessGranted, point, [this](Subject *s) { granted.append(s); });
        QObject::connect(point, &AccessPoint::accessDenied, point, [this](Subject *s) { denied.append(s); });
    }
    QList<Subject *> granted;
    // May hold a null entry: an unknown id is denied without a subject.
    QList<Subject *> denied;
};

} // namespace

// Passes through access points, booked on the presence documents of a real database.
class TestAccessPoint : public QObject
{
    Q_OBJECT

private:
    // Declared before the model so that, even without cleanup(), the model would be destroyed
    // first, while the database still exists.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<PresenceModel> m_model;

    // A site database with its subjects, and a presence model registered as "presence"; false when skipped or
    // failed.
    bool openSite()
    {
        m_database = openAccessDatabase();
        // The order matters: subjects are stored only when a database was opened, and a false
        // result leaves no model behind.
        if (!m_database || !storeSiteSubjects())
            return false;
        installSiteSubjects();
        m_model = std::make_unique<PresenceModel>();
        // The registry gets a plain pointer, and m_model stays the owner.
        DocumentModel::registerModel(QStringLiteral("presence"), m_model.get());
        return true;
    }
    // An id that is not in the map gives null. The cast is unchecked and relies on the map holding
    // subjects.
    Subject *subject(int id) const { return static_cast<Subject *>(SubjectModel::one->idMap.value(id)); }
    // Searches the rows of the model, not the database, so a document that was closed and has left
    // the model is not found and the result is null.
    Document *documentOf(int subjectId) const
    {
        for (Record *row : qAsConst(m_model->rows)) {
            auto *document = static_cast<Document *>(row);
            if (document->customerId() == subjectId)
                return document;
        }
        return nullptr;
    }
    // A position outside the list gives null instead of failing, so tests check the row count
    // first or know how many passes were booked.
    static Access *row(Document *document, int at)
    {
        return static_cast<Access *>(document->accessRows->rows.value(at));
    }

private slots:
    void init() { Clock::setNow(start); }
    // QTest calls this even when a check has failed and left the test early. The model goes first,
    // then the shared models, and only then the database and its connections, so nothing that may
    // use the database outlives it. Tests that never opened a site pass through with null
    // pointers, which reset() accepts.
    void cleanup()
    {
        m_model.reset();
        resetSharedModels();
        m_database.reset();
        TestDatabase::closeAll();
        Clock::reset();
    }

    void properties()
    {
        AccessPoint point;
        QCOMPARE(point.property("retention").toInt(), 10000);
        QCOMPARE(point.getEnterLotId(), QStringLiteral("0"));
        QVERIFY(point.getRepeatUsage());
        QSignalSpy area(&point, &AccessPoint::enterAreaIdChanged);
        QVERIFY(point.setProperty("enterAreaId", 4));
        point.setEnterAreaId(4);
        // Setting the same area again is silent: two assignments of 4 give one signal.
        QCOMPARE(area.count(), 1);
        QCOMPARE(point.property("enterAreaId").toInt(), 4);

        // Stocks by path or by id; an unknown one keeps the stock in force.
        Stock lot;
        lot.setProperty("id", 9301);
        ObjectModel::instance()->registerObject(QStringLiteral("/test-point-lot"), &lot);
        QSignalSpy lots(&point, &AccessPoint::leaveLotIdChanged);
        point.setLeaveLotId(QStringLiteral("/test-point-lot"));
        point.setLeaveLotId(QStringLiteral("/test-point-lot"));
        // Unlike the area, the lot signals on both calls although the path is the same. Code bound
        // to this signal has to cope with repeats.
        QCOMPARE(lots.count(), 2);
        QCOMPARE(point.leaveStock(), &lot);
        LogCapture log;
        // A failed lookup must leave both the stock and the path that getLeaveLotId() returns as
        // they were, otherwise the two would disagree.
        point.setLeaveLotId(QStringLiteral("/test-point-none"));
        QCOMPARE(log.count(QStringLiteral("Nije pronadjen objekat (leaveLotId)  \"/test-point-none\""), QtCriticalMsg),
                 1);
        QCOMPARE(point.leaveStock(), &lot);
        QCOMPARE(point.getLeaveLotId(), QStringLiteral("/test-point-lot"));
        QSignalSpy entries(&point, &AccessPoint::enterLotIdChanged);
        // With no earlier stock to keep, an unknown path leaves the entry stock null and sends no
        // signal.
        point.setEnterLotId(QStringLiteral("/test-point-none"));
        QCOMPARE(entries.count(), 0);
        QVERIFY(!point.enterStock());
    }

    void retention_data() { TestDatabase::driverRows(); }
    // Retention is the time in milliseconds during which a point ignores the same subject, 10000
    // by default. An ignored pass gives neither signal, just a debug line.
    void retention()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(openSite());
        AccessPoint point;
        point.setEnterAreaId(40);
        Decisions decisions(&point);
        LogCapture log;
        point.accessRequest(subject(10));
        QCOMPARE(decisions.granted.count(), 1);
        // Three seconds after the first pass is inside the ten, so the total of granted and denied
        // stays at 1.
        Clock::setNow(start.addSecs(3));
        point.accessRequest(subject(10));
        QCOMPARE(log.count(QStringLiteral("Nije dozvoljeno ponavljanje "), QtDebugMsg), 1);
        QCOMPARE(decisions.granted.count() + decisions.denied.count(), 1);
        // Another subject is not held back.
        point.accessRequest(subject(20));
        QCOMPARE(decisions.granted.count(), 2);
        // Exactly ten seconds after the first pass is enough. It also shows that the ignored try
        // at three seconds did not restart the wait, since only seven seconds have gone by since
        // then.
        Clock::setNow(start.addSecs(10));
        point.accessRequest(subject(10));
        QCOMPARE(decisions.granted.count(), 3);

        // The overload taking a number looks the subject up itself. An unknown id is reported as
        // denied with a null subject, so receivers must check the pointer.
        point.accessRequest(777);
        QCOMPARE(decisions.denied.count(), 1);
        QCOMPARE(decisions.denied.at(0), nullptr);
        // Subject 20 passed at three seconds and it is now ten, so only seven have gone by and the
        // count stays at 3. The wait is kept per subject and holds for ids as well as for
        // pointers.
        point.accessRequest(20);
        QCOMPARE(decisions.granted.count(), 3);
    }

    void enterAndLeave_data() { TestDatabase::driverRows(); }
    // Follows one subject from entry to exit through two points on the same area: one only enters
    // area 1, the other only leaves it.
    void enterAndLeave()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(openSite());
        AccessPoint gateIn;
        gateIn.setEnterAreaId(1);
        AccessPoint gateOut;
        gateOut.setLeaveAreaId(1);
        Decisions in(&gateIn);
        Decisions out(&gateOut);

        LogCapture log;
        gateIn.accessRequest(subject(10));
        // The first entry finds no open document, logs this and makes one, so the line is expected
        // and not an error. The double space is part of the logged text.
        QCOMPARE(log.count(QStringLiteral("Ne postoji dokument  prisustva za "), QtDebugMsg), 1);
        QCOMPARE(in.granted.count(), 1);
        QCOMPARE(in.granted.at(0), subject(10));
        Document *document = documentOf(10);
        QVERIFY(document);
        QCOMPARE(m_model->rowCount(), 1);
        QCOMPARE(document->status(), QStringLiteral("open"));
        QCOMPARE(document->value(QStringLiteral("type")).toString(), QStringLiteral("presence"));
        QCOMPARE(document->name(), QStringLiteral("Transport AD"));
        QCOMPARE(document->accessRows->rowCount(), 1);
        QCOMPARE(row(document, 0)->enterAreaId(), 1);
        QCOMPARE(row(document, 0)->value(QStringLiteral("subject_id")).toInt(), 10);
        // The id is kept because the document leaves the model at the exit; from then on it is
        // looked up by SQL and the pointer is not used.
        const int id = document->id();
        QVERIFY(id > 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM document WHERE status = 'open' AND id = %1").arg(id)), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM access WHERE document_id = %1").arg(id)), 1);

        // Ninety seconds later through the exit: the stay is paired, the document closes and leaves the model.
        Clock::setNow(start.addSecs(90));
        gateOut.accessRequest(subject(10));
        QCOMPARE(out.granted.count(), 1);
        QCOMPARE(m_model->rowCount(), 0);
        // The comparison is done in SQL and comes back as 1 when the status is 'ok', so count()
        // can read it as a number.
        QCOMPARE(count(QStringLiteral("SELECT status = 'ok' FROM document WHERE id = %1").arg(id)), 1);
        // The length of the stay is written on the entry row, in seconds: 08:00:00 to 08:01:30
        // gives 90.
        QCOMPARE(
            count(QStringLiteral("SELECT duration FROM access WHERE document_id = %1 AND enter_area_id = 1").arg(id)),
            90);
        // The exit is a row of its own with no entry area, so a finished stay has two rows in the
        // document.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM access WHERE document_id = %1 AND leave_area_id = 1 "
                                      "AND enter_area_id IS NULL AND subject_id = 10")
                           .arg(id)),
                 1);

        // A leave without an open document makes one and closes it at once.
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM document"));
        gateOut.accessRequest(subject(20));
        QCOMPARE(out.granted.count(), 2);
        QCOMPARE(m_model->rowCount(), 0);
        // The model is empty again, so the database count is what shows that a document was made
        // at all.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM document")), before + 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM document d JOIN access a ON a.document_id = d.id "
                                      "WHERE d.customer_id = 20 AND d.status = 'ok'")),
                 1);
    }

    void repeatedEntry_data() { TestDatabase::driverRows(); }
    // Covers a subject entering the same area twice with no exit between, first with repeats
    // forbidden and then allowed.
    void repeatedEntry()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(openSite());
        AccessPoint point;
        point.setEnterAreaId(40);
        point.setRepeatUsage(false);
        Decisions decisions(&point);
        point.grant(subject(10));
        Document *document = documentOf(10);
        QVERIFY(document);
        // Thirty seconds is well past the default retention of ten, so the refusal comes from the
        // repeat rule and not from the waiting time.
        Clock::setNow(start.addSecs(30));
        LogCapture log;
        point.grant(subject(10));
        QCOMPARE(decisions.denied.count(), 1);
        QCOMPARE(log.count(QStringLiteral(" nije dozvoljeno ponavljanje ulaza/izlaza  "), QtWarningMsg), 1);
        // The refused pass adds no row of its own, so the document still has just the first entry.
        QCOMPARE(document->accessRows->rowCount(), 1);
        // The pairing is saved all the same.
        QCOMPARE(count(QStringLiteral("SELECT duration FROM access WHERE document_id = %1").arg(document->id())), 30);

        // Allowed repeats go through with a warning.
        point.setRepeatUsage(true);
        point.grant(subject(10));
        QCOMPARE(log.count(QStringLiteral(" ponovljen ulaz/izlaz"), QtWarningMsg), 1);
        QCOMPARE(decisions.granted.count(), 2);
        // Of three passes two were granted, and those are the two rows.
        QCOMPARE(document->accessRows->rowCount(), 2);
    }

    void longStay_data() { TestDatabase::driverRows(); }
    // A stay longer than the limit is not paired with the earlier entry, but the subject is still
    // let through.
    void longStay()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(openSite());
        AccessPoint point;
        point.setEnterAreaId(40);
        // The limit is in milliseconds, so 45000 is 45 seconds and the 120 seconds below exceed
        // it.
        point.setMaxDuration(45000);
        Decisions decisions(&point);
        point.grant(subject(10));
        AccessPoint next;
        next.setEnterAreaId(41);
        next.setMaxDuration(45000);
        Decisions moved(&next);
        Clock::setNow(start.addSecs(120));
        LogCapture log;
        next.grant(subject(10));
        QCOMPARE(log.count(QStringLiteral("Prisustvo ograniceno, zapis nije uparen"), QtWarningMsg), 1);
        QCOMPARE(moved.granted.count(), 1);
        Document *document = documentOf(10);
        QVERIFY(document);
        // The first entry keeps a null duration, which tells an unpaired stay from one that lasted
        // 0 seconds. Value() is checked directly because a conversion to a number would hide the
        // difference.
        QVERIFY(row(document, 0)->value(QStringLiteral("duration")).isNull());
        // The new entry joins the same open document as its second row.
        QCOMPARE(row(document, 1)->enterAreaId(), 41);
    }

    // A pass takes a place in the entry stock and frees one in the leave stock. The rows show that
    // both happen or neither does.
    void stocks_data()
    {
        QTest::addColumn<int>("enterCapacity");
        QTest::addColumn<int>("enterOccupied");
        QTest::addColumn<int>("leaveOccupied");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("enterAfter");
        QTest::addColumn<int>("leaveAfter");
        // A capacity of 0 means no limit: 7 occupied places become 8.
        QTest::newRow("unlimited entry") << 0 << 7 << 1 << true << "" << 8 << 0;
        QTest::newRow("free place") << 3 << 2 << 1 << true << "" << 3 << 0;
        // Two of two places are taken, so the pass is refused and the leave stock keeps its 1.
        QTest::newRow("entry full") << 2 << 2 << 1 << false << " zauzet, nema slobodnih mjesta" << 2 << 1;
        // The entry stock has three free places, but the leave stock has none to give back, so the
        // entry stays at 0 as well.
        QTest::newRow("leave empty") << 3 << 0 << 0 << false << " prazan, ne moze se osloboditi mjesto" << 0 << 0;
    }
    void stocks()
    {
        QFETCH(int, enterCapacity);
        QFETCH(int, enterOccupied);
        QFETCH(int, leaveOccupied);
        QFETCH(bool, granted);
        QFETCH(QString, logged);
        QFETCH(int, enterAfter);
        QFETCH(int, leaveAfter);
        // The data rows here are stock cases and not drivers, so the test sets up its own SQLite
        // database instead of calling openSite(), with the same subjects and model.
        m_database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(m_database->open());
        resetSharedModels();
        QVERIFY(storeSiteSubjects());
        installSiteSubjects();
        m_model = std::make_unique<PresenceModel>();
        DocumentModel::registerModel(QStringLiteral("presence"), m_model.get());

        Stock entry;
        entry.setCapacity(enterCapacity);
        entry.setOccupied(enterOccupied);
        Stock leave;
        leave.setCapacity(5);
        leave.setOccupied(leaveOccupied);
        ObjectModel::instance()->registerObject(QStringLiteral("/test-stock-in"), &entry);
        ObjectModel::instance()->registerObject(QStringLiteral("/test-stock-out"), &leave);
        AccessPoint point;
        point.setEnterAreaId(40);
        point.setEnterLotId(QStringLiteral("/test-stock-in"));
        point.setLeaveLotId(QStringLiteral("/test-stock-out"));
        Decisions decisions(&point);
        LogCapture log;
        point.accessRequest(subject(10));
        // Exactly one of the two signals is expected: a refusal over stocks is a denial, not a
        // silent skip.
        QCOMPARE(decisions.granted.count(), granted ? 1 : 0);
        QCOMPARE(decisions.denied.count(), granted ? 0 : 1);
        if (!logged.isEmpty())
            QCOMPARE(log.count(logged, QtWarningMsg), 1);
        QCOMPARE(entry.occupied(), enterAfter);
        QCOMPARE(leave.occupied(), leaveAfter);
        // A refused pass must not leave an open document behind, or the subject would count as
        // present.
        QCOMPARE(m_model->rowCount(), granted ? 1 : 0);
    }

    void failedSave_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("dropLink");
        QTest::newRow("sqlite: table gone") << QStringLiteral("QSQLITE") << false;
        QTest::newRow("mysql: commit never arrives") << QStringLiteral("QMYSQL") << true;
    }
    // When a pass cannot be saved, everything it changed in memory has to go back. A first pass
    // that succeeds sets the state to return to: 5 places taken and one row in an open document.
    void failedSave()
    {
        QFETCH(bool, dropLink);
        if (!accessDriverAvailable())
            return;
        QVERIFY(openSite());
        Stock entry;
        entry.setCapacity(10);
        entry.setOccupied(4);
        ObjectModel::instance()->registerObject(QStringLiteral("/test-stock-failing"), &entry);
        AccessPoint point;
        point.setEnterAreaId(40);
        point.setEnterLotId(QStringLiteral("/test-stock-failing"));
        Decisions decisions(&point);
        point.grant(subject(10));
        QCOMPARE(decisions.granted.count(), 1);
        QCOMPARE(entry.occupied(), 5);
        Document *document = documentOf(10);
        QVERIFY(document);

        std::unique_ptr<CommitDropProxy> proxy;
        // Two ways to make the save fail: the connection is cut before the commit reaches the
        // server, or the table it writes to no longer exists.
        if (dropLink) {
            proxy = std::make_unique<CommitDropProxy>(qEnvironmentVariable("MYSQL_UNIX_PORT"),
                                                      CommitDropProxy::BeforeCommit);
            QVERIFY(proxy->isListening());
            Baza *baza = Baza::instance();
            QSqlDatabase db = routeThreadConnection(*proxy);
            // The live connection is marked as lost so that reopenIfLost() opens it again, this
            // time through the proxy.
            QVERIFY(baza->noteError(db, serverGone()));
            QVERIFY(baza->reopenIfLost(db));
            // Armed last, after the reopening, so that the commit of the next pass is the one that
            // is cut.
            proxy->cutNextCommit();
        } else {
            QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE access")));
        }
        Clock::setNow(start.addSecs(20));
        LogCapture log;
        // Without this the second entry to the same area could be refused as a repeat and never
        // reach the save.
        point.setRepeatUsage(true);
        point.grant(subject(10));
        QCOMPARE(log.count(QStringLiteral("Dokument pristupa NIJE uspjesno sacuvan"), QtCriticalMsg), 1);
        // The failed pass gives neither signal, so the counts stay at 1 and 0 and the critical log
        // line is what reports it.
        QCOMPARE(decisions.granted.count(), 1);
        QCOMPARE(decisions.denied.count(), 0);
        // 5 and not 6: the place taken for the failed pass is given back.
        QCOMPARE(entry.occupied(), 5);
        QCOMPARE(m_model->rowCount(), 1);
        QCOMPARE(document->accessRows->rowCount(), 1);
        QCOMPARE(document->status(), QStringLiteral("open"));
        // In the other case the table has been dropped, so there is nothing to query. Here the
        // single row shows that the lost commit stored nothing.
        if (dropLink)
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM access WHERE document_id = %1").arg(document->id())),
                     1);
    }

    // Without a registered model the request stops at a critical log line and decides nothing.
    // Unregistering first keeps the test independent of those that ran before, and subjects are
    // installed without a database.
    void noPresenceModel()
    {
        DocumentModel::unregisterModel(QStringLiteral("presence"));
        installSiteSubjects();
        AccessPoint point;
        Decisions decisions(&point);
        LogCapture log;
        point.accessRequest(subject(10));
        QCOMPARE(log.count(QStringLiteral("Nije pronadjen presence model 'presence'"), QtCriticalMsg), 1);
        QCOMPARE(decisions.granted.count() + decisions.denied.count(), 0);
    }

    // Covers the form from its placeholder texts, through two failed assignments, to a real point
    // whose signals it shows.
    void form()
    {
        installSiteSubjects();
        AccessPointForm form;
        QCOMPARE(form.objectName(), QStringLiteral("AccessPointForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Access Control"));
        QCOMPARE(form.group()->title(), QStringLiteral("Form is not configured!"));
        QCOMPARE(form.subjectLabel()->text(), QStringLiteral("Object is not asigned"));
        QVERIFY(form.findChild<QLabel *>(QStringLiteral("icon")));
        QCOMPARE(form.actionLabel()->size(), QSize(32, 32));

        LogCapture log;
        form.setViewee(QStringLiteral("/test-form-none"));
        QCOMPARE(log.count(QStringLiteral("AccessPointForm: object id = /test-form-none not found"), QtCriticalMsg), 1);
        Stock stock;
        ObjectModel::instance()->registerObject(QStringLiteral("/test-form-stock"), &stock);
        // The object exists this time but is not an access point, so the class is checked after
        // the lookup. Both failures leave the placeholder texts in place.
        form.setViewee(QStringLiteral("/test-form-stock"));
        QCOMPARE(log.count(QStringLiteral("AccessPointForm: object of class Stock doesn't extend AccessPoint"),
                           QtCriticalMsg),
                 1);
        QCOMPARE(form.group()->title(), QStringLiteral("Form is not configured!"));
        QCOMPARE(form.subjectLabel()->text(), QStringLiteral("Object is not asigned"));

        AccessPoint point;
        point.setObjectName(QStringLiteral("ulaz"));
        ObjectModel::instance()->registerObject(QStringLiteral("/test-form-point"), &point);
        form.setViewee(QStringLiteral("/test-form-point"));
        QCOMPARE(form.group()->title(), QStringLiteral("ulaz"));
        // Once a point is attached the placeholder is cleared, and the label stays empty until a
        // subject passes.
        QVERIFY(form.subjectLabel()->text().isEmpty());

        Clock::setNow(start);
        // The signals are emitted by hand, so the form is tested without a model, a database or a
        // real pass.
        emit point.accessGranted(subject(20));
        QCOMPARE(form.subjectLabel()->text(), QStringLiteral("Petar Petrović"));
        QCOMPARE(form.timeLabel()->text(), QStringLiteral("2026-03-16 08:00:00"));
        // The label also keeps the path of its picture in a property, so the test can compare text
        // instead of pixels.
        QCOMPARE(form.actionLabel()->property("image").toString(), QStringLiteral("://RES/Apply.png"));
        // Denial with a null subject is a normal case, as for an unknown id in retention(). The
        // form must clear the previous name, not keep it or read through the pointer.
        emit point.accessDenied(nullptr);
        QVERIFY(form.subjectLabel()->text().isEmpty());
        QCOMPARE(form.actionLabel()->property("image").toString(), QStringLiteral("://RES/Cancel.png"));
    }
};

// The form test creates widgets, so this program needs the application object that QTEST_MAIN sets
// up, not a bare main().
QTEST_MAIN(TestAccessPoint)
#include "tst_accesspoint.moc"
