/*
 * Drives the document search form against a shop database and compares what an action leaves in
 * the document row, in the log and in the visible list. The data functions repeat their cases for
 * each database driver, and the fixture is set up again for each case. A test opens the shop, may
 * change a document by SQL, then builds the form, selects a document by id and triggers a slot or
 * button. Questions are answered by a scripted prompt that has to be ready before the action,
 * because the slot asks while it runs. Report output is caught by a static hook on the form, and
 * receipts go to the printer of the Shop helper.
 */
#include "documentsearch.h"

// The actions of the document search on the selected document: marks, numbering, receipts, duplicate, reports
// and the multi-row delete.
class TestDocumentSearchFormActions : public QObject
{
    Q_OBJECT

private:
    // One object serves the whole class; init() and cleanup() renew its content around each data
    // row, so a case may change documents or drop tables.
    DocumentSearchFixture fixture;

private slots:
    void initTestCase() { qRegisterMetaType<Document *>(); }
    // When this check fails, Qt Test skips the test function for that row.
    void init() { QVERIFY(fixture.init()); }
    void cleanup() { fixture.cleanup(); }

    // One row is one press of a mark: the slot, whether Control is held, the document and what
    // must be stored afterwards. With Control the finish, fiscal and remote marks work in reverse.
    void marks_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<bool>("control");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("preset"); // assignments of an UPDATE of the document before the form opens
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("refusal"); // empty: the mark is asked for
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("redated"); // the issue date becomes the moment of the mark
        const QByteArray ok("on_markOK_clicked");
        const QByteArray deleted("on_markDeleted_clicked");
        const QByteArray fiscal("on_markFiscal_clicked");
        const QByteArray remote("on_markRemoteId_clicked");
        const QByteArray number("on_generateCode_clicked");
        const QVariant null;
        for (const auto &driver : TestDatabase::drivers()) {
            // Puts the driver's name before the row name, so the same case can be told apart per
            // database. The values must be streamed in the order and with the types of the
            // addColumn() calls, which Qt Test checks at run time.
            const auto row = [&driver](const char *name, const QByteArray &slot, bool control, int id,
                                       const QString &preset, bool yes, const QString &column, const QVariant &stored,
                                       const QString &refusal, const QString &button, bool redated) {
                QTest::newRow(driver.first + name) << driver.second << slot << control << id << preset << yes << column
                                                   << stored << refusal << button << redated;
            };
            row("finish open", ok, false, 2, "", true, "status", "ok", "", "Zaključi dokument", true);
            row("finish, answered no", ok, false, 2, "", false, "status", "open", "", "Zaključi dokument", false);
            row("finish finished", ok, false, 1, "", true, "status", "ok", "Dokument je već označen kao završen", "",
                false);
            // A deleted document can be finished directly, without being reopened, and gets the
            // new date just as an open one does.
            row("finish deleted", ok, false, 1, "status = 'deleted'", true, "status", "ok", "", "Zaključi dokument",
                true);
            // Taking a document out of "ok" keeps its issue date, here and in "delete finished".
            // Deleting an open document does move the date.
            row("reopen finished", ok, true, 1, "", true, "status", "open", "", "Otvoriti dokument", false);
            row("reopen open", ok, true, 2, "", true, "status", "open", "Dokument je već označen kao otvoren", "",
                false);
            row("delete finished", deleted, false, 1, "", true, "status", "deleted", "", "Obriši dokument", false);
            // Delete has no reverse: with Control held the status still becomes "deleted" and the
            // same question is asked.
            row("delete open, control changes nothing", deleted, true, 2, "", true, "status", "deleted", "",
                "Obriši dokument", true);
            row("delete deleted", deleted, false, 1, "status = 'deleted'", true, "status", "deleted",
                "Dokument je već označen kao obrisan", "", false);
            // A mark by hand stores -1, which cannot be confused with a number such as the 314
            // that document 7 carries.
            row("fiscalised by hand", fiscal, false, 1, "", true, "fiscal_id", -1, "", "Označi fiskalizovan", false);
            row("fiscalised twice", fiscal, false, 7, "", true, "fiscal_id", 314, "Dokument je već fiskalizovan", "",
                false);
            // The reverse mark stores null rather than 0 and removes a real number too, here 314.
            row("not fiscalised", fiscal, true, 7, "", true, "fiscal_id", null, "", "Označi NEfiskalizovan", false);
            row("not fiscalised twice", fiscal, true, 1, "", true, "fiscal_id", null, "Dokument je već NEfiskalizovan",
                "", false);
            row("synchronised by hand", remote, false, 1, "", true, "remote_id", -1, "", "Označi kao sihronizovan",
                false);
            // Both null and 0 mean not synchronised, so the mark is not refused here and replaces
            // the 0 with -1.
            row("remote id 0 counts as not synchronised", remote, false, 1, "remote_id = 0", true, "remote_id", -1, "",
                "Označi kao sihronizovan", false);
            row("synchronised twice", remote, false, 1, "remote_id = 55", true, "remote_id", 55,
                "Dokument je već sinhronizovan", "", false);
            row("not synchronised", remote, true, 1, "remote_id = 55", true, "remote_id", null, "",
                "Označi kao NEsihronizovan", false);
            row("not synchronised twice", remote, true, 1, "", true, "remote_id", null, "Dokument nije sinhronizovan",
                "", false);
            // Document 3 gets number 1 although document 1 already has 5, so the new number is not
            // the highest of the table plus one.
            row("numbered", number, false, 3, "", true, "number", 1, "", "Generiši broj dokumenta", false);
            row("numbered twice", number, false, 1, "", true, "number", 5, "Dokument ima generisan broj", "", false);
        }
    }
    // Presses one mark and checks the stored column, the issue date, the question and the list. A
    // refused mark ends after the log check, one answered with no after the question check.
    void marks()
    {
        QFETCH(QByteArray, slot);
        QFETCH(bool, control);
        QFETCH(int, id);
        QFETCH(QString, preset);
        QFETCH(bool, yes);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, refusal);
        QFETCH(QString, button);
        QFETCH(bool, redated);
        if (!fixture.openShop())
            return;
        // Runs before the form is built, so the form already lists the changed document.
        if (!preset.isEmpty())
            QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET %1 WHERE id = %2").arg(preset).arg(id)));
        // Read after the preset and before the action, to have the old date for the rows that must
        // keep it.
        const QDateTime issued = documentValue(id, QStringLiteral("issue_date")).toDateTime();
        const QDateTime moment(QDate::currentDate(), QTime(13, 14, 15));
        // With the clock fixed to 13:14:15 today the new issue date can be compared exactly. The
        // moment has no milliseconds that a database column could drop.
        Clock::setNow(moment);
        PosCore engine;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        QVERIFY(select(form.get(), id));
        ScriptedPrompt prompt;
        if (yes)
            prompt.answer(QString());
        else
            prompt.cancel();
        LogCapture log;
        // The slot is invoked directly, without a mouse event that could carry the modifier, so
        // Control is simulated around the call and let go right after it.
        holdControl(form.get(), control);
        QVERIFY(QMetaObject::invokeMethod(form.get(), slot.constData()));
        holdControl(form.get(), false);

        const QVariant now = documentValue(id, column);
        // Null is checked apart, because as text it would equal an empty string. Other values are
        // compared as text, since drivers may return the same number in different types.
        if (stored.isNull())
            QVERIFY2(now.isNull(), qPrintable(now.toString()));
        else
            QCOMPARE(now.toString(), stored.toString());
        // "finish open" must show the fixed moment here; "reopen finished" and refused marks must
        // show the date read before.
        QCOMPARE(documentValue(id, QStringLiteral("issue_date")).toDateTime(), redated ? moment : issued);
        if (!refusal.isEmpty()) {
            // A refusal comes before the question: nobody is asked to confirm a mark that cannot
            // be made, and the reason is logged as critical.
            QCOMPARE(prompt.asked(), 0);
            QVERIFY(log.contains(refusal, QtCriticalMsg));
            return;
        }
        QCOMPARE(prompt.asked(), 1);
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.kind, Prompt::Confirm);
        QCOMPARE(question.title, QStringLiteral("Izmjena dokumenta"));
        QCOMPARE(question.okText, button);
        QCOMPARE(question.cancelText, QStringLiteral("Odustani"));
        // After a no, the unchanged column and date were already checked above, and the checks
        // below hold only for a mark that was made.
        if (!yes)
            return;
        // Fiscal marks carry the current day's closure, also when they take the fiscal id away.
        if (column == QLatin1String("fiscal_id"))
            QCOMPARE(documentValue(id, QStringLiteral("fiscal_closure_id")).toInt(), 4);
        // The list shows the stored state at once.
        const int shown = column == QLatin1String("status") ? 7
            : column == QLatin1String("fiscal_id")          ? 8
            : column == QLatin1String("remote_id")          ? 3
                                                            : 10;
        // The list positions are 7 for status, 8 for the fiscal id, 3 for the remote id and 10 for
        // the number. The cell is compared with the value read back from the database, so a stale
        // list fails.
        QCOMPARE(cell(form.get(), id, shown).toString(), now.toString());
    }

    // An empty refusal means that the receipt is printed. The other rows name the message that
    // must stop it.
    void fiscalReceipt_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("refusal");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "open document")
                << driver.second << 2 << ""
                << "Dokument je otvoren, fiskalizacija je dozvoljena samo na formi za prodaju";
            // Two reasons apply here, and the message shows which is tested first: the open status
            // wins over the fiscal id 9.
            QTest::newRow(driver.first + "open document of a fiscal type, already fiscalised")
                << driver.second << 2 << "fiscal_id = 9"
                << "Dokument je otvoren, fiskalizacija je dozvoljena samo na formi za prodaju";
            QTest::newRow(driver.first + "fiscalised") << driver.second << 7 << ""
                                                       << "Dokument je vec fiskalizovan";
            // The -1 of a mark by hand blocks printing just as a real fiscal number does.
            QTest::newRow(driver.first + "marked fiscalised by hand") << driver.second << 1 << "fiscal_id = -1"
                                                                      << "Dokument je vec fiskalizovan";
            QTest::newRow(driver.first + "type not fiscal") << driver.second << 6 << ""
                                                            << "Ova vrsta dokumenta se ne fiskalizuje";
            QTest::newRow(driver.first + "printed") << driver.second << 1 << ""
                                                    << "";
            QTest::newRow(driver.first + "unknown type counts as fiscal") << driver.second << 1 << "type_id = 4"
                                                                          << "";
        }
    }
    // Clicks the receipt button with a running shop. Refused rows must leave printer and fiscal id
    // alone; the others must end with the printer's number 500 in the list and in the database.
    void fiscalReceipt()
    {
        QFETCH(int, id);
        QFETCH(QString, preset);
        QFETCH(QString, refusal);
        if (!fixture.openShop())
            return;
        if (!preset.isEmpty())
            QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET %1 WHERE id = %2").arg(preset).arg(id)));
        Shop shop;
        QVERIFY(shop.start());
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        QVERIFY(select(form.get(), id));
        // Kept for the refused rows, where the id may be null, 9, 314 or -1 and has to stay what
        // it was.
        const QVariant fiscalId = documentValue(id, QStringLiteral("fiscal_id"));
        LogCapture log;
        w<QToolButton>(form, "printReceipt")->click();
        if (!refusal.isEmpty()) {
            QVERIFY(log.contains(refusal, QtCriticalMsg));
            // Printing does not finish within the click, so a sale sent by mistake could arrive
            // later. The wait gives it time to show up among the printer's calls.
            QTest::qWait(100);
            QVERIFY(!shop.printer.calls.join(QLatin1Char(' ')).contains(QStringLiteral("registerSale")));
            QCOMPARE(documentValue(id, QStringLiteral("fiscal_id")), fiscalId);
            return;
        }
        QVERIFY(log.contains(QStringLiteral("Pokrenuta ručna fiskalizacija dokumenta %1").arg(id), QtDebugMsg));
        // The printer's number is stored and the list refreshed when the engine reports the receipt.
        QTRY_COMPARE_WITH_TIMEOUT(cell(form.get(), id, 8).toInt(), 500, 10000);
        // Needs no wait of its own: once the cell reads 500 the row must already hold it.
        QCOMPARE(documentValue(id, QStringLiteral("fiscal_id")).toInt(), 500);
    }

    // No printer: nothing printed, the loaded document let go (sanitizer build).

    // No printer: nothing printed, the loaded document let go (sanitizer build).
    void receiptsWithoutPrinter_data() { TestDatabase::driverRows(); }
    // Both buttons end in the same message, hence the count of 2: the missing printer stops the
    // plain ticket as well as the fiscal receipt. Without a selection the request stops earlier,
    // with messages of its own.
    void receiptsWithoutPrinter()
    {
        if (!fixture.openShop())
            return;
        PosCore engine;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        QVERIFY(select(form.get(), 1));
        LogCapture log;
        w<QToolButton>(form, "printReceipt")->click();
        w<QToolButton>(form, "printTicket")->click();
        QCOMPARE(log.count(QStringLiteral("Preskocen fiskalni racun (0), stampac nije podesen"), QtCriticalMsg), 2);
        QVERIFY(documentValue(1, QStringLiteral("fiscal_id")).isNull());
        w<QTableView>(form, "tableView")->clearSelection();
        // Drops the messages of the two clicks above, so the checks below see only the click
        // without a selection.
        log.clear();
        w<QToolButton>(form, "printTicket")->click();
        QVERIFY(log.contains(QStringLiteral("Potrebno je prvo odabrati dokument"), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral("Niste odabrali dokument"), QtCriticalMsg));
    }

    // A ticket asks nothing of the document's state.

    // A ticket asks nothing of the document's state.
    void ticket_data() { TestDatabase::driverRows(); }
    // Uses document 7, whose fiscal receipt is refused because it already has a fiscal id. The
    // shop is not started, and the receipt is examined right after the click, while it is still
    // queued.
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
    // Follows the copy from the click to its own database row and compares the source before and
    // after.
    void duplicate()
    {
        if (!fixture.openShop())
            return;
        PosCore engine;
        // The form deletes itself during the test, so an owning pointer would delete it twice.
        // QPointer does not own it and becomes null when it is gone.
        QPointer<DocumentSearchForm> form(new DocumentSearchForm);
        form->show();
        // Gives the source both ids, so their absence in the copy means something. In MySQL a
        // single null part would also turn the whole CONCAT below into null and make the
        // comparison empty.
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET remote_id = 88, fiscal_id = 41 WHERE id = 1")));
        QVERIFY(select(form, 1));
        const QString source = QString::fromUtf8(
            TestDatabase::value(QStringLiteral("SELECT CONCAT(status, '|', number, '|', code, '|', fiscal_id, '|', "
                                               "remote_id) FROM document WHERE id = 1"))
                .toByteArray());
        LogCapture log;
        QVERIFY(QMetaObject::invokeMethod(form, "on_duplicate_clicked"));
        QVERIFY(log.contains(QStringLiteral("Napravljen duplikat dokumenta:\n{"), QtDebugMsg));
        // The copy arrives as the current document of the engine's open documents, not as a return
        // value of the slot.
        Document *copy = engine.openDocumentModel->current();
        QVERIFY(copy);
        // Id 0 means that the copy has no database row yet; it exists in memory until
        // saveCurrent() below.
        QCOMPARE(copy->id(), 0);
        QCOMPARE(copy->status(), QStringLiteral("open"));
        // An invalid value means that the field is not set at all, which asks more than a null
        // would.
        for (const char *field : { "code", "number", "fiscal_id", "remote_id" })
            QVERIFY2(!copy->value(QLatin1String(field)).isValid(), field);
        QCOMPARE(copy->description(), QStringLiteral("prvi"));
        QCOMPARE(copy->customerId(), 2);
        QCOMPARE(copy->items->rowCount(), 1);
        QCOMPARE(copy->payments->rowCount(), 1);
        // The stand-alone window has closed itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A deferred deletion waits for the event loop, which this test does not return to.
        // Sending the posted event by hand carries it out, and the pointer turns null.
        QVERIFY(!form);

        // Saved where it is shown, it is a new document with lines of its own.
        QVERIFY(engine.openDocumentModel->saveCurrent());
        // The ids up to 7 belong to documents of the shop, so a higher one shows that a row was
        // inserted and none overwritten.
        QVERIFY(copy->id() > 7);
        QCOMPARE(TestDatabase::value(
                     QStringLiteral("SELECT COUNT(*) FROM document_item WHERE document_id = %1").arg(copy->id()))
                     .toInt(),
                 1);
        // The source still has its one line, so saving the copy added a line and did not move the
        // old one over.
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
        // The template is named after the document's type: a return uses return.lrxml, an invoice
        // invoice.lrxml.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("file"); // empty: nothing printed
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "return, previewed") << driver.second << 3 << true << "return.lrxml";
            QTest::newRow(driver.first + "invoice, printed") << driver.second << 1 << false << "invoice.lrxml";
            QTest::newRow(driver.first + "kind without template") << driver.second << 6 << true << "";
            // The type of document 9 is "../x". Joined to data/report/ it would lead to
            // data/x.lrxml, outside the template folder, so no report may come of it.
            QTest::newRow(driver.first + "kind that is a path") << driver.second << 9 << false << "";
        }
    }
    // Checks which template a document leads to, through the preview or the print button, without
    // showing or printing a report.
    void templates()
    {
        QFETCH(int, id);
        QFETCH(bool, preview);
        QFETCH(QString, file);
        if (!fixture.openShop())
            return;
        // Inserted before the form is built, so the form can list and select it.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO document (id, type, number, issue_date, status) VALUES "
                                                  "(9, '../x', 8, '%1', 'ok')")
                                       .arg(day(0, QStringLiteral("07:00:00")))));
        QList<Output> outputs;
        // Stands in for the real output and returns true as if it had worked. The hook is static
        // but refers to the local list, so it must not be called after this function ends.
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
        // The engine gets an absolute path built from the working directory. The next check finds
        // the same file under the installation folder, so the template is really there.
        QCOMPARE(outputs.first().file, QDir::currentPath() + QStringLiteral("/data/report/") + file);
        QVERIFY(QFile::exists(fixture.installation->filePath(QStringLiteral("data/report/") + file)));
        QCOMPARE(outputs.first().preview, preview);
        // The report learns which document to show through its "id" variable; a right template
        // with a wrong id would print another document.
        QCOMPARE(outputs.first().id.toInt(), id);
    }

    // The invoice template of the resources, rendered to paper as PDF.

    // The invoice template of the resources, rendered to paper as PDF.
    void invoiceToPdf_data() { TestDatabase::driverRows(); }
    // Lets the report engine really render, unlike templates(), and reads the text back with an
    // external tool. The test is skipped where that tool is missing.
    void invoiceToPdf()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is missing: install poppler-utils");
        if (!fixture.openShop())
            return;
        const QString pdf = fixture.installation->filePath(QStringLiteral("print.pdf"));
        // Returns false when a preview is asked for or the PDF cannot be written, so only a real
        // print counts as success.
        DocumentSearchForm::reportOutput
            = [&](LimeReport::ReportEngine *report, bool shown) { return !shown && report->printToPDF(pdf); };
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        QVERIFY(select(form.get(), 1));
        LogCapture log;
        form->print();
        QVERIFY(!log.contains(QStringLiteral("Dokument nije odstampan")));
        // Finding this text shows that the template was filled with data; an empty page would also
        // leave a PDF file behind.
        QVERIFY(pdfText(pdf).contains(QStringLiteral("Majica plava")));
    }

    // The database refuses every change of a document: nothing is reported as stored, the list shows the rows
    // as they are.
    void refusedUpdates_data() { TestDatabase::driverRows(); }
    // Blocks updates with a trigger and runs three confirmed actions on three documents. Each time
    // both the row and the list cell must keep the old value.
    void refusedUpdates()
    {
        QFETCH(QString, driver);
        if (!fixture.openShop())
            return;
        const bool sqlite = driver == QLatin1String("QSQLITE");
        // Each database has its own way to fail from a trigger: RAISE(ABORT) in SQLite, SIGNAL
        // with the general state 45000 in MySQL. Either one makes the UPDATE fail with the row
        // unchanged.
        QVERIFY(TestDatabase::exec(
            sqlite ? QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON document BEGIN SELECT RAISE(ABORT, "
                                    "'zakljucano'); END")
                   : QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON document FOR EACH ROW SIGNAL SQLSTATE "
                                    "'45000' SET MESSAGE_TEXT = 'zakljucano'")));
        PosCore engine;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        ScriptedPrompt prompt;
        // One answer for each action below: the fiscal mark, the finish and the delete.
        prompt.answer(QString()).answer(QString()).answer(QString());
        LogCapture log;
        QVERIFY(select(form.get(), 1));
        QVERIFY(QMetaObject::invokeMethod(form.get(), "on_markFiscal_clicked"));
        QVERIFY(documentValue(1, QStringLiteral("fiscal_id")).isNull());
        QVERIFY(cell(form.get(), 1, 8).isNull());
        QVERIFY(select(form.get(), 2));
        w<QToolButton>(form, "markOK")->click();
        QCOMPARE(documentValue(2, QStringLiteral("status")).toString(), QStringLiteral("open"));
        QCOMPARE(cell(form.get(), 2, 7).toString(), QStringLiteral("open"));
        QVERIFY(select(form.get(), 3));
        // Takes document 3 because it is a return. Deleting an invoice is refused before the
        // question, and the count of three below would not be reached.
        QVERIFY(QMetaObject::invokeMethod(form.get(), "on_remove_clicked"));
        QVERIFY(log.contains(QStringLiteral("Greska brisanja dokumenta id =  3"), QtCriticalMsg));
        QCOMPARE(cell(form.get(), 3, 7).toString(), QStringLiteral("ok"));
        QCOMPARE(prompt.asked(), 3);
        QVERIFY(!log.contains(QStringLiteral("Obrisan dokument ")));

        // A statement that fails lists nothing and says why.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE document_item_discount")));
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE document_item")));
        log.clear();
        // The list query needs the dropped tables, so filtering again fails. The list must then be
        // empty and not keep the rows of the last good query.
        w<QToolButton>(form, "filter")->click();
        QVERIFY(log.contains(QStringLiteral("DocumentSearchForm"), QtCriticalMsg));
        QCOMPARE(listedIds(form.get()), QList<int>());
    }

    // With Control, print and preview open the print-choice dialog on the row the user sees; without an engine
    // none is shown.
    void selectPrint_data() { TestDatabase::driverRows(); }
    // Calls the dialog first without an engine, then twice with Control held, and finally clicks
    // without Control to see the normal report again.
    void selectPrint()
    {
        if (!fixture.openShop())
            return;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        QList<int> shown;
        QList<FiscalPrinter *> printers;
        QTimer closer;
        // A modal dialog blocks the click that opens it, but its event loop still runs timers.
        // This one looks every 20 ms, notes the document and printer and rejects the dialog, so
        // that the click returns.
        connect(&closer, &QTimer::timeout, this, [&]() {
            if (auto *dialog = qobject_cast<DocumentPrintForm *>(QApplication::activeModalWidget())) {
                shown.append(dialog->documentId);
                printers.append(dialog->printer);
                dialog->reject();
            }
        });
        closer.start(20);
        QVERIFY(select(form.get(), 1));
        LogCapture log;
        form->selectPrint();
        QVERIFY(log.contains(QStringLiteral("pos() model 0"), QtCriticalMsg));
        QVERIFY(shown.isEmpty());

        // Created after the form, and the clicks below still find its printer: the form looks for
        // the engine when it is needed, not when it is built.
        Shop shop;
        QList<Output> outputs;
        DocumentSearchForm::reportOutput = [&](LimeReport::ReportEngine *report, bool preview) {
            outputs.append(
                { report->reportFileName(), preview, report->dataManager()->variable(QStringLiteral("id")) });
            return true;
        };
        // Sorting can make the row number in the view differ from the one in the model. The dialog
        // must still get document 7, the row that is seen as selected.
        w<QTableView>(form, "tableView")->sortByColumn(11, Qt::AscendingOrder);
        QVERIFY(select(form.get(), 7));
        QTest::mouseClick(w<QToolButton>(form, "print"), Qt::LeftButton, Qt::ControlModifier);
        QTest::mouseClick(w<QToolButton>(form, "preview"), Qt::LeftButton, Qt::ControlModifier);
        // One entry per button, both for document 7. That no output was caught shows that the
        // dialog replaces the direct report.
        QCOMPARE(shown, (QList<int> { 7, 7 }));
        QCOMPARE(printers, (QList<FiscalPrinter *> { &shop.printer, &shop.printer }));
        QVERIFY(outputs.isEmpty());
        // Without Control the template of the row's kind.
        QTest::mouseClick(w<QToolButton>(form, "preview"), Qt::LeftButton);
        // Still 2: the plain click opened no dialog and went straight to the report.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(outputs.size(), 1);
        QVERIFY(outputs.first().preview);
        QCOMPARE(outputs.first().id.toInt(), 7);
    }

    // The invoices 1 and 2 are never deleted, whether finished or open. The return needs a yes,
    // and the finished return 3 shows that "ok" alone does not prevent deletion.
    void multiRowDelete_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("status");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "invoice never") << driver.second << 1 << true << "ok";
            QTest::newRow(driver.first + "open invoice never") << driver.second << 2 << true << "open";
            QTest::newRow(driver.first + "return, cancelled") << driver.second << 3 << false << "ok";
            QTest::newRow(driver.first + "return, deleted") << driver.second << 3 << true << "deleted";
            QTest::newRow(driver.first + "estimate, deleted") << driver.second << 6 << true << "deleted";
        }
    }
    // Deletes through the slot for selected rows and checks the row, the list, the question and
    // the log. For an invoice the test ends before the question's texts, because none was asked.
    void multiRowDelete()
    {
        QFETCH(int, id);
        QFETCH(bool, yes);
        QFETCH(QString, status);
        if (!fixture.openShop())
            return;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        // Sorted: the row the user picked is the one changed.
        w<QTableView>(form, "tableView")->sortByColumn(0, Qt::AscendingOrder);
        QVERIFY(select(form.get(), id));
        ScriptedPrompt prompt;
        if (yes)
            prompt.answer(QString());
        else
            prompt.cancel();
        LogCapture log;
        QVERIFY(QMetaObject::invokeMethod(form.get(), "on_remove_clicked"));
        // Logged for refused and cancelled deletions too, so it tells only that the action
        // started.
        QVERIFY(log.contains(QStringLiteral("Pokrenuto brisanje dokumenata "), QtDebugMsg));
        QCOMPARE(documentValue(id, QStringLiteral("status")).toString(), status);
        QCOMPARE(cell(form.get(), id, 7).toString(), status);
        // Holds for the ids used in the data: 1 and 2 are invoices, 3 is a return and 6 an
        // estimate. A new row with another invoice would need a different test.
        const bool invoice = id <= 2;
        // Compared with a flag, so it works both ways: the refusal must be logged for an invoice
        // and must be absent for the others.
        QCOMPARE(log.contains(QStringLiteral("Brisanje nije dozvoljeno za dokument  %1").arg(id), QtCriticalMsg),
                 invoice);
        QCOMPARE(prompt.asked(), invoice ? 0 : 1);
        if (invoice)
            return;
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.title, QStringLiteral("Brisanje dokumenta"));
        QCOMPARE(question.informativeText,
                 QStringLiteral("Da li ste sigurni da zelite da obrisete dokument id = %1?").arg(id));
        QCOMPARE(question.okText, QStringLiteral("obriši"));
        QCOMPARE(question.cancelText, QStringLiteral("odustani"));
        // The message about a deleted document may appear only after a yes; a cancelled deletion
        // must not claim it.
        QCOMPARE(log.contains(QStringLiteral("Obrisan dokument "), QtDebugMsg), yes);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below, after the class.
QTEST_MAIN(TestDocumentSearchFormActions)
#include "tst_documentsearchformactions.moc"
