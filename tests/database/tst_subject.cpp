/*
 * Checks the Subject record: how it reads a database row, how it prints, how it is saved, and when
 * two of them count as changed. The > operator is no ordering here: it tells whether two records
 * with the same id differ in version or in a compared column, and it gives the same answer from
 * both sides. Records under test are mostly built by subject(), which sends a map of columns
 * through loadRecord(), so that values arrive the way a query would bring them. The last test
 * makes the round trip through a database on each driver.
 */
#include "database/subject.h"
#include "testdatabase.h"
#include "testrecords.h"

#include <QTest>

using Fields = QVariantMap;

// The subject record: its table, readers, debug form and the change test of a server snapshot.
class TestSubject : public QObject
{
    Q_OBJECT

private:
    // A key missing from the map is a column missing from the row, which is not the same input as
    // a column that holds NULL. The map is walked in key order, so the columns come sorted by
    // name.
    static Subject subject(const Fields &fields)
    {
        Subject subject;
        QList<QPair<QString, QVariant>> columns;
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
            columns.append({ it.key(), it.value() });
        subject.loadRecord(sqlRow(columns));
        return subject;
    }

private slots:
    void changeTest_data()
    {
        QTest::addColumn<Fields>("stored");
        QTest::addColumn<Fields>("incoming");
        QTest::addColumn<QString>("pendingKey");
        QTest::addColumn<QVariant>("pendingValue");
        QTest::addColumn<bool>("changed");

        const Fields base { { "id", 7 },
                            { "version", 3 },
                            { "name", "Market" },
                            { "code", "M1" },
                            { "address", "Ulica" },
                            { "type", "partner" },
                            { "status", "aktivan" },
                            { "vat", "02" },
                            { "remote_id", 11 } };
        // A valid value replaces or adds a column, and an invalid one, QVariant(), takes the
        // column out. To store a NULL a row has to pass a typed null such as
        // QVariant(QVariant::String), which is valid although it is null.
        auto with = [base](const Fields &changes) {
            Fields fields = base;
            for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
                if (it.value().isValid())
                    fields.insert(it.key(), it.value());
                else
                    fields.remove(it.key());
            }
            return fields;
        };
        QTest::newRow("equal") << base << base << QString() << QVariant() << false;
        // Records with different ids are not two states of one record, so no difference between
        // them counts as a change, not even a version.
        QTest::newRow("other id, other name")
            << base << with({ { "id", 8 }, { "name", "Kiosk" } }) << QString() << QVariant() << false;
        QTest::newRow("other id, other version")
            << base << with({ { "id", 8 }, { "version", 5 } }) << QString() << QVariant() << false;
        QTest::newRow("newer version") << base << with({ { "version", 5 } }) << QString() << QVariant() << true;
        // Versions are compared as numbers, so the text "3" equals the stored 3.
        QTest::newRow("same version as text")
            << base << with({ { "version", "3" } }) << QString() << QVariant() << false;
        QTest::newRow("newer version, all else equal but remote_id")
            << base << with({ { "version", 4 }, { "remote_id", 1 } }) << QString() << QVariant() << true;
        // With equal versions a difference in remote_id is ignored, as is the extra weight column
        // in the next row.
        QTest::newRow("only remote_id") << base << with({ { "remote_id", 12 } }) << QString() << QVariant() << false;
        QTest::newRow("column not compared") << base << with({ { "weight", 4 } }) << QString() << QVariant() << false;
        // The version stays 3 in these six rows, so each of the columns has to be enough by itself
        // to report a change.
        for (const char *column : { "name", "code", "address", "type", "status", "vat" })
            QTest::addRow("only %s", column)
                << base << with({ { column, "drugo" } }) << QString() << QVariant() << true;
        // NULL and empty text count as the same, and in the next row NULL and 0 do; otherwise a
        // server that sends empty values would make rows look changed each time.
        QTest::newRow("NULL vat against empty vat") << with({ { "vat", QVariant(QVariant::String) } })
                                                    << with({ { "vat", "" } }) << QString() << QVariant() << false;
        QTest::newRow("NULL version against 0") << with({ { "version", QVariant(QVariant::Int) } })
                                                << with({ { "version", 0 } }) << QString() << QVariant() << false;
        // A missing id reads as 0, so both sides have the same id and the other columns are
        // compared.
        QTest::newRow("missing id against 0")
            << with({ { "id", 0 } }) << with({ { "id", QVariant() } }) << QString() << QVariant() << false;
        // The comparison sees the value set with insert() and not the loaded one: both rows came
        // in as Market, but the pending Kiosk makes them differ. In the next row the pending
        // Market hides the loaded Kiosk, so nothing is left to report.
        QTest::newRow("pending change counts") << base << base << "name" << QVariant("Kiosk") << true;
        QTest::newRow("pending change back to equal")
            << base << with({ { "name", "Kiosk" } }) << "name" << QVariant("Market") << false;
    }
    void changeTest()
    {
        QFETCH(Fields, stored);
        QFETCH(Fields, incoming);
        QFETCH(QString, pendingKey);
        QFETCH(QVariant, pendingValue);
        QFETCH(bool, changed);

        const Subject b = subject(stored);
        Subject a = subject(incoming);
        if (!pendingKey.isEmpty())
            a.insert(pendingKey, pendingValue);
        QCOMPARE(a > b, changed);
        // Swapping the sides must not matter, so the caller may have the stored record on either
        // side.
        QCOMPARE(b > a, changed);
        // The test works on copies.
        QCOMPARE(a.isModified(), !pendingKey.isEmpty());
    }

    void readers_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("version");

        QTest::newRow("values") << Fields { { "type", "magacin" },
                                            { "code", "M1" },
                                            { "address", "Ulica 1" },
                                            { "version", 4 } }
                                << "magacin"
                                << "M1"
                                << "Ulica 1" << 4;
        // NULL and a missing column give the same answers, empty text and 0, so callers of the
        // readers need no check of their own.
        QTest::newRow("NULL columns") << Fields { { "type", QVariant(QVariant::String) },
                                                  { "code", QVariant(QVariant::String) },
                                                  { "address", QVariant(QVariant::String) },
                                                  { "version", QVariant(QVariant::Int) } }
                                      << ""
                                      << ""
                                      << "" << 0;
        QTest::newRow("no columns") << Fields() << ""
                                    << ""
                                    << "" << 0;
    }
    void readers()
    {
        QFETCH(Fields, fields);
        QFETCH(QString, type);
        QFETCH(QString, code);
        QFETCH(QString, address);
        QFETCH(int, version);

        const Subject s = subject(fields);
        QCOMPARE(s.type(), type);
        QCOMPARE(s.code(), code);
        QCOMPARE(s.address(), address);
        QCOMPARE(s.version(), version);
        QCOMPARE(s.tableName(), QStringLiteral("subject"));
    }

    void debugForm()
    {
        Subject s;
        s.setId(12);
        s.setName(QStringLiteral("Market"));
        QString text;
        // The stream is a temporary, so all its output is in the string when the statement ends.
        QDebug(&text) << s;
        QCOMPARE(text, QStringLiteral("Subjekat: 12 - \"Market\""));
        // Through the base the generic record form is used.
        text.clear();
        // The overload is chosen by the static type, so the cast is what leads to the generic
        // output here; code that holds a Record prints this form for a Subject too.
        QDebug(&text) << static_cast<const Record &>(s);
        QCOMPARE(text.trimmed(), QStringLiteral(R"({"id":12,"name":"Market"})"));
    }

    void savedAndRead_data() { TestDatabase::driverRows(); }
    void savedAndRead()
    {
        // Without a database there is nothing to save to, and the row ends here.
        const auto database = openTestDatabase();
        if (!database)
            return;

        Subject s;
        s.setName(QStringLiteral("Market"));
        s.insert(QStringLiteral("code"), QStringLiteral("M1"));
        s.insert(QStringLiteral("version"), 2);
        QVERIFY(s.dbSave());
        Subject read;
        // The id was not set above: dbSave() gives the record the one under which it is read back.
        read.dbSelect(s.id());
        QCOMPARE(read.name(), QStringLiteral("Market"));
        // Type and status were not set before saving; the values come from the defaults of the
        // schema, which is why a separate record is read.
        QCOMPARE(read.type(), QStringLiteral("partner"));
        QCOMPARE(read.value(QStringLiteral("status")).toString(), QStringLiteral("aktivan"));
        QCOMPARE(read.version(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSubject)
#include "tst_subject.moc"
