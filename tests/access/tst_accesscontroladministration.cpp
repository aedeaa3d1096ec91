/*
 * Drives the access control windows through card codes, button clicks and menu actions, then
 * checks the outcome in the widgets, the log, the scripted prompts and the database itself. Tests
 * that need data insert it before they build a form, because the subject list is a shared model
 * that does not notice rows added later by plain SQL. Prompt answers are set up ahead of the
 * action that asks. The clock is fixed for each test, so the default report range is known, and
 * the visit rows are placed on and around its two ends. The export test reads the saved workbook
 * back to compare its row order with the table's.
 */
#include "access/accesscontroladministrationform.h"
#include "access/accesscontrolmenu.h"
#include "access/presencecolumns.h"
#include "access/sumbylocationform.h"
#include "accessfixture.h"
#include "core/clock.h"
#include "database/baza.h"
#include "gui/exporttableview.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "scriptedprompt.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlQueryModel>
#include <QSqlTableModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>

namespace {

// The default report range follows from this moment: 1 March 00:00 up to 17 March 00:00. The dates
// in storeVisits() and the expected export file name depend on it, so they have to change
// together.
const QDateTime now(QDate(2026, 3, 16), QTime(10, 30, 0));

// Stands in for the application object: the relay of clipboard texts.
class Relay : public QObject
{
    Q_OBJECT

signals:
    // menu() emits this with a card code and expects the open administration form to react as it
    // does to cardRead().
    void clipboardTextChanged(QString text);
};

// For statements that yield a single number. A value that does not convert comes back as 0, so a
// check for 0 alone does not prove that the statement ran.
int count(const QString &statement)
{
    return TestDatabase::value(statement).toInt();
}

// Asks the database rather than the form's models, so it shows what was really stored. The result
// is empty when no row holds the code, and also when the query fails.
QString ownerOf(const QString &code)
{
    QSqlQuery query(Baza::instance()->threadConnection());
    // The code is bound, not pasted into the text, so one with a quote such as "x'1" can be looked
    // up unchanged.
    query.prepare(QStringLiteral("SELECT subject_id FROM subject_property WHERE name = 'kartica' AND value = ?"));
    query.addBindValue(code);
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}

// The cells of the first sheet of a saved file, row by row.
QList<QStringList> sheetRows(const QString &file)
{
    // An xlsx file is a zip archive, and "unzip -p" writes one member to standard output. If the
    // tool or the member is missing the result is empty; the XML readers then stop with an error,
    // which also makes atEnd() true, and no rows are returned.
    const auto member = [&file](const QString &name) {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), { QStringLiteral("-p"), file, name });
        unzip.waitForFinished(30000);
        return unzip.readAllStandardOutput();
    };
    // Text cells hold only an index into this list. One entry is added per "t" element, so the
    // positions match the indexes only while no shared string is split into several formatted
    // runs.
    QStringList strings;
    QXmlStreamReader shared(member(QStringLiteral("xl/sharedStrings.xml")));
    while (!shared.atEnd()) {
        shared.readNext();
        if (shared.isStartElement() && shared.name() == QLatin1String("t"))
            strings.append(shared.readElementText());
    }
    QList<QStringList> rows;
    QXmlStreamReader sheet(member(QStringLiteral("xl/worksheets/sheet1.xml")));
    bool isString = false;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == QLatin1String("row")) {
            rows.append(QStringList());
        } else if (sheet.name() == QLatin1String("c")) {
            // The type stands on the cell and the content in its "v" child, so the flag is kept
            // until that child is read. With type "s" a content of 1 means strings[1]; otherwise
            // it is the value itself.
            isString = sheet.attributes().value(QLatin1String("t")) == QLatin1String("s");
        } else if (sheet.name() == QLatin1String("v") && !rows.isEmpty()) {
            const QString value = sheet.readElementText();
            // A cell without a "v" element adds nothing, so the values after it move one place to
            // the left. Positions in a row match the columns only up to the first empty cell.
            rows.last().append(isString ? strings.value(value.toInt()) : value);
        }
    }
    return rows;
}

} // namespace

// Subjects and their cards, and the reports by location, on both databases.
class TestAccessControlAdministration : public QObject
{
    Q_OBJECT

private:
    // Kept as a member so that the database outlives the forms on a test's stack and cleanup() can
    // release it even when a check ends the test early.
    std::unique_ptr<TestDatabase> m_database;

    // Subjects 1, 12 and 20, and card "AB12" held by subject 1; false when skipped or failed.
    bool openOffice()
    {
        m_database = openAccessDatabase();
        if (!m_database)
            return false;
        // The tests count on exactly these rows: two properties in all, both of subject 1, while
        // subjects 12 and 20 start without a card.
        return TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, type, name, code) VALUES "
                                                 "(1, 'person', 'Ana', 'A'), (12, 'person', 'Marko', 'M'), "
                                                 "(20, 'vehicle', 'Kamion', 'PG1')"))
            && TestDatabase::exec(QStringLiteral("INSERT INTO subject_property (subject_id, name, value) VALUES "
                                                 "(1, 'kartica', 'AB12'), (1, 'zona', '1')"));
    }
    // Gives the position in the shared list, or -1 when the list has no such subject, even if the
    // database does.
    static int rowOf(int id)
    {
        SubjectModel *model = SubjectModel::instance();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->rows.at(row)->id() == id)
                return row;
        }
        return -1;
    }
    // Returns 0 when nothing is selected, which no test subject uses as its id. The view's row
    // number is used directly on the shared model, so this works only while no sorting or
    // filtering proxy stands between them.
    static int currentId(AccessControlAdministrationForm &form)
    {
        const QModelIndex current = form.subjectView()->currentIndex();
        return current.isValid() ? SubjectModel::instance()->rows.at(current.row())->id() : 0;
    }
    // The id must already be in the list, because rowOf() answers -1 for others and that is not a
    // row to select.
    static void select(AccessControlAdministrationForm &form, int id)
    {
        form.subjectView()->setCurrentIndex(SubjectModel::instance()->index(rowOf(id), 1));
    }
    // Visits that closed, one still open, and their access rows; MariaDB only.
    bool storeVisits()
    {
        // Needs openOffice() to have run: the documents and access rows refer to its subjects 12
        // and 20.
        if (!PresenceColumns::ensure(Baza::instance()->threadConnection()))
            return false;
        // The rows probe the edges of the range. Access 1 lies exactly on the lower bound and
        // access 4 exactly on the upper one, though its document 502 is dated inside. Document 503
        // is still open, and 502 has neither customer nor vehicle.
        return TestDatabase::exec(QStringLiteral(
                   "INSERT INTO subject (id, type, name, code) VALUES (40, 'location', 'Parking A', 'A1'), "
                   "(41, 'location', 'Vaga', 'V1'), (10, 'company', 'Transport AD', 'TR')"))
            && TestDatabase::exec(QStringLiteral(
                "INSERT INTO document (id, type, number, status, company_id, customer_id, vehicle_id, issue_date, "
                "receipt_date) VALUES "
                "(501, 'presence', 1, 'ok', 1, 10, 20, '2026-03-02 08:00:00', '2026-03-02 08:00:00'), "
                "(502, 'presence', 2, 'ok', 1, NULL, NULL, '2026-03-10 09:00:00', '2026-03-10 09:00:00'), "
                "(503, 'presence', 3, 'open', 1, 10, 20, '2026-03-12 09:00:00', '2026-03-12 09:00:00')"))
            && TestDatabase::exec(QStringLiteral(
                "INSERT INTO access (id, subject_id, document_id, enter_area_id, access_time, duration) VALUES "
                "(1, 10, 501, 40, '2026-03-01 00:00:00', 600), (2, 10, 501, 41, '2026-03-02 08:10:00', 300), "
                "(3, 12, 502, NULL, '2026-03-10 09:00:00', 120), (4, 12, 502, NULL, '2026-03-17 00:00:00', 60), "
                "(5, 10, 503, 40, '2026-03-12 09:00:00', 900)"));
    }

private slots:
    // Has to come before any report form is built, since the form takes its default dates from the
    // clock.
    void init() { Clock::setNow(now); }
    void cleanup()
    {
        // The shared models are single instances that outlive a test, so without this the subjects
        // of one test would show up in the next. Qt runs cleanup() after failed and skipped tests
        // as well.
        resetSharedModels();
        m_database.reset();
        TestDatabase::closeAll();
        Clock::reset();
    }

    void knownCards_data() { TestDatabase::driverRows(); }
    void knownCards()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(openOffice());
        AccessControlAdministrationForm form;
        ScriptedPrompt prompt;
        // Starts on another subject, so that ending on subject 1 can only come from the card.
        select(form, 12);
        QCOMPARE(currentId(form), 12);
        form.cardRead(QStringLiteral("AB12"));
        QCOMPARE(currentId(form), 1);
        QCOMPARE(prompt.asked(), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM subject_property")), 2);
        // The owner's properties are shown.
        QCOMPARE(form.propertyModel()->rowCount(), 2);

        // An owner the list lacks.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (30, 'Kasnije')")));
        // The card now leads to subject 30, but the form was built earlier and its list has no
        // such row. The code must then report the problem and leave subject 1 selected.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO subject_property (subject_id, name, value) VALUES (30, 'kartica', 'L9')")));
        LogCapture log;
        form.cardRead(QStringLiteral("L9"));
        QCOMPARE(log.count(QStringLiteral("kartica pronadjena ali nema vlasnika"), QtCriticalMsg), 1);
        QCOMPARE(currentId(form), 1);
    }

    void newCards_data() { TestDatabase::driverRows(); }
    void newCards()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(openOffice());
        AccessControlAdministrationForm form;
        ScriptedPrompt prompt;
        LogCapture log;
        // No row is current in a new form, so there is nobody to give the card to: an error is
        // logged and the user is not asked.
        form.cardRead(QStringLiteral("C1"));
        QCOMPARE(log.count(QStringLiteral("prvo odaberite subjekat"), QtCriticalMsg), 1);
        QCOMPARE(prompt.asked(), 0);

        // A quote in the code is stored and found as it is.
        select(form, 12);
        prompt.answer(QString());
        form.cardRead(QStringLiteral("x'1"));
        QCOMPARE(prompt.asked(), 1);
        QCOMPARE(prompt.questions().at(0).label, QStringLiteral("Da li želite da sačuvate izmjene"));
        QCOMPARE(prompt.questions().at(0).okText, QStringLiteral("Sačuvaj"));
        QCOMPARE(ownerOf(QStringLiteral("x'1")), QStringLiteral("12"));
        // Moves away from subject 12 first; otherwise the check below would pass even if the card
        // were not recognised.
        select(form, 1);
        form.cardRead(QStringLiteral("x'1"));
        QCOMPARE(currentId(form), 12);

        // A subject holding a card gets the new code in its place.
        select(form, 1);
        prompt.answer(QString());
        form.cardRead(QStringLiteral("N7"));
        QCOMPARE(ownerOf(QStringLiteral("N7")), QStringLiteral("1"));
        QVERIFY(ownerOf(QStringLiteral("AB12")).isEmpty());
        // Still two rows, the zone and one card: N7 took the place of AB12 instead of being added
        // beside it.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM subject_property WHERE subject_id = 1")), 2);

        // Cancelled: nothing written.
        prompt.cancel();
        form.cardRead(QStringLiteral("Q5"));
        QCOMPARE(log.count(QStringLiteral("Otkazan upis kartice "), QtDebugMsg), 1);
        QVERIFY(ownerOf(QStringLiteral("Q5")).isEmpty());
        QCOMPARE(ownerOf(QStringLiteral("N7")), QStringLiteral("1"));
    }

    void subjects_data() { TestDatabase::driverRows(); }
    void subjects()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(openOffice());
        AccessControlAdministrationForm form;
        ScriptedPrompt prompt;
        // Taken as the baseline instead of a fixed number. The count goes up by one with the new
        // subject, stays there after the cancelled deletion, and returns to the baseline once
        // subject 20 is deleted.
        const int rows = SubjectModel::instance()->rowCount();
        form.findChild<QPushButton *>(QStringLiteral("btnNewSubject"))->click();
        SubjectModel *model = SubjectModel::instance();
        QCOMPARE(model->rowCount(), rows + 1);
        const Record *added = model->rows.last();
        QCOMPARE(added->name(), QStringLiteral("Novi subjekat"));
        QCOMPARE(TestDatabase::value(
                     QStringLiteral("SELECT value FROM subject_property WHERE name = 'zona' AND subject_id = %1")
                         .arg(added->id()))
                     .toString(),
                 QStringLiteral("1"));

        LogCapture log;
        auto *remove = form.findChild<QPushButton *>(QStringLiteral("btnDeleteSubject"));
        // Adding a subject does not select it, so the delete button has no target here and must
        // stop before asking.
        remove->click();
        QCOMPARE(log.count(QStringLiteral("Odaberite subjekat koji zelite da obrisete"), QtCriticalMsg), 1);
        QCOMPARE(prompt.asked(), 0);

        select(form, 20);
        prompt.cancel();
        remove->click();
        QCOMPARE(prompt.asked(), 1);
        const Prompt::Question asked = prompt.questions().at(0);
        QCOMPARE(asked.label, QStringLiteral("Da li želite da obrišete subjekta?"));
        QCOMPARE(asked.okText, QStringLiteral("Obriši"));
        QCOMPARE(asked.cancelText, QStringLiteral("Odustani"));
        QCOMPARE(model->rowCount(), rows + 1);
        prompt.answer(QString());
        remove->click();
        QCOMPARE(model->rowCount(), rows);
        // The subject has to leave both the shared list and the table; checking one would not
        // prove the other.
        QCOMPARE(rowOf(20), -1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM subject WHERE id = 20")), 0);
    }

    void menu()
    {
        resetSharedModels();
        m_database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(m_database->open());
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Ana'), (12, 'Marko')")));
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO subject_property (subject_id, name, value) VALUES (12, 'kartica', 'K12')")));
        Relay relay;
        ObjectModel::instance()->registerObject(QStringLiteral("/"), &relay);
        AccessControlMenu menu;
        ObjectModel::instance()->registerObject(QStringLiteral("/ac-menu"), &menu);
        const QList<QAction *> actions = menu.actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Administracija"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Izvještaji"));

        actions.at(0)->trigger();
        // A QPointer turns null when its object is destroyed, which lets the test see the window
        // disappear without touching a dangling pointer.
        QPointer<AccessControlAdministrationForm> first = menu.administration();
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), QStringLiteral("Kontrola pristupa - podesavanja"));
        QCOMPARE(ObjectModel::instance()->findObject(QStringLiteral("/ac-menu/administration")), first.data());
        // While the window is open, asking for it again must return the same one and not create a
        // second.
        actions.at(0)->trigger();
        QCOMPARE(menu.administration(), first.data());

        first->close();
        // The window may still exist when close() returns, because its deletion can wait for the
        // event loop. The macro keeps handling events until the pointer is null, for at most 60
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!first, 60000);
        QVERIFY(!ObjectModel::instance()->findObject(QStringLiteral("/ac-menu/administration")));
        actions.at(0)->trigger();
        AccessControlAdministrationForm *second = menu.administration();
        QVERIFY(second);
        // K12 belongs to subject 12 in the rows inserted above. The test never connects the signal
        // to the reopened form itself, so this proves that the application does.
        emit relay.clipboardTextChanged(QStringLiteral("K12"));
        QCOMPARE(currentId(*second), 12);
        second->close();
        QTRY_VERIFY_WITH_TIMEOUT(!menu.administration(), 60000);

        // Every report request opens another window.
        actions.at(1)->trigger();
        actions.at(1)->trigger();
        // The windows are found among all top-level widgets, so the count of 2 holds only while no
        // other test leaves a report window alive. They are deleted here for the same reason.
        QList<SumByLocationForm *> reports;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *form = qobject_cast<SumByLocationForm *>(widget))
                reports.append(form);
        }
        QCOMPARE(reports.size(), 2);
        qDeleteAll(reports);
    }

    void reportForm()
    {
        SumByLocationForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Kontrola pristupa: Izvještaji"));
        QStringList items;
        for (int i = 0; i < form.reports()->count(); ++i)
            items.append(form.reports()->itemText(i));
        QCOMPARE(items,
                 (QStringList { QStringLiteral("Detaljno po događaju"), QStringLiteral("Sumarno po prisustvu"),
                                QStringLiteral("Statistika po lokaciji") }));
        // With the clock at 16 March 10:30 the range starts with the month and ends at the next
        // midnight. As the upper bound is exclusive, the whole current day is included.
        QCOMPARE(form.from()->dateTime(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
        QCOMPARE(form.until()->dateTime(), QDateTime(QDate(2026, 3, 17), QTime(0, 0)));
        // Numbers outside 0 to 2 give an empty statement, including the -1 that a combo box
        // reports when nothing is chosen.
        QCOMPARE(form.reportSql(3), QString());
        QCOMPARE(form.reportSql(-1), QString());
        // The texts as they run on the database, leading blank included.
        QVERIFY(form.reportSql(0).startsWith(QStringLiteral(" SELECT a.id, d.id as broj,  a.access_time as vrijeme")));
        QVERIFY(form.reportSql(0).endsWith(
            QStringLiteral("where (a.access_time >= :pFrom) and (a.access_time < :pUntil) and d.status = 'ok' "
                           "order by a.id ASC")));
        // This report filters on the document's date, whereas report 0 filters on the time of each
        // access. The same visit can therefore be complete in one and cut in the other.
        QVERIFY(form.reportSql(1).endsWith(QStringLiteral(
            "where (d.issue_date >= :pFrom) and (d.issue_date < :pUntil) and d.status = 'ok' group by d.id order "
            "by d.id ASC")));
        QVERIFY(form.reportSql(2).contains(QStringLiteral("round(STDDEV(a.duration)/60,2) as devijacija")));
        QVERIFY(form.reportSql(2).endsWith(QStringLiteral("group by l.id order by l.id ASC")));
    }

    void reportsOnMariaDb_data()
    {
        // Only one driver is listed, since the statistics report calls STDDEV, which SQLite does
        // not have built in.
        QTest::addColumn<QString>("driver");
        QTest::newRow("mysql") << QStringLiteral("QMYSQL");
    }
    void reportsOnMariaDb()
    {
        if (!accessDriverAvailable())
            return;
        QVERIFY(openOffice());
        QVERIFY(storeVisits());
        SumByLocationForm form;
        const auto run = [&form](int report) {
            form.reports()->setCurrentIndex(report);
            // The slot is called by name and runs before the call returns. If it is renamed this
            // still compiles, but the filter is no longer applied.
            QMetaObject::invokeMethod(&form, "on_applyFilter_clicked");
            return form.result();
        };
        // Report 0 takes the lower bound and leaves the upper one; open documents stay out.
        QSqlQueryModel *result = run(0);
        // Accesses 1, 2 and 3 remain: 4 falls on the excluded upper bound and 5 belongs to the
        // open document. The duration of access 1 is 600 seconds, hence 10.0 minutes in column 8.
        QCOMPARE(result->rowCount(), 3);
        QCOMPARE(result->headerData(1, Qt::Horizontal).toString(), QStringLiteral("broj"));
        QCOMPARE(result->index(0, 0).data().toInt(), 1);
        QCOMPARE(result->index(2, 0).data().toInt(), 3);
        QCOMPARE(result->index(0, 8).data().toDouble(), 10.0);
        // A visit without company and vehicle still has its line.
        QVERIFY(result->index(2, 3).data().isNull());

        QCOMPARE(run(1)->rowCount(), 2);
        // Document 501 lasted 600 + 300 = 900 seconds, which is 15 minutes. The pointer from
        // run(0) is used again, so the form has to keep one model object for its results.
        QCOMPARE(result->index(0, 6).data().toDouble(), 15.0);

        // Rows without an entry area share one line.
        result = run(2);
        // The groups are no area, 40 and 41, and MariaDB sorts NULL first in ascending order. The
        // first line covers accesses 3 and 4, so access 4 counts here although report 0 leaves it
        // out.
        QCOMPARE(result->rowCount(), 3);
        QVERIFY(result->index(0, 0).data().isNull());
        QCOMPARE(result->index(0, 2).data().toInt(), 2);
        QCOMPARE(result->index(1, 0).data().toString(), QStringLiteral("A1"));

        // With equal bounds no time can be at or after the first and also before the second, so
        // both reports must come back empty.
        form.until()->setDateTime(form.from()->dateTime());
        QCOMPARE(run(0)->rowCount(), 0);
        QCOMPARE(run(1)->rowCount(), 0);
    }

    void savedInShownOrder_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("mysql") << QStringLiteral("QMYSQL");
    }
    void savedInShownOrder()
    {
        // sheetRows() needs this tool; without it the test would fail later with a misleading row
        // count.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty(), "unzip is not installed");
        if (!accessDriverAvailable())
            return;
        QVERIFY(openOffice());
        QVERIFY(storeVisits());
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("report.xlsx"));
        QString suggested;
        // Replaces the file dialog, which would otherwise wait for a user. The handler refers to
        // local variables, so it is cleared right after the export, before any check can leave the
        // function.
        ExportTableView::setFileNameHandler([&](QWidget *, const QString &, const QString &proposed, const QString &) {
            suggested = proposed;
            return file;
        });
        SumByLocationForm form;
        QMetaObject::invokeMethod(&form, "on_applyFilter_clicked");
        // The query orders by ascending id, so only an export that follows the table's own sorting
        // gives 3, 2, 1.
        form.table()->sortByColumn(0, Qt::DescendingOrder);
        QMetaObject::invokeMethod(&form, "on_exportExcel_clicked");
        ExportTableView::setFileNameHandler({});
        QCOMPARE(suggested, QStringLiteral("./Detaljno po događaju 2026-03-01T00:00 - 2026-03-17T00:00.xlsx"));
        const QList<QStringList> rows = sheetRows(file);
        // One header row and the three accesses of report 0, which is the report chosen when the
        // form opens.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).mid(0, 3), (QStringList { "id", "broj", "vrijeme" }));
        QCOMPARE(rows.at(1).value(0), QStringLiteral("3"));
        QCOMPARE(rows.at(3).value(0), QStringLiteral("1"));
    }
};

// Creates a QApplication, which the widgets need, and runs the slots. The moc include below is
// required because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestAccessControlAdministration)
#include "tst_accesscontroladministration.moc"
