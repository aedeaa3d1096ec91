/*
 * Exercises the subject search dialog, the edit dialog it opens for new subjects, and the subject
 * list with its properties. The database tests start with openPartners(), which fills a fresh
 * catalogue database, then drive the widgets directly and read the outcome from the view, the
 * dialog result or the subject table. Exec handlers stand in for the modal loop of the edit
 * dialog, so no test waits for a user. These handlers and the cached lists outlive a single test,
 * so cleanup() resets them before the next one starts.
 */
#include "../catalogue/catalogue.h"
#include "../documents/documentlists.h"
#include "catalogue/subjectmodel.h"
#include "documents/subjecteditform.h"
#include "documents/subjectform.h"
#include "fiscal/fiscalprinter.h"
#include "logcapture.h"
#include "sale/poscore.h"
#include "sale/subjectsearchform.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSqlTableModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Partners 27, 127, 270 and 5 (which matches nothing typed below), and O'Neil.
bool partners()
{
    // The ids carry the expectations: 27 is contained in 27, 127 and 270, and "ana" in both Ana
    // and Banana. Changing an id or a name here changes the lists expected below. Row 127 has a
    // NULL code, which the dialog must show as empty text.
    return TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type, code, address) VALUES "
                                             "(5, 'Centar', 'store', 'C', 'Glavna 1'), "
                                             "(27, 'Ana', 'partner', 'A27', 'Njegoseva 2'), "
                                             "(127, 'Banana', 'partner', NULL, NULL), "
                                             "(270, 'Zora', 'partner', 'Z', 'Bulevar 3'), "
                                             "(300, 'O''Neil', 'partner', 'N', NULL)"));
}

// Reads the ids from column 0 in view order, so a comparison checks the sorting as well as the
// matches.
QList<int> listedIds(SubjectSearchForm &form)
{
    QList<int> ids;
    QAbstractItemModel *model = form.tableView->model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data().toInt());
    return ids;
}

// Returns the id of the selected row, or -1 without one. selectedRows() yields column 0 indexes,
// which hold the id, and only for rows selected across all their columns.
int selectedId(SubjectSearchForm &form)
{
    const QModelIndexList rows = form.tableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().data().toInt();
}

// Fails the first given number of inserts, then stores as the engine does.
class FlakyPos : public PosCore
{
public:
    int failures = 0;
    int calls = 0;
    bool insertSubject(Subject *subject) override
    {
        ++calls;
        // The call is counted before the test, so failed attempts are included. With failures = 1,
        // call 1 gives 1 <= 1 and fails, and call 2 gives 2 <= 1 and reaches the real insert.
        if (calls <= failures)
            return false;
        return PosCore::insertSubject(subject);
    }
};

} // namespace

class TestSubjectSearchForm : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;

    // Returns false when the test can't go on. The caller must then return itself, because qFail()
    // only records the failure and does not leave the test function.
    bool openPartners()
    {
        resetDocumentLists();
        database = openCatalogueDatabase();
        if (!database)
            return false;
        if (!partners()) {
            QTest::qFail("the partners were not stored", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

private slots:
    // Qt Test runs this after every data row, also when a check failed and the test function
    // returned early.
    void cleanup()
    {
        SubjectSearchForm::setExecHandler({});
        // The handler set by insert() captures that function's locals by reference, so it must not
        // be called once insert() has returned.
        SubjectEditForm::setExecHandler({});
        resetCatalogue();
        resetDocumentLists();
        // The owned database object goes first, and only then are the remaining connections
        // closed.
        database.reset();
        TestDatabase::closeAll();
    }

    // Qt Test calls search_data() before search() and runs the test once for each row added there.
    // The other _data slots work the same way.
    void search_data() { TestDatabase::driverRows(); }
    void search()
    {
        if (!openPartners())
            return;
        SubjectSearchForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Pretraga subjekata"));
        QCOMPARE(form.tableView->model()->rowCount(), 0);
        // Setting the text is enough to run the search; no key or button is needed. Matches come
        // with the highest id first, and the first row is selected at once.
        form.input->setText(QStringLiteral("27"));
        QCOMPARE(listedIds(form), (QList<int> { 270, 127, 27 }));
        QCOMPARE(selectedId(form), 270);
        QVERIFY(form.selectedSubject);
        QCOMPARE(form.selectedSubject->id(), 270);
        QCOMPARE(form.name->text(), QStringLiteral("Zora"));
        QCOMPARE(form.address->text(), QStringLiteral("Bulevar 3"));

        // Down and Up in the input move the selection and stay in the input.
        QTest::keyClick(form.input, Qt::Key_Down);
        QCOMPARE(selectedId(form), 127);
        QCOMPARE(form.code->text(), QString());
        QTest::keyClick(form.input, Qt::Key_Up);
        QCOMPARE(selectedId(form), 270);
        QCOMPARE(form.input->text(), QStringLiteral("27"));

        // Lower case matches anywhere in the name.
        form.input->setText(QStringLiteral("ANA"));
        QCOMPARE(listedIds(form), (QList<int> { 127, 27 }));
    }

    void quote_data() { TestDatabase::driverRows(); }
    void quote()
    {
        if (!openPartners())
            return;
        SubjectSearchForm form;
        form.input->setText(QStringLiteral("O'Neil"));
        QCOMPARE(listedIds(form), QList<int> { 300 });
        // Pasted unescaped into the SQL, this text would turn into a condition that is true for
        // every row. Taken as plain text it matches no subject, and the empty result must also
        // drop the earlier selection of 300.
        form.input->setText(QStringLiteral("' OR 1=1 --"));
        QCOMPARE(listedIds(form), QList<int>());
        QVERIFY(!form.selectedSubject);
        QCOMPARE(form.name->text(), QString());
    }

    void confirm_data() { TestDatabase::driverRows(); }
    void confirm()
    {
        if (!openPartners())
            return;
        SubjectSearchForm form;
        form.show();
        LogCapture log;
        form.confirm->click();
        QVERIFY(log.text().contains(QStringLiteral("Nije odabran subjekat iz liste")));
        // A dialog's result is 0 before it closes and also after a rejection, so only the
        // visibility shows that it stayed open.
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), 0);

        form.input->setText(QStringLiteral("Ana"));
        form.confirm->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // "Ana" also matches Banana, and 127 sorts before 27, so the preselected subject is
        // Banana.
        QCOMPARE(form.selectedSubject->id(), 127);

        SubjectSearchForm cleared;
        cleared.input->setText(QStringLiteral("Zora"));
        QVERIFY(cleared.selectedSubject);
        // Removing closes the dialog as accepted with a null selectedSubject. The caller can thus
        // tell "no subject" from a cancel, which gives Rejected.
        cleared.remove->click();
        QCOMPARE(cleared.result(), int(QDialog::Accepted));
        QVERIFY(!cleared.selectedSubject);

        SubjectSearchForm cancelled;
        cancelled.show();
        cancelled.cancel->click();
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    }

    void insert_data() { TestDatabase::driverRows(); }
    void insert()
    {
        if (!openPartners())
            return;
        FlakyPos pos;
        // Constructing pos must make it the current instance, or the dialog's insert would bypass
        // the failure count.
        QCOMPARE(PosCore::instance(), &pos);
        pos.failures = 1;
        QStringList seenNames;
        int runs = 0;
        bool syncShown = false;
        QString title;
        // Run 1 types the data and accepts, but the insert fails, so the dialog opens again. Run 2
        // accepts the kept data unchanged and the insert succeeds.
        SubjectEditForm::setExecHandler([&](SubjectEditForm *edit) {
            ++runs;
            seenNames.append(edit->name->text());
            if (runs == 1) {
                // The edit dialog is never shown here, so isVisible() would be false for all its
                // fields. isVisibleTo() tells whether a field would appear along with the dialog.
                syncShown = edit->contact->isVisibleTo(edit) && !edit->status->isVisibleTo(edit);
                title = edit->windowTitle();
                edit->name->setText(QStringLiteral("Novi Kupac"));
                edit->code->setText(QString());
                edit->contact->setText(QStringLiteral("Marko"));
            }
            edit->accept->click();
            return edit->result();
        });
        SubjectSearchForm form;
        form.insert->click();
        QCOMPARE(runs, 2);
        QCOMPARE(pos.calls, 2);
        QVERIFY(syncShown);
        QCOMPARE(title, QStringLiteral("Izmjena/Dodavanje subjekta"));
        // The second run shows what was typed in the first.
        QCOMPARE(seenNames.last(), QStringLiteral("Novi Kupac"));
        // After a successful insert the new name becomes the search text, which lists and selects
        // the new subject.
        QCOMPARE(form.input->text(), QStringLiteral("Novi Kupac"));
        const QList<int> ids = listedIds(form);
        QCOMPARE(ids.size(), 1);
        // 300 is the highest id that partners() stores, so a larger one belongs to the new row.
        QVERIFY(ids.first() > 300);
        QCOMPARE(form.selectedSubject->id(), ids.first());
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT status FROM subject WHERE id = %1").arg(ids.first())).toString(),
            QStringLiteral("aktivan"));
        // A code left empty is stored as NULL, not as an empty string.
        QVERIFY(
            TestDatabase::value(QStringLiteral("SELECT code FROM subject WHERE id = %1").arg(ids.first())).isNull());
        QCOMPARE(form.selectedSubject->value(QStringLiteral("contact")).toString(), QStringLiteral("Marko"));

        // Newest first in the full list.
        form.input->setText(QString());
        QCOMPARE(listedIds(form).first(), ids.first());

        // Rejecting ends the attempt and stores nothing.
        SubjectEditForm::setExecHandler([](SubjectEditForm *) { return int(QDialog::Rejected); });
        const int count = TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM subject")).toInt();
        form.insert->click();
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM subject")).toInt(), count);
    }

    // Needs no database: the dialog reads and writes a Subject in memory. It keeps the pointer
    // until accept, so subject is declared first and outlives the dialog.
    void editForm()
    {
        Subject subject;
        subject.insert(QStringLiteral("id"), 8);
        subject.insert(QStringLiteral("name"), QStringLiteral("Stari"));
        subject.insert(QStringLiteral("code"), QStringLiteral("123"));
        subject.insert(QStringLiteral("status"), QStringLiteral("aktivan"));
        SubjectEditForm edit;
        QVERIFY(!edit.phone->isVisibleTo(&edit));
        QVERIFY(edit.type->isVisibleTo(&edit));
        edit.setSubject(&subject);
        QCOMPARE(edit.id->text(), QStringLiteral("8"));
        QCOMPARE(edit.code->text(), QStringLiteral("123"));
        edit.code->clear();
        edit.vat->setText(QStringLiteral("PDV"));
        edit.accept->click();
        QCOMPARE(edit.result(), int(QDialog::Accepted));
        // An emptied field removes its key from the subject instead of storing an empty text.
        QVERIFY(!subject.contains(QStringLiteral("code")));
        QCOMPARE(subject.value(QStringLiteral("vat")).toString(), QStringLiteral("PDV"));
        QCOMPARE(subject.value(QStringLiteral("status")).toString(), QStringLiteral("aktivan"));
        // Without showSyncFields the hidden contact is not written.
        QVERIFY(!subject.contains(QStringLiteral("contact")));
        // A null subject is allowed and empties the fields.
        edit.setSubject(nullptr);
        QCOMPARE(edit.name->text(), QString());
    }

    void list_data() { TestDatabase::driverRows(); }
    void list()
    {
        if (!openPartners())
            return;
        // The key column holds the subject id. Two subjects have a property of the same name, so
        // the value tells whose row is shown. The backticks are needed because table and key are
        // SQL keywords.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO property (id, `table`, `key`, name, value) VALUES "
                                                  "(1, 'subject', 27, 'boja', 'plava'), "
                                                  "(2, 'subject', 270, 'boja', 'zuta')")));
        SubjectForm form;
        QCOMPARE(form.propertyTable->rowCount(), 0);
        int row = -1;
        for (int r = 0; r < form.subjectTable->rowCount(); ++r)
            if (form.subjectTable->index(r, 0).data().toInt() == 270)
                row = r;
        QVERIFY(row >= 0);
        // The index points at column 2, so the form has to find the subject by the row and not by
        // the clicked cell.
        form.subjectSelected(form.subjectTable->index(row, 2));
        QCOMPARE(form.propertyTable->rowCount(), 1);
        QCOMPARE(form.propertyTable->index(0, form.propertyTable->fieldIndex(QStringLiteral("value"))).data(),
                 QVariant(QStringLiteral("zuta")));
    }
};

QTEST_MAIN(TestSubjectSearchForm)
#include "tst_subjectsearchform.moc"
