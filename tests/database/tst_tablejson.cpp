/*
 * Checks how TableJSON turns database rows into JSON, once for each driver that
 * TestDatabase::drivers() lists. The data-driven tests skip an unavailable driver and otherwise
 * call use(), which hands them a filled database and keeps it while the driver stays the same. Its
 * rows are shared between the tests, so a test must leave them as it found them. properties()
 * needs no database and looks at setters and change signals.
 */
#include "database/baza.h"
#include "database/tablejson.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

class TestTableJSON : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_database;

    // The default connection is looked up at each call instead of being kept, since use() replaces
    // the database between drivers.
    static bool exec(const QString &statement) { return TestDatabase::exec(statement, QSqlDatabase::database()); }

    // Document 7 with two items and a payment, document 8 with one item; one database per driver.
    bool use(const QString &driver)
    {
        // The rows are already there for this driver; going on would insert the same ids a second
        // time.
        if (m_database && m_database->driver() == driver)
            return true;
        // The old database has to go first: with the assignment alone, the new TestDatabase would
        // be constructed while the old one still exists.
        m_database.reset();
        m_database = std::make_unique<TestDatabase>(driver);
        if (!m_database->open())
            return false;
        // The payment below names payment type 1, which is not inserted here; with the checks on,
        // a foreign key on that column would refuse it. The setting belongs to the session, so it
        // must run on the connection that does the inserts.
        if (driver == QLatin1String("QMYSQL") && !exec(QStringLiteral("SET FOREIGN_KEY_CHECKS = 0")))
            return false;
        return exec(QStringLiteral("INSERT INTO document (id, issue_date, description) VALUES "
                                   "(7, '2024-05-01 10:00:00', 'Racun 7'), (8, '2024-05-02 10:00:00', 'Racun 8')"))
            && exec(QStringLiteral("INSERT INTO document_item (id, document_id, description, quantity, price) VALUES "
                                   "(1, 7, 'Kafa', 2, 1.5), (2, 7, 'Voda', 1, 2), (3, 8, 'Sok', 1, 3)"))
            && exec(QStringLiteral("INSERT INTO payment (id, document_id, payment_type_id, type, price) VALUES "
                                   "(4, 7, 1, 0, 5)"));
    }

    // A missing key or a value that is no array gives an empty list, because toArray() then
    // returns an empty array. A row without a description adds an empty string, so the list keeps
    // one entry per row.
    static QStringList descriptions(const QJsonValue &rows)
    {
        QStringList found;
        for (const QJsonValue &row : rows.toArray())
            found.append(row.toObject().value(QStringLiteral("description")).toString());
        return found;
    }

private slots:
    void cleanupTestCase() { m_database.reset(); }

    // Both rows of a driver ask for the same children. "document_item:items" reads the table
    // before the colon and stores the array under the name after it; itemsKey tells the test where
    // to look.
    void documentWithChildren_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("children");
        QTest::addColumn<QString>("itemsKey");
        for (const auto &entry : TestDatabase::drivers()) {
            const QByteArray tag = entry.first;
            const QString driver = entry.second;
            QTest::newRow(tag + "table keys") << driver << "payment,document_item"
                                              << "document_item";
            QTest::newRow(tag + "own key") << driver << "payment,document_item:items"
                                           << "items";
        }
    }
    void documentWithChildren()
    {
        QFETCH(QString, driver);
        QFETCH(QString, children);
        QFETCH(QString, itemsKey);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        QVERIFY(use(driver));

        TableJSON json;
        json.setObjectName(QStringLiteral("uploader"));
        json.setTable(QStringLiteral("document"));
        json.setChildTables(children);
        LogCapture log;
        const QString text = json.recordToJSON(7);
        QVERIFY(log.contains(QStringLiteral("Kreiran json dokument: ")));
        // Line breaks would mean the indented form of the JSON; the compact form has none, and a
        // break inside a string would be escaped.
        QVERIFY(!text.contains(QLatin1Char('\n')));

        // The result is an array even for a single record. Text that cannot be parsed also ends as
        // an empty array, which the size check stops before at(0).
        const QJsonArray documents = QJsonDocument::fromJson(text.toUtf8()).array();
        QCOMPARE(documents.size(), 1);
        const QJsonObject document = documents.at(0).toObject();
        // Compared through QVariant, so that an id written as a number or as text both give 7;
        // QJsonValue::toInt() would turn text into 0.
        QCOMPARE(document.value(QStringLiteral("id")).toVariant().toInt(), 7);
        QCOMPARE(document.value(QStringLiteral("description")).toString(), QStringLiteral("Racun 7"));
        QVERIFY(document.contains(QStringLiteral("issue_date")));
        QCOMPARE(descriptions(document.value(itemsKey)), QStringList({ "Kafa", "Voda" }));
        const QJsonArray payments = document.value(QStringLiteral("payment")).toArray();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.at(0).toObject().value(QStringLiteral("price")).toVariant().toDouble(), 5.0);
        QCOMPARE(payments.at(0).toObject().value(QStringLiteral("document_id")).toVariant().toInt(), 7);
        // One level deep: child rows carry only their columns.
        QVERIFY(!payments.at(0).toObject().contains(QStringLiteral("document_item")));
        // One key for each column of the table, NULL columns included, plus the two child arrays.
        QCOMPARE(document.size(), QSqlDatabase::database().record(QStringLiteral("document")).count() + 2);
    }

    // The expected text is the short form that lookups() builds: rows between brackets, separated
    // by |. "[]" means a valid query without rows, an empty text means a refused or failed one.
    void lookups_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("children");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        for (const auto &entry : TestDatabase::drivers()) {
            const QByteArray tag = entry.first;
            const QString driver = entry.second;
            // Fills in the driver; the caller streams the other five columns in the declared
            // order. The reference return type is needed because QTestData cannot be copied.
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(tag + name) << driver; };
            row("no such id") << "document"
                              << "document_item"
                              << "id" << 9 << "[]";
            row("text after the table name") << "document:racuni"
                                             << ""
                                             << "id" << 8 << "[Racun 8]";
            // Document 8 has no payment, yet the key must be there with an empty array, shown as
            // "payment=".
            row("no child rows") << "document"
                                 << "payment"
                                 << "id" << 8 << "[Racun 8 payment=]";
            // Children are selected by the given value, not by each row's own id.
            row("other field") << "document_item"
                               << "payment"
                               << "document_id" << 7 << "[Kafa payment=|Voda payment=]";
            row("missing table") << "racun"
                                 << ""
                                 << "id" << 7 << "";
            row("refused table") << "document; DROP TABLE item"
                                 << ""
                                 << "id" << 7 << "";
            row("refused field") << "document"
                                 << ""
                                 << "id = 7 OR 1" << 7 << "";
            // The empty name between the commas becomes an empty array under an empty key, hence
            // the lone "=". Keys are sorted, so document_item precedes payment although it is
            // given last.
            row("empty child") << "document"
                               << "payment,,document_item"
                               << "id" << 7 << "[Racun 7 = document_item=Kafa,Voda payment=]";
        }
    }
    void lookups()
    {
        QFETCH(QString, driver);
        QFETCH(QString, table);
        QFETCH(QString, children);
        QFETCH(QString, field);
        QFETCH(int, value);
        QFETCH(QString, expected);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        QVERIFY(use(driver));

        TableJSON json;
        json.setTable(table);
        json.setChildTables(children);
        LogCapture log;
        const QJsonArray rows = json.jsonArrayWhere(field, value);
        // The "[]" rows give an empty array too; the critical message is what tells a failure from
        // them.
        if (expected.isEmpty()) {
            QVERIFY(rows.isEmpty());
            QVERIFY(log.count(QString(), QtCriticalMsg) >= 1);
            // recordToJSON() selects by id, so it repeats the failure only when the row's own
            // field is id. For the refused field the table is valid and document 7 would be found.
            if (field == QLatin1String("id"))
                QCOMPARE(json.recordToJSON(value), QStringLiteral("[]"));
            // Fails if the DROP TABLE in the refused table name was carried out.
            QVERIFY(exec(QStringLiteral("SELECT count(*) FROM item")));
            return;
        }
        QStringList shown;
        for (const QJsonValue &row : rows) {
            const QJsonObject object = row.toObject();
            QStringList parts { object.value(QStringLiteral("description")).toString() };
            for (const QString &key : object.keys()) {
                // Plain columns are left out, so the expected texts do not depend on the full
                // column list.
                if (object.value(key).isArray())
                    parts.append(key + QLatin1Char('=') + descriptions(object.value(key)).join(QLatin1Char(',')));
            }
            shown.append(parts.join(QLatin1Char(' ')));
        }
        // Child arrays follow the description in key order.
        QCOMPARE(QLatin1Char('[') + shown.join(QLatin1Char('|')) + QLatin1Char(']'), expected);
    }

    void properties()
    {
        TableJSON json;
        QSignalSpy tables(&json, &TableJSON::tableChanged);
        QSignalSpy children(&json, &TableJSON::childTablesChanged);
        json.setTable(QStringLiteral("object"));
        // Setting the same value again must not emit the signal a second time.
        json.setTable(QStringLiteral("object"));
        QCOMPARE(tables.count(), 1);
        json.setChildTables(QStringLiteral("a,,b"));
        json.setChildTables(QStringLiteral("a,,b"));
        QCOMPARE(children.count(), 1);
        QCOMPARE(json.childTables(), QStringLiteral("a,,b"));
        // Reading by name goes through the meta-object; a property not declared under this name
        // would give an empty string.
        QCOMPARE(json.property("childTables").toString(), QStringLiteral("a,,b"));
        QCOMPARE(json.property("table").toString(), QStringLiteral("object"));
    }
};

// Q_OBJECT in a .cpp file needs the moc output included after the class, as done below.
QTEST_MAIN(TestTableJSON)
#include "tst_tablejson.moc"
