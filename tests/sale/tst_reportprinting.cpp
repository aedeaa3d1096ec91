/*
 * Checks printing and the table windows of PosCore against a small stored shop. A print call goes
 * from a document id through the log and the template on disk to the hook in
 * PosCore::reportPrinter, which writes a PDF into the test's temporary folder, and the tests read
 * that PDF back as text. The other tests count previews, or look for visible top-level views on a
 * given model. The current directory, the print hook and the models are shared by the whole
 * process, so init sets up the first two before each test and cleanup undoes everything in a fixed
 * order.
 */
#include "../documents/documentlists.h"
#include "../documents/reportfixture.h"
#include "catalogue/itemstockmodel.h"
#include "catalogue/taxmodel.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "documents/opendocumentmodel.h"
#include "documents/paymentsmodel.h"
#include "enginedatabase.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "gui/report/reportengine.h"
#include "logcapture.h"
#include "previewcloser.h"
#include "sale/documentreport.h"
#include "sale/poscore.h"
#include "users/shift.h"
#include "users/shiftusermodel.h"
#include "users/usermodel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Document 6 (invoice, number 5) with two lines; 7 (invoice) without number; 9 and 10 numbered of kinds that have
// no template; 8 open.
bool storeDocuments()
{
    // Runs before the inserts; if it fails, no row is written and the caller gets false.
    if (!migrateContacts())
        return false;
    const QStringList statements = {
        QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21), (2, 'PDV 7', 7)"),
        QStringLiteral("INSERT INTO item (id, code, name, price, tax_id) VALUES (1, 'A1', 'Majica', 3, 1)"),
        QStringLiteral("INSERT INTO document (id, type, number, code, issue_date, status) VALUES "
                       "(6, 'invoice', 5, 'R-5', '2026-03-15 10:00:00', 'ok'), "
                       "(7, 'invoice', 0, NULL, '2026-03-15 11:00:00', 'ok'), "
                       "(8, 'invoice', 0, NULL, '2026-03-15 11:30:00', 'open'), "
                       "(9, 'estimate', 3, 'P-3', '2026-03-15 12:00:00', 'ok'), "
                       "(10, '../x', 4, 'X-4', '2026-03-15 13:00:00', 'ok')"),
        QStringLiteral("INSERT INTO document_item (id, document_id, item_id, description, quantity, price) VALUES "
                       "(21, 6, 1, 'Majica plava', 2, 3), (22, 6, 1, 'Majica crna', 1, 3), "
                       "(23, 7, 1, 'Kapa zuta', 1, 4), (24, 8, 1, 'Majica', 1, 3)"),
    };
    // Stops at the first statement that fails. Rows of earlier statements stay, so after false the
    // database is only partly filled.
    for (const QString &statement : statements) {
        if (!TestDatabase::exec(statement))
            return false;
    }
    return true;
}

using enginedatabase::resetTables;

// Models are compared by address, so a view on another model with equal rows does not count.
// Hidden windows are left out, and a view inside another widget is not top-level and is not found
// either.
template<typename View> QList<View *> windowsOn(const QAbstractItemModel *model)
{
    QList<View *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *view = qobject_cast<View *>(widget);
        if (view && view->model() == model && view->isVisible())
            found.append(view);
    }
    return found;
}

// close() alone only hides a widget unless it is set to delete itself on closing, and that
// deletion is posted for later.
void closeAllWindows()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->close();
    // Deferred deletes normally wait for control to return to the event loop. Sending them here
    // makes such windows gone on return, which views() relies on when it checks its QPointer
    // straight afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestReportPrinting : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;
    // The current directory during a test, so relative paths such as data/report/invoice.lrxml end
    // up in it and vanish with it.
    std::unique_ptr<QTemporaryDir> installation;
    // Taken once before the first test, because init moves the process elsewhere each time.
    QString startDirectory;
    // What went to the printer: one PDF per print.
    QStringList printed;
    PreviewCloser previews;

    // Tests call this before they create a PosCore and return at once when it gives false.
    bool openShop() { return enginedatabase::open(database, storeDocuments); }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase keeps Qt Test from running the test functions, so a missing
        // tool shows up once with this hint and not as many unreadable PDFs.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext is missing: install poppler-utils");
        qRegisterMetaType<Document *>();
        startDirectory = QDir::currentPath();
    }
    void init()
    {
        // A fresh installation: no report files on disk yet.
        installation = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(installation->path()));
        // One object serves all test functions, so what an earlier test or data row counted has to
        // be cleared.
        printed.clear();
        previews.count = 0;
        // Stands in for the real printer. The lambda uses members of this object, so it must not
        // stay installed after the test.
        PosCore::reportPrinter = [this](LimeReport::ReportEngine *report) {
            // The number is the list's size before the append: the first print is print-0.pdf, the
            // second print-1.pdf, so a later print does not overwrite an earlier one.
            const QString pdf = installation->filePath(QStringLiteral("print-%1.pdf").arg(printed.size()));
            printed.append(pdf);
            return report->printToPDF(pdf);
        };
    }
    void cleanup()
    {
        // Windows go first, while the models they show still exist.
        closeAllWindows();
        PosCore::reportPrinter = nullptr;
        // The process leaves the temporary folder before it is removed, since some platforms
        // refuse to delete a current directory.
        QDir::setCurrent(startDirectory);
        installation.reset();
        // The tables are reset while the database is still there; the connections are closed last.
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    void printsNumberedDocuments_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("prints");
        QTest::addColumn<QString>("line");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "numbered") << driver.second << 6 << false << true << "Majica plava";
            QTest::newRow(driver.first + "without number") << driver.second << 7 << false << false << QString();
            // Same document as the row before: only the force flag turns the refusal into a print.
            QTest::newRow(driver.first + "without number, forced") << driver.second << 7 << true << true << "Kapa zuta";
            // No document 99 is stored. It is expected to end with the same warning as a document
            // without number.
            QTest::newRow(driver.first + "not stored") << driver.second << 99 << false << false << QString();
        }
    }
    void printsNumberedDocuments()
    {
        QFETCH(int, id);
        QFETCH(bool, force);
        QFETCH(bool, prints);
        QFETCH(QString, line);
        if (!openShop())
            return;
        PosCore engine;
        LogCapture log;
        // The second argument asks for a preview when true; false sends the report straight to the
        // hook.
        engine.printDocumentId(id, false, force);
        QVERIFY(log.contains(QStringLiteral("Printing document  %1").arg(id), QtDebugMsg));
        // Compared with !prints, so the warning must appear for a refused document and must be
        // absent for a printed one.
        QCOMPARE(log.contains(QStringLiteral("Dokument bez broja se ne može odštampati"), QtWarningMsg), !prints);
        QCOMPARE(printed.size(), prints ? 1 : 0);
        QCOMPARE(previews.count, 0);
        // Nothing was printed in the refused cases, and first() must not be called on an empty
        // list.
        if (!prints)
            return;
        const QString text = pdfText(printed.first());
        QVERIFY2(text.contains(line), qPrintable(text));
        // The report engine is the engine's child only while it prints.
        QVERIFY(engine.findChildren<LimeReport::ReportEngine *>().isEmpty());
    }

    // The report needs no engine: its log lines carry the owner's name, and the owner holds it only while it
    // prints.
    void reportOfAnyOwner_data() { TestDatabase::driverRows(); }
    void reportOfAnyOwner()
    {
        if (!openShop())
            return;
        QObject owner;
        // The log line shows this name in quotes before its text, which is what the check below
        // looks for.
        owner.setObjectName(QStringLiteral("stampa"));
        const DocumentReport report(&owner);
        LogCapture log;
        report.print(7, false, false);
        QVERIFY(log.contains(QStringLiteral("\"stampa\" Printing document  7"), QtDebugMsg));
        QVERIFY(log.contains(QStringLiteral("Dokument bez broja se ne može odštampati"), QtWarningMsg));
        QVERIFY(printed.isEmpty());
        // The same report object prints again after a refusal, so a refused print must leave it
        // usable.
        report.print(6, false, false);
        QCOMPARE(printed.size(), 1);
        QVERIFY(pdfText(printed.first()).contains(QStringLiteral("Majica plava")));
        QVERIFY(owner.findChildren<LimeReport::ReportEngine *>().isEmpty());
    }

    // The first print of a kind puts its built-in template on disk; a site's edited file is used as it is.
    void templateOnDisk_data() { TestDatabase::driverRows(); }
    void templateOnDisk()
    {
        if (!openShop())
            return;
        PosCore engine;
        const QString file = QDir::current().filePath(QStringLiteral("data/report/invoice.lrxml"));
        // Shows that the file checked after the print was created by that print.
        QVERIFY(!QFile::exists(file));
        engine.printDocumentId(6, false);
        QVERIFY(QFile::exists(file));
        QCOMPARE(printed.size(), 1);

        QFile edited(file);
        // Opening for writing must not depend on the permissions the template was created with.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A minimal template: the dataset d reads the code of the document bound to :id, so for
        // document 6 the body becomes "Izmijenjeno R-5". That text can only come from the edited
        // file.
        edited.write("<report><dataset name=\"d\">SELECT code FROM document WHERE id = :id</dataset>"
                     "<body><html>Izmijenjeno ${d.code}</html></body></report>");
        // Closing flushes the text to disk before the next print reads the file.
        edited.close();
        engine.printDocumentId(6, false);
        QCOMPARE(printed.size(), 2);
        const QString text = pdfText(printed.last());
        QVERIFY2(text.contains(QStringLiteral("Izmijenjeno R-5")), qPrintable(text));
    }

    // A kind without template, or one that is no plain file name, prints nothing and writes nothing.
    void unknownKinds_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("file");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "estimate") << driver.second << 9 << "estimate.lrxml";
            // The file name is the document's type with .lrxml added, so type ../x gives
            // ../x.lrxml.
            QTest::newRow(driver.first + "outside the folder") << driver.second << 10 << "../x.lrxml";
        }
    }
    void unknownKinds()
    {
        QFETCH(int, id);
        QFETCH(QString, file);
        if (!openShop())
            return;
        PosCore engine;
        LogCapture log;
        // Once as a preview and once as a direct print; each call logs the load error once, which
        // makes the two counted below.
        engine.printDocumentId(id, true);
        engine.printDocumentId(id, false);
        QCOMPARE(log.count(QStringLiteral("greska ucitavanja definicije izvjestaja"), QtWarningMsg), 2);
        QVERIFY(log.contains(file, QtWarningMsg));
        QVERIFY(printed.isEmpty());
        // Gives the event loop time to show a preview that was only queued, so the zero below
        // means none came.
        QTest::qWait(150);
        QCOMPARE(previews.count, 0);
        // This is where data/report/../x.lrxml would lead, one folder above the templates.
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("data/x.lrxml"))));
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("data/report/") + file)));
    }

    // Printing after a close is a preview, asked through the signal.
    void autoPrintPreviews_data() { TestDatabase::driverRows(); }
    void autoPrintPreviews()
    {
        if (!openShop())
            return;
        PosCore engine;
        QSignalSpy asked(&engine, &PosCore::doPrintDocumentId);
        Document sale;
        sale.dbSelect(6);
        engine.autoPrintDocument(&sale);
        QCOMPARE(asked.count(), 1);
        // The arguments are the id, preview on and force off.
        QCOMPARE(asked.first(), (QList<QVariant> { 6, true, false }));
        // Checked without waiting: the preview has opened and been counted by the time
        // autoPrintDocument returns.
        QCOMPARE(previews.count, 1);
        QVERIFY(printed.isEmpty());
        // Without number: no preview at all.
        Document unnumbered;
        unnumbered.dbSelect(7);
        engine.autoPrintDocument(&unnumbered);
        // Here the wait is needed, since a late preview would otherwise go unnoticed and the count
        // would still be 1.
        QTest::qWait(150);
        QCOMPARE(previews.count, 1);
    }

    // A view twice is two windows on the one model; closing them leaves the model as it was.
    void views_data() { TestDatabase::driverRows(); }
    void views()
    {
        if (!openShop())
            return;
        PosCore engine;
        const int taxes = engine.taxModel()->rowCount();
        QCOMPARE(taxes, 2);
        engine.taxView();
        engine.taxView();
        const QList<QTableView *> windows = windowsOn<QTableView>(engine.taxModel());
        QCOMPARE(windows.size(), 2);
        // The windows have no parent, so nothing but their own closing deletes them before
        // cleanup.
        QVERIFY(!windows.first()->parent());
        // Turns null when the view is deleted, which tells a deleted window from one that is only
        // hidden.
        QPointer<QTableView> first = windows.first();
        closeAllWindows();
        QVERIFY(!first);
        QCOMPARE(TaxModel::instance(), engine.taxModel());
        QCOMPARE(engine.taxModel()->rowCount(), taxes);
        QCOMPARE(engine.taxModel()->index(0, 0).isValid(), true);

        engine.subjectView();
        QVERIFY(windowsOn<QTableView>(engine.subjectModel()).first()->isSortingEnabled());
        engine.stockView();
        QCOMPARE(windowsOn<QTableView>(engine.itemStockModel()).size(), 1);
        engine.shiftUserView();
        QCOMPARE(windowsOn<QTableView>(Shift::instance()->staff()).size(), 1);

        engine.paymentView();
        const QList<QListView *> lists = windowsOn<QListView>(PaymentsModel::instance());
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.first()->viewMode(), QListView::IconMode);
        QCOMPARE(lists.first()->iconSize(), QSize(64, 64));
        QCOMPARE(lists.first()->resizeMode(), QListView::Adjust);
    }

    // A double click in the unfinished documents opens the lines of that document.
    void unfinishedDocumentLines_data() { TestDatabase::driverRows(); }
    void unfinishedDocumentLines()
    {
        if (!openShop())
            return;
        PosCore engine;
        engine.unfinishedDocumentView();
        const QList<QTableView *> windows = windowsOn<QTableView>(engine.openDocumentModel());
        QCOMPARE(windows.size(), 1);
        QTableView *view = windows.first();
        // Finds document 8 by id and turns it into its position in rows, which is also its row in
        // the model; -1 means it is not listed.
        const int row = engine.openDocumentModel()->idMap.keys().indexOf(8) >= 0
            ? engine.openDocumentModel()->rows.indexOf(engine.openDocumentModel()->idMap.value(8))
            : -1;
        QVERIFY(row >= 0);
        LogCapture log;
        // An invalid index must end in a warning and not be used to look up a document.
        emit view->doubleClicked(QModelIndex());
        QVERIFY(log.contains(QStringLiteral("index"), QtWarningMsg));
        emit view->doubleClicked(engine.openDocumentModel()->index(row, 0));
        Document *open = engine.openDocumentModel()->at(row);
        const QList<QTableView *> lines = windowsOn<QTableView>(open->items);
        QCOMPARE(lines.size(), 1);
        // Document 8 has a single stored line, number 24.
        QCOMPARE(lines.first()->model()->rowCount(), 1);
        // The double clicks opened no second window on the documents themselves.
        QCOMPARE(windowsOn<QTableView>(engine.openDocumentModel()).size(), 1);
    }
};

QTEST_MAIN(TestReportPrinting)
#include "tst_reportprinting.moc"
