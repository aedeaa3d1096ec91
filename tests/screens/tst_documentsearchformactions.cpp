/*
 * Drives the document search form through its buttons and slots, and checks what each action
 * leaves behind in the database row, the list cell, the log and the prompts shown. Most tests come
 * as a data function plus a body, so a scenario is a table row repeated for each database driver.
 * A body opens the shop database first and ends early if that fails, then applies changes to the
 * stored document, builds the form and selects a row by id. Prompt and log recorders are set up
 * before the action, because they have to exist when it runs. Tests of reports replace the static
 * output hook of the form to collect the finished report.
 */
#include "documentsearch.h"

// The actions of the document search on the selected document: receipts, duplicate, reports and the multi-row
// delete.
class TestDocumentSearchFormActions : public QObject
{
    Q_OBJECT

private:
    DocumentSearchFixture fixture;

private slots:
    // Runs once, before the first test, so that Document pointers can be carried as arguments of
    // queued signals.
    void initTestCase() { qRegisterMetaType<Document *>(); }
    // Qt Test calls this before every data row, not just once per test function. A failed check
    // here keeps the row's body from running.
    void init() { QVERIFY(fixture.init()); }
    void cleanup() { fixture.cleanup(); }

    // The order of refusals matters as much as their texts: an open document is refused as open
    // even if it also has a fiscal id.
    void fiscalReceipt_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("id");
        // Assignments spliced into an UPDATE of the document before the form is built; empty
        // leaves the row as the fixture made it.
        QTest::addColumn<QString>("preset");
        // The text the user must be told; empty means that the receipt has to be printed.
        QTest::addColumn<QString>("refusal");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "open document")
                << driver.second << 2 << ""
                << "Dokument je otvoren, fiskalizacija je dozvoljena samo na formi za prodaju";
            // Both reasons to refuse apply here, and the expected text is the one for the open
            // state, so that check has to come first.
            QTest::newRow(driver.first + "open document of a fiscal type, already fiscalised")
                << driver.second << 2 << "fiscal_id = 9"
                << "Dokument je otvoren, fiskalizacija je dozvoljena samo na formi za prodaju";
            QTest::newRow(driver.first + "fiscalised") << driver.second << 7 << ""
                                                       << "Dokument je vec fiskalizovan";
            // A fiscal id of -1 blocks printing just as a real receipt number does; a test for
            // positive ids alone would let this document through.
            QTest::newRow(driver.first + "marked fiscalised by hand") << driver.second << 1 << "fiscal_id = -1"
                                                                      << "Dokument je vec fiskalizovan";
            QTest::newRow(driver.first + "type not fiscal") << driver.second << 6 << ""
                                                            << "Ova vrsta dokumenta se ne fiskalizuje";
            QTest::newRow(driver.first + "printed") << driver.second << 1 << ""
                                                    << "";
            // Document 1 again, moved to type 4. The empty refusal means that a type which cannot
            // be looked up must not block the receipt.
            QTest::newRow(driver.first + "unknown type counts as fiscal") << driver.second << 1 << "type_id = 4"
                                                                          << "";
        }
    }
    // Clicks the receipt button once and follows one of two paths. With a refusal expected, it
    // checks log, message, printer calls and the untouched fiscal id; otherwise it waits for the
    // printer's number to arrive in the list and in the database.
    void fiscalReceipt()
    {
        QFETCH(int, id);
        QFETCH(QString, preset);
        QFETCH(QString, refusal);
        if (!fixture.openShop())
            return;
        if (!preset.isEmpty())
            QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET %1 WHERE id = %2").arg(preset).arg(id)));
        // Declared ahead of the form, so it is destroyed after it, and the engine and printer
        // outlive the form that uses them.
        Shop shop;
        QVERIFY(shop.start());
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        QVERIFY(select(form.get(), id));
        // Read after the preset, so a row prepared with 9 or -1 is later compared with that value
        // and not with the fixture's.
        const QVariant fiscalId = documentValue(id, QStringLiteral("fiscal_id"));
        ScriptedPrompt prompt;
        LogCapture log;
        w<QToolButton>(form, "printReceipt")->click();
        if (!refusal.isEmpty()) {
            QVERIFY(log.contains(refusal, QtCriticalMsg));
            // Told to the user as well.
            QCOMPARE(prompt.asked(), 1);
            QCOMPARE(prompt.questions().first().kind, Prompt::Message);
            // Only the end is compared, since the label may carry text in front of the refusal.
            QVERIFY2(prompt.questions().first().label.endsWith(refusal), qPrintable(prompt.questions().first().label));
            QTest::qWait(100);
            // The wait before this runs the event loop, giving a receipt queued by mistake time to
            // reach the printer. Without it the absence of the call would prove nothing.
            QVERIFY(!shop.printer.calls.join(QLatin1Char(' ')).contains(QStringLiteral("registerSale")));
            QCOMPARE(documentValue(id, QStringLiteral("fiscal_id")), fiscalId);
            return;
        }
        QVERIFY(log.contains(QStringLiteral("Pokrenuta ručna fiskalizacija dokumenta %1").arg(id), QtDebugMsg));
        // The printer's number is stored and the list refreshed when the engine reports the receipt.
        QTRY_COMPARE_WITH_TIMEOUT(cell(form.get(), id, 8).toInt(), 500, 60000);
        // The cell alone could be right while the row was never saved, so the stored value is read
        // separately.
        QCOMPARE(documentValue(id, QStringLiteral("fiscal_id")).toInt(), 500);
    }

    // No printer: nothing printed, the loaded document let go (sanitizer build).

    // No printer: nothing printed, the loaded document let go (sanitizer build).
    void receiptsWithoutPrinter_data() { TestDatabase::driverRows(); }
    // Uses a bare engine with no printer configured. Receipt and ticket must both be skipped with
    // an error, and a ticket without a selected row must be refused with a message.
    void receiptsWithoutPrinter()
    {
        if (!fixture.openShop())
            return;
        PosCore engine;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        QVERIFY(select(form.get(), 1));
        ScriptedPrompt prompt;
        LogCapture log;
        w<QToolButton>(form, "printReceipt")->click();
        w<QToolButton>(form, "printTicket")->click();
        // Two clicks, two entries: the receipt and the ticket each report the missing printer
        // once.
        QCOMPARE(log.count(QStringLiteral("Preskocen fiskalni racun (0), stampac nije podesen"), QtCriticalMsg), 2);
        QVERIFY(documentValue(1, QStringLiteral("fiscal_id")).isNull());
        w<QTableView>(form, "tableView")->clearSelection();
        // Forgets the entries of the first part, so the checks below can only match what the click
        // without a selection logs.
        log.clear();
        w<QToolButton>(form, "printTicket")->click();
        QVERIFY(log.contains(QStringLiteral("Potrebno je prvo odabrati dokument"), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral("Niste odabrali dokument"), QtCriticalMsg));
        // The recorder still holds whatever was asked earlier in this test, so the message of
        // interest is the last one, not the first.
        QVERIFY(prompt.questions().last().label.endsWith(QStringLiteral("Niste odabrali dokument")));
    }

    // A ticket asks nothing of the document's state.

    // A ticket asks nothing of the document's state.
    void ticket_data() { TestDatabase::driverRows(); }
    // Document 7 is the one fiscalReceipt sees refused as already fiscalised; here it must still
    // be queued. The shop is not started, and the receipt is inspected while it waits in the
    // engine, marked as not fiscal.
    void ticket()
    {
        if (!fixture.openShop())
            return;
        Shop shop;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        QVERIFY(select(form.get(), 7));
        w<QToolButton>(form, "printTicket")->click();
        QVERIFY(shop.engine.receipt()->isQueued());
        QVERIFY(!shop.engine.receipt()->fiscal);
        QCOMPARE(shop.engine.receipt()->id, 7u);
    }

    // The copy opens in the sales screen without number, code, fiscal and server ids; the source stays.

    // The copy opens in the sales screen without number, code, fiscal and server ids; the source stays.
    void duplicate_data() { TestDatabase::driverRows(); }
    // Duplicates document 1, checks which fields the copy keeps and which it drops, then saves the
    // copy and makes sure that the source and its lines are as before.
    void duplicate()
    {
        if (!fixture.openShop())
            return;
        PosCore engine;
        // The form deletes itself after the duplicate, so a smart pointer that owned it would
        // delete it twice. QPointer merely watches it and turns null when it is gone.
        QPointer<DocumentSearchForm> form(new DocumentSearchForm);
        form->show();
        // Gives the source a server id and a fiscal id, so that their absence in the copy shows
        // they were dropped and not just missing from the start.
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET remote_id = 88, fiscal_id = 41 WHERE id = 1")));
        QVERIFY(select(form, 1));
        // One string as a snapshot of the source. Where CONCAT returns NULL for a NULL argument, a
        // single unset column would empty it all; the UPDATE above fills two of them. Reading
        // through bytes gives the same text whether the driver delivers a string or a byte array.
        const QString source = QString::fromUtf8(
            TestDatabase::value(QStringLiteral("SELECT CONCAT(status, '|', number, '|', code, '|', fiscal_id, '|', "
                                               "remote_id) FROM document WHERE id = 1"))
                .toByteArray());
        LogCapture log;
        // Invoked by name, which works whatever the slot's access level; the call returns false if
        // no such slot exists, hence the check around it.
        QVERIFY(QMetaObject::invokeMethod(form, "on_duplicate_clicked"));
        QVERIFY(log.contains(QStringLiteral("Napravljen duplikat dokumenta:\n{"), QtDebugMsg));
        // The copy is taken from the engine's model and is used further down after the form has
        // been destroyed, so it must not belong to the form.
        Document *copy = engine.openDocumentModel()->current();
        QVERIFY(copy);
        // Id 0 stands for a document that has not been saved yet; the save below has to replace
        // it.
        QCOMPARE(copy->id(), 0);
        QCOMPARE(copy->status(), QStringLiteral("open"));
        // Invalid means unset. A 0 or an empty string left in one of these fields would fail here.
        for (const char *field : { "code", "number", "fiscal_id", "remote_id" })
            QVERIFY2(!copy->value(QLatin1String(field)).isValid(), field);
        QCOMPARE(copy->description(), QStringLiteral("prvi"));
        QCOMPARE(copy->customerId(), 2);
        QCOMPARE(copy->items->rowCount(), 1);
        QCOMPARE(copy->payments->rowCount(), 1);
        // The stand-alone window has closed itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Deferred deletion normally waits for the event loop, which this test does not enter at
        // this point; the posted event is therefore delivered by hand before the pointer is
        // checked.
        QVERIFY(!form);

        // Saved where it is shown, it is a new document with lines of its own.
        QVERIFY(engine.openDocumentModel()->saveCurrent());
        // The id was 0 until the save, so a value above 7 shows that a new row was inserted
        // instead of document 1 being overwritten.
        QVERIFY(copy->id() > 7);
        QCOMPARE(TestDatabase::value(
                     QStringLiteral("SELECT COUNT(*) FROM document_item WHERE document_id = %1").arg(copy->id()))
                     .toInt(),
                 1);
        // Guards against lines being moved to the copy instead of copied: the source must still
        // have its own.
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document_item WHERE document_id = 1")).toInt(), 1);
        const QString after = QString::fromUtf8(
            TestDatabase::value(QStringLiteral("SELECT CONCAT(status, '|', number, '|', code, '|', fiscal_id, '|', "
                                               "remote_id) FROM document WHERE id = 1"))
                .toByteArray());
        QCOMPARE(after, source);
    }

    // An embedded form stays in its owner's window after the duplicate, with its action bar.

    void templates_data()
    {
        // Covers a template that is previewed, one that is printed, a kind that has no template
        // and a kind whose name would lead out of the template folder.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("file"); // empty: nothing printed
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "return, previewed") << driver.second << 3 << true << "return.lrxml";
            QTest::newRow(driver.first + "invoice, printed") << driver.second << 1 << false << "invoice.lrxml";
            QTest::newRow(driver.first + "kind without template") << driver.second << 6 << true << "";
            // Document 9 is inserted by the test body with the type '../x'.
            QTest::newRow(driver.first + "kind that is a path") << driver.second << 9 << false << "";
        }
    }
    // Presses preview or print and looks at what reaches the output hook: one report with the
    // right file, mode and document id, or none at all and a warning in the log.
    void templates()
    {
        QFETCH(int, id);
        QFETCH(bool, preview);
        QFETCH(QString, file);
        if (!fixture.openShop())
            return;
        // Has to precede the form, so that the search can list the document. Put into a path below
        // data/report, its type would give data/report/../x.lrxml, that is data/x.lrxml, which is
        // one of the places checked below.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO document (id, type, number, issue_date, status) VALUES "
                                                  "(9, '../x', 8, '%1', 'ok')")
                                       .arg(day(0, QStringLiteral("07:00:00")))));
        // The hook fills this list by reference, so it has to stay alive as long as the form can
        // print.
        QList<Output> outputs;
        // Records the template file, the preview flag and the report's id variable; returning true
        // tells the form that the output succeeded.
        DocumentSearchForm::reportOutput = [&](LimeReport::ReportEngine *report, bool shown) {
            outputs.append({ report->reportFileName(), shown, report->dataManager()->variable(QStringLiteral("id")) });
            return true;
        };
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        QVERIFY(select(form.get(), id));
        LogCapture log;
        if (preview)
            w<QToolButton>(form, "preview")->click();
        else
            w<QToolButton>(form, "print")->click();
        if (file.isEmpty()) {
            QVERIFY(outputs.isEmpty());
            QVERIFY(log.contains(QStringLiteral("greska ucitavanja definicije izvjestaja"), QtWarningMsg));
            // Nothing is written outside the template folder.
            QVERIFY(!QFile::exists(fixture.installation->filePath(QStringLiteral("data/x.lrxml"))));
            QVERIFY(!QFile::exists(fixture.installation->filePath(QStringLiteral("x.lrxml"))));
            return;
        }
        QCOMPARE(outputs.size(), 1);
        QCOMPARE(outputs.first().file, QDir::currentPath() + QStringLiteral("/data/report/") + file);
        QVERIFY(QFile::exists(fixture.installation->filePath(QStringLiteral("data/report/") + file)));
        QCOMPARE(outputs.first().preview, preview);
        QCOMPARE(outputs.first().id.toInt(), id);
    }

    // The invoice template of the resources, rendered to paper as PDF.

    // The invoice template of the resources, rendered to paper as PDF.
    void invoiceToPdf_data() { TestDatabase::driverRows(); }
    // Renders for real instead of recording: the hook writes a PDF, whose text is then searched
    // for the name of an article.
    void invoiceToPdf()
    {
        // The tool that extracts the text is external, so the test is skipped and not failed where
        // it is not installed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is missing: install poppler-utils");
        if (!fixture.openShop())
            return;
        const QString pdf = fixture.installation->filePath(QStringLiteral("print.pdf"));
        // A preview request makes this return false without writing a PDF, so the test passes only
        // if the form asks for printing.
        DocumentSearchForm::reportOutput
            = [&](LimeReport::ReportEngine *report, bool shown) { return !shown && report->printToPDF(pdf); };
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        QVERIFY(select(form.get(), 1));
        LogCapture log;
        form->print();
        QVERIFY(!log.contains(QStringLiteral("Dokument nije odstampan")));
        QVERIFY(pdfText(pdf).contains(QStringLiteral("Majica plava")));
    }

    // With Control, print and preview open the print-choice dialog on the row the user sees; without an engine
    // none is shown.
    void selectPrint_data() { TestDatabase::driverRows(); }
    // Runs in three steps on one form: no engine, engine with Control held, engine without
    // Control. The dialog is modal, so a timer has to observe and close it while the click is
    // still being handled.
    void selectPrint()
    {
        if (!fixture.openShop())
            return;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        QList<int> shown;
        QList<FiscalPrinter *> printers;
        // The dialog's own event loop keeps this timer firing. Without it the clicks below would
        // wait for a user and never return.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&]() {
            // The cast gives null when no modal window is open or it is of another type, and such
            // a tick does nothing.
            if (auto *dialog = qobject_cast<DocumentPrintForm *>(QApplication::activeModalWidget())) {
                shown.append(dialog->documentId);
                printers.append(dialog->printer);
                dialog->reject();
            }
        });
        closer.start(20);
        QVERIFY(select(form.get(), 1));
        LogCapture log;
        // No engine exists yet, so the call must end with a logged error and no dialog.
        form->selectPrint();
        QVERIFY(log.contains(QStringLiteral("pos() model 0"), QtCriticalMsg));
        QVERIFY(shown.isEmpty());

        // Created after the form on purpose: the same form has to find this engine at the time of
        // the click, not remember that there was none when it was built.
        Shop shop;
        QList<Output> outputs;
        DocumentSearchForm::reportOutput = [&](LimeReport::ReportEngine *report, bool preview) {
            outputs.append(
                { report->reportFileName(), preview, report->dataManager()->variable(QStringLiteral("id")) });
            return true;
        };
        // Sorting can make the row in the view differ from the row in the model; the dialog must
        // still get id 7.
        w<QTableView>(form, "tableView")->sortByColumn(11, Qt::AscendingOrder);
        QVERIFY(select(form.get(), 7));
        QTest::mouseClick(w<QToolButton>(form, "print"), Qt::LeftButton, Qt::ControlModifier);
        QTest::mouseClick(w<QToolButton>(form, "preview"), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(shown, (QList<int> { 7, 7 }));
        // The dialog must be given the engine's own printer, once for print and once for preview.
        QCOMPARE(printers, (QList<FiscalPrinter *> { &shop.printer, &shop.printer }));
        // The timer rejects the dialog both times, so no report may have been produced.
        QVERIFY(outputs.isEmpty());
        // Without Control the template of the row's kind.
        QTest::mouseClick(w<QToolButton>(form, "preview"), Qt::LeftButton);
        // Still the two dialogs from before: the plain click goes straight to the output hook.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(outputs.size(), 1);
        QVERIFY(outputs.first().preview);
        QCOMPARE(outputs.first().id.toInt(), 7);
    }

    // Invoices are refused even when the answer would be yes, other kinds depend on the answer,
    // and a fiscal id blocks the delete whether it appeared before or after the list was loaded.
    void multiRowDelete_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("yes");
        // Expected after the action. Deleting sets the status and keeps the row, so the document
        // can still be read and listed.
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("fiscalised"); // 1: before the search, 2: after it; 0: never
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "invoice never") << driver.second << 1 << true << "ok" << 0;
            QTest::newRow(driver.first + "open invoice never") << driver.second << 2 << true << "open" << 0;
            QTest::newRow(driver.first + "return, cancelled") << driver.second << 3 << false << "ok" << 0;
            QTest::newRow(driver.first + "return, deleted") << driver.second << 3 << true << "deleted" << 0;
            QTest::newRow(driver.first + "estimate, deleted") << driver.second << 6 << true << "deleted" << 0;
            QTest::newRow(driver.first + "fiscalised return never") << driver.second << 3 << true << "ok" << 1;
            QTest::newRow(driver.first + "return fiscalised after the search never")
                << driver.second << 3 << true << "ok" << 2;
        }
    }
    // Selects one row, triggers the removal and compares database and list with the expected
    // status. It then branches into the fiscalised, invoice and ordinary cases, which differ in
    // what the user is asked or told.
    void multiRowDelete()
    {
        QFETCH(int, id);
        QFETCH(bool, yes);
        QFETCH(QString, status);
        QFETCH(int, fiscalised);
        if (!fixture.openShop())
            return;
        // One statement for both moments: run before the form is built or after the row is
        // selected.
        const QString fiscalise = QStringLiteral("UPDATE document SET fiscal_id = 12 WHERE id = %1").arg(id);
        if (fiscalised == 1)
            QVERIFY(TestDatabase::exec(fiscalise));
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        // Sorted: the row the user picked is the one changed.
        w<QTableView>(form, "tableView")->sortByColumn(0, Qt::AscendingOrder);
        QVERIFY(select(form.get(), id));
        // The list was loaded before this change and still shows the document without a fiscal id,
        // so only a condition in the database statement can stop the delete.
        if (fiscalised == 2)
            QVERIFY(TestDatabase::exec(fiscalise));
        ScriptedPrompt prompt;
        if (yes)
            prompt.answer(QString());
        else
            prompt.cancel();
        LogCapture log;
        QVERIFY(QMetaObject::invokeMethod(form.get(), "on_remove_clicked"));
        QVERIFY(log.contains(QStringLiteral("Pokrenuto brisanje dokumenata "), QtDebugMsg));
        QCOMPARE(documentValue(id, QStringLiteral("status")).toString(), status);
        // The list must agree with the database after a refusal or a cancel too, not just after a
        // delete.
        QCOMPARE(cell(form.get(), id, 7).toString(), status);
        if (fiscalised != 0) {
            // Refused before the question, or by the statement itself; told either way.
            const QString refusal = QStringLiteral("Dokument je fiskalizovan i ne može se obrisati (id = %1)").arg(id);
            QCOMPARE(prompt.questions().last().kind, Prompt::Message);
            QCOMPARE(prompt.questions().last().label, refusal);
            // With the fiscal id known beforehand there is just the refusal, 1 prompt. Set after
            // the search, the question comes first and the refusal follows, making 2.
            QCOMPARE(prompt.asked(), fiscalised == 1 ? 1 : 2);
            QVERIFY(!log.contains(QStringLiteral("Obrisan dokument ")));
            return;
        }
        // Holds for the ids in the data rows: 1 and 2 are the invoices, 3 and 6 are not.
        const bool invoice = id <= 2;
        QCOMPARE(log.contains(QStringLiteral("Brisanje nije dozvoljeno za dokument %1").arg(id), QtCriticalMsg),
                 invoice);
        // Either the refusal for an invoice or the question for other kinds, but not both.
        QCOMPARE(prompt.asked(), 1);
        if (invoice) {
            QCOMPARE(prompt.questions().first().kind, Prompt::Message);
            return;
        }
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.title, QStringLiteral("Brisanje dokumenta"));
        QCOMPARE(question.informativeText,
                 QStringLiteral("Da li ste sigurni da zelite da obrisete dokument id = %1?").arg(id));
        QCOMPARE(question.okText, QStringLiteral("obriši"));
        QCOMPARE(question.cancelText, QStringLiteral("odustani"));
        // A cancelled question must not leave a log entry claiming that the document was deleted.
        QCOMPARE(log.contains(QStringLiteral("Obrisan dokument "), QtDebugMsg), yes);
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestDocumentSearchFormActions)
#include "tst_documentsearchformactions.moc"
