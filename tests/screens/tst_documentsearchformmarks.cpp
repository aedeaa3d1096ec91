/*
 * Checks the slots that mark a document as finished, open, deleted, fiscalised or synchronised and
 * the one that numbers it, then how the form behaves when the database rejects updates. One table
 * describes each mark by slot, Control state, starting values and expected outcome, and a single
 * body runs them all. That body freezes the clock, invokes the slot on a selected row and compares
 * the stored column, the issue date, the prompt and the list cell. The second test installs a
 * trigger that makes updates fail, so the form has to show the stored values and not the ones it
 * tried to write.
 */
#include "documentsearch.h"

// The marks and the numbering of the document search, and what it shows when the database refuses changes.
class TestDocumentSearchFormMarks : public QObject
{
    Q_OBJECT

private:
    DocumentSearchFixture fixture;

private slots:
    void initTestCase() { qRegisterMetaType<Document *>(); }
    void init() { QVERIFY(fixture.init()); }
    void cleanup() { fixture.cleanup(); }

    // Pairs each mark with its repetition or its opposite: the first must ask and store, the
    // repeated one must be refused and leave the value alone.
    void marks_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<bool>("control");
        // The rows rely on the fixture: 1 is finished, 2 is open, 3 has no number yet and 7
        // carries fiscal id 314.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("preset"); // assignments of an UPDATE of the document before the form opens
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("column");
        // The column's value after the action; a null variant means that the column must be NULL,
        // not 0 or empty.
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
            // Streams the values in the order of the columns above, which Qt Test requires
            // together with matching types. The typed parameters turn literals such as "ok" or -1
            // into the QString and QVariant that the columns expect.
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
            // A deleted document can be finished again, and that dates it anew just like finishing
            // an open one.
            row("finish deleted", ok, false, 1, "status = 'deleted'", true, "status", "ok", "", "Zaključi dokument",
                true);
            row("reopen finished", ok, true, 1, "", true, "status", "open", "", "Otvoriti dokument", false);
            row("reopen open", ok, true, 2, "", true, "status", "open", "Dokument je već označen kao otvoren", "",
                false);
            // The issue date stays because the document was already finished. The next row deletes
            // an open one, and there the date does move.
            row("delete finished", deleted, false, 1, "", true, "status", "deleted", "", "Obriši dokument", false);
            row("delete open, control changes nothing", deleted, true, 2, "", true, "status", "deleted", "",
                "Obriši dokument", true);
            row("delete deleted", deleted, false, 1, "status = 'deleted'", true, "status", "deleted",
                "Dokument je već označen kao obrisan", "", false);
            row("delete fiscalised", deleted, false, 7, "", true, "status", "ok",
                "Dokument je fiskalizovan i ne može se obrisati", "", false);
            // The id -1 set by hand protects from deletion like a real one, and holding Control
            // does not get round it.
            row("delete fiscalised by hand, control held", deleted, true, 1, "fiscal_id = -1", true, "status", "ok",
                "Dokument je fiskalizovan i ne može se obrisati", "", false);
            row("fiscalised by hand", fiscal, false, 1, "", true, "fiscal_id", -1, "", "Označi fiskalizovan", false);
            row("fiscalised twice", fiscal, false, 7, "", true, "fiscal_id", 314, "Dokument je već fiskalizovan", "",
                false);
            row("not fiscalised", fiscal, true, 7, "", true, "fiscal_id", null, "", "Označi NEfiskalizovan", false);
            row("not fiscalised twice", fiscal, true, 1, "", true, "fiscal_id", null, "Dokument je već NEfiskalizovan",
                "", false);
            row("synchronised by hand", remote, false, 1, "", true, "remote_id", -1, "", "Označi kao sihronizovan",
                false);
            // Both 0 and NULL count as not synchronised, so this mark is asked for and stores -1,
            // while 55 in the next row is refused and kept.
            row("remote id 0 counts as not synchronised", remote, false, 1, "remote_id = 0", true, "remote_id", -1, "",
                "Označi kao sihronizovan", false);
            row("synchronised twice", remote, false, 1, "remote_id = 55", true, "remote_id", 55,
                "Dokument je već sinhronizovan", "", false);
            row("not synchronised", remote, true, 1, "remote_id = 55", true, "remote_id", null, "",
                "Označi kao NEsihronizovan", false);
            row("not synchronised twice", remote, true, 1, "", true, "remote_id", null, "Dokument nije sinhronizovan",
                "", false);
            // Document 3 gets 1 although document 1 already has 5, so the new number is not simply
            // the highest one plus one.
            row("numbered", number, false, 3, "", true, "number", 1, "", "Generiši broj dokumenta", false);
            row("numbered twice", number, false, 1, "", true, "number", 5, "Dokument ima generisan broj", "", false);
        }
    }
    // Stored value and issue date are compared for all rows; after that a refused mark ends at its
    // message and a declined one at its question, and only a confirmed one goes on to the closure
    // and the list.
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
        if (!preset.isEmpty())
            QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET %1 WHERE id = %2").arg(preset).arg(id)));
        // Taken after the preset and before the mark, as the value that must survive when the row
        // is not to be redated.
        const QDateTime issued = documentValue(id, QStringLiteral("issue_date")).toDateTime();
        // Whole seconds, so the date read back can equal it exactly even if the column stores no
        // fractions.
        const QDateTime moment(QDate::currentDate(), QTime(13, 14, 15));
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
        // A slot invoked by name carries no keyboard state, so Control is held around the call and
        // released straight after it.
        holdControl(form.get(), control);
        QVERIFY(QMetaObject::invokeMethod(form.get(), slot.constData()));
        holdControl(form.get(), false);

        const QVariant now = documentValue(id, column);
        // Values are compared as text because drivers may return different number types for one
        // column; NULL is checked apart, since as text it would look the same as an empty string.
        if (stored.isNull())
            QVERIFY2(now.isNull(), qPrintable(now.toString()));
        else
            QCOMPARE(now.toString(), stored.toString());
        QCOMPARE(documentValue(id, QStringLiteral("issue_date")).toDateTime(), redated ? moment : issued);
        if (!refusal.isEmpty()) {
            // Nothing asked; the refusal is told, not only logged.
            QCOMPARE(prompt.asked(), 1);
            QCOMPARE(prompt.questions().first().kind, Prompt::Message);
            QCOMPARE(prompt.questions().first().label, refusal);
            QVERIFY(log.contains(refusal, QtCriticalMsg));
            return;
        }
        // One prompt in total, so a mark that succeeds is not followed by a further message.
        QCOMPARE(prompt.asked(), 1);
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.kind, Prompt::Confirm);
        QCOMPARE(question.title, QStringLiteral("Izmjena dokumenta"));
        QCOMPARE(question.okText, button);
        QCOMPARE(question.cancelText, QStringLiteral("Odustani"));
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
        // For the numbered row the column is none of the three named above, so cell 10 is read and
        // must show 1. Where a mark clears a value, both sides are empty text.
        QCOMPARE(cell(form.get(), id, shown).toString(), now.toString());
    }

    // The database refuses every change of a document: nothing is reported as stored, the list shows the rows
    // as they are.
    void refusedUpdates_data() { TestDatabase::driverRows(); }
    // Tries a fiscal mark, a finish and a delete against a trigger that rejects them, then breaks
    // the search query itself.
    void refusedUpdates()
    {
        // Fetched here because the two database dialects raise an error from a trigger in
        // different ways.
        QFETCH(QString, driver);
        if (!fixture.openShop())
            return;
        const bool sqlite = driver == QLatin1String("QSQLITE");
        // Installed once the shop is open, since from here on no UPDATE of a document can succeed,
        // including one the test might use to prepare a row.
        QVERIFY(TestDatabase::exec(
            sqlite ? QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON document BEGIN SELECT RAISE(ABORT, "
                                    "'zakljucano'); END")
                   : QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON document FOR EACH ROW SIGNAL SQLSTATE "
                                    "'45000' SET MESSAGE_TEXT = 'zakljucano'")));
        PosCore engine;
        std::unique_ptr<DocumentSearchForm> form(new DocumentSearchForm);
        ScriptedPrompt prompt;
        // One answer for each of the three questions below, in order: the fiscal mark, the finish
        // and the delete.
        prompt.answer(QString()).answer(QString()).answer(QString());
        LogCapture log;
        QVERIFY(select(form.get(), 1));
        QVERIFY(QMetaObject::invokeMethod(form.get(), "on_markFiscal_clicked"));
        QVERIFY(documentValue(1, QStringLiteral("fiscal_id")).isNull());
        // Had the form written the mark into its list before the statement succeeded, -1 would
        // show here.
        QVERIFY(cell(form.get(), 1, 8).isNull());
        QVERIFY(select(form.get(), 2));
        w<QToolButton>(form, "markOK")->click();
        QCOMPARE(documentValue(2, QStringLiteral("status")).toString(), QStringLiteral("open"));
        QCOMPARE(cell(form.get(), 2, 7).toString(), QStringLiteral("open"));
        QVERIFY(select(form.get(), 3));
        QVERIFY(QMetaObject::invokeMethod(form.get(), "on_remove_clicked"));
        QVERIFY(log.contains(QStringLiteral("Greska brisanja dokumenta id = 3"), QtCriticalMsg));
        QCOMPARE(cell(form.get(), 3, 7).toString(), QStringLiteral("ok"));
        // Three questions, and the failed delete told.
        QCOMPARE(prompt.asked(), 4);
        // The fourth prompt is the error. The two failed marks add no prompt of their own.
        QCOMPARE(prompt.questions().last().label, QStringLiteral("Greska brisanja dokumenta id = 3"));
        QVERIFY(!log.contains(QStringLiteral("Obrisan dokument ")));

        // A statement that fails lists nothing and says why.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE document_item_discount")));
        // With the lines' table gone the search statement can no longer run.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE document_item")));
        // Otherwise errors logged by the refused updates could satisfy the check after the search.
        log.clear();
        w<QToolButton>(form, "filter")->click();
        QVERIFY(log.contains(QStringLiteral("DocumentSearchForm"), QtCriticalMsg));
        // Rows from the previous search must not stay on screen as if they were the result of the
        // failed one.
        QCOMPARE(listedIds(form.get()), QList<int>());
    }
};

QTEST_MAIN(TestDocumentSearchFormMarks)
#include "tst_documentsearchformmarks.moc"
