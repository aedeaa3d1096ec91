/*
 * Checks when a discount counts as active and which differences between two records of the same
 * discount make the server's copy count as changed. The data-driven slots build their records from
 * JSON, so dates arrive as text, while two plain slots insert QDate values, as a database row
 * holds them. The active test reads the program's clock, which init() sets before each slot and
 * cleanup() puts back, so no result depends on the day of the run. In the change test the incoming
 * record stands to the left of > and the held one to the right.
 */
#include "catalogue.h"
#include "catalogue/discount.h"
#include "core/clock.h"

#include <QJsonObject>
#include <QTest>

// A discount's active test on the program's clock and the change test of the server's merge.
class TestDiscount : public QObject
{
    Q_OBJECT

private slots:
    // Half a minute before midnight it is still 15 March, so an end date of today must hold for
    // the whole day. Were the end read as 2026-03-15 00:00 and compared with this time, "until
    // today" would fail.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(23, 59, 30))); }
    void cleanup() { Clock::reset(); }

    void isActive_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<bool>("active");
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("O without dates") << QJsonObject { { "type", "O" } } << true;
        // An explicit null must leave the window open just as a missing key does.
        QTest::newRow("O with null dates")
            << QJsonObject { { "type", "O" }, { "valid_from", null }, { "valid_until", null } } << true;
        // The type has to be exactly "O": another case, a trailing blank, an empty text and a
        // missing type each make the discount inactive.
        QTest::newRow("lower case") << QJsonObject { { "type", "o" } } << false;
        QTest::newRow("trailing blank") << QJsonObject { { "type", "O " } } << false;
        QTest::newRow("empty type") << QJsonObject { { "type", "" } } << false;
        QTest::newRow("no type") << QJsonObject {} << false;
        // Both ends belong to the window. With today at 2026-03-15, a start or an end on the 15th
        // is active, a start on the 16th or an end on the 14th is not.
        QTest::newRow("from tomorrow") << QJsonObject { { "type", "O" }, { "valid_from", "2026-03-16" } } << false;
        QTest::newRow("from today") << QJsonObject { { "type", "O" }, { "valid_from", "2026-03-15" } } << true;
        QTest::newRow("until today") << QJsonObject { { "type", "O" }, { "valid_until", "2026-03-15" } } << true;
        QTest::newRow("until yesterday") << QJsonObject { { "type", "O" }, { "valid_until", "2026-03-14" } } << false;
        QTest::newRow("within the window")
            << QJsonObject { { "type", "O" }, { "valid_from", "2026-03-01" }, { "valid_until", "2026-03-31" } } << true;
        // Text that is no date works differently at the two ends: as a start it is ignored, as an
        // end it closes the discount, although a null end leaves it open.
        QTest::newRow("unreadable start does not restrict")
            << QJsonObject { { "type", "O" }, { "valid_from", "nikad" } } << true;
        QTest::newRow("unreadable end") << QJsonObject { { "type", "O" }, { "valid_until", "nikad" } } << false;
        // The deleted flag plays no part in isActive(), so a caller that must leave out deleted
        // discounts has to check it separately.
        QTest::newRow("deleted still active") << QJsonObject { { "type", "O" }, { "deleted", 1 } } << true;
    }
    void isActive()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(bool, active);
        std::unique_ptr<Discount> discount(fromJson<Discount>(fields));
        QCOMPARE(discount->isActive(), active);
    }

    // One record is asked twice with the clock moved in between, so the answer has to be worked
    // out on each call: active on the 15th, over one second into the 16th.
    void isActiveTakesDates()
    {
        Discount discount;
        discount.insert(QStringLiteral("type"), QStringLiteral("O"));
        discount.insert(QStringLiteral("valid_until"), QDate(2026, 3, 15));
        QVERIFY(discount.isActive());
        Clock::setNow(QDateTime(QDate(2026, 3, 16), QTime(0, 0, 1)));
        QVERIFY(!discount.isActive());
    }

    void reference()
    {
        std::unique_ptr<Discount> discount(fromJson<Discount>({ { "reference", "Broj kartice" } }));
        QCOMPARE(discount->reference(), QStringLiteral("Broj kartice"));
        QCOMPARE(Discount().reference(), QString());
        QCOMPARE(Discount().tableName(), QStringLiteral("discount"));
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        const QJsonObject base { { "id", 1 },
                                 { "version", 3 },
                                 { "name", "Penzioneri" },
                                 { "edit", 1 },
                                 { "percent", 10 },
                                 { "amount", 0 },
                                 { "type", "O" },
                                 { "valid_from", QJsonValue::Null },
                                 { "valid_until", "2026-12-31" },
                                 { "reference", "" },
                                 { "deleted", 0 } };
        // Works on a copy, so base stays as it is for the next row; insert() replaces the value of
        // a key that is already there.
        auto with = [&base](const char *key, const QJsonValue &value) {
            QJsonObject changed = base;
            changed.insert(QLatin1String(key), value);
            return changed;
        };
        QTest::newRow("same") << base << base << false;
        // Records with different ids are never reported as changed, even though the names differ
        // too, so rows have to be paired by id first.
        QTest::newRow("other id") << with("id", 2) << with("name", "x") << false;
        QTest::newRow("version") << with("version", 4) << base << true;
        // A new deleted flag alone goes unnoticed; it needs another difference, such as a higher
        // version, to count.
        QTest::newRow("deleted only") << with("deleted", 1) << base << false;
        // Numbers are compared by value, so the text "10.00" equals the number 10.
        QTest::newRow("percent 10 against 10.00") << with("percent", "10.00") << base << false;
        QTest::newRow("percent") << with("percent", 15) << base << true;
        QTest::newRow("amount") << with("amount", 2) << base << true;
        // A null amount differs even from another null, as NaN does from itself, so such a
        // discount counts as changed at each comparison.
        QTest::newRow("amount not a number")
            << with("amount", QJsonValue::Null) << with("amount", QJsonValue::Null) << true;
        QTest::newRow("name") << with("name", "Studenti") << base << true;
        QTest::newRow("edit") << with("edit", 0) << base << true;
        QTest::newRow("type") << with("type", "P") << base << true;
        QTest::newRow("valid from") << with("valid_from", "2026-01-01") << base << true;
        QTest::newRow("valid until null against a date") << with("valid_until", QJsonValue::Null) << base << true;
        QTest::newRow("reference") << with("reference", "Kartica") << base << true;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        std::unique_ptr<Discount> a(fromJson<Discount>(incoming));
        std::unique_ptr<Discount> b(fromJson<Discount>(held));
        QCOMPARE(*a > *b, changed);
    }

    // A stored row against the server's JSON of the same discount.
    void storedDatesAgainstJson()
    {
        // The two sides hold different types for equal values: a QDate against ISO text, integers
        // against JSON doubles. A comparison by type would report each unchanged row as changed.
        Discount stored;
        stored.insert(QStringLiteral("id"), 1);
        stored.insert(QStringLiteral("valid_until"), QDate(2026, 12, 31));
        stored.insert(QStringLiteral("edit"), 1);
        stored.insert(QStringLiteral("percent"), 10);
        stored.insert(QStringLiteral("amount"), 0);
        std::unique_ptr<Discount> incoming(fromJson<Discount>(
            { { "id", 1 }, { "valid_until", "2026-12-31" }, { "edit", 1.0 }, { "percent", 10.0 }, { "amount", 0 } }));
        QVERIFY(!(*incoming > stored));
    }
};

QTEST_GUILESS_MAIN(TestDiscount)
#include "tst_discount.moc"
