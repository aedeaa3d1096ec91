/*
 * Works AddressForm and DeliveryAddressForm through their child widgets: a test fills fields found
 * by object name, clicks a tool button and reads the outcome from the signals, the form's record,
 * the log and the address table. The country, city and delivery type lists are installed in memory
 * once for the whole run, and the clock is fixed at 15 March 2026, 10:00. Tests that save also
 * open a database and store countries and cities under the same ids. Record lifetime matters
 * throughout, because a form and a document can hold the same address.
 */
#include "../catalogue/catalogue.h"
#include "core/clock.h"
#include "documents/address.h"
#include "documents/addressform.h"
#include "documents/city.h"
#include "documents/citymodel.h"
#include "documents/country.h"
#include "documents/countrymodel.h"
#include "documents/deliveryaddressform.h"
#include "documents/deliverytype.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "logcapture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// The order of the rows sets the combo box indexes the tests use: index 0 is id 1, index 1 is id
// 2. Adding a row anywhere but at the end shifts the expected values.
void installLists()
{
    installRows(CountryModel::one,
                QList<Country *> { fromRow<Country>(QJsonObject { { "id", 1 }, { "name", "Crna Gora" } }),
                                   fromRow<Country>(QJsonObject { { "id", 2 }, { "name", "Srbija" } }) });
    installRows(CityModel::one,
                QList<City *> { fromRow<City>(QJsonObject { { "id", 1 }, { "name", "Podgorica" } }),
                                fromRow<City>(QJsonObject { { "id", 2 }, { "name", "Nikšić" } }),
                                fromRow<City>(QJsonObject { { "id", 3 }, { "name", "Beograd" } }) });
    installRows(DeliveryTypeModel::one,
                QList<DeliveryType *> { fromRow<DeliveryType>(QJsonObject { { "id", 1 }, { "name", "Lično" } }),
                                        fromRow<DeliveryType>(QJsonObject { { "id", 2 }, { "name", "Kurir" } }) });
}

// The ids repeat those of installLists, so an id picked in a combo box also has a row in the
// database. Countries come first because the cities refer to them. The names need not match; the
// tests compare ids.
bool storeLists()
{
    return TestDatabase::exec(QStringLiteral("INSERT INTO country (id, name, iso_alpha_2, iso_alpha_3) VALUES "
                                             "(1, 'Crna Gora', 'ME', 'MNE'), (2, 'Srbija', 'RS', 'SRB')"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO city (id, country_id, name) VALUES (1, 1, 'Podgorica'), (2, 1, 'Niksic'), (3, 2, 'Beograd')"));
}

// Finds a child by type and object name, which makes the widget names of the forms part of what
// these tests rely on. A missing widget aborts the whole run through qFatal, so callers can use
// the result without a null check.
template<typename T> T *field(QWidget &form, const char *name)
{
    auto *widget = form.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no field %s", name);
    return widget;
}

// Sets the two text fields and leaves the city and country choice as it was.
void fill(QWidget &form, const QString &name, const QString &address)
{
    field<QLineEdit>(form, "name")->setText(name);
    field<QPlainTextEdit>(form, "address")->setPlainText(address);
}

// Takes a row, not an id: row 0 is the type with id 1. The pointer is the list's own entry, so
// tests can compare it with what the form returns.
DeliveryType *deliveryType(int row)
{
    return DeliveryTypeModel::instance()->at(row);
}

} // namespace

// The delivery address form and its delivery variant: checks, saving, remove, revert and cancel.
class TestAddressForm : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. The fixed time is what the delivery form must show as
    // today; cleanupTestCase gives the real clock back.
    void initTestCase()
    {
        installLists();
        Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    }
    void cleanupTestCase() { Clock::reset(); }
    void cleanup() { TestDatabase::closeAll(); }

    // Tests both sides of two limits: a name needs at least 3 characters and an address at least
    // 5. Spaces count, since "Ul 4" has 4 characters and is refused while "Ul 45" has 5 and
    // passes. An empty refusal text means the save must go through.
    void checks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("name of 2") << "Jo"
                                   << "Njegoševa 5"
                                   << "Niste unijeli ime";
        QTest::newRow("name of 3") << "Ivo"
                                   << "Njegoševa 5"
                                   << "";
        QTest::newRow("address of 4") << "Ivo Ivić"
                                      << "Ul 4"
                                      << "Niste unijeli adresu";
        QTest::newRow("address of 5") << "Ivo Ivić"
                                      << "Ul 45"
                                      << "";
    }
    void checks()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, refusal);
        TestDatabase db(QStringLiteral("QSQLITE"));
        QVERIFY(db.open() && storeLists());
        AddressForm form;
        QSignalSpy accepted(&form, &AddressForm::accept);
        fill(form, name, address);
        LogCapture log;
        field<QToolButton>(form, "save")->click();
        if (refusal.isEmpty()) {
            QCOMPARE(accepted.count(), 1);
            QVERIFY(form.addressRecord());
            // An id above 0 shows that the record was stored and not merely created.
            QVERIFY(form.addressRecord()->id() > 0);
        } else {
            QVERIFY(log.contains(refusal, QtCriticalMsg));
            QCOMPARE(accepted.count(), 0);
            // A refused save must not leave a half-made record behind; the form checks the fields
            // before it has one.
            QVERIFY(!form.addressRecord());
        }
    }

    void storedRow_data() { TestDatabase::driverRows(); }
    void storedRow()
    {
        QFETCH(QString, driver);
        // A driver that is not available skips the row instead of failing it.
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase db(driver);
        QVERIFY(db.open() && storeLists());
        auto *document = new Document();
        AddressForm form;
        // Plays the host of the form: whenever accept is sent, the document takes the form's
        // present record, which is null after a remove. The document is the context object, so the
        // connection ends when it is deleted, before the form goes out of scope.
        connect(&form, &AddressForm::accept, document, [&] { document->setDeliveryAddress(form.addressRecord()); });
        fill(form, QStringLiteral("Marko Marković"), QStringLiteral("Bulevar Svetog Petra 12\nstan 4"));
        // City index 1 is id 2, the value expected in city_id further down; country index 0 is id
        // 1.
        field<QComboBox>(form, "city")->setCurrentIndex(1);
        field<QComboBox>(form, "country")->setCurrentIndex(0);
        field<QToolButton>(form, "save")->click();
        QVERIFY(form.addressRecord());
        const int id = form.addressRecord()->id();
        QCOMPARE(document->deliveryAddressId(), id);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM address WHERE id = %1").arg(id)).toString(),
                 QStringLiteral("Marko Marković"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT city_id FROM address WHERE id = %1").arg(id)).toInt(), 2);
        // Edit and save again: the same row changes.
        fill(form, QStringLiteral("Marko Marković"), QStringLiteral("Njegoševa 1"));
        field<QToolButton>(form, "save")->click();
        // A count of 1 shows that the second save updated the row; an insert would have made it 2.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM address")).toInt(), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT address FROM address")).toString(),
                 QStringLiteral("Njegoševa 1"));
        // Remove handled by the host: the row goes, the document lets go of the record, nothing dangles.
        field<QToolButton>(form, "remove")->click();
        QVERIFY(!form.addressRecord());
        QVERIFY(!document->deliveryAddress());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM address")).toInt(), 0);
        delete document;
    }

    void failedSaveKeepsChanges()
    {
        TestDatabase db(QStringLiteral("QSQLITE"));
        QVERIFY(db.open() && storeLists());
        AddressForm form;
        QSignalSpy accepted(&form, &AddressForm::accept);
        fill(form, QStringLiteral("Ana Anić"), QStringLiteral("Njegoševa 5"));
        // With the table renamed the field checks still pass and the failure comes from the
        // database itself.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE address RENAME TO address_gone")));
        LogCapture log;
        field<QToolButton>(form, "save")->click();
        QVERIFY(log.contains(QStringLiteral("Greska cuvanja adrese"), QtCriticalMsg));
        QCOMPARE(accepted.count(), 0);
        // Unlike a refused check, a failed write keeps the record, still marked as modified. That
        // mark is what the second click relies on: once the table is back, the same data is saved
        // without being typed again.
        QVERIFY(form.addressRecord() && form.addressRecord()->isModified());
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE address_gone RENAME TO address")));
        field<QToolButton>(form, "save")->click();
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM address")).toInt(), 1);
    }

    // Nothing has been saved, so remove only has to clear the fields, and no database is opened.
    // It must still send accept, which tells the host that the form has changed.
    void removeWithoutRecord()
    {
        AddressForm form;
        fill(form, QStringLiteral("Ana"), QString());
        // empty() is read after checkEmpty() has looked at the fields; a name alone is enough to
        // make the form count as not empty.
        form.checkEmpty();
        QVERIFY(!form.empty());
        QSignalSpy accepted(&form, &AddressForm::accept);
        QSignalSpy emptied(&form, &AddressForm::formEmpty);
        field<QToolButton>(form, "remove")->click();
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(emptied.count(), 1);
        QVERIFY(form.empty());
        QVERIFY(field<QLineEdit>(form, "name")->text().isEmpty());
    }

    void showAndRevert()
    {
        auto *address = fromRow<Address>(QJsonObject { { "id", 5 },
                                                       { "name", "Petar Petrović" },
                                                       { "address", "Hercegovačka 3" },
                                                       { "city_id", 3 },
                                                       { "country_id", 2 } });
        // The test observes the record as well as the form. After setAddress(nullptr) a count of 1
        // is the test's own entry and shows that the form has withdrawn its own. releaseShared at
        // the end gives up this last one.
        address->registerObserver(this);
        AddressForm form;
        form.setAddress(address);
        // City id 3 stands at index 2 and country id 2 at index 1.
        QCOMPARE(field<QComboBox>(form, "city")->currentIndex(), 2);
        QCOMPARE(field<QComboBox>(form, "country")->currentIndex(), 1);
        fill(form, QStringLiteral("Drugo ime"), QStringLiteral("Druga adresa"));
        field<QToolButton>(form, "revert")->click();
        QCOMPARE(field<QLineEdit>(form, "name")->text(), QStringLiteral("Petar Petrović"));
        QCOMPARE(field<QPlainTextEdit>(form, "address")->toPlainText(), QStringLiteral("Hercegovačka 3"));
        // A city id of 0 selects nothing new.
        address->insert(QStringLiteral("city_id"), 0);
        // Setting the same record again makes the form read it afresh; the city stays at index 2,
        // left from id 3.
        form.setAddress(address);
        QCOMPARE(field<QComboBox>(form, "city")->currentIndex(), 2);
        // Without a record, revert clears the fields.
        form.setAddress(nullptr);
        QCOMPARE(address->observerCount(), 1);
        fill(form, QStringLiteral("Neko"), QStringLiteral("Negdje 1"));
        field<QToolButton>(form, "revert")->click();
        QVERIFY(field<QLineEdit>(form, "name")->text().isEmpty());
        releaseShared(address, this);
    }

    void readOnlyRefuses()
    {
        AddressForm form;
        form.setReadOnly(true);
        QVERIFY(!field<QToolButton>(form, "save")->isEnabled());
        QVERIFY(!field<QToolButton>(form, "remove")->isEnabled());
        fill(form, QStringLiteral("Ana Anić"), QStringLiteral("Njegoševa 5"));
        QSignalSpy accepted(&form, &AddressForm::accept);
        LogCapture log;
        // A click on a disabled button does nothing, so the slots are called directly to reach the
        // check inside them. Each call must log the refusal once, which makes 2, and the remove
        // must leave the typed name in place.
        form.on_save_clicked();
        form.on_remove_clicked();
        QCOMPARE(log.count(QStringLiteral("Dokument je zaključen i ne može se mijenjati"), QtCriticalMsg), 2);
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(field<QLineEdit>(form, "name")->text(), QStringLiteral("Ana Anić"));
    }

    void deliveryTypeAndDate()
    {
        TestDatabase db(QStringLiteral("QSQLITE"));
        QVERIFY(db.open() && storeLists());
        DeliveryAddressForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Isporuka"));
        auto *type = field<QComboBox>(form, "type");
        auto *date = field<QDateEdit>(form, "date");
        QCOMPARE(date->date(), QDate(2026, 3, 15));
        // An invalid date must not get through to the caller: date() still gives a real day.
        form.setDate(QDate());
        QCOMPARE(form.date(), QDate(2026, 3, 15));
        form.setType(deliveryType(1));
        QCOMPARE(type->currentIndex(), 1);
        // No type and an unknown type differ: null leaves the selection at 1, while a type outside
        // the list clears it to -1.
        form.setType(nullptr);
        QCOMPARE(type->currentIndex(), 1);
        DeliveryType stranger;
        form.setType(&stranger);
        QCOMPARE(type->currentIndex(), -1);

        // Saved with type 0 and a handed-in date; then changed and cancelled.
        form.setDate(QDate(2026, 4, 1));
        type->setCurrentIndex(0);
        fill(form, QStringLiteral("Ana Anić"), QStringLiteral("Njegoševa 5"));
        QSignalSpy rejected(&form, &AddressForm::reject);
        // A save also fixes the type and date that a later cancel goes back to.
        field<QToolButton>(form, "save")->click();
        QCOMPARE(form.type(), deliveryType(0));
        type->setCurrentIndex(1);
        date->setDate(QDate(2026, 5, 1));
        fill(form, QStringLiteral("Neko drugi"), QStringLiteral("Druga ulica"));
        // Cancel must undo all three kinds of change: type 1 back to 0, 1 May back to 1 April, and
        // the name back to the saved one.
        field<QToolButton>(form, "cancel")->click();
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(type->currentIndex(), 0);
        QCOMPARE(form.date(), QDate(2026, 4, 1));
        QCOMPARE(field<QLineEdit>(form, "name")->text(), QStringLiteral("Ana Anić"));

        // Remove forgets the type and shows today.
        field<QToolButton>(form, "remove")->click();
        QVERIFY(!form.type());
        QCOMPARE(form.date(), QDate(2026, 3, 15));
        QVERIFY(!form.addressRecord());
    }

    void responsiveButtons()
    {
        DeliveryAddressForm form;
        form.responsive();
        // The names are looked up one by one, so a button that is missing from the form stops the
        // run as well.
        for (const char *name : { "cancel", "remove", "revert", "save" })
            QCOMPARE(field<QToolButton>(form, name)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
};

// The forms are widgets and need a QApplication, so the main without a GUI that the card tests use
// would not do here.
QTEST_MAIN(TestAddressForm)
#include "tst_addressform.moc"
