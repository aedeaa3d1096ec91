/*
 * Checks the report path from XML template to printed page. ReportTemplate is tested by itself
 * with parse(), then prepare(), then the header or body HTML; ReportEngine is tested through
 * loading, setting variables and making a PDF whose text is read back with pdftotext. Faults are
 * split by stage: a malformed template fails when it is loaded, a bad statement or a variable that
 * was not set fails when the report is made, and an unknown plain placeholder gives just a
 * warning. Engine failures are expected both as the return value and in the log.
 */
#include "gui/report/datamanager.h"
#include "gui/report/reportengine.h"
#include "gui/report/reporttemplate.h"

#include "core/clock.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Items of document 7 on the first page, the total alone on the second.
const char *const invoice = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Racun">
  <page size="A5" orientation="portrait" margin="10"/>
  <dataset name="items">SELECT name, price FROM report_item WHERE document = :document ORDER BY id</dataset>
  <dataset name="total">SELECT SUM(price) AS amount, COUNT(*) AS line_count FROM report_item WHERE document = :document</dataset>
  <header><![CDATA[<p>Racun broj ${number} kupac ${buyer}</p>]]></header>
  <body>
    <html><![CDATA[<h3>Stavke</h3><table>]]></html>
    <repeat dataset="items"><![CDATA[<tr><td>${items.name}</td><td>${items.price}</td></tr>]]></repeat>
    <html><![CDATA[</table><p style="page-break-before: always">Ukupno ${total.amount} u ${total.line_count} stavke</p>]]></html>
  </body>
  <footer><![CDATA[<p>Strana ${page}/${pages}</p>]]></footer>
</report>
)";

// Returns the text of one page, or of the whole PDF when page is 0. The tool ends each page with a
// form feed, so counting '\f' counts pages. A failed run gives an empty string, in which nothing
// is found, so a check that some text is absent needs a positive check beside it.
QString pdfText(const QString &pdf, int page = 0)
{
    // Keeps the words of one printed line together, so whole phrases can be searched for.
    QStringList arguments { QStringLiteral("-layout") };
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    arguments << pdf << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    // waitForFinished() is also false when the program could not be started, so that case ends
    // here as well.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The name is fixed, so a second call for the same folder replaces the first template. The folder
// is deleted together with its QTemporaryDir, which therefore has to outlive the use of the path.
QString writeTemplate(const QTemporaryDir &dir, const QString &text)
{
    const QString path = dir.filePath(QStringLiteral("report.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(text.toUtf8());
    return path;
}

// Needs an open database that does not have the table yet. Document 7 gets three items, 1.20 +
// 1.00 + 3.50 = 5.70; the item of document 8 is there to show that it stays out. The name with
// "<sir>" tests the escaping of values from the database.
bool createItems()
{
    if (!TestDatabase::exec(QStringLiteral("CREATE TABLE report_item (id INTEGER PRIMARY KEY, document INTEGER, "
                                           "name VARCHAR(60), price DECIMAL(10,2))")))
        return false;
    const QStringList rows
        = { QStringLiteral("1, 7, 'Kafa espresso', 1.20"), QStringLiteral("2, 7, 'Voda 0.5 l', 1.00"),
            QStringLiteral("3, 8, 'Tudja stavka', 99.00"), QStringLiteral("4, 7, 'Sendvic <sir>', 3.50") };
    for (const QString &row : rows) {
        if (!TestDatabase::exec(QStringLiteral("INSERT INTO report_item VALUES (%1)").arg(row)))
            return false;
    }
    return true;
}

} // namespace

class TestReportEngine : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other tests, and a failure here stops the whole run. Without the tool
    // pdfText() would return empty strings and the failures would point at the engine.
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext is missing: install poppler-utils");
    }

    void rendersDataSetsToPdf_data() { TestDatabase::driverRows(); }
    void rendersDataSetsToPdf()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QVERIFY(createItems());
        QTemporaryDir dir;
        LimeReport::ReportEngine engine;
        QVERIFY(engine.loadFromFile(writeTemplate(dir, QString::fromUtf8(invoice))));
        // Bound to :document in both data sets of the template, while number and buyer are
        // placeholders in the header.
        engine.dataManager()->setReportVariable(QStringLiteral("document"), 7);
        engine.dataManager()->setReportVariable(QStringLiteral("number"), QStringLiteral("17-2026"));
        // Values are text, never markup, and never reach the statement.
        engine.dataManager()->setReportVariable(QStringLiteral("buyer"), QStringLiteral("<b>Ana</b>' OR 1=1"));
        const QString pdf = dir.filePath(QStringLiteral("racun.pdf"));
        QVERIFY2(engine.printToPDF(pdf), qPrintable(engine.lastError()));
        QVERIFY(engine.lastWarnings().isEmpty());

        const QString all = pdfText(pdf);
        // Two form feeds mean two pages, which comes from the page-break style on the total's
        // paragraph.
        QCOMPARE(all.count(QLatin1Char('\f')), 2);
        const QString first = pdfText(pdf, 1);
        const QString second = pdfText(pdf, 2);
        QVERIFY2(first.contains(QStringLiteral("Racun broj 17-2026 kupac <b>Ana</b>' OR 1=1")), qPrintable(first));
        QVERIFY(first.contains(QStringLiteral("Kafa espresso")));
        QVERIFY(first.contains(QStringLiteral("Voda 0.5 l")));
        QVERIFY(first.contains(QStringLiteral("Sendvic <sir>")));
        // The statement orders by id, so item 1 has to be printed above item 4.
        QVERIFY(first.indexOf(QStringLiteral("Kafa espresso")) < first.indexOf(QStringLiteral("Sendvic")));
        QVERIFY(first.contains(QStringLiteral("Strana 1/2")));
        QVERIFY(!all.contains(QStringLiteral("Tudja stavka")));
        // The placeholder has no format, so the sum of 5.70 is expected as "5.7" with each driver.
        // The count of 3 confirms that the row of document 8 was not added.
        QVERIFY2(second.contains(QStringLiteral("Ukupno 5.7 u 3 stavke")), qPrintable(second));
        QVERIFY(second.contains(QStringLiteral("Racun broj 17-2026")));
        QVERIFY(second.contains(QStringLiteral("Strana 2/2")));
    }

    // A long data set runs over as many pages as it needs, each with its header and footer.
    void longDataSetPaginates()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::exec(QStringLiteral("CREATE TABLE report_line (id INTEGER PRIMARY KEY)")));
        // Makes the rows 1 to 300 in one statement: the recursion starts at 1 and adds one while i
        // is below 300, so 300 is the last number made.
        QVERIFY(TestDatabase::exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                  "WHERE i < 300) INSERT INTO report_line SELECT i FROM n")));
        QTemporaryDir dir;
        LimeReport::ReportEngine engine;
        // The escaped tags turn into a real paragraph once the XML is read, so each row starts a
        // line of its own. It does the same job as the CDATA blocks in the invoice.
        QVERIFY(engine.loadFromString(QStringLiteral(
            "<report><dataset name=\"l\">SELECT id FROM report_line ORDER BY id</dataset>"
            "<header>Spisak</header><body><repeat dataset=\"l\">&lt;p&gt;Red ${l.id}&lt;/p&gt;</repeat></body>"
            "<footer>Strana ${page}/${pages}</footer></report>")));
        const QString pdf = dir.filePath(QStringLiteral("spisak.pdf"));
        QVERIFY2(engine.printToPDF(pdf), qPrintable(engine.lastError()));
        const QString all = pdfText(pdf);
        const int pages = all.count(QLatin1Char('\f'));
        // The exact number of pages depends on fonts and metrics, so only a lower limit is checked
        // and the number found is used below.
        QVERIFY2(pages > 2, qPrintable(QString::number(pages)));
        // The body rows read "Red" and a number, so "Spisak" can come only from the header: one
        // for each page.
        QCOMPARE(all.count(QStringLiteral("Spisak")), pages);
        // Both places are filled with the same number, which gives the footer of the last page,
        // for example "Strana 7/7" for seven pages.
        QVERIFY(all.contains(QStringLiteral("Strana %1/%1").arg(pages)));
        // A plain "Red 1" would also match "Red 10" or "Red 100", so the character after it is
        // part of the search.
        QVERIFY(all.contains(QStringLiteral("Red 1\n")) || all.contains(QStringLiteral("Red 1 ")));
        QVERIFY(all.contains(QStringLiteral("Red 300")));
    }

    // Each row has one fault, and its reason is the part of the message that tells it from the
    // others. They are found while loading: no variable is set and no database is opened.
    void templateFaults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not xml") << QStringLiteral("<report><body>") << QStringLiteral("red ");
        QTest::newRow("other root") << QStringLiteral("<html/>") << QStringLiteral("korijen mora biti <report>");
        QTest::newRow("no body") << QStringLiteral("<report/>") << QStringLiteral("nema <body>");
        QTest::newRow("unknown element") << QStringLiteral("<report><script/><body/></report>")
                                         << QStringLiteral("nepoznat element <script>");
        QTest::newRow("repeat of no set")
            << QStringLiteral("<report><body><repeat dataset=\"x\">a</repeat></body></report>")
            << QStringLiteral("nepoznatim skupom \"x\"");
        QTest::newRow("field of no set") << QStringLiteral("<report><body><html>${x.name}</html></body></report>")
                                         << QStringLiteral("nepoznatog skupa \"x\"");
        QTest::newRow("set twice") << QStringLiteral(
            "<report><dataset name=\"a\">SELECT 1</dataset><dataset name=\"a\">SELECT 2</dataset><body/></report>")
                                   << QStringLiteral("vec zadat");
        // A statement made of blanks counts as missing.
        QTest::newRow("set without statement")
            << QStringLiteral("<report><dataset name=\"a\"> </dataset><body/></report>") << QStringLiteral("nema upit");
        QTest::newRow("page size") << QStringLiteral("<report><page size=\"B9\"/><body/></report>")
                                   << QStringLiteral("nepoznata velicina strane");
    }
    void templateFaults()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        LogCapture log;
        LimeReport::ReportEngine engine;
        QVERIFY(!engine.loadFromString(text));
        QVERIFY2(engine.lastError().contains(reason), qPrintable(engine.lastError()));
        QVERIFY(log.contains(reason, QtCriticalMsg));
        // A report that did not load is not made either, and says so.
        QTemporaryDir dir;
        // Drops the loading error, so the next search can match only what printToPDF() logs.
        log.clear();
        // A failed load leaves the engine without a template. Printing then has to refuse before
        // it creates the file.
        QVERIFY(!engine.printToPDF(dir.filePath(QStringLiteral("x.pdf"))));
        QVERIFY(log.contains(QStringLiteral("predlozak nije ucitan"), QtCriticalMsg));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));
    }

    void missingTemplateIsLogged()
    {
        LogCapture log;
        LimeReport::ReportEngine engine;
        // The log line begins with the object name, followed by the path in brackets, so the name
        // is set before loading.
        engine.setObjectName(QStringLiteral("racun"));
        QVERIFY(!engine.loadFromFile(QStringLiteral("/nema/takvog/racun.xml")));
        QVERIFY(log.contains(QStringLiteral("racun (/nema/takvog/racun.xml): predlozak se ne moze otvoriti"),
                             QtCriticalMsg));
        QVERIFY(!engine.lastError().isEmpty());
    }

    // These templates load without error, as a statement is run only when the report is made. Each
    // row leaves one cause: the first sets the variable but names a missing table, the second uses
    // the table from createItems() but leaves the variable out.
    void renderFaults_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("setVariable");
        QTest::addColumn<QString>("reason");
        for (const auto &row : TestDatabase::drivers()) {
            QTest::newRow(row.first + "missing table")
                << row.second << QStringLiteral("SELECT name FROM nema_tabele WHERE document = :document") << true
                << QStringLiteral("skup \"items\": upit nije");
            QTest::newRow(row.first + "variable not set")
                << row.second << QStringLiteral("SELECT name FROM report_item WHERE document = :document") << false
                << QStringLiteral("varijabla \"document\" nije zadata");
        }
    }
    void renderFaults()
    {
        QFETCH(QString, driver);
        QFETCH(QString, statement);
        QFETCH(bool, setVariable);
        QFETCH(QString, reason);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QVERIFY(createItems());
        QTemporaryDir dir;
        LimeReport::ReportEngine engine;
        QVERIFY(engine.loadFromString(
            QStringLiteral("<report><dataset name=\"items\">%1</dataset><body><repeat dataset=\"items\">${items.name}"
                           "</repeat></body></report>")
                .arg(statement)));
        // Set after loading and before printing, the same order as in the invoice test.
        if (setVariable)
            engine.dataManager()->setReportVariable(QStringLiteral("document"), 7);
        LogCapture log;
        const QString pdf = dir.filePath(QStringLiteral("x.pdf"));
        QVERIFY(!engine.printToPDF(pdf));
        QVERIFY2(engine.lastError().contains(reason), qPrintable(engine.lastError()));
        QVERIFY(log.contains(reason, QtCriticalMsg));
        // A report that fails on its data must not leave a file behind that could be taken for a
        // finished one.
        QVERIFY(!QFile::exists(pdf));
    }

    // A plain name may be unknown: the report is still made, the placeholder becomes nothing, and
    // "A${nema}B" prints as "AB". A dotted name with an undeclared set, such as ${x.name}, is
    // different and is refused on loading.
    void unknownPlaceholdersRenderEmptyWithAWarning()
    {
        LimeReport::ReportEngine engine;
        QVERIFY(engine.loadFromString(QStringLiteral("<report><body><html>A${nema}B</html></body></report>")));
        LogCapture log;
        QTemporaryDir dir;
        QVERIFY(engine.printToPDF(dir.filePath(QStringLiteral("x.pdf"))));
        QCOMPARE(engine.lastWarnings(), QStringList { QStringLiteral("${nema}") });
        QVERIFY(log.contains(QStringLiteral("${nema}"), QtWarningMsg));
        QVERIFY(pdfText(dir.filePath(QStringLiteral("x.pdf"))).contains(QStringLiteral("AB")));
    }

    void unwritablePdfFails()
    {
        LimeReport::ReportEngine engine;
        QVERIFY(engine.loadFromString(QStringLiteral("<report><body><html>x</html></body></report>")));
        LogCapture log;
        QVERIFY(!engine.printToPDF(QStringLiteral("/nema/takvog/foldera/x.pdf")));
        QVERIFY(log.contains(QStringLiteral("PDF /nema/takvog/foldera/x.pdf nije napravljen"), QtCriticalMsg));
    }

    void printingWithoutPrinterFails()
    {
        // Skipped where a default printer exists, as the call would then send a real page to it.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a default printer");
        LimeReport::ReportEngine engine;
        QVERIFY(engine.loadFromString(QStringLiteral("<report><body><html>x</html></body></report>")));
        LogCapture log;
        QVERIFY(!engine.printReport());
        QVERIFY(engine.lastError().contains(QStringLiteral("nema podrazumijevanog stampaca")));
        QVERIFY(log.contains(QStringLiteral("nema podrazumijevanog stampaca"), QtCriticalMsg));
    }

    // The printer path lays out as the PDF does: a PDF printer stands in for a real one.
    void printsOnAGivenPrinter()
    {
        LimeReport::ReportEngine engine;
        QVERIFY(engine.loadFromString(
            QStringLiteral("<report><page size=\"A6\" orientation=\"landscape\"/><body><html>Na stampacu</html></body>"
                           "<footer>Strana ${page}/${pages}</footer></report>")));
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
        // The caller owns the printer and sets the output; the engine applies the template's page
        // to it. The orientation checked next was not set by this test, so it must come from the
        // template's page element.
        QVERIFY2(engine.printReport(&printer), qPrintable(engine.lastError()));
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        const QString text = pdfText(dir.filePath(QStringLiteral("p.pdf")));
        QVERIFY(text.contains(QStringLiteral("Na stampacu")));
        QVERIFY(text.contains(QStringLiteral("Strana 1/1")));
    }

    void previewPaintsThePages()
    {
        LimeReport::ReportEngine engine;
        QVERIFY(engine.loadFromString(QStringLiteral("<report title=\"Probni\"><body><html>x</html></body></report>")));
        QString title;
        // Has to be queued before previewReport(), which blocks until its dialog is closed. The
        // lambda writes to title by reference, and the call returns only after that, so the
        // variable is still alive.
        QTimer::singleShot(0, [&title]() {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            dialog->reject();
        });
        // A fallback: if the first timer finds no preview dialog, this one closes whatever modal
        // window is open after ten seconds, so the test fails on the title and does not hang.
        QTimer::singleShot(10000, []() {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        QVERIFY2(engine.previewReport(), qPrintable(engine.lastError()));
        QCOMPARE(title, QStringLiteral("Probni"));
    }

    // The expected texts are the HTML that bodyHtml() returns, not text read from a PDF, so
    // escaped characters appear as entities.
    void formats_data()
    {
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fixed 2") << "${v|fixed:2}" << QVariant(12.1) << "12.10";
        // Text that reads as a number is formatted like one.
        QTest::newRow("fixed 3 of text") << "${v|fixed:3}" << QVariant("10") << "10.000";
        // The small excess puts the value clearly above the midpoint, so the result does not hang
        // on how 29.045 is stored in binary.
        QTest::newRow("fixed rounds") << "${v|fixed:2}" << QVariant(29.045000001) << "29.05";
        // Two decimals are used when the format gives no number of digits.
        QTest::newRow("fixed without digits") << "${v|fixed}" << QVariant(3) << "3.00";
        // Significant digits are an upper limit and are not padded: 20.0 stays "20", while 12.3456
        // is cut to four digits and rounded to "12.35".
        QTest::newRow("significant whole") << "${v|sig:4}" << QVariant(20.0) << "20";
        QTest::newRow("significant fraction") << "${v|sig:4}" << QVariant(12.3456) << "12.35";
        QTest::newRow("date of text") << "${v|date:dd.MM.yyyy.}" << QVariant("2026-03-15 10:00:00") << "15.03.2026.";
        QTest::newRow("date only") << "${v|date:dd.MM.yyyy.}" << QVariant("2026-03-15") << "15.03.2026.";
        // The pattern contains colons itself, so only the first colon separates the format's name
        // from its argument.
        QTest::newRow("date time") << "${v|date:hh:mm:ss}" << QVariant(QDateTime(QDate(2026, 3, 15), QTime(9, 5, 7)))
                                   << "09:05:07";
        // The brackets show that a null value puts nothing between them, not "0.00" and not a
        // blank.
        QTest::newRow("empty stays empty") << "[${v|fixed:2}]" << QVariant() << "[]";
        // A value that is no number passes through unformatted and causes no warning.
        QTest::newRow("not a number") << "${v|fixed:2}" << QVariant("abc") << "abc";
        // Escaping still applies when the format could not be used, so markup in a value cannot
        // get into the page.
        QTest::newRow("escaped") << "${v|fixed:2}" << QVariant("<b>") << "&lt;b&gt;";
    }
    void formats()
    {
        QFETCH(QString, placeholder);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        LimeReport::ReportTemplate report;
        QString error;
        QVERIFY2(report.parse(QStringLiteral("<report><body><html>%1</html></body></report>").arg(placeholder), &error),
                 qPrintable(error));
        QStringList warnings;
        // An invalid connection is enough, because this template declares no data sets and so runs
        // no statement.
        QVERIFY(report.prepare({ { QStringLiteral("v"), value } }, QSqlDatabase(), &error, &warnings));
        QCOMPARE(report.bodyHtml(), shown);
        QVERIFY(warnings.isEmpty());
    }

    // Formats are checked by parse(), so a mistyped one is found before there are values to show.
    void unknownFormatIsRefused()
    {
        LimeReport::ReportTemplate report;
        QString error;
        QVERIFY(!report.parse(QStringLiteral("<report><body><html>${v|money:2}</html></body></report>"), &error));
        QVERIFY2(error.contains(QStringLiteral("nepoznat format \"money\"")), qPrintable(error));
    }

    void printTime()
    {
        // Fixes the time behind ${now}. The single digits of 7:08:09 show that the hour is padded
        // as well.
        Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(7, 8, 9)));
        LimeReport::ReportTemplate report;
        QString error;
        QStringList warnings;
        QVERIFY(report.parse(QStringLiteral("<report><header>${now|date:yyyy.MM.dd}</header>"
                                            "<body><html>${now|date:hh:mm:ss}</html></body></report>"),
                             &error));
        QVERIFY(report.prepare({}, QSqlDatabase(), &error, &warnings));
        // Put back ahead of the comparisons: a QCOMPARE that fails returns at once and would leave
        // the fixed time to the tests that follow.
        Clock::reset();
        QCOMPARE(report.headerHtml(), QStringLiteral("2026.12.17"));
        QCOMPARE(report.bodyHtml(), QStringLiteral("07:08:09"));
        QVERIFY(warnings.isEmpty());
    }

    // Rows joined by the separator; a section over an empty set is left out.
    void separatorAndCondition()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(createItems());
        LimeReport::ReportTemplate report;
        QString error;
        QStringList warnings;
        // Grouping by price gives three groups of one row, and ordering by the lowest id keeps
        // them as 1.20, 1.00, 3.50. The set "none" has no rows, so both sections that depend on it
        // are dropped, even the repeat over "g", which does have rows.
        QVERIFY2(report.parse(
                     QStringLiteral("<report><dataset name=\"g\">SELECT COUNT(*) AS n, price FROM report_item WHERE "
                                    "document = :document GROUP BY price ORDER BY MIN(id)</dataset>"
                                    "<dataset name=\"none\">SELECT id FROM report_item WHERE id = 0</dataset><body>"
                                    "<html>(</html><repeat dataset=\"g\" separator=\", \">${g.n} x ${g.price|fixed:2}"
                                    "</repeat><html>)</html><html when=\"none\">prazno</html>"
                                    "<repeat dataset=\"g\" when=\"none\">nikad</repeat></body></report>"),
                     &error),
                 qPrintable(error));
        QVERIFY(report.prepare({ { QStringLiteral("document"), 7 } }, Baza::instance()->threadConnection(), &error,
                               &warnings));
        // The separator stands between rows and not after the last: three rows, two commas, then
        // the closing bracket from the next section.
        QCOMPARE(report.bodyHtml(), QStringLiteral("(1 x 1.20, 1 x 1.00, 1 x 3.50)"));
        // A condition on an undeclared set is refused by parse(), just like a repeat over one.
        QVERIFY(!report.parse(QStringLiteral("<report><body><html when=\"x\">a</html></body></report>"), &error));
    }

    // The header's picture is drawn only when the site has put the file there.
    void headerPicture()
    {
        QTemporaryDir dir;
        const QString start = QDir::currentPath();
        // The picture's path is relative and is looked up from the current folder, so the test
        // moves into a temporary one where the file surely does not exist yet.
        QVERIFY(QDir::setCurrent(dir.path()));
        LimeReport::ReportTemplate report;
        QString error;
        QStringList warnings;
        const QString text = QStringLiteral(
            "<report><header "
            "picture=\"data/report/header.png\">Zaglavlje</header><body><html>x</html></body></report>");
        QVERIFY(report.parse(text, &error));
        QVERIFY(report.prepare({}, QSqlDatabase(), &error, &warnings));
        const QString without = report.headerHtml();
        QVERIFY(QDir().mkpath(QStringLiteral("data/report")));
        QImage picture(40, 10, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(QStringLiteral("data/report/header.png")));
        // The same parsed template is prepared again, now with the file in place. The different
        // header shows that the file is looked for on each prepare() and not once in parse().
        QVERIFY(report.prepare({}, QSqlDatabase(), &error, &warnings));
        const QString with = report.headerHtml();
        const QString pdf = dir.filePath(QStringLiteral("x.pdf"));
        LimeReport::ReportEngine engine;
        QVERIFY(engine.loadFromString(text));
        // Printed while the temporary folder is still current, or the picture would not be found.
        // The result is kept and checked at the end.
        const bool printed = engine.printToPDF(pdf);
        // The old folder is restored before the comparisons, since a failing one returns at once
        // and later tests would run in a deleted folder.
        QDir::setCurrent(start);
        QCOMPARE(without, QStringLiteral("Zaglavlje"));
        // The relative path has become a full file URL, so the picture is found wherever the HTML
        // is laid out.
        QVERIFY2(with.startsWith(QStringLiteral("<p><img src=\"file://")), qPrintable(with));
        QVERIFY(with.contains(QStringLiteral("data/report/header.png")));
        QVERIFY(with.endsWith(QStringLiteral("Zaglavlje")));
        QVERIFY(printed);
    }

    // The rows fix what counts as a variable in a statement: a colon followed by a name, outside
    // quotes.
    void statementVariables_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("names");
        // Digits and underscores belong to the name, and no space is needed in front of the colon.
        QTest::newRow("two") << QStringLiteral("SELECT * FROM t WHERE a = :first AND b=:second_2")
                             << QStringList { "first", "second_2" };
        // A repeated variable is listed once, at the place where it first appears.
        QTest::newRow("repeated") << QStringLiteral("SELECT :x, :x, :y") << QStringList { "x", "y" };
        // Text in single quotes, double quotes or backticks is passed over, so only :yes is left.
        QTest::newRow("quoted") << QStringLiteral("SELECT ':no', \":nor\", `:neither`, :yes") << QStringList { "yes" };
        // None of these is a variable: the first colon is inside quotes, the double colon is a
        // cast, and a name cannot start with a digit.
        QTest::newRow("time and cast") << QStringLiteral("SELECT '12:30', a::int, 1 :2") << QStringList();
        QTest::newRow("none") << QStringLiteral("SELECT 1") << QStringList();
    }
    void statementVariables()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, names);
        QCOMPARE(LimeReport::ReportTemplate::statementVariables(statement), names);
    }
};

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
