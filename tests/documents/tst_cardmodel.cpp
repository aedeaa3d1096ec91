/*
 * Exercises a table model of cards whose rows and lookup by code and type must stay in step. Rows
 * arrive from a query on a test database, from a ready map of cards, or from a JSON array merged
 * over the cards already held. Database tests insert first and load afterwards, as loading reads
 * what the table holds at that moment. The other tests build cards in memory, act on the model and
 * then compare its lookup, rows, cells or pending queues. Shared tables and connections are
 * dropped after each test.
 */
#include "../catalogue/catalogue.h"
#include "core/serviceowner.h"
#include "documents/cardmodel.h"
#include "logcapture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

// The name enters the row only when one is given, so a card built without it has no name key
// rather than an empty name. Tests hand the plain pointer to a model and do not delete it.
Card *storedCard(int id, const QString &code, const QString &type, const QString &name = QString())
{
    QJsonObject row { { "id", id }, { "code", code }, { "type", type } };
    if (!name.isEmpty())
        row.insert(QStringLiteral("name"), name);
    return fromRow<Card>(row);
}

// A model holding the cards as its rows, nothing read from a database.
void fill(CardModel &model, const QList<Card *> &cards)
{
    // QMap keeps its keys ascending, so cards passed as ids 2, 1 still go in as 1, 2. Two cards
    // with one id would leave only the later in the map, so callers pass distinct ids.
    QMap<int, Record *> map;
    for (Card *card : cards)
        map.insert(card->id(), card);
    model.setMap(map);
}

// Turns a failed lookup into the text "null", so a data row can state a hit or a miss in one
// column and no null pointer is read.
QString nameOf(const Card *card)
{
    return card ? card->name() : QStringLiteral("null");
}

} // namespace

// The process-wide card list: its code index, the merge of the server's cards and the table columns.
class TestCardModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Qt Test runs cleanup after each data row too, so a list made by instance() in one row
        // must not serve the next, which loads its own inserts. The tables go first, while the
        // connections are still open.
        ServiceOwner::resetTables();
        TestDatabase::closeAll();
    }

    // Loaded from the table, a code is found by its exact text and the reader kind.
    void findCard_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("found");
        // Each case is repeated for each driver, whose prefix keeps the row names apart. Code 123
        // is stored twice by findCard(), as barcode B and as mifare M, so only the type can tell
        // the two apart.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "mifare of two kinds") << driver.second << "123"
                                                                << "mifare"
                                                                << "M";
            QTest::newRow(driver.first + "barcode of two kinds") << driver.second << "123"
                                                                 << "barcode"
                                                                 << "B";
            QTest::newRow(driver.first + "kind not on file") << driver.second << "123"
                                                             << "uhf"
                                                             << "null";
            QTest::newRow(driver.first + "kind in another case") << driver.second << "123"
                                                                 << "Mifare"
                                                                 << "null";
            QTest::newRow(driver.first + "code with a space") << driver.second << "123 "
                                                              << "mifare"
                                                              << "null";
            QTest::newRow(driver.first + "other code") << driver.second << "77"
                                                       << "uhf"
                                                       << "U";
        }
    }
    void findCard()
    {
        QFETCH(QString, code);
        QFETCH(QString, type);
        QFETCH(QString, found);
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(
            TestDatabase::exec(QStringLiteral("INSERT INTO card (id, code, type, name) VALUES (1, '123', "
                                              "'barcode', 'B'), (2, '123', 'mifare', 'M'), (3, '77', 'uhf', 'U')")));
        CardModel *model = CardModel::instance();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(nameOf(model->findCard(code, type)), found);
    }

    // Rows in id order, the lowest id kept; a table that cannot be read leaves the model empty.
    void load_data() { TestDatabase::driverRows(); }
    void load()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        // The ids go in as 4, -3, 1, so insertion order cannot pass for id order: the rows must
        // read -3, 1, 4, which puts 4 at row 2 and makes minId -3.
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO card (id, code, type) VALUES (4, '4', 'uhf'), (-3, '3', 'uhf'), (1, '1', 'uhf')")));
        CardModel model;
        model.load();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.at(0)->id(), -3);
        QCOMPARE(model.at(2)->id(), 4);
        QCOMPARE(model.minId, -3);
        QCOMPARE(model.findCard(QStringLiteral("4"), QStringLiteral("uhf")), model.at(2));

        // With the table renamed, the query in load() fails. A new model is used, so the 0 rows
        // below show what a failed first load leaves, not what happens to rows already held.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE card RENAME TO card_gone")));
        CardModel unread;
        LogCapture log;
        unread.load();
        QVERIFY(log.contains(QStringLiteral("\"CardModel\" Greska ucitavanja kartica iz baze"), QtCriticalMsg));
        QCOMPARE(unread.rowCount(), 0);
        QCOMPARE(unread.findCard(QStringLiteral("4"), QStringLiteral("uhf")), nullptr);
    }

    // add files the card before earlier ones of its code, appended or prepended.
    void addFilesLatestFirst_data()
    {
        QTest::addColumn<bool>("prepend");
        QTest::addColumn<int>("row");
        QTest::newRow("appended") << false << 1;
        QTest::newRow("prepended") << true << 0;
    }
    void addFilesLatestFirst()
    {
        QFETCH(bool, prepend);
        QFETCH(int, row);
        CardModel model;
        model.add(storedCard(1, QStringLiteral("9"), QStringLiteral("mifare"), QStringLiteral("prva")));
        // Both cards share code 9 and type mifare, so the lookup has two candidates and must
        // return the one added last, whether it lands at row 1 or row 0.
        model.add(storedCard(2, QStringLiteral("9"), QStringLiteral("mifare"), QStringLiteral("druga")), prepend);
        QCOMPARE(nameOf(model.findCard(QStringLiteral("9"), QStringLiteral("mifare"))), QStringLiteral("druga"));
        QCOMPARE(model.at(row)->name(), QStringLiteral("druga"));
        auto *unsaved = new Card();
        unsaved->setCode(QStringLiteral("8"));
        unsaved->setType(QStringLiteral("uhf"));
        // The card was given no id, yet claims to be in the database. add() must overrule that,
        // and starting from the opposite state is what gives the NotInDatabase check its meaning.
        unsaved->setDBState(Record::InDatabase);
        model.add(unsaved);
        QCOMPARE(model.findCard(QStringLiteral("8"), QStringLiteral("uhf")), unsaved);
        QCOMPARE(unsaved->dbState(), Record::NotInDatabase);
        QVERIFY(model.holds(unsaved));
        // A card without an id is a row and is found by its code, but it must not be filed under
        // id 0, where a second unsaved card would collide with it.
        QVERIFY(!model.idMap.contains(0));
    }

    // The server's array replaces the cards: one id twice keeps the last, a card left out is no longer found and a
    // changed card is found in its received form.
    void update()
    {
        CardModel model;
        fill(model,
             { storedCard(1, QStringLiteral("11"), QStringLiteral("mifare"), QStringLiteral("stara")),
               storedCard(2, QStringLiteral("22"), QStringLiteral("mifare"), QStringLiteral("izbacena")) });
        // Against the held ids 1 and 2 the array brings 1, 3 and 1 again. Id 1 becomes one update
        // carrying the last name, 3 an insert and 2 a delete, so 2 rows remain and each queue has
        // one entry despite the repeat.
        model.update(QJsonArray {
            QJsonObject { { "id", 1 }, { "code", "11" }, { "type", "mifare" }, { "name", "prvi put" } },
            QJsonObject { { "id", 3 }, { "code", "33" }, { "type", "uhf" }, { "name", "nova" } },
            QJsonObject { { "id", 1 }, { "code", "11" }, { "type", "mifare" }, { "name", "nova verzija" } } });
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(nameOf(model.findCard(QStringLiteral("11"), QStringLiteral("mifare"))),
                 QStringLiteral("nova verzija"));
        QCOMPARE(model.findCard(QStringLiteral("22"), QStringLiteral("mifare")), nullptr);
        QCOMPARE(nameOf(model.findCard(QStringLiteral("33"), QStringLiteral("uhf"))), QStringLiteral("nova"));
        QCOMPARE(model.updateQueue.size(), 1);
        QCOMPARE(model.insertQueue.size(), 1);
        QCOMPARE(model.deleteQueue.size(), 1);
    }

    // Rows swapped or removed by the table's own operations leave the index too: a dropped card is never found.
    void indexFollowsTheTable_data()
    {
        QTest::addColumn<int>("operation");
        // The numbers are the case labels in the switch of indexFollowsTheTable(). A new row needs
        // its own case there, or the model stays as filled and code 11 is still found.
        QTest::newRow("snapshot swapped in") << 0;
        QTest::newRow("row removed by id") << 1;
        QTest::newRow("cleared") << 2;
        QTest::newRow("row replaced") << 3;
    }
    void indexFollowsTheTable()
    {
        QFETCH(int, operation);
        CardModel model;
        fill(model,
             { storedCard(1, QStringLiteral("11"), QStringLiteral("mifare"), QStringLiteral("stara")),
               storedCard(2, QStringLiteral("22"), QStringLiteral("mifare")) });
        switch (operation) {
        case 0: {
            QMap<int, Record *> map;
            map.insert(2, storedCard(2, QStringLiteral("22"), QStringLiteral("mifare")));
            model.setMap(map);
            break;
        }
        case 1:
            model.removeId(1);
            break;
        case 2:
            model.clear();
            break;
        case 3:
            model.replaceRow(storedCard(1, QStringLiteral("12"), QStringLiteral("mifare"), QStringLiteral("nova")));
            break;
        }
        QCOMPARE(model.findCard(QStringLiteral("11"), QStringLiteral("mifare")), nullptr);
        if (operation == 3)
            QCOMPARE(nameOf(model.findCard(QStringLiteral("12"), QStringLiteral("mifare"))), QStringLiteral("nova"));
        // Clearing is the one operation here that also removes card 2. After the others code 22
        // must still be found, so an index that was simply emptied would not pass.
        if (operation != 2)
            QVERIFY(model.findCard(QStringLiteral("22"), QStringLiteral("mifare")));
    }

    // Columns 0 to 7 are id, name, type, code, issuer, owner, valid from and valid until. For
    // issuer and owner the display role gives the subject's name and the edit role its id.
    void data_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        const QDateTime from(QDate(2026, 1, 1), QTime(8, 0));
        QTest::newRow("id") << 0 << 0 << int(Qt::DisplayRole) << QVariant(1);
        QTest::newRow("name") << 0 << 1 << int(Qt::DisplayRole) << QVariant("Marko");
        QTest::newRow("type") << 0 << 2 << int(Qt::EditRole) << QVariant("mifare");
        QTest::newRow("code") << 0 << 3 << int(Qt::DisplayRole) << QVariant("11");
        QTest::newRow("issuer shown") << 0 << 4 << int(Qt::DisplayRole) << QVariant("Izdavac");
        QTest::newRow("issuer edited") << 0 << 4 << int(Qt::EditRole) << QVariant(3);
        QTest::newRow("owner shown") << 0 << 5 << int(Qt::DisplayRole) << QVariant("Marko P");
        QTest::newRow("owner edited") << 0 << 5 << int(Qt::EditRole) << QVariant(2);
        QTest::newRow("ownerless shown") << 1 << 5 << int(Qt::DisplayRole) << QVariant("?");
        QTest::newRow("ownerless edited") << 1 << 5 << int(Qt::EditRole) << QVariant(0);
        QTest::newRow("valid from") << 0 << 6 << int(Qt::DisplayRole) << QVariant(from);
        // An unset date is still a valid QVariant, holding a null QDateTime. The three rows after
        // it expect an invalid QVariant instead.
        QTest::newRow("valid until unset") << 0 << 7 << int(Qt::EditRole) << QVariant(QDateTime());
        QTest::newRow("column 8") << 0 << 8 << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("decoration role") << 0 << 1 << int(Qt::DecorationRole) << QVariant();
        QTest::newRow("row past the end") << 2 << 1 << int(Qt::DisplayRole) << QVariant();
    }
    void data()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        // The subjects are installed before a cell is read, since "Marko P" and "Izdavac" are on
        // no card: the card carries only subject_id 2 and vendor_id 3.
        installRows(SubjectModel::one,
                    QList<Subject *> { fromRow<Subject>({ { "id", 2 }, { "name", "Marko P" } }),
                                       fromRow<Subject>({ { "id", 3 }, { "name", "Izdavac" } }) });
        CardModel model;
        Card *owned = fromRow<Card>({ { "id", 1 },
                                      { "code", "11" },
                                      { "type", "mifare" },
                                      { "name", "Marko" },
                                      { "subject_id", 2 },
                                      { "vendor_id", 3 },
                                      { "valid_from", "2026-01-01T08:00:00" } });
        fill(model, { owned, storedCard(2, QStringLiteral("22"), QStringLiteral("mifare")) });
        QCOMPARE(model.columnCount(), 8);
        const QVariant value = model.data(model.index(row, column), role);
        // Validity is compared first because an invalid value and an empty text both convert to an
        // empty string. Dates are then compared as dates and the rest as text, so the number 1 and
        // the text "1" count as equal.
        QCOMPARE(value.isValid(), expected.isValid());
        if (expected.type() == QVariant::DateTime)
            QCOMPARE(value.toDateTime(), expected.toDateTime());
        else if (expected.isValid())
            QCOMPARE(value.toString(), expected.toString());
    }

    // Only the edit role sets the card's pending values; nothing is saved.
    void setData_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("name") << 1 << int(Qt::EditRole) << QVariant("Ana") << true << "name" << QVariant("Ana");
        QTest::newRow("display role") << 1 << int(Qt::DisplayRole) << QVariant("Ana") << false << "name"
                                      << QVariant("Marko");
        QTest::newRow("owner") << 5 << int(Qt::EditRole) << QVariant(7) << true << "subject_id" << QVariant(7);
        // An owner of 0 means none: the edit is accepted, but the card must hold null and not the
        // id 0.
        QTest::newRow("owner cleared") << 5 << int(Qt::EditRole) << QVariant(0) << true << "subject_id" << QVariant();
        QTest::newRow("valid until") << 7 << int(Qt::EditRole) << QVariant(QDateTime(QDate(2027, 1, 1), QTime(0, 0)))
                                     << true << "valid_until" << QVariant(QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
        QTest::newRow("column 9") << 9 << int(Qt::EditRole) << QVariant("x") << false << "name" << QVariant("Marko");
    }
    void setData()
    {
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        QFETCH(bool, result);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        CardModel model;
        Card *card = storedCard(1, QStringLiteral("11"), QStringLiteral("mifare"), QStringLiteral("Marko"));
        fill(model, { card });
        // dataChanged must stay at 0 even when setData() returns true, so code that edits cells
        // this way cannot rely on that signal to refresh a view.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QCOMPARE(model.setData(model.index(0, column), value, role), result);
        QCOMPARE(card->value(key).isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(card->value(key).toString(), stored.toString());
        QCOMPARE(changed.count(), 0);
    }

    // A code edited in the table finds its card under the new code only.
    void editedCodeIsRefiled()
    {
        CardModel model;
        fill(model, { storedCard(1, QStringLiteral("11"), QStringLiteral("mifare"), QStringLiteral("Marko")) });
        // Column 3 is the code, one half of the lookup's key, so the edit must remove the entry
        // for 11 as well as add one for 12.
        QVERIFY(model.setData(model.index(0, 3), QStringLiteral("12"), Qt::EditRole));
        QCOMPARE(model.findCard(QStringLiteral("11"), QStringLiteral("mifare")), nullptr);
        QCOMPARE(nameOf(model.findCard(QStringLiteral("12"), QStringLiteral("mifare"))), QStringLiteral("Marko"));
    }
};

QTEST_GUILESS_MAIN(TestCardModel)
#include "tst_cardmodel.moc"
