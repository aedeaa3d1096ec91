/*
 * Tests a single card's comparison and database lookup, then the shared CardModel that loads the
 * stored cards and sorts incoming ones into queues. The comparison needs no database; the other
 * two tests repeat for each driver row on a catalogue database of their own. The model is held in
 * a static pointer, so it has to be deleted between runs, or the next one would see the cards of
 * the last.
 */
#include "catalogue.h"
#include "pos/cardmodel.h"

#include <QJsonArray>
#include <QTest>

// Cards: the lookup by code and type, the change test and the process-wide list.
class TestCard : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Deleting a null pointer does nothing, so this also suits tests that made no model. It
        // needs the destructor to reset the pointer, since the same pointer is deleted again
        // later.
        delete CardModel::one;
        TestDatabase::closeAll();
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        const QJsonObject base { { "id", 1 },     { "code", "123" },   { "type", "barcode" }, { "name", "Marko" },
                                 { "pin", "11" }, { "subject_id", 2 }, { "version", 3 },      { "remote_id", 7 } };
        // Copies the base card and changes or adds one key, so each row differs only in what its
        // name says.
        const auto with = [&](const char *key, const QJsonValue &value) {
            QJsonObject object = base;
            object.insert(QLatin1String(key), value);
            return object;
        };
        QTest::newRow("same") << base << base << false;
        QTest::newRow("newer version") << with("version", 4) << base << true;
        // An older version counts as a change too: the operator asks whether the cards differ, not
        // which one is greater.
        QTest::newRow("older version") << base << with("version", 4) << true;
        // Cards with different ids are not versions of the same card, so even the differing name
        // gives no change.
        QTest::newRow("other id") << with("id", 2) << with("name", "Ana") << false;
        QTest::newRow("name") << with("name", "Ana") << base << true;
        QTest::newRow("code") << with("code", "124") << base << true;
        QTest::newRow("type") << with("type", "rfid") << base << true;
        QTest::newRow("pin") << with("pin", "12") << base << true;
        QTest::newRow("subject") << with("subject_id", 3) << base << true;
        QTest::newRow("valid until") << with("valid_until", "2026-12-31T00:00:00") << base << true;
        QTest::newRow("valid from") << with("valid_from", "2026-01-01T00:00:00") << base << true;
        // remote_id takes no part in the comparison.
        QTest::newRow("other field only") << with("remote_id", 8) << base << false;
        // The lambda is called on the spot to build a card without the key; a null subject and a
        // missing one count as equal.
        QTest::newRow("null subject against none") << with("subject_id", QJsonValue::Null) << [&] {
            QJsonObject object = base;
            object.remove(QStringLiteral("subject_id"));
            return object;
        }() << false;
        // A null version reads as 0.
        QTest::newRow("null version against 0") << with("version", QJsonValue::Null) << with("version", 0) << false;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        const std::unique_ptr<Card> a(fromRow<Card>(incoming));
        const std::unique_ptr<Card> b(fromRow<Card>(held));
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
        // Both cards share the code 123, so only the type can tell them apart: rfid must give card
        // 2 and barcode card 1.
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
        // Pasted into the statement, this text would turn the condition true for other rows; as a
        // bound value it is just a code that no card has.
        QVERIFY(!missing.dbFind(QStringLiteral("123' OR '1'='1"), QStringLiteral("barcode")));
        QCOMPARE(missing.id(), 0);
        QCOMPARE(missing.dbState(), Record::NotInDatabase);
    }

    void instanceAndUpdate_data() { TestDatabase::driverRows(); }
    void instanceAndUpdate()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Firma')")));
        // Stored with id 3 first, so that finding id 1 at the top below shows that the model
        // sorts.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO card (id, vendor_id, code, type, version) VALUES "
                                                  "(3, 1, '1', 'barcode', 1), (1, 1, '2', 'barcode', 1)")));
        // instance() only loads the cards when it creates the model, so one left from before would
        // not know the rows just stored.
        delete CardModel::one;
        CardModel *model = CardModel::instance();
        QCOMPARE(CardModel::instance(), model);
        QCOMPARE(model->objectName(), QStringLiteral("CardModel"));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->at(0)->id(), 1);
        QCOMPARE(model->thread(), QCoreApplication::instance()->thread());
        // Each incoming card takes another path. Card 1 goes from version 1 to 2 and is queued for
        // update, card 3 is unchanged and is queued nowhere, and card 4 is unknown and is queued
        // for insertion.
        model->update(QJsonArray {
            QJsonObject { { "id", 1 }, { "vendor_id", 1 }, { "code", "2" }, { "type", "barcode" }, { "version", 2 } },
            QJsonObject { { "id", 3 }, { "vendor_id", 1 }, { "code", "1" }, { "type", "barcode" }, { "version", 1 } },
            QJsonObject { { "id", 4 }, { "vendor_id", 1 }, { "code", "9" }, { "type", "rfid" }, { "version", 1 } } });
        QCOMPARE(model->updateQueue.size(), 1);
        QCOMPARE(model->insertQueue.size(), 1);
        // The two loaded cards plus the new card 4; the update of card 1 adds no row.
        QCOMPARE(model->rowCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestCard)
#include "tst_card.moc"
