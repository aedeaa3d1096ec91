/*
 * Fills in the contact form and clicks its buttons through child widgets looked up by object name,
 * then checks the log, the signals, the contact record and the stored row. The country and city
 * lists are installed once and shared by the whole run, while the tests that write a contact open
 * a database of their own, which is closed after each test. Saving and removing both end in the
 * accept signal, and in the linking test a slot on that signal hands the form's contact to the
 * document.
 */
#include "../catalogue/catalogue.h"
#include "database/contact.h"
#include "documentlists.h"
#include "documents/city.h"
#include "documents/citymodel.h"
#include "documents/country.h"
#include "documents/countrymodel.h"
#include "documents/document.h"
#include "documents/documentcontactform.h"
#include "logcapture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTest>
#include <QToolButton>

namespace {

// The order of the cities matters: the tests choose and expect combo box index 1, which is Bar
// with id 2, so index and id differ and cannot be mistaken for one another.
void installLists()
{
    installRows(CountryModel::one,
                QList<Country *> { fromRow<Country>(QJsonObject { { "id", 1 }, { "name", "Crna Gora" } }) });
    installRows(CityModel::one,
                QList<City *> { fromRow<City>(QJsonObject { { "id", 1 }, { "name", "Podgorica" } }),
                                fromRow<City>(QJsonObject { { "id", 2 }, { "name", "Bar" } }) });
}

// Looks the widget up by type and object name together, so a field that changes its widget class
// is not found either. qFatal ends the whole run, which lets callers use the result without a null
// check.
template<typename T> T *field(QWidget &form, const char *name)
{
    auto *widget = form.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no field %s", name);
    return widget;
}

// Passing an empty string clears a field. The texts are set from code, so any change signal the
// form sends for them comes before the click on save; tests that count signals take their starting
// count after this call.
void fill(QWidget &form, const QString &name, const QString &jmbg, const QString &approval)
{
    field<QLineEdit>(form, "name")->setText(name);
    field<QLineEdit>(form, "identity_number")->setText(jmbg);
    field<QLineEdit>(form, "approval_number")->setText(approval);
}

// A property that was never set reads as an invalid QVariant, and toBool() turns that into false,
// so a field the form has not touched counts as unmarked.
bool marked(QWidget &form, const char *name)
{
    return field<QLineEdit>(form, name)->property("requiredField").toBool();
}

} // namespace

// The buyer's contact form: required fields, saving and linking, remove, revert and the compact layout.
class TestDocumentContactForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installLists(); }
    // Runs after a failed or skipped test too, which a line at the end of a test body would not,
    // since a failing QVERIFY returns from the body at once.
    void cleanup() { TestDatabase::closeAll(); }

    void requiredFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("jmbg");
        QTest::addColumn<QString>("approval");
        QTest::addColumn<QStringList>("refusals");
        const QString noName = QStringLiteral("Niste unijeli ime");
        const QString noJmbg = QStringLiteral("Niste unijeli jmbg (13 karaktera)");
        const QString noApproval = QStringLiteral("Niste identifikacioni broj");
        QTest::newRow("all three empty") << ""
                                         << ""
                                         << "" << QStringList { noName, noJmbg, noApproval };
        // The pair of rows "name of 1" and "name of 2" fixes the limit for the name: one character
        // is refused, two pass. A jmbg of one character passes in both.
        QTest::newRow("name of 1") << "A"
                                   << "1"
                                   << "77" << QStringList { noName };
        QTest::newRow("name of 2, jmbg of 1") << "Al"
                                              << "1"
                                              << "77" << QStringList {};
        QTest::newRow("no jmbg") << "Ana"
                                 << ""
                                 << "77" << QStringList { noJmbg };
        QTest::newRow("no approval") << "Ana"
                                     << "0101990210012"
                                     << "" << QStringList { noApproval };
    }
    void requiredFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, jmbg);
        QFETCH(QString, approval);
        QFETCH(QStringList, refusals);
        TestDatabase db(QStringLiteral("QSQLITE"));
        QVERIFY(db.open());
        DocumentContactForm form;
        QSignalSpy changed(&form, &DocumentContactForm::formChanged);
        fill(form, name, jmbg, approval);
        // Counted after filling and before the click, so that the difference taken later belongs
        // to the save alone.
        const int changesBefore = changed.count();
        LogCapture log;
        field<QToolButton>(form, "save")->click();
        // All three refusals begin with "Niste", so this count also catches a refusal the row does
        // not expect. The loop below then checks which ones they were: with everything empty there
        // are three separate messages.
        QCOMPARE(log.count(QStringLiteral("Niste"), QtCriticalMsg), refusals.size());
        for (const QString &refusal : refusals)
            QVERIFY(log.contains(refusal, QtCriticalMsg));
        // Each mark is expected exactly when its own refusal is, so a refused name must not mark
        // the other two fields.
        QCOMPARE(marked(form, "name"), refusals.contains(QStringLiteral("Niste unijeli ime")));
        QCOMPARE(marked(form, "identity_number"),
                 refusals.contains(QStringLiteral("Niste unijeli jmbg (13 karaktera)")));
        QCOMPARE(marked(form, "approval_number"), refusals.contains(QStringLiteral("Niste identifikacioni broj")));
        // Without a document a good save only signals a change.
        QCOMPARE(changed.count() - changesBefore, refusals.isEmpty() ? 1 : 0);
        // A refused save must not leave a contact behind in the form; the record appears only once
        // the fields are accepted.
        QCOMPARE(bool(form.contact()), refusals.isEmpty());
    }

    void fillingClearsTheMark()
    {
        TestDatabase db(QStringLiteral("QSQLITE"));
        QVERIFY(db.open());
        DocumentContactForm form;
        fill(form, QStringLiteral("Ana Anić"), QString(), QStringLiteral("77"));
        field<QToolButton>(form, "save")->click();
        // The mark has to be there first, otherwise the check after the second save would hold
        // even if nothing ever cleared it.
        QVERIFY(marked(form, "identity_number"));
        field<QLineEdit>(form, "identity_number")->setText(QStringLiteral("0101990210012"));
        field<QToolButton>(form, "save")->click();
        QVERIFY(!marked(form, "identity_number"));
        QVERIFY(form.contact() && form.contact()->id() > 0);
    }

    void saveLinksTheDocument_data() { TestDatabase::driverRows(); }
    void saveLinksTheDocument()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase db(driver);
        QVERIFY(db.open() && contactTable());
        auto *document = new Document();
        DocumentContactForm form;
        // Plays the host of the form: on accept the document takes whatever contact the form
        // holds, which is null after a remove. The document is the context object, so deleting it
        // also ends the connection.
        connect(&form, &DocumentContactForm::accept, document, [&] { document->setContact(form.contact()); });
        form.setDocument(document);
        QSignalSpy accepted(&form, &DocumentContactForm::accept);
        QSignalSpy saved(&form, &DocumentContactForm::formSaved);
        fill(form, QStringLiteral("Ana Anić"), QStringLiteral("0101990210012"), QStringLiteral("ODB-7"));
        field<QLineEdit>(form, "phone")->setText(QStringLiteral("067123456"));
        // Index 1 is Bar, whose id 2 is expected in city_id below.
        field<QComboBox>(form, "city")->setCurrentIndex(1);
        LogCapture log;
        field<QToolButton>(form, "save")->click();
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(saved.count(), 1);
        const int id = form.contact()->id();
        QVERIFY(id > 0);
        QCOMPARE(document->contactId(), id);
        QCOMPARE(document->contact(), form.contact());
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT identity_number FROM contact WHERE id = %1").arg(id)).toString(),
            QStringLiteral("0101990210012"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT city_id FROM contact WHERE id = %1").arg(id)).toInt(), 2);
        // The debug line carries no personal number or phone in the clear.
        QString confirmed;
        for (const auto &message : log.messages())
            if (message.second.contains(QStringLiteral("Potvrđen kontakt ")))
                confirmed = message.second;
        // Also guards the two checks that follow: if no confirmation was logged, the text is empty
        // and would trivially lack the number and the phone.
        QVERIFY(confirmed.contains(QLatin1String("ODB-7")));
        QVERIFY(!confirmed.contains(QLatin1String("0101990210012")));
        QVERIFY(!confirmed.contains(QLatin1String("067123456")));

        // Remove handled by the host: row gone, link cleared, the record released by both holders.
        field<QToolButton>(form, "remove")->click();
        // One accept from the save and one from the remove, both counted by the same spy.
        QCOMPARE(accepted.count(), 2);
        QVERIFY(!form.contact());
        QVERIFY(!document->contact());
        QCOMPARE(document->contactId(), 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM contact")).toInt(), 0);
        delete document;
    }

    void failedSaveKeepsChanges()
    {
        TestDatabase db(QStringLiteral("QSQLITE"));
        QVERIFY(db.open());
        DocumentContactForm form;
        QSignalSpy accepted(&form, &DocumentContactForm::accept);
        fill(form, QStringLiteral("Ana Anić"), QStringLiteral("1"), QStringLiteral("2"));
        // Renamed after opening and before the click, so the fields pass the check and it is the
        // write itself that fails.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE contact RENAME TO contact_gone")));
        LogCapture log;
        field<QToolButton>(form, "save")->click();
        QVERIFY(log.contains(QStringLiteral("Greska cuvanja kontakta"), QtCriticalMsg));
        QCOMPARE(accepted.count(), 0);
        // The record stays in the form and is still modified, so what was entered is not taken for
        // saved. The first half of the condition keeps a null contact from being dereferenced.
        QVERIFY(form.contact() && form.contact()->isModified());
        QCOMPARE(field<QLineEdit>(form, "name")->text(), QStringLiteral("Ana Anić"));
    }

    // No database is opened here: with no stored contact, remove only warns, clears the fields and
    // still sends accept, so the host hears of it as well.
    void removeWithoutRecord()
    {
        DocumentContactForm form;
        fill(form, QStringLiteral("Ana"), QString(), QString());
        QVERIFY(!form.empty());
        QSignalSpy accepted(&form, &DocumentContactForm::accept);
        LogCapture log;
        field<QToolButton>(form, "remove")->click();
        QVERIFY(log.contains(QStringLiteral("Pokrenuto brisanje kontakta bez zapisa"), QtWarningMsg));
        QCOMPARE(accepted.count(), 1);
        QVERIFY(form.empty());
    }

    void readOnlyDocument()
    {
        Document document;
        document.setStatus(QStringLiteral("ok"));
        DocumentContactForm form;
        form.setDocument(&document);
        // All required fields are valid, so the refusals counted below can only come from the
        // document's status.
        fill(form, QStringLiteral("Ana Anić"), QStringLiteral("1"), QStringLiteral("2"));
        QSignalSpy accepted(&form, &DocumentContactForm::accept);
        LogCapture log;
        field<QToolButton>(form, "save")->click();
        field<QToolButton>(form, "remove")->click();
        // One message for each of the two buttons; save and remove are both refused on a closed
        // document.
        QCOMPARE(log.count(QStringLiteral("Dokument je zaključen i ne može se mijenjati"), QtCriticalMsg), 2);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(!form.contact());
    }

    void showAndRevert()
    {
        // City id 2 stands at index 1 of the installed list, which is what the combo box must show
        // after loading.
        auto *stored = fromRow<Contact>(QJsonObject { { "id", 3 },
                                                      { "name", "Petar" },
                                                      { "identity_number", "123" },
                                                      { "approval_number", "9" },
                                                      { "city_id", 2 } });
        Document document;
        document.setContact(stored);
        document.setContactId(3);
        DocumentContactForm form;
        QSignalSpy saved(&form, &DocumentContactForm::formSaved);
        QSignalSpy changed(&form, &DocumentContactForm::formChanged);
        form.setDocument(&document);
        // Showing an unmodified record reports the saved state, before any button is clicked.
        QCOMPARE(saved.count(), 1);
        QCOMPARE(field<QComboBox>(form, "city")->currentIndex(), 1);
        field<QLineEdit>(form, "name")->setText(QStringLiteral("Drugi"));
        field<QToolButton>(form, "revert")->click();
        QCOMPARE(field<QLineEdit>(form, "name")->text(), QStringLiteral("Petar"));
        // A record with pending changes shows the changed state.
        stored->insert(QStringLiteral("phone"), QStringLiteral("069"));
        // Taken just before the record is shown again, because setting the name and reverting it
        // may already have sent changes.
        const int changes = changed.count();
        form.setDocumentContact(stored);
        QCOMPARE(changed.count(), changes + 1);
        // A document without a contact clears the fields; the city stays.
        Document other;
        form.setDocument(&other);
        QVERIFY(field<QLineEdit>(form, "name")->text().isEmpty());
        QCOMPARE(field<QComboBox>(form, "city")->currentIndex(), 1);
    }

    void compactLayout()
    {
        DocumentContactForm form;
        form.responsive();
        for (const char *name : { "cancel", "remove", "revert", "save" })
            QCOMPARE(field<QToolButton>(form, name)->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // The form is never shown, so isVisible() would be false for every button. isHidden() is
        // true only for a button that was hidden explicitly, which is what matters here.
        QVERIFY(!field<QToolButton>(form, "cancel")->isHidden());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDocumentContactForm)
#include "tst_documentcontactform.moc"
