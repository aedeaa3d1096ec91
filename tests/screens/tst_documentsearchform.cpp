/*
 * Tests the document search window on a shop that the fixture opens for each driver row. The tests
 * set the filters through the window's widgets or filterDate and then compare the listed document
 * ids, in order, with the expected ones. Some change the database behind the window's back, so
 * that an old list shows that no search has run. The rest cover choosing a customer, picking and
 * confirming a document, and the links to the engine, which a test creates before the form when it
 * needs one. Each test returns when openShop gives false.
 */
#include "documentsearch.h"

// The document search window: its list, filters, selection and the links to the engine.
class TestDocumentSearchForm : public QObject
{
    Q_OBJECT

private:
    DocumentSearchFixture fixture;

private slots:
    // Registers the pointer type once for all tests, so that it can travel in queued signals and
    // variants.
    void initTestCase() { qRegisterMetaType<Document *>(); }
    // A failed check here makes Qt Test leave out the test function, so no test runs on a fixture
    // that isn't ready.
    void init() { QVERIFY(fixture.init()); }
    void cleanup() { fixture.cleanup(); }

    // A window of its own: today's documents, newest first; the start of the range is in, its end is not.
    void standAloneListsToday_data() { TestDatabase::driverRows(); }
    void standAloneListsToday()
    {
        if (!fixture.openShop())
            return;
        // The window deletes itself when closed, so the test holds it by a QPointer, which turns
        // null at that moment.
        QPointer<DocumentSearchForm> form(new DocumentSearchForm);
        QCOMPARE(form->windowTitle(), QStringLiteral("Pretraga dokumenata"));
        QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(w<QDateTimeEdit>(form, "dtStart")->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCOMPARE(w<QDateTimeEdit>(form, "dtEnd")->dateTime(), QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
        // Five of the seven stored documents fall between today's midnight and the next; 4 is
        // later and 5 earlier.
        QCOMPARE(listedIds(form), (QList<int> { 3, 2, 7, 6, 1 }));
        QCOMPARE(w<QTableView>(form, "tableView")->horizontalHeader()->sortIndicatorSection(), -1);
        QCOMPARE(w<QComboBox>(form, "type")->itemText(0), QStringLiteral("%"));
        QStringList types;
        // Starts at 1 to pass over the "%" entry, and the sort below makes the check independent
        // of the order of the types.
        for (int i = 1; i < w<QComboBox>(form, "type")->count(); ++i)
            types.append(w<QComboBox>(form, "type")->itemText(i));
        types.sort();
        QCOMPARE(types, (QStringList { "estimate", "invoice", "return" }));
        QStringList headers;
        for (int column = 0; column < form->searchModel->columnCount(); ++column)
            headers.append(form->searchModel->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headers,
                 (QStringList { "ID", "Vrsta", "Datum", "ServerID", "Lokacija", "Klijent", "Opis", "Status", "FiskalID",
                                "Sifra", "Broj", "Ukupno" }));
        // The second argument is the document's id, not a row: document 1 is in the last row here.
        QCOMPARE(cell(form, 1, 4).toString(), QStringLiteral("Prodavnica Centar"));
        QCOMPARE(cell(form, 1, 5).toString(), QStringLiteral("Ana Petrovic"));
        QCOMPARE(cell(form, 2, 11).toDouble(), 40.0);
        // Document 3 has no lines, so its total is null and not zero.
        QVERIFY(cell(form, 3, 11).isNull());
        QVERIFY(qobject_cast<DecimalNumberDelegate *>(w<QTableView>(form, "tableView")->itemDelegateForColumn(11)));
        QVERIFY(w<QToolButton>(form, "markFiscal")->isHidden());
        // Every key belongs to one button: Ctrl+P prints, Ctrl+F finds the customer, the marks have none.
        QMap<QString, QString> keys;
        for (QToolButton *button : form->findChildren<QToolButton *>()) {
            const QString key = button->shortcut().toString();
            if (key.isEmpty())
                continue;
            // Qt treats a key shared by two active buttons as ambiguous and clicks neither, so a
            // repeated key fails here under its own name.
            QVERIFY2(!keys.contains(key), qPrintable(key));
            keys.insert(key, button->objectName());
        }
        QCOMPARE(keys,
                 (QMap<QString, QString> { { "Esc", "cancel" },
                                           { "Ctrl+F", "findCustomer" },
                                           { "F3", "filter" },
                                           { "Del", "markDeleted" },
                                           { "Ctrl+R", "printReceipt" },
                                           { "Ctrl+T", "printTicket" },
                                           { "F11", "preview" },
                                           { "Ctrl+P", "print" } }));

        // A document saved through the record layer lands among the others by its moment.
        Clock::setNow(QDateTime(QDate::currentDate(), QTime(11, 0)));
        // No issue date is set, so the place in the list comes from the clock, put at 11:00 today:
        // after 3 and before 2 in a list that runs from newest to oldest.
        Document saved;
        saved.setType(QStringLiteral("invoice"));
        QVERIFY(saved.dbSave());
        w<QToolButton>(form, "filter")->click();
        QCOMPARE(listedIds(form), (QList<int> { 3, saved.id(), 2, 7, 6, 1 }));

        w<QToolButton>(form, "cancel")->click();
        // Closing only schedules the deletion, and no event loop runs here to carry it out, so the
        // pending deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("priceMin");
        QTest::addColumn<QString>("priceMax");
        QTest::addColumn<int>("startDay"); // relative to today; 99: no bound
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<int>("endDay");
        QTest::addColumn<QList<int>>("ids");
        const QList<int> today { 3, 2, 7, 6, 1 };
        // Every case is repeated for each driver, with the driver's label in front of the row name
        // to keep the names distinct.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "no amounts: also documents without lines")
                << driver.second << "%"
                << "0"
                << "" << 0 << "00:00" << 1 << today;
            QTest::newRow(driver.first + "100 to 100: exactly 100") << driver.second << "%"
                                                                    << "100"
                                                                    << "100" << 0 << "00:00" << 1 << QList<int> { 1 };
            // A maximum of 0 sets no bound, or nothing from 50 up could be listed. Documents 2 and
            // 7 are below 50, and 3 has no total to compare.
            QTest::newRow(driver.first + "from 50: no document without lines")
                << driver.second << "%"
                << "50"
                << "0" << 0 << "00:00" << 1 << QList<int> { 6, 1 };
            // An empty minimum sets no bound either. Document 2 totals exactly 40 and is listed,
            // while 3 drops out, because a null total fails any comparison.
            QTest::newRow(driver.first + "up to 40, both ends in") << driver.second << "%"
                                                                   << ""
                                                                   << "40" << 0 << "00:00" << 1 << QList<int> { 2, 7 };
            // Text that can't be read as a number counts as no bound, so the whole day is listed.
            QTest::newRow(driver.first + "amounts that are no numbers") << driver.second << "%"
                                                                        << "sto"
                                                                        << "x1" << 0 << "00:00" << 1 << today;
            QTest::newRow(driver.first + "one type") << driver.second << "return"
                                                     << ""
                                                     << "" << 0 << "00:00" << 1 << QList<int> { 3 };
            QTest::newRow(driver.first + "no dates") << driver.second << "%"
                                                     << ""
                                                     << "" << 99 << "00:00" << 99 << QList<int> { 4, 3, 2, 7, 6, 1, 5 };
            // The start is today at 10:00: document 7 is earlier and falls out, and 4, which is
            // after today, comes in because there is no end.
            QTest::newRow(driver.first + "start only, at a document")
                << driver.second << "%"
                << ""
                << "" << 0 << "10:00" << 99 << QList<int> { 4, 3, 2 };
            // The end is today at 00:00 and is itself outside the range, so only 5 is left.
            QTest::newRow(driver.first + "end only, at a document") << driver.second << "invoice"
                                                                    << ""
                                                                    << "" << 99 << "00:00" << 0 << QList<int> { 5 };
        }
    }
    void filters()
    {
        QFETCH(QString, type);
        QFETCH(QString, priceMin);
        QFETCH(QString, priceMax);
        QFETCH(int, startDay);
        QFETCH(QString, startTime);
        QFETCH(int, endDay);
        QFETCH(QList<int>, ids);
        if (!fixture.openShop())
            return;
        QWidget owner;
        // The owner is its parent and deletes it, so the plain pointer needs no delete.
        auto *form = new DocumentSearchForm(&owner);
        // Embedded: nothing is listed until the owner asks.
        QVERIFY(!form->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(form->searchModel->rowCount(), 0);
        w<QComboBox>(form, "type")->setCurrentText(type);
        w<QLineEdit>(form, "priceMin")->setText(priceMin);
        w<QLineEdit>(form, "priceMax")->setText(priceMax);
        // The marker 99 becomes an invalid QDateTime, which filterDate takes as no bound on that
        // side.
        const QDateTime start = startDay == 99
            ? QDateTime()
            : QDateTime(QDate::currentDate().addDays(startDay), QTime::fromString(startTime, QStringLiteral("HH:mm")));
        const QDateTime end = endDay == 99 ? QDateTime() : QDateTime(QDate::currentDate().addDays(endDay), QTime(0, 0));
        const QDateTime shownStart = w<QDateTimeEdit>(form, "dtStart")->dateTime();
        form->filterDate(start, end);
        QCOMPARE(listedIds(form), ids);
        // The range passed to filterDate works for the search alone; the date fields keep what
        // they showed.
        QCOMPARE(w<QDateTimeEdit>(form, "dtStart")->dateTime(), shownStart);
    }

    // Only a new date of the end runs the search; its time alone, the type and the amounts wait for the button.

    // Only a new date of the end runs the search; its time alone, the type and the amounts wait for the button.
    void dateCoupling_data() { TestDatabase::driverRows(); }
    void dateCoupling()
    {
        if (!fixture.openShop())
            return;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        QCOMPARE(listedIds(form.get()).size(), 5);
        // Document 8 falls within today's range but is inserted after the list was filled, so the
        // list stays at five until a search really runs.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO document (id, type, issue_date, status) VALUES "
                                                  "(8, 'invoice', '%1', 'ok')")
                                       .arg(day(0, QStringLiteral("11:00:00")))));
        w<QDateTimeEdit>(form, "dtEnd")->setTime(QTime(23, 0));
        w<QComboBox>(form, "type")->setCurrentText(QStringLiteral("return"));
        w<QLineEdit>(form, "priceMin")->setText(QStringLiteral("5"));
        QCOMPARE(listedIds(form.get()).size(), 5);
        // The type and amount are put back, so that only the dates decide the next list.
        w<QComboBox>(form, "type")->setCurrentText(QStringLiteral("%"));
        w<QLineEdit>(form, "priceMin")->setText(QString());
        // The end is now the day after tomorrow at 23:00, which brings in 4 as well as 8.
        w<QDateTimeEdit>(form, "dtEnd")->setDate(QDate::currentDate().addDays(2));
        QCOMPARE(listedIds(form.get()), (QList<int> { 4, 3, 8, 2, 7, 6, 1 }));
        // A new start moves the end one day after it, and that lists again.
        w<QDateTimeEdit>(form, "dtStart")->setDateTime(QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0)));
        // The start is yesterday at 12:00, so the end becomes today at 12:00. That drops 3 and 4
        // and brings in 5.
        QCOMPARE(w<QDateTimeEdit>(form, "dtEnd")->dateTime(), QDateTime(QDate::currentDate(), QTime(12, 0)));
        QCOMPARE(listedIds(form.get()), (QList<int> { 8, 2, 7, 6, 1, 5 }));
    }

    void findCustomer_data() { TestDatabase::driverRows(); }
    void findCustomer()
    {
        if (!fixture.openShop())
            return;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        int runs = 0;
        int chosen = 2;
        int result = QDialog::Accepted;
        bool modal = true;
        // The handler stands in for running the dialog. It captures by reference, so changing
        // chosen and result below steers the next run.
        SubjectSearchForm::setExecHandler([&](SubjectSearchForm *dialog) {
            ++runs;
            modal = modal && dialog->isModal();
            dialog->selectedSubject
                = chosen ? SubjectModel::instance()->findOne(QStringLiteral("id"), chosen) : nullptr;
            return result;
        });
        // Its key, as its caption names it.
        form->show();
        // Shortcuts reach only the active window, so the form has to be shown and active before
        // the key is sent.
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keySequence(form.get(), QKeySequence(QStringLiteral("Ctrl+F")));
        // A button's shortcut clicks it after a short animation.
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 60000);
        QVERIFY(modal);
        QCOMPARE(w<QLineEdit>(form, "customer")->text(), QStringLiteral("Ana Petrovic"));
        QCOMPARE(listedIds(form.get()), (QList<int> { 6, 1 }));

        // Cancelled: the filter stays.
        chosen = 3;
        // The dialog carries another choice, 3, together with Rejected, so a form that read the
        // choice without looking at the result would change the filter and fail.
        result = QDialog::Rejected;
        w<QToolButton>(form, "findCustomer")->click();
        QCOMPARE(w<QLineEdit>(form, "customer")->text(), QStringLiteral("Ana Petrovic"));
        QCOMPARE(listedIds(form.get()), (QList<int> { 6, 1 }));

        // Confirmed without a choice: every customer again.
        chosen = 0;
        result = QDialog::Accepted;
        w<QToolButton>(form, "findCustomer")->click();
        QVERIFY(w<QLineEdit>(form, "customer")->text().isEmpty());
        QVERIFY(!form->customerFilter);
        QCOMPARE(listedIds(form.get()), (QList<int> { 3, 2, 7, 6, 1 }));
    }

    // The row the user sees, whatever the sorting; with none selected no document.

    // The row the user sees, whatever the sorting; with none selected no document.
    void currentDocument_data() { TestDatabase::driverRows(); }
    void currentDocument()
    {
        if (!fixture.openShop())
            return;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        LogCapture log;
        // Without a selection the result is null and the user gets a warning; the capture has to
        // exist before the call to see it.
        QVERIFY(!form->currentDocument());
        QVERIFY(log.contains(QStringLiteral("Potrebno je prvo odabrati dokument"), QtWarningMsg));

        // Sorting by the total puts 6 in the first row, where the unsorted list has 3. Reading row
        // 0 of the unsorted model would therefore return the wrong document.
        w<QTableView>(form, "tableView")->sortByColumn(11, Qt::DescendingOrder);
        QCOMPARE(listedIds(form.get()).first(), 6);
        w<QTableView>(form, "tableView")->selectRow(0);
        // The caller owns the returned document, hence the unique_ptr.
        std::unique_ptr<Document> document(form->currentDocument());
        QVERIFY(document);
        QCOMPARE(document->id(), 6);
        QCOMPARE(document->description(), QStringLiteral("ponuda"));

        // Confirming keeps the shown row with its twelve columns and closes the window.
        QPointer<DocumentSearchForm> watched(form.release());
        // The unique_ptr has released the form just above, because confirming closes the window
        // and so deletes it; a second owner would delete it twice.
        QVERIFY(QMetaObject::invokeMethod(watched, "on_confirm_clicked"));
        QCOMPARE(watched->selectedRecord.count(), 12);
        QCOMPARE(watched->selectedRecord.value(QStringLiteral("ID")).toInt(), 6);
        QCOMPARE(watched->selectedRecord.value(QStringLiteral("Opis")).toString(), QStringLiteral("ponuda"));
        QVERIFY(!watched->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watched);
    }

    // An embedded form stays in its owner's window after the duplicate, with its action bar.
    void embedded_data() { TestDatabase::driverRows(); }
    void embedded()
    {
        if (!fixture.openShop())
            return;
        PosCore engine;
        QWidget owner;
        QPointer<DocumentSearchForm> form(new DocumentSearchForm(&owner));
        // The owner is shown first, since a child counts as visible only when its parents are.
        owner.show();
        form->hideFilter();
        // The casts give the differing widget pointers the one type that a braced list in a for
        // loop needs.
        for (QWidget *widget : { static_cast<QWidget *>(w<QToolButton>(form, "cancel")),
                                 static_cast<QWidget *>(w<QComboBox>(form, "type")),
                                 static_cast<QWidget *>(w<QToolButton>(form, "filter")),
                                 static_cast<QWidget *>(w<QDateTimeEdit>(form, "dtEnd")),
                                 static_cast<QWidget *>(w<QRadioButton>(form, "radioButton")),
                                 static_cast<QWidget *>(w<QLabel>(form, "label")) })
            QVERIFY(widget->isHidden());
        QVERIFY(w<QTableView>(form, "tableView")->isVisible());
        QVERIFY(w<QToolButton>(form, "duplicate")->isVisible());
        form->filterDate(QDateTime(QDate::currentDate(), QTime(9, 0)), QDateTime(QDate::currentDate(), QTime(11, 0)));
        QCOMPARE(listedIds(form), (QList<int> { 2, 7 }));
        QVERIFY(select(form, 7));
        w<QToolButton>(form, "duplicate")->click();
        // Carries out pending deletions, so a form that had closed itself after the duplicate
        // would leave the pointer null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(engine.openDocumentModel()->current());
        // The text is that of document 7, which shows that the engine's current document was made
        // from the selected row.
        QCOMPARE(engine.openDocumentModel()->current()->description(), QStringLiteral("fiskalizovan"));
    }

    // The engine's state reaches the form: disabled while busy, refreshed when a fiscal receipt completes.

    // The engine's state reaches the form: disabled while busy, refreshed when a fiscal receipt completes.
    void engineLinks_data() { TestDatabase::driverRows(); }
    void engineLinks()
    {
        if (!fixture.openShop())
            return;
        PosCore engine;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        engine.setBusy(true);
        QVERIFY(!form->isEnabled());
        engine.setBusy(false);
        QVERIFY(form->isEnabled());
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET fiscal_id = 77 WHERE id = 2")));
        // The update went past the form, so the list still gives the old value; only the signal in
        // the next step makes it read 77.
        QCOMPARE(cell(form.get(), 2, 8).toInt(), 0);
        emit engine.fiscalReceiptCompleted();
        QCOMPARE(cell(form.get(), 2, 8).toInt(), 77);
    }

    void withoutEngine_data() { TestDatabase::driverRows(); }
    void withoutEngine()
    {
        if (!fixture.openShop())
            return;
        // Makes sure that no engine is left from an earlier test, as the form would then find one.
        QVERIFY(!PosCore::instance());
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        // With a row selected, only the lack of an engine can stop the actions below.
        QVERIFY(select(form.get(), 1));
        ScriptedPrompt prompt;
        LogCapture log;
        // The slots are called by name, and a misspelt or missing one fails the check instead of
        // passing unnoticed.
        for (const char *slot :
             { "on_generateCode_clicked", "on_duplicate_clicked", "on_printReceipt_clicked", "on_printTicket_clicked" })
            QVERIFY(QMetaObject::invokeMethod(form.get(), slot));
        // Four slots give four critical messages, one each, and no question is put to the user.
        QCOMPARE(log.count(QStringLiteral("pos() model 0"), QtCriticalMsg), 4);
        QCOMPARE(prompt.asked(), 0);
        // The number is still 5 and the table still has seven documents, so neither the code
        // generation nor the duplicate changed anything.
        QCOMPARE(documentValue(1, QStringLiteral("number")).toInt(), 5);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document")).toInt(), 7);
    }
};

QTEST_MAIN(TestDocumentSearchForm)
#include "tst_documentsearchform.moc"
