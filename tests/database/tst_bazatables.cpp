/*
 * Checks the texts that Baza shows for table names, field names and field values, and the
 * relational table models it builds and keeps. The text tests are data driven: a _data slot fills
 * rows, and the slot it is named after runs once per row against the translation installed in
 * initTestCase. The model tests first open a TestDatabase, because Baza's models and the helpers
 * here work on the default connection. Models live in a static map that outlasts a single test, so
 * cleanup empties it after each run.
 */
#include "database/baza.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QTest>
#include <QTranslator>

class TestBazaTables : public QObject
{
    Q_OBJECT

private:
    // A member because installTranslator keeps only a pointer: the translator has to live as long
    // as the tests that rely on it.
    QTranslator m_translator;

    // qDeleteAll frees the models but leaves their pointers in the map, so the clear must follow.
    // Without it a later test asking for the same table could be handed a deleted model.
    static void forgetModels()
    {
        qDeleteAll(Baza::relationalTableModelMap);
        Baza::relationalTableModelMap.clear();
    }

    // The column of the table, not of the selected record, whose relation columns carry other names.
    static int columnOf(QSqlRelationalTableModel *model, const char *field)
    {
        // Asks the database for the table's own record. A model that has relations selects the
        // display column of the other table in place of the key, so looking up "item_id" in the
        // model's record could miss. The result is -1 when the table has no such field.
        return model->database().record(model->tableName()).indexOf(QLatin1String(field));
    }

    // Runs on the default connection, so a test must have its TestDatabase open before calling
    // this.
    static bool exec(const QString &statement) { return TestDatabase::exec(statement, QSqlDatabase::database()); }

private slots:
    void initTestCase()
    {
        // Registers the resource by hand, as Qt requires when it is linked in from a static
        // library. It has to come before the load, which reads from the ":/translation" path.
        Q_INIT_RESOURCE(translation);
        QVERIFY(m_translator.load(QStringLiteral(":/translation/sr_ME.qm")));
        QCoreApplication::installTranslator(&m_translator);
    }
    // Qt Test calls this after every test function and every data row, also when one fails or
    // skips. The TestDatabase local to the test is already destroyed by then.
    void cleanup() { forgetModels(); }

    void tableName_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user") << "user"
                              << "Korisnici";
        QTest::newRow("collection") << "collection"
                                    << "Vrste Artikala";
        QTest::newRow("fiscal closure") << "fiscal_closure"
                                        << "Fiskalna Zaključenja";
        // With no translation the source text "Shift" is shown, which differs from "card" below,
        // whose raw table name comes back unchanged.
        QTest::newRow("shift has no translation") << "shift"
                                                  << "Shift";
        QTest::newRow("history suffix") << "user_history"
                                        << "Korisnici [Istorija]";
        QTest::newRow("graph suffix") << "subject_graph"
                                      << "Subjekti [Relacije]";
        QTest::newRow("translation suffix") << "item_translation"
                                            << "Artikli [Prevod]";
        // Suffixes stack in the order of the name: item gives "Artikli", _property adds
        // "[Osobine]" and _history adds "[Istorija]".
        QTest::newRow("nested suffixes") << "item_property_history"
                                         << "Artikli [Osobine] [Istorija]";
        // The suffix is translated even when the base name is not known, so only "card" stays raw.
        QTest::newRow("suffix of an unknown table") << "card_graph"
                                                    << "card [Relacije]";
        QTest::newRow("unknown") << "card"
                                 << "card";
        QTest::newRow("case matters") << "User"
                                      << "User";
    }
    void tableName()
    {
        QFETCH(QString, table);
        QFETCH(QString, shown);
        QCOMPARE(Baza::instance()->trTableName(table), shown);
    }

    void fieldName_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("misspelt source") << "document"
                                         << "description"
                                         << "Opis";
        QTest::newRow("unlisted field") << "item"
                                        << "bar_code"
                                        << "bar_code";
        // An empty translation must fall back to the source text "Flags" and not show a blank
        // header.
        QTest::newRow("empty translation") << "user"
                                           << "flags"
                                           << "Flags";
        QTest::newRow("no translation") << "item"
                                        << "collection_id"
                                        << "Collection ID";
        // The next three rows share the field "name" but expect Subjekat, Korisnik and Porez, so
        // the table has to take part in the lookup.
        QTest::newRow("same source, other table") << "subject"
                                                  << "name"
                                                  << "Subjekat";
        QTest::newRow("user name") << "user"
                                   << "name"
                                   << "Korisnik";
        QTest::newRow("tax name") << "tax"
                                  << "name"
                                  << "Porez";
        // Qt Test reads these literals as UTF-8, so the file must stay in that encoding for the
        // comparison to hold.
        QTest::newRow("diacritics") << "document"
                                    << "supplier_id"
                                    << "Dobavljač ID";
        QTest::newRow("field of an unlisted table") << "payment"
                                                    << "name"
                                                    << "name";
        QTest::newRow("case matters") << "Document"
                                      << "description"
                                      << "description";
    }
    void fieldName()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QCOMPARE(Baza::instance()->trFieldName(table, field), shown);
    }

    // The value is translated only for the pair item and type: "good" becomes "Good" there, while
    // another table or field returns it as given. A value already capitalised comes back the same.
    void fieldValue_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("good") << "item"
                              << "type"
                              << "good"
                              << "Good";
        QTest::newRow("service") << "item"
                                 << "type"
                                 << "service"
                                 << "Service";
        QTest::newRow("capitalised") << "item"
                                     << "type"
                                     << "Good"
                                     << "Good";
        QTest::newRow("other table") << "subject"
                                     << "type"
                                     << "good"
                                     << "good";
        QTest::newRow("other field") << "item"
                                     << "name"
                                     << "good"
                                     << "good";
    }
    void fieldValue()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(Baza::instance()->trFieldValue(table, field, value), shown);
    }

    void models_data() { TestDatabase::driverRows(); }
    void models()
    {
        QFETCH(QString, driver);
        // QSKIP leaves the function, so only this driver's row is skipped and the others still
        // run.
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        Baza *baza = Baza::instance();

        QSqlRelationalTableModel *item = baza->relationalTableModel(QStringLiteral("item"));
        QVERIFY(item);
        QCOMPARE(item->tableName(), QStringLiteral("item"));
        QCOMPARE(item->headerData(columnOf(item, "name"), Qt::Horizontal).toString(), QStringLiteral("Naziv"));
        // Starts capturing after the first request, so only messages from the second one count.
        // That one must return the same pointer, not build a new model, and log nothing.
        LogCapture log;
        QCOMPARE(baza->relationalTableModel(QStringLiteral("item")), item);
        QVERIFY(log.messages().isEmpty());

        // A key into a table with a name column shows that name.
        QSqlRelationalTableModel *barcode = baza->relationalTableModel(QStringLiteral("item_barcode"));
        QVERIFY(barcode->relation(columnOf(barcode, "item_id")).isValid());
        QCOMPARE(barcode->relation(columnOf(barcode, "item_id")).tableName(), QStringLiteral("item"));

        // shift has no name column: its key stays a value, and the document rows still show.
        QVERIFY(exec(QStringLiteral("INSERT INTO document (id, issue_date) VALUES (1, '2024-05-01 10:00:00'), "
                                    "(2, '2024-05-02 10:00:00')")));
        // Requested after the insert so that both rows are there to be read. Neither row names a
        // shift or a customer, and Qt's default inner join drops rows whose key finds no match, so
        // the count of 2 also guards against rows lost to a relation.
        QSqlRelationalTableModel *document = baza->relationalTableModel(QStringLiteral("document"));
        QVERIFY(!document->relation(columnOf(document, "shift_id")).isValid());
        QCOMPARE(document->rowCount(), 2);
        // Comparing the two booleans checks both directions: the relation must exist on QMYSQL and
        // must be absent on the other driver.
        QVERIFY(document->relation(columnOf(document, "customer_id")).isValid() == (driver == "QMYSQL"));
    }

    void serverKeys()
    {
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());
        // Rows go in parent first, country then city then address, so that each key refers to a
        // row already present.
        QVERIFY(exec(QStringLiteral("INSERT INTO country (id, name, iso_alpha_2, iso_alpha_3) "
                                    "VALUES (1, 'Crna Gora', 'ME', 'MNE')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO city (id, country_id, name) VALUES (2, 1, 'Bar')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO address (id, country_id, city_id, address, name) "
                                    "VALUES (3, 1, 2, 'Obala 1', 'Kancelarija')")));
        QSqlRelationalTableModel *address = Baza::instance()->relationalTableModel(QStringLiteral("address"));
        for (const char *field : { "city_id", "country_id", "subject_id" })
            QVERIFY2(address->relation(columnOf(address, field)).isValid(), field);
        // The address was inserted without a subject_id, yet its row must still show although that
        // column has a relation.
        QCOMPARE(address->rowCount(), 1);
        // Column 3 holds the city: the stored key is 2, and the model shows the name "Bar" in its
        // place.
        QCOMPARE(address->index(0, 3).data().toString(), QStringLiteral("Bar"));
    }

    // A name that is no plain table name still yields a model and not null, but one with no table
    // and no rows, plus a critical message quoting the name.
    void refusedTableName()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        LogCapture log;
        QSqlRelationalTableModel *model = Baza::instance()->relationalTableModel(QStringLiteral("item; DROP"));
        QVERIFY(model);
        QVERIFY(model->tableName().isEmpty());
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(log.contains(QStringLiteral("item; DROP"), QtCriticalMsg));
        // The count can be read only if the item table still exists, which shows that the text
        // after the semicolon was not run.
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT count(*) FROM item")).isValid());
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestBazaTables)
#include "tst_bazatables.moc"
