/*
 * Exercises a print dialog: which choices it offers for a document and where each chosen print
 * goes. Invoices pass through PosCore::reportPrinter, which init() replaces with a function that
 * writes PDFs and notes the template names. Receipts land in the queue of a fake fiscal printer,
 * and the tests play the printer's part by emptying the queue and reporting completion. Each test
 * runs with a new temporary directory as the current one, because the dialog keeps its templates
 * under data/report there.
 */
#include "../documents/documentlists.h"
#include "../documents/reportfixture.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "enginedatabase.h"
#include "fakefiscalprinter.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fpreceipt.h"
#include "gui/report/reportengine.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "sale/documentprintform.h"
#include "sale/poscore.h"
#include "sale/receipt.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using enginedatabase::resetTables;

// Looks up a child of the form by object name and type. Callers use the result directly, so the
// names have to match those in the form.
template<typename T> T *part(QWidget *form, const char *name)
{
    return form->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

class TestDocumentPrintForm : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;
    // The directory is deleted from disk together with this object.
    std::unique_ptr<QTemporaryDir> installation;
    // Where the program was started, saved once so that cleanup() can return there.
    QString startDirectory;
    // The templates that went to the printer, in order, and their PDFs.
    QStringList printed;
    // Runs parallel to the template names: pdfs.at(1) is the output of printed.at(1).
    QStringList pdfs;

    // Opens the database of the current data row and stores the report documents. Document 6 can
    // still get a fiscal receipt, document 7 cannot. On false the tests return at once.
    bool openShop()
    {
        if (!enginedatabase::open(database, [] { return storeReportDocuments(0); }))
            return false;
        if (!enginedatabase::addClosureColumn())
            return false;
        // Document 7 has a fiscal receipt already.
        return TestDatabase::exec(QStringLiteral("UPDATE document SET fiscal_id = 55 WHERE id = 7"));
    }

private slots:
    void initTestCase()
    {
        // A failure here keeps all the tests from running, so a missing tool is reported once and
        // by name.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext is missing: install poppler-utils");
        startDirectory = QDir::currentPath();
    }
    void init()
    {
        installation = std::make_unique<QTemporaryDir>();
        // From here on relative paths lead into the empty directory, so no templates from an
        // earlier test are found.
        QVERIFY(QDir::setCurrent(installation->path()));
        printed.clear();
        pdfs.clear();
        // The hook is static and so applies to every form until cleanup() removes it.
        PosCore::reportPrinter = [this](LimeReport::ReportEngine *report) {
            printed.append(QFileInfo(report->reportFileName()).fileName());
            // The size is taken before the append, so the files are called print-0.pdf,
            // print-1.pdf and so on.
            pdfs.append(installation->filePath(QStringLiteral("print-%1.pdf").arg(pdfs.size())));
            // The result of writing the PDF is handed back as the result of printing.
            return report->printToPDF(pdfs.last());
        };
    }
    void cleanup()
    {
        // The function holds a pointer to this object and uses the temporary directory, so it is
        // removed before that directory goes.
        PosCore::reportPrinter = nullptr;
        // Has to come before the directory is deleted, since some platforms refuse to remove the
        // current directory.
        QDir::setCurrent(startDirectory);
        installation.reset();
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    void initialState()
    {
        DocumentPrintForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Štampa"));
        QCOMPARE(form.size(), QSize(421, 426));
        // With neither a printer nor a document there is nothing to fiscalise or print, yet the
        // non-fiscal box is still open to a tick; loadDocument() decides about it later.
        QVERIFY(!part<QCheckBox>(&form, "fiscal")->isEnabled());
        QVERIFY(part<QCheckBox>(&form, "nonfiscal")->isEnabled());
        QVERIFY(!part<QCheckBox>(&form, "nonfiscal")->isChecked());
        QVERIFY(!part<QCheckBox>(&form, "installment")->isEnabled());
        // Ticked from the start, so tests that want only a receipt, or nothing at all, have to
        // untick it.
        QVERIFY(part<QCheckBox>(&form, "invoice")->isChecked());
        QVERIFY(!part<QCheckBox>(&form, "invoice_tax_free")->isChecked());
        QVERIFY(!part<QToolButton>(&form, "print")->isEnabled());
        QVERIFY(!part<QToolButton>(&form, "preview")->isEnabled());
        QCOMPARE(part<QToolButton>(&form, "print")->text(), QStringLiteral("[Ctrl+P]\nŠtampaj"));
        // The text merely mentions the key. QAbstractButton::setText() clears the shortcut when
        // the text has no ampersand, so the form must set the shortcut after the text.
        QCOMPARE(part<QToolButton>(&form, "print")->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        QCOMPARE(part<QToolButton>(&form, "preview")->shortcut(), QKeySequence(Qt::Key_Return));
        QCOMPARE(part<QLabel>(&form, "document")->text(), QStringLiteral("Dokument:"));
    }

    // Which receipt choices a document gets: none without a printer, no second fiscal receipt.
    void choices_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("withPrinter");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("fiscal");
        QTest::addColumn<bool>("nonfiscal");
        // Three rows for each driver; first is the label that keeps the row names apart, second is
        // the driver itself.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "no printer") << driver.second << false << 6 << false << false;
            QTest::newRow(driver.first + "printer") << driver.second << true << 6 << true << true;
            // The fiscal id stored by openShop() rules out a second fiscal receipt, while the
            // non-fiscal one stays possible.
            QTest::newRow(driver.first + "printer, fiscalised") << driver.second << true << 7 << false << true;
        }
    }
    void choices()
    {
        QFETCH(bool, withPrinter);
        QFETCH(int, id);
        QFETCH(bool, fiscal);
        QFETCH(bool, nonfiscal);
        if (!openShop())
            return;
        // Declared before the form, so the printer outlives the form that points to it.
        FakeFiscalPrinter printer;
        DocumentPrintForm form;
        // The printer is added before the document is loaded, the order kept by all tests that use
        // both.
        if (withPrinter)
            form.addPrinter(&printer);
        form.loadDocument(id);
        QCOMPARE(form.documentId, id);
        // As a child of the form the loaded document is deleted with it.
        QCOMPARE(form.currentDocument->parent(), &form);
        QCOMPARE(part<QCheckBox>(&form, "fiscal")->isEnabled(), fiscal);
        QCOMPARE(part<QCheckBox>(&form, "nonfiscal")->isEnabled(), nonfiscal);
        // This box stays disabled in all the rows, with or without a printer.
        QVERIFY(!part<QCheckBox>(&form, "installment")->isEnabled());
        QVERIFY(part<QToolButton>(&form, "print")->isEnabled());
        QVERIFY(part<QToolButton>(&form, "preview")->isEnabled());
    }

    void summary_data() { TestDatabase::driverRows(); }
    void summary()
    {
        if (!openShop())
            return;
        DocumentPrintForm form;
        form.loadDocument(6);
        const QString text = part<QLabel>(&form, "document")->text();
        // Only the beginning and the end are compared; what stands between the date and the
        // supplier is left open.
        QVERIFY2(text.startsWith(QStringLiteral("ID: 6\nDatum: 2026-03-15")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\nDobavljac: Centar\nKupac: Kupac doo\nOpis: Prodaja\nNapomena: Hvala\n"
                                              "Ukupno: 29.04")),
                 qPrintable(text));
        // Without supplier and customer there are no such lines.
        DocumentPrintForm bare;
        bare.loadDocument(7);
        const QString plain = part<QLabel>(&bare, "document")->text();
        // An empty description or note keeps its label, unlike the supplier and customer, whose
        // whole lines are left out.
        QVERIFY2(plain.endsWith(QStringLiteral("\nOpis: \nNapomena: \nUkupno: 12.10")), qPrintable(plain));
        QVERIFY(!plain.contains(QStringLiteral("Dobavljac")));
        QVERIFY(!plain.contains(QStringLiteral("Kupac")));
    }

    void unknownDocument_data() { TestDatabase::driverRows(); }
    void unknownDocument()
    {
        if (!openShop())
            return;
        DocumentPrintForm form;
        // A null document must be accepted, even on a form that has not loaded one yet.
        form.setDocument(nullptr);
        // A successful load enables the buttons first, so the failed one has something to switch
        // off.
        form.loadDocument(6);
        LogCapture log;
        form.loadDocument(404);
        QVERIFY(log.contains(QStringLiteral("Nije pronadjen dokument  404"), QtCriticalMsg));
        QVERIFY(!part<QToolButton>(&form, "print")->isEnabled());
        QVERIFY(!part<QToolButton>(&form, "preview")->isEnabled());
    }

    // Both A4 choices: the invoice, then the one without VAT; the dialog closes after printing.
    void printsBothInvoices_data() { TestDatabase::driverRows(); }
    void printsBothInvoices()
    {
        if (!openShop())
            return;
        DocumentPrintForm form;
        form.loadDocument(6);
        // The ordinary invoice is ticked already, so this makes two prints.
        part<QCheckBox>(&form, "invoice_tax_free")->setChecked(true);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        LogCapture log;
        QTest::mouseClick(part<QToolButton>(&form, "print"), Qt::LeftButton);
        QCOMPARE(printed, (QStringList { "invoice.lrxml", "invoice-tax-free.lrxml" }));
        // Printing for real must leave the preview flag off.
        QVERIFY(!form.previewMode);
        QVERIFY(!form.isVisible());
        QVERIFY(log.contains(QStringLiteral("LimeReport last error"), QtDebugMsg));
        QVERIFY(simplified(pdfText(pdfs.at(0))).contains(QStringLiteral("Ukupno: 29.04")));
        // The two files differ in the total: 24.00 without VAT, and 29.04 in the first one, which
        // is 24.00 plus 21 percent.
        QVERIFY(simplified(pdfText(pdfs.at(1))).contains(QStringLiteral("Ukupno bez PDV-a: 24.00")));
    }

    void nothingChosen_data() { TestDatabase::driverRows(); }
    void nothingChosen()
    {
        if (!openShop())
            return;
        DocumentPrintForm form;
        form.loadDocument(6);
        part<QCheckBox>(&form, "invoice")->setChecked(false);
        // Shown first, so that being invisible at the end proves that print() closed it.
        form.show();
        LogCapture log;
        form.print();
        QVERIFY(printed.isEmpty());
        // The single message is the closing one about the last error, so an empty choice produces
        // no warning.
        QCOMPARE(log.messages().size(), 1);
        QVERIFY(log.contains(QStringLiteral("LimeReport last error"), QtDebugMsg));
        QVERIFY(!form.isVisible());
    }

    // A template removed from disk comes back from the resources; an edited one is used as it stands.
    void templatesOnDisk_data() { TestDatabase::driverRows(); }
    void templatesOnDisk()
    {
        if (!openShop())
            return;
        // Relative to the temporary directory that init() made current.
        const QString file = QDir::current().filePath(QStringLiteral("data/report/invoice.lrxml"));
        {
            DocumentPrintForm form;
            form.loadDocument(6);
            form.print();
        }
        // The file was not there before, so printing itself put the template on disk.
        QVERIFY(QFile::exists(file));
        QVERIFY(QFile::remove(file));
        {
            DocumentPrintForm form;
            form.loadDocument(6);
            form.print();
        }
        QVERIFY(QFile::exists(file));
        QCOMPARE(printed.size(), 2);
        // Files copied out of Qt resources are read-only, so write permission is needed before the
        // template can be edited.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile edited(file);
        QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The fixed word proves that the edited file was used, and the code 2026.07-12 that the
        // query received the id of the loaded document.
        edited.write("<report><dataset name=\"d\">SELECT code FROM document WHERE id = :id</dataset>"
                     "<body><html>OZNAKA-SAJTA ${d.code}</html></body></report>");
        edited.close();
        DocumentPrintForm form;
        form.loadDocument(6);
        form.print();
        QCOMPARE(printed.size(), 3);
        QVERIFY(pdfText(pdfs.last()).contains(QStringLiteral("OZNAKA-SAJTA 2026.07-12")));

        // A template that does not load is skipped with the warning; the other one still prints.
        edited.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // An unclosed tag, so the template cannot be parsed.
        edited.write("<nije izvjestaj>");
        edited.close();
        DocumentPrintForm both;
        both.loadDocument(6);
        part<QCheckBox>(&both, "invoice_tax_free")->setChecked(true);
        LogCapture log;
        both.print();
        QVERIFY(log.contains(QStringLiteral("greska ucitavanja definicije izvjestaja invoice.lrxml"), QtWarningMsg));
        QCOMPARE(printed.last(), QStringLiteral("invoice-tax-free.lrxml"));
        // Three prints before this one plus the tax-free invoice; the broken template never
        // reached the printer function.
        QCOMPARE(printed.size(), 4);
    }

    // The non-fiscal receipt outlives the dialog while the printer holds it, and goes once it is done.
    void nonFiscalReceipt_data() { TestDatabase::driverRows(); }
    void nonFiscalReceipt()
    {
        if (!openShop())
            return;
        FakeFiscalPrinter printer;
        // On the heap because the test deletes the form while the printer still holds the receipt.
        auto *form = new DocumentPrintForm;
        form->addPrinter(&printer);
        form->loadDocument(6);
        part<QCheckBox>(form, "nonfiscal")->setChecked(true);
        part<QCheckBox>(form, "invoice")->setChecked(false);
        form->print();
        QCOMPARE(printer.receiptQueue.size(), 1);
        FPReceipt *queued = printer.receiptQueue.first();
        // QPointer turns null when the receipt is deleted, which lets the test watch its lifetime
        // without owning it.
        QPointer<Receipt> receipt = qobject_cast<Receipt *>(queued->parent());
        QVERIFY(receipt);
        QVERIFY(!queued->fiscal);
        QCOMPARE(queued->id, 6u);
        QCOMPARE(queued->sales.size(), 1);
        delete form;
        // Carries out pending deleteLater() calls, which no event loop does at this point. A
        // receipt merely scheduled for deletion along with the form would be gone after this line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(receipt);
        QVERIFY(queued->isQueued());
        // The test stands in for the printer: it takes the receipt off the queue and then reports
        // it as done.
        printer.receiptQueue.clear();
        queued->notifyCompleted();
        // Keeps processing events while it waits, so a deferred deletion can take place.
        QTRY_VERIFY_WITH_TIMEOUT(!receipt, 60000);

        // Without a printer nothing is sent.
        DocumentPrintForm bare;
        bare.loadDocument(6);
        // Without a printer the box is disabled, so it is enabled by hand to reach the check
        // inside print().
        part<QCheckBox>(&bare, "nonfiscal")->setEnabled(true);
        part<QCheckBox>(&bare, "nonfiscal")->setChecked(true);
        LogCapture log;
        bare.print();
        QVERIFY(log.contains(QStringLiteral("Odabrana stampa fiskalnog bloka a fiskalni stampac nije postavljen"),
                             QtWarningMsg));
    }

    // A ticked fiscal receipt goes to the engine, which keeps the number; without an engine nothing is sent.
    void fiscalReceipt_data() { TestDatabase::driverRows(); }
    void fiscalReceipt()
    {
        if (!openShop())
            return;
        // Outside the block and ahead of the engine, so the printer outlives everything that
        // refers to it.
        FakeFiscalPrinter printer;
        {
            // The first half depends on no engine being left over from another test.
            QVERIFY(!PosCore::instance());
            DocumentPrintForm form;
            form.addPrinter(&printer);
            form.loadDocument(6);
            part<QCheckBox>(&form, "fiscal")->setChecked(true);
            part<QCheckBox>(&form, "invoice")->setChecked(false);
            LogCapture log;
            form.print();
            QVERIFY(log.contains(QStringLiteral("Odabran fiskalni racun a kasa nije podesena"), QtWarningMsg));
            QVERIFY(printer.receiptQueue.isEmpty());
        }
        PosCore engine;
        // The engine is given only an id, so the printer is registered under that id first.
        ObjectModel::instance()->registerObject(QStringLiteral("/fp-print"), &printer);
        engine.setFiscalPrinterId(QStringLiteral("/fp-print"));
        DocumentPrintForm form;
        form.addPrinter(&printer);
        form.loadDocument(6);
        part<QCheckBox>(&form, "fiscal")->setChecked(true);
        part<QCheckBox>(&form, "invoice")->setChecked(false);
        form.print();
        QCOMPARE(printer.receiptQueue.size(), 1);
        // The queued receipt is the engine's own, whereas the non-fiscal one hangs on a separate
        // Receipt object.
        QCOMPARE(printer.receiptQueue.first(), engine.receipt());
        QVERIFY(engine.receipt()->fiscal);
        QCOMPARE(engine.receipt()->id, 6u);
        // The engine works on a document of its own, so it does not depend on the dialog's copy,
        // which is deleted with the form.
        QVERIFY(engine.pendingDocument() != form.currentDocument);
        // The engine's receipt ends as the printer says; the number lands on the stored document.
        printer.receiptQueue.clear();
        // The number is set and the queued flag cleared before completion is reported, so both are
        // in place when the engine reacts to it.
        engine.receipt()->setFiscalId(77);
        engine.receipt()->setQueued(false);
        engine.receipt()->notifyCompleted();
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT fiscal_id FROM document WHERE id = 6")).toInt(), 77);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated code has to be included
// after it.
QTEST_MAIN(TestDocumentPrintForm)
#include "tst_documentprintform.moc"
