#include "database/jsonrecord.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

// The older JSON row class: a row by id as JSON members.
class TestJsonRecord : public QObject
{
    Q_OBJECT

private slots:
    void loadById_data() { TestDatabase::driverRows(); }
    void loadById()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase::closeAll();
        TestDatabase database(driver);
        QVERIFY(database.open());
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
        QCOMPARE(record.size(), 9);

        JsonRecord missing(QStringLiteral("subject"));
        missing.load(6);
        QVERIFY(missing.isEmpty());
        QCOMPARE(missing.id(), 0);
        TestDatabase::closeAll();
    }
};

QTEST_GUILESS_MAIN(TestJsonRecord)
#include "tst_jsonrecord.moc"
