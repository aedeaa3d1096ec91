/*
 * Tests Card first by itself: its validity against the clock, its setters, the names it looks up
 * in the subject list, its debug output and its comparison with another card. Then it stores cards
 * and finds them again by code and type, and checks the table the schema scripts make. The last
 * test joins these parts in CardModel, which loads the stored cards and sorts incoming ones into
 * an update and an insert queue. The models, the clock and the databases are shared by the
 * process, so they are reset after every test row.
 */
#include "../catalogue/catalogue.h"
#include "core/clock.h"
#include "core/serviceowner.h"
#include "documents/cardmodel.h"
#include "logcapture.h"

#include <QJsonArray>
#include <QTest>

// Cards: the lookup by code and type, the change test and the process-wide list.
class TestCard : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every data row. The table models are dropped before the connections they were
    // loaded from are closed.
    void cleanup()
    {
        ServiceOwner::resetTables();
        Clock::reset();
        TestDatabase::closeAll();
    }

    // Both bounds are inclusive; a missing bound does not limit.
    void active_data()
    {
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<QVariant>("until");
        QTest::addColumn<bool>("active");
        // Must be the same moment that active() sets on the clock, because the bounds are given
        // relative to it. Offsets of 1 ms test the exact edge.
        const QDateTime now(QDate(2026, 3, 1), QTime(10, 0));
        // An invalid QVariant stands for a bound that the card does not have.
        const QVariant none;
        QTest::newRow("no bounds") << none << none << true;
        QTest::newRow("exactly at valid_from") << QVariant(now) << none << true;
        QTest::newRow("1 ms before valid_from") << QVariant(now.addMSecs(1)) << none << false;
        QTest::newRow("exactly at valid_until") << none << QVariant(now) << true;
        QTest::newRow("1 ms after valid_until") << none << QVariant(now.addMSecs(-1)) << false;
        QTest::newRow("until in the past only") << none << QVariant(now.addDays(-1)) << false;
        QTest::newRow("from in the future, until later")
            << QVariant(now.addDays(1)) << QVariant(now.addDays(9)) << false;
        QTest::newRow("inside both") << QVariant(now.addDays(-1)) << QVariant(now.addDays(1)) << true;
        QTest::newRow("both at now") << QVariant(now) << QVariant(now) << true;
        // Bounds can also be held as text, with or without milliseconds. The upper one equals the
        // fixed time, so the row also shows that the inclusive limit holds after the text has been
        // parsed.
        QTest::newRow("stored as text") << QVariant(QStringLiteral("2026-03-01T09:00:00"))
                                        << QVariant(QStringLiteral("2026-03-01T10:00:00.000")) << true;
    }
    void active()
    {
        QFETCH(QVariant, from);
        QFETCH(QVariant, until);
        QFETCH(bool, active);
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        Card card;
        // A missing bound is left out of the record altogether rather than inserted as null.
        if (from.isValid())
            card.insert(QStringLiteral("valid_from"), from);
        if (until.isValid())
            card.insert(QStringLiteral("valid_until"), until);
        QCOMPARE(card.active(), active);
    }

    void setters()
    {
        Card card;
        card.setCode(QStringLiteral("77"));
        // An empty code or type takes the key out of the record.
        card.setCode(QString());
        QVERIFY(!card.contains(QStringLiteral("code")));
        card.setType(QStringLiteral("uhf"));
        QCOMPARE(card.type(), QStringLiteral("uhf"));
        card.setType(QString());
        QVERIFY(!card.contains(QStringLiteral("type")));
        card.setSubjectId(4);
        QCOMPARE(card.subjectId(), 4);
        // An id of 0 behaves differently from an empty text: the key stays and holds null, and the
        // getter reads that null as 0 again.
        card.setSubjectId(0);
        QVERIFY(card.contains(QStringLiteral("subject_id")));
        QVERIFY(card.value(QStringLiteral("subject_id")).isNull());
        QCOMPARE(card.subjectId(), 0);
        card.setVendorId(0);
        QVERIFY(card.value(QStringLiteral("vendor_id")).isNull());
        const QDateTime from(QDate(2026, 1, 2), QTime(3, 4, 5));
        card.setValidFrom(from);
        card.setValidUntil(from.addYears(1));
        QCOMPARE(card.validFrom(), from);
        QCOMPARE(card.validUntil(), from.addYears(1));
        QVERIFY(!Card().validFrom().isValid());
        // Setting values does not change the database state; the card counts as not stored until
        // it is saved or found.
        QCOMPARE(card.dbState(), Record::NotInDatabase);
        QVERIFY(!card.inField);
    }

    // Owner and issuer come from the subject model; a missing one is "?".
    void ownerAndIssuer_data()
    {
        QTest::addColumn<int>("subject");
        QTest::addColumn<int>("vendor");
        QTest::addColumn<QString>("subjectName");
        QTest::addColumn<QString>("vendorName");
        // Ids 2 and 3 are in the installed list, 9 is not, and 0 means that no subject is set. The
        // last two must look the same to a caller.
        QTest::newRow("both known") << 2 << 3 << "Marko"
                                    << "Izdavac";
        QTest::newRow("none") << 0 << 0 << "?"
                              << "?";
        QTest::newRow("owner not in the model") << 9 << 3 << "?"
                                                << "Izdavac";
    }
    void ownerAndIssuer()
    {
        QFETCH(int, subject);
        QFETCH(int, vendor);
        QFETCH(QString, subjectName);
        QFETCH(QString, vendorName);
        // Owner and issuer are both looked up in this one list.
        installRows(
            SubjectModel::one,
            QList<Subject *> { fromRow<Subject>({ { "id", 2 }, { "name", "Marko" } }),
                               fromRow<Subject>({ { "id", 3 }, { "name", "Izdavac" }, { "type", "vendor" } }) });
        Card card;
        card.setSubjectId(subject);
        card.setVendorId(vendor);
        QCOMPARE(card.subjectName(), subjectName);
        QCOMPARE(card.vendorName(), vendorName);
        // subject() must be null exactly when the name is "?", so callers have to check it before
        // use.
        QCOMPARE(card.subject() != nullptr, subjectName != QLatin1String("?"));
        if (card.subject())
            QCOMPARE(card.subject()->id(), subject);
    }

    // The debug form shows the pin masked, never its text.
    void debugFormMasksThePin()
    {
        // fromRow returns a plain pointer here, and the unique_ptr deletes the card when the test
        // ends.
        const std::unique_ptr<Card> card(
            fromRow<Card>({ { "id", 5 }, { "code", "A1" }, { "type", "mifare" }, { "pin", "4321" } }));
        LogCapture log;
        qDebug() << *card;
        QVERIFY2(log.text().contains(QStringLiteral("Kartica: 5 - A1")), qPrintable(log.text()));
        QVERIFY(log.text().contains(QStringLiteral("\"pin\":\"****\"")));
        // Searches the whole output, so the pin may not turn up outside its own field either.
        QVERIFY(!log.text().contains(QStringLiteral("4321")));
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        // The common starting card. Each row changes one side or both, so the result can be traced
        // to the fields named in the row.
        const QJsonObject base { { "id", 1 },     { "code", "123" },   { "type", "barcode" }, { "name", "Marko" },
                                 { "pin", "11" }, { "subject_id", 2 }, { "version", 3 },      { "remote_id", 7 } };
        // Copies the base card and sets one key, replacing it if it is there and adding it if not.
        const auto with = [&](const char *key, const QJsonValue &value) {
            QJsonObject object = base;
            object.insert(QLatin1String(key), value);
            return object;
        };
        QTest::newRow("same") << base << base << false;
        QTest::newRow("newer version") << with("version", 4) << base << true;
        // A version that is lower than the held one counts as a change too; the test is for a
        // difference, not for a newer version.
        QTest::newRow("older version") << base << with("version", 4) << true;
        // Cards with different ids are not two states of one card, so the differing name does not
        // matter.
        QTest::newRow("other id") << with("id", 2) << with("name", "Ana") << false;
        QTest::newRow("name") << with("name", "Ana") << base << true;
        QTest::newRow("code") << with("code", "124") << base << true;
        QTest::newRow("type") << with("type", "rfid") << base << true;
        QTest::newRow("pin") << with("pin", "12") << base << true;
        QTest::newRow("subject") << with("subject_id", 3) << base << true;
        QTest::newRow("valid until") << with("valid_until", "2026-12-31T00:00:00") << base << true;
        QTest::newRow("valid from") << with("valid_from", "2026-01-01T00:00:00") << base << true;
        // remote_id takes no part in the comparison, and neither does vendor_id in the "issuer
        // only" row.
        QTest::newRow("other field only") << with("remote_id", 8) << base << false;
        // A null and an absent key must compare as equal, otherwise a card without an owner would
        // look changed on every update. The lambda is called on the spot to build the card without
        // the key.
        QTest::newRow("null subject against none") << with("subject_id", QJsonValue::Null) << [&] {
            QJsonObject object = base;
            object.remove(QStringLiteral("subject_id"));
            return object;
        }() << false;
        // A null version reads as 0.
        QTest::newRow("null version against 0") << with("version", QJsonValue::Null) << with("version", 0) << false;
        QTest::newRow("issuer only") << with("vendor_id", 9) << base << false;
        QTest::newRow("version 3 against 2") << base << with("version", 2) << true;
        QTest::newRow("version 2 against 3") << with("version", 2) << base << true;
        QTest::newRow("name differs in case") << with("name", "marko") << base << true;
        // The times are compared as moments and not as text, so the added ".000" makes no
        // difference.
        QTest::newRow("same time written with milliseconds")
            << with("valid_until", "2026-12-31T00:00:00.000") << with("valid_until", "2026-12-31T00:00:00") << false;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        const std::unique_ptr<Card> a(fromRow<Card>(incoming));
        const std::unique_ptr<Card> b(fromRow<Card>(held));
        // Despite the sign this is no ordering: version 4 against 3 and version 3 against 4 both
        // give true. It must not be used for sorting.
        QCOMPARE(*a > *b, changed);
    }

    // Code and type are both bound: a quote in the code finds nothing and breaks nothing.
    void findByCodeAndType_data() { TestDatabase::driverRows(); }
    void findByCodeAndType()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Firma')")));
        // Both cards have the code 123 and differ in type, so a search that ignored the type would
        // find two rows. The subject is stored first because vendor_id refers to it.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO card (id, vendor_id, code, type, name) VALUES "
                                                  "(1, 1, '123', 'barcode', 'Marko'), (2, 1, '123', 'rfid', 'Ana')")));
        Card card;
        QVERIFY(card.dbFind(QStringLiteral("123"), QStringLiteral("rfid")));
        QCOMPARE(card.id(), 2);
        QCOMPARE(card.value(QStringLiteral("name")).toString(), QStringLiteral("Ana"));
        QCOMPARE(card.dbState(), Record::InDatabase);
        Card other;
        QVERIFY(other.dbFind(QStringLiteral("123"), QStringLiteral("barcode")));
        QCOMPARE(other.id(), 1);
        Card missing;
        QVERIFY(!missing.dbFind(QStringLiteral("124"), QStringLiteral("barcode")));
        // Pasted into the SQL text, this code would close the string and add a condition of its
        // own. Bound as a value it is compared as a whole, and no card has such a code.
        QVERIFY(!missing.dbFind(QStringLiteral("123' OR '1'='1"), QStringLiteral("barcode")));
        QCOMPARE(missing.id(), 0);
        QCOMPARE(missing.dbState(), Record::NotInDatabase);
    }

    // Several rows or none: a critical line with the count, false, and the record untouched.
    void notExactlyOne_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("count");
        // The code 123 is stored twice with the same type and 999 not at all; both must be refused
        // alike, differing only in the count that is logged.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "stored twice") << driver.second << "123" << 2;
            QTest::newRow(driver.first + "absent") << driver.second << "999" << 0;
        }
    }
    void notExactlyOne()
    {
        QFETCH(QString, code);
        QFETCH(int, count);
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        // The table itself accepts the same code and type twice, so dbFind has to deal with the
        // double.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO card (id, code, type, name) VALUES "
                                                  "(1, '123', 'mifare', 'Marko'), (2, '123', 'mifare', 'Ana')")));
        Card card;
        // A name set beforehand reveals a lookup that writes to the record before it knows the
        // number of rows.
        card.setName(QStringLiteral("moja"));
        LogCapture log;
        QVERIFY(!card.dbFind(code, QStringLiteral("mifare")));
        QVERIFY2(log.contains(QStringLiteral("Pronadjeno kartica  %1").arg(count), QtCriticalMsg),
                 qPrintable(log.text()));
        QCOMPARE(card.name(), QStringLiteral("moja"));
        QCOMPARE(card.id(), 0);
        QCOMPARE(card.dbState(), Record::NotInDatabase);
    }

    // The same code with two reader kinds is two cards; the owner and issuer columns take null.
    void sameCodeTwoKinds_data() { TestDatabase::driverRows(); }
    void sameCodeTwoKinds()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        Card barcode;
        barcode.setCode(QStringLiteral("55"));
        barcode.setType(QStringLiteral("barcode"));
        // This card has no owner or issuer key at all, while the second one holds both as null;
        // either form must be accepted by the save.
        QVERIFY(barcode.dbSave());
        Card mifare;
        mifare.setCode(QStringLiteral("55"));
        mifare.setType(QStringLiteral("mifare"));
        // Zero is turned into null by the setter. A stored 0 would refer to a subject that does
        // not exist.
        mifare.setSubjectId(0);
        mifare.setVendorId(0);
        QVERIFY(mifare.dbSave());
        QVERIFY(mifare.id() != barcode.id());
        Card found;
        QVERIFY(found.dbFind(QStringLiteral("55"), QStringLiteral("mifare")));
        QCOMPARE(found.id(), mifare.id());
        QCOMPARE(found.subjectId(), 0);
        QVERIFY(found.value(QStringLiteral("vendor_id")).isNull());
        QCOMPARE(found.dbState(), Record::InDatabase);
    }

    // The table as both schema scripts make it: every column, the reader kind "barcode" by default, the rest
    // null; on MySQL the owner's deletion takes the card with it.
    void table_data() { TestDatabase::driverRows(); }
    void table()
    {
        QFETCH(QString, driver);
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        // Reads the columns from the open connection, so the list shows the table as it was really
        // created. Their order is compared too.
        const QSqlRecord columns = Baza::instance()->threadConnection().record(QStringLiteral("card"));
        QStringList names;
        for (int i = 0; i < columns.count(); ++i)
            names.append(columns.fieldName(i));
        QCOMPARE(names,
                 QStringList({ "id", "vendor_id", "subject_id", "code", "type", "name", "pin", "valid_until",
                               "valid_from", "remote_id", "version" }));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO card (code) VALUES ('1')")));
        Card card;
        // The insert gave no type, so finding the card under "barcode" proves the default.
        QVERIFY(card.dbFind(QStringLiteral("1"), QStringLiteral("barcode")));
        // The column name is passed as the message, so a failure says which column was not null.
        for (const char *column :
             { "vendor_id", "subject_id", "name", "pin", "valid_until", "valid_from", "remote_id", "version" })
            QVERIFY2(card.value(QLatin1String(column)).isNull(), column);
        // Card::setType takes "uhf" without complaint; it is the table that limits the kinds, so
        // such a card fails when it is stored.
        QVERIFY(!TestDatabase::exec(QStringLiteral("INSERT INTO card (type) VALUES ('uhf')")));
        // The deletion of an owner and the refusal of an unknown one are checked on MySQL only.
        if (driver != QLatin1String("QMYSQL"))
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (4, 'Vlasnik')")));
        QVERIFY(
            TestDatabase::exec(QStringLiteral("INSERT INTO card (subject_id, vendor_id, code) VALUES (4, 4, '2')")));
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM subject WHERE id = 4")));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM card WHERE code = '2'")).toInt(), 0);
        // There is no subject 99, so the foreign key must refuse the card.
        QVERIFY(!TestDatabase::exec(QStringLiteral("INSERT INTO card (subject_id, code) VALUES (99, '3')")));
    }

    void instanceAndUpdate_data() { TestDatabase::driverRows(); }
    void instanceAndUpdate()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Firma')")));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO card (id, vendor_id, code, type, version) VALUES "
                                                  "(3, 1, '1', 'barcode', 1), (1, 1, '2', 'barcode', 1)")));
        // The list is dropped after the rows are stored, so the next instance() has to build a new
        // one and load them. A list left from before would lack them.
        ServiceOwner::resetTables();
        CardModel *model = CardModel::instance();
        QCOMPARE(CardModel::instance(), model);
        QCOMPARE(model->objectName(), QStringLiteral("CardModel"));
        QCOMPARE(model->rowCount(), 2);
        // Card 3 was inserted first, but the list is ordered by id.
        QCOMPARE(model->at(0)->id(), 1);
        // The list must belong to the main thread, where the application object lives.
        QCOMPARE(model->thread(), QCoreApplication::instance()->thread());
        // Card 1 comes with version 2 against the loaded 1 and goes to the update queue. Card 3 is
        // unchanged and goes to neither queue. Card 4 is unknown and goes to the insert queue,
        // which takes the list from 2 rows to 3. Fields left out here are null in the table and
        // compare as equal.
        model->update(QJsonArray {
            QJsonObject { { "id", 1 }, { "vendor_id", 1 }, { "code", "2" }, { "type", "barcode" }, { "version", 2 } },
            QJsonObject { { "id", 3 }, { "vendor_id", 1 }, { "code", "1" }, { "type", "barcode" }, { "version", 1 } },
            QJsonObject { { "id", 4 }, { "vendor_id", 1 }, { "code", "9" }, { "type", "rfid" }, { "version", 1 } } });
        QCOMPARE(model->updateQueue.size(), 1);
        QCOMPARE(model->insertQueue.size(), 1);
        QCOMPARE(model->rowCount(), 3);
    }
};

// Nothing here shows a widget, so a QCoreApplication is enough and the tests can run without a
// display.
QTEST_GUILESS_MAIN(TestCard)
#include "tst_card.moc"
