/*
 * Checks that the named setters and getters of a record agree with each other and with the
 * database row behind them. One test works on pending changes in memory; the other saves a record,
 * looks at the raw column with SQL, then reads the row into a second record.
 */
#include "database/itemlog.h"
#include "testrecords.h"

#include <QTest>

// The item movement record: typed readers and writers over its columns.
class TestItemLog : public QObject
{
    Q_OBJECT

private slots:
    void writersMakePendingChanges()
    {
        const QDateTime at(QDate(2024, 5, 6), QTime(7, 8, 9));
        ItemLog log;
        log.setAt(at);
        log.setDocument_id(15);
        log.setItem_id(2);
        log.setSource_id(3);
        log.setDestination_id(4);
        log.setCount(10);
        QCOMPARE(log.tableName(), QStringLiteral("item_log"));
        QCOMPARE(log.at(), at);
        QCOMPARE(log.document_id(), QVariant(15));
        QCOMPARE(log.item_id(), 2);
        QCOMPARE(log.source_id(), 3);
        QCOMPARE(log.destination_id(), 4);
        QCOMPARE(log.count(), 10);
        // The record's own field count is still reached through the base.
        QCOMPARE(static_cast<const Record &>(log).count(), 6);
        QVERIFY(log.isModified());
    }

    void savedAndRead_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QVariant>("document");
        QTest::addColumn<QVariant>("expected");
        for (const QString &driver : { QStringLiteral("QSQLITE"), QStringLiteral("QMYSQL") }) {
            const QByteArray tag = driver == QLatin1String("QSQLITE") ? "sqlite" : "mysql";
            // An invalid QVariant and a typed null integer must both be written as NULL and both
            // be read back as the number 0.
            QTest::addRow("%s: no document", tag.constData()) << driver << QVariant() << QVariant(0);
            QTest::addRow("%s: NULL document", tag.constData()) << driver << QVariant(QVariant::Int) << QVariant(0);
        }
    }
    void savedAndRead()
    {
        QFETCH(QVariant, document);
        QFETCH(QVariant, expected);
        const auto database = openTestDatabase();
        if (!database)
            return;

        const QDateTime at(QDate(2024, 5, 6), QTime(7, 8, 9));
        ItemLog log;
        log.setAt(at);
        log.setCount(10);
        log.setDocument_id(document);
        // Saving must give the record its id, since the SELECT and the second record look the row
        // up by it.
        QVERIFY(log.dbSave());
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT document_id FROM item_log WHERE id = %1").arg(log.id()))
                    .isNull());

        ItemLog read;
        read.dbSelect(log.id());
        QCOMPARE(read.at(), at);
        QCOMPARE(read.count(), 10);
        const QVariant documentId = read.document_id();
        // The type is checked on its own because comparing two QVariants can convert between
        // types, so an equal value alone would not show that an int came back.
        QCOMPARE(documentId.userType(), int(QMetaType::Int));
        QVERIFY(!documentId.isNull());
        QCOMPARE(documentId, expected);
        QCOMPARE(read.item_id(), 0);
    }
};

QTEST_GUILESS_MAIN(TestItemLog)
#include "tst_itemlog.moc"
