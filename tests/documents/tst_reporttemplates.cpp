/*
 * Prints stored documents through the built-in templates into PDF files, reads the text back and
 * compares it with what the page should say. Each test takes its database driver from a data row;
 * openShop() opens that database and stores the documents, and render() then loads a template,
 * sets the document id and writes the PDF. Document 6 has all its parts filled in, 7 leaves the
 * optional ones empty and 9 has enough lines for several pages. One test, lineDiscounts(), prints
 * nothing and prepares the template's data sets directly. The database is released after every
 * row.
 */
#include "gui/report/datamanager.h"
#include "gui/report/reportengine.h"
#include "gui/report/reporttemplate.h"
#include "logcapture.h"
#include "reportfixture.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The built-in A4 templates: what they print of a stored document, on both databases.
class TestReportTemplates : public QObject
{
    Q_OBJECT

private:
    // Held as a member so that the database outlives openShop() and stays open while the test
    // prints from it.
    std::unique_ptr<TestDatabase> database;
    QTemporaryDir output;

    // The running test needs a "driver" column in its data. On false the skip or failure is
    // already recorded, and the caller has only to return.
    bool openShop()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver)) {
            // The QSKIP and QFAIL macros contain a plain return, which does not compile in a
            // function returning bool, so the functions behind them are called instead.
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        TestDatabase::closeAll();
        database = std::make_unique<TestDatabase>(driver);
        if (!database->open() || !storeReportDocuments()) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

    // The document printed through the built-in template as a PDF; empty when it failed.
    QString render(const QString &file, int id, QStringList *warnings = nullptr)
    {
        LimeReport::ReportEngine engine;
        if (!engine.loadFromFile(QStringLiteral(":/data/report/") + file))
            return QString();
        // Selects the document to print, so it has to be set after the template is loaded and
        // before printing.
        engine.dataManager()->setReportVariable(QStringLiteral("id"), id);
        // The name holds only the template and the id, as in invoice.lrxml-6.pdf, so the run on
        // another driver writes to the same path.
        const QString pdf = output.filePath(QStringLiteral("%1-%2.pdf").arg(file).arg(id));
        if (!engine.printToPDF(pdf))
            return QString();
        // After a failure the caller's list stays as it was, which is why the tests check the path
        // before the warnings.
        if (warnings)
            *warnings = engine.lastWarnings();
        return pdf;
    }

private slots:
    void initTestCase()
    {
        // When initTestCase() fails QtTest runs none of the tests, so a missing program is
        // reported once, with the package to install.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext is missing: install poppler-utils");
    }
    void cleanup()
    {
        database.reset();
        TestDatabase::closeAll();
    }

    void invoice_data() { TestDatabase::driverRows(); }
    void invoice()
    {
        if (!openShop())
            return;
        QStringList warnings;
        // The amounts expected below come from one line: 3 pieces at 10.00 less 20% make 24.00,
        // 21% tax adds 5.04, and the total is 29.04. The discount of 7.26 is 20% of 3 times 12.10,
        // the price with tax.
        const QString pdf = render(QStringLiteral("invoice.lrxml"), 6, &warnings);
        QVERIFY(!pdf.isEmpty());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char(' '))));
        const QString text = simplified(pdfText(pdf));
        // Reading order of the page: the store and the customer blocks stand side by side.
        const QStringList expected = {
            "Racun",
            "Prodavac: 07 Kupac: 8",
            "Centar Kupac doo",
            "Adresa: Njegoseva 1 Adresa: Bulevar 2",
            "ID: 6 PIB: 02345678",
            "Broj dokumenta: 07-12 PDV: 30/31-12345-6",
            "Datum: 15.03.2026.",
            "Primio: Ana Anic",
            "Adresa: Podgorica",
            "JMBG: 0101990210000",
            "Telefon: 067111222",
            "ID broj: A-77",
            "Šifra Artikal Količina Cijena Popust % Porez % Ukupno",
            "Mjera Cij.+PDV Popust € Porez €",
            "A1 Majica plava 3.000 10.00 20% 21% 29.04",
            "kom 12.10 7.26 5.04",
            "Ukupno: 29.04",
            "Porez: 5.04",
            "Popust: 7.26",
            "Plaćanja:",
            "Gotovina 29.04 CKB POS R1",
            "Plan otplate (3 rata u iznosu od 40.00, 1 rata u iznosu od 25.00)",
            "15.04.2026. 40.00",
            "15.07.2026. 25.00",
            "Isporuka: Kurir",
            "Magacin",
            "Put 5",
            "Niksic",
            "Napomena: Hvala",
            "Fakturisao: Otpremio: Primio: MP",
            "Račun je važeći bez pečata!",
            "Strana",
            "1/1",
        };
        // Each part is searched for from the start of the match before it, so the parts must come
        // in order while other text may stand between them. That is why the list can name just the
        // first and the last of the four instalments.
        int at = 0;
        for (const QString &part : expected) {
            const int found = text.indexOf(part, at);
            QVERIFY2(found >= 0,
                     qPrintable(QStringLiteral("\"%1\" not after position %2 in:\n%3").arg(part).arg(at).arg(text)));
            at = found;
        }
    }

    void taxFree_data() { TestDatabase::driverRows(); }
    void taxFree()
    {
        if (!openShop())
            return;
        QStringList warnings;
        const QString pdf = render(QStringLiteral("invoice-tax-free.lrxml"), 6, &warnings);
        QVERIFY(!pdf.isEmpty());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char(' '))));
        const QString text = simplified(pdfText(pdf));
        // Here the amounts are without tax: 3 times 10.000 is 30.00, the 20% discount is 6.00 and
        // 24.00 remains.
        for (const char *part : { "ID dokumenta: 6", "Adresa: Njegoseva 1", "Centar",
                                  "Majica plava 3.000 kom 10.000 6.00 24.00", "Ukupno bez PDV-a: 24.00", "Popust: 6.00",
                                  "Isporuka: Kurir", "Napomena: Hvala", "Račun je važeći bez pečata!" })
            QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(QStringLiteral("%1 in\n%2").arg(part, text)));
        // The invoice template prints both blocks for this same document, so their absence here is
        // due to the template and not to the data.
        QVERIFY(!text.contains(QStringLiteral("Plaćanja:")));
        QVERIFY(!text.contains(QStringLiteral("Plan otplate")));
    }

    // No customer, contact, delivery, payments or instalments: the captions stand empty, nothing is missing.
    void emptyParts_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("file");
        // One row for each pair of driver and template. openShop() fetches the driver and the test
        // fetches the file; lineDiscounts() uses the same table.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "invoice") << driver.second << "invoice.lrxml";
            QTest::newRow(driver.first + "tax-free") << driver.second << "invoice-tax-free.lrxml";
            QTest::newRow(driver.first + "return") << driver.second << "return.lrxml";
        }
    }
    void emptyParts()
    {
        QFETCH(QString, file);
        if (!openShop())
            return;
        // Started after openShop(), so the log check below concerns the rendering and not the
        // setup of the database.
        LogCapture log;
        QStringList warnings;
        const QString pdf = render(file, 7, &warnings);
        QVERIFY(!pdf.isEmpty());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char(' '))));
        QVERIFY(!log.contains(QStringLiteral("nepoznata polja")));
        const QString text = simplified(pdfText(pdf));
        // The captions must be printed even with no value beside them, and "Majica crna" shows
        // that the document's own line is there.
        for (const char *part : { "Kupac:", "Primio:", "JMBG:", "Isporuka:", "Napomena:", "Majica crna" })
            QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(QStringLiteral("%1 in\n%2").arg(part, text)));
        QVERIFY(!text.contains(QStringLiteral("Plaćanja:")));
        QVERIFY(!text.contains(QStringLiteral("Plan otplate")));
    }

    // Every template declares the line discounts as a data set that runs on both databases and prints nothing.
    void lineDiscounts_data() { emptyParts_data(); }
    void lineDiscounts()
    {
        QFETCH(QString, file);
        if (!openShop())
            return;
        QFile source(QStringLiteral(":/data/report/") + file);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(source.readAll());
        LimeReport::ReportTemplate report;
        QString error;
        QVERIFY2(report.parse(text, &error), qPrintable(error));
        QVERIFY(report.dataSetNames().contains(QStringLiteral("did")));
        QStringList warnings;
        // Preparing the report without an engine runs its data sets on the open connection, so a
        // query that one of the databases rejects fails here with its error text.
        QVERIFY2(
            report.prepare({ { QStringLiteral("id"), 6 } }, Baza::instance()->threadConnection(), &error, &warnings),
            qPrintable(error));
        // The data set is declared, but no field placeholder and no dataset attribute in the
        // template refers to it, so its rows have no place on the page.
        QVERIFY(!text.contains(QStringLiteral("${did.")));
        QVERIFY(!text.contains(QStringLiteral("dataset=\"did\"")));
    }

    // Many lines run over several pages, each with the column headings and its page of the count.
    void pages_data() { TestDatabase::driverRows(); }
    void pages()
    {
        if (!openShop())
            return;
        const QString pdf = render(QStringLiteral("invoice.lrxml"), 9);
        QVERIFY(!pdf.isEmpty());
        // pdftotext ends each page with a form feed, so their number is the number of pages.
        const int pages = pdfText(pdf).count(QLatin1Char('\f'));
        // With a single page the loop below would say nothing about headings repeated after a page
        // break.
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        for (int page = 1; page <= pages; ++page) {
            const QString text = simplified(pdfText(pdf, page));
            QVERIFY2(text.contains(QStringLiteral("Šifra")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("%1/%2").arg(page).arg(pages)), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("Strana")));
        }
        const QString all = pdfText(pdf);
        // The space after the 1 keeps "Stavka 10" to "Stavka 19" from matching, so the first line
        // itself has to be there.
        QVERIFY(all.contains(QStringLiteral("Stavka 1 ")));
        QVERIFY(all.contains(QStringLiteral("Stavka 80")));
        // The total is looked for on the last page; 968.00 is 80 times 12.10.
        QVERIFY(simplified(pdfText(pdf, pages)).contains(QStringLiteral("Ukupno: 968.00")));
    }
};

QTEST_MAIN(TestReportTemplates)
#include "tst_reporttemplates.moc"
