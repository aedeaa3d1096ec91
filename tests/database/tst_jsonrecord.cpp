/*
 * Loads a database row by its id into a JSON object and checks the members; an id with no row
 * leaves the object empty with the id 0.
 */
#include "database/jsonrecord.h"
#include "testrecords.h"

#include <QSqlQuery>
#include <QTest>

// The older JSON row class: a row by id as JSON members.
class TestJsonRecord : public QObject
{
    Q_OBJECT

private slots:
    void loadById_data() { TestDatabase::driverRows(); }
    void loadById()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;
        QSqlQuery query(Baza::instance()->threadConnection());
        QVERIFY(
            query.exec(QStringLiteral("INSERT INTO subject (id, name, version, address) VALUES (5, 'Market', 2, '')")));

        JsonRecord record(QStringLiteral("subject"));
        record.load(5);
        QCOMPARE(record.id(), 5);
        QCOMPARE(record.value(QStringLiteral("name")), QJsonValue("Market"));
        QCOMPARE(record.value(QStringLiteral("version")), QJsonValue(2));
        QVERIFY(record.value(QStringLiteral("code")).isNull());
        QCOMPARE(record.value(QStringLiteral("address")), QJsonValue(QString()));
        // The INSERT names four columns, yet nine members arrive: columns it left out, such as the
        // null "code", are members too. The empty address stays an empty text and does not turn
        // into null.
        QCOMPARE(record.size(), 9);

        JsonRecord missing(QStringLiteral("subject"));
        missing.load(6);
        QVERIFY(missing.isEmpty());
        QCOMPARE(missing.id(), 0);
    }
};

QTEST_GUILESS_MAIN(TestJsonRecord)
#include "tst_jsonrecord.moc"
