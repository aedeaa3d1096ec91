/*
 * Checks the list of payment types: loading it, finding the default type for a fiscal kind,
 * choosing icons, and merging a snapshot from the server. A merge runs in two steps. First
 * update() compares the snapshot with the held types, changes the list and fills the queues for
 * update, insert and delete; then dbSaveErrorCount() writes the queues to the table and returns
 * how many writes failed. Some tests stop after the first step and read the queues, others go on
 * and read the table. Tests that use the shared instance must store their rows before they first
 * ask for it, because it loads the table at that moment.
 */
#include "documentlists.h"
#include "documents/paymenttypemodel.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// The caller takes the raw pointer and puts it into a model or a unique_ptr.
PaymentType *type(const QJsonObject &object)
{
    return fromJson<PaymentType>(object);
}

// Keys the types by their own id, so the model sees them in order of id, whatever the order of the
// list. Each id may occur once: a second record with the same id would take the place of the
// first.
QMap<int, Record *> map(const QList<PaymentType *> &types)
{
    QMap<int, Record *> rows;
    for (PaymentType *one : types)
        rows.insert(one->id(), one);
    return rows;
}

// The closing space is part of the logged text. Another space separates it from the kind, so the
// full line has two spaces there.
const QString missingDefault = QStringLiteral("Nije pronadjeno podrazumjevano placanje za ");

// Reads the table directly and not through the model, so it shows what was really written. Each
// row becomes one text, such as "3 Kartica 3 0" for id, name, fiscal kind and terminal flag, and a
// NULL number reads 0. The order by id makes the list comparable as a whole.
QStringList storedTypes()
{
    QSqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT id, name, fiscal_id, terminal FROM payment_type ORDER BY id"));
    QStringList list;
    while (query.next())
        list.append(QStringLiteral("%1 %2 %3 %4")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toString())
                        .arg(query.value(2).toInt())
                        .arg(query.value(3).toInt()));
    return list;
}

} // namespace

// Needed for the test data column that holds a QList of these pointers: Qt can store the list in a
// QVariant only when the element type is declared. It must stand outside the unnamed namespace and
// before its first use.
Q_DECLARE_METATYPE(PaymentType *)

// The process-wide list of payment types and its merge with the server's snapshot.
class TestPaymentTypeModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The shared list is dropped after each data row, so the next row loads it again from its
        // own database.
        resetDocumentLists();
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void loadsEveryType_data() { TestDatabase::driverRows(); }
    void loadsEveryType()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        resetDocumentLists();
        // The ids are inserted as 3, 1, 2 to show that the list sorts them. Type 2 has no fiscal
        // kind and no remote id, which tests NULL in both columns.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal, reference, client, contact, "
                           "installment, remote_id) VALUES (3, 'Kartica', 3, 1, 1, 0, 0, 0, 3), "
                           "(1, 'Gotovina', 0, 0, 0, 0, 0, 0, 1), (2, 'Virman', NULL, 0, 0, 1, 0, 0, NULL)")));
        // Must stand before the first instance() call, which writes the loading message.
        LogCapture log;
        PaymentTypeModel *model = PaymentTypeModel::instance();
        QCOMPARE(PaymentTypeModel::instance(), model);
        QCOMPARE(model->objectName(), QStringLiteral("PaymentTypeModel"));
        QVERIFY(log.contains(QStringLiteral("\"PaymentTypeModel\" Učitavanje vrsta placanja..."), QtDebugMsg));
        QVERIFY(!log.contains(QStringLiteral("Greska")));
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->columnCount(), 3);
        const QStringList cells = tableCells(model, 3);
        // A NULL kind is cash.
        QCOMPARE(cells.join(QLatin1Char('|')), QStringLiteral("1|Gotovina|0|2|Virman|0|3|Kartica|3"));
        // The joined text hides the type of a cell, so the numbers are also checked to be ints and
        // not texts.
        QCOMPARE(model->data(model->index(2, 2)).type(), QVariant::Int);
        QCOMPARE(model->data(model->index(0, 0)).type(), QVariant::Int);
        // at() takes a row and not an id: row 1 is type 2, stored with a NULL kind, and row 2 is
        // type 3, the card with its terminal flag set.
        QCOMPARE(model->at(1)->fiscalId(), PaymentType::CASH);
        QCOMPARE(model->at(2)->value(QStringLiteral("terminal")).toInt(), 1);
        QCOMPARE(iconImage(model->data(model->index(2, 1), Qt::DecorationRole)),
                 iconImage(QStringLiteral(":/RES/Visa.png")));
        QCOMPARE(model->data(model->index(0, 1), Qt::EditRole), QVariant());
        // Header numbers start at 1, as in the default header of a Qt model.
        QCOMPARE(model->headerData(0, Qt::Horizontal).toInt(), 1);
    }

    void emptyTableGivesNoTypes()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        LogCapture log;
        PaymentTypeModel *model = PaymentTypeModel::instance();
        QCOMPARE(model->rowCount(), 0);
        // No types at all is a valid state when loading; the missing default is reported only when
        // one is asked for.
        QCOMPARE(log.count(QString(), QtCriticalMsg) + log.count(QString(), QtWarningMsg), 0);
    }

    void defaultPayment_data()
    {
        QTest::addColumn<QList<PaymentType *>>("types");
        QTest::addColumn<int>("kind");
        // The expected id, where 0 stands for no type found, that is, a null pointer.
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("logged");
        const auto cash = [](int id) { return type({ { "id", id }, { "name", "Gotovina" }, { "fiscal_id", 0 } }); };
        const auto card = [](int id) { return type({ { "id", id }, { "name", "Kartica" }, { "fiscal_id", 3 } }); };
        // When cash itself is missing there is nothing left to fall back to: the result is null
        // and the miss is logged once.
        QTest::newRow("no types, cash") << QList<PaymentType *>() << int(PaymentType::CASH) << 0 << true;
        // No type has the transfer kind, so the miss is logged and the cash type, id 1, is
        // returned.
        QTest::newRow("transfer falls back to cash")
            << QList<PaymentType *> { cash(1), card(3) } << int(PaymentType::TRANSFER) << 1 << true;
        QTest::newRow("card is found") << QList<PaymentType *> { cash(1), card(3) } << int(PaymentType::CARD) << 3
                                       << false;
        // Given as 5, 3, 2, the types are held as 2, 3, 5, so the first cash type met is 2.
        QTest::newRow("two cash types give the lower id")
            << QList<PaymentType *> { cash(5), card(3), cash(2) } << int(PaymentType::CASH) << 2 << false;
        // Neither the cheque kind nor cash is there, so the answer is null, still with a single
        // message.
        QTest::newRow("no cash to fall back to")
            << QList<PaymentType *> { card(3) } << int(PaymentType::CHEQUE) << 0 << true;
        // The second type has no fiscal_id at all and still counts as cash, so it is found
        // directly and nothing is logged.
        QTest::newRow("a NULL kind is cash")
            << QList<PaymentType *> { card(1), type({ { "id", 4 }, { "name", "Stara" } }) } << int(PaymentType::CASH)
            << 4 << false;
    }
    void defaultPayment()
    {
        QFETCH(QList<PaymentType *>, types);
        QFETCH(int, kind);
        QFETCH(int, found);
        QFETCH(bool, logged);
        PaymentTypeModel model;
        // map() sorts by id here, which is what makes the row with two cash types give the lower
        // id.
        model.setMap(map(types));
        LogCapture log;
        const PaymentType *chosen = model.defaultPayment(PaymentType::FiscalType(kind));
        // The pointer may be null, so it is turned into 0 before the ids are compared.
        QCOMPARE(chosen ? chosen->id() : 0, found);
        const QString line = QStringLiteral("\"PaymentTypeModel\" %1 %2 Postavljam podrazumjevano na CASH")
                                 .arg(missingDefault)
                                 .arg(kind);
        QCOMPARE(log.contains(line, QtCriticalMsg), logged);
        // The total is checked as well as the line itself, so a failed fallback to cash may not
        // add a second message.
        QCOMPARE(log.count(QString(), QtCriticalMsg), logged ? 1 : 0);
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        // Names each compared field except the version, which the version rows add themselves.
        const QJsonObject base { { "id", 1 },          { "name", "Kartica" }, { "fiscal_id", 3 }, { "terminal", 0 },
                                 { "reference", 1 },   { "client", 0 },       { "guarantor", 0 }, { "contact", 0 },
                                 { "installment", 0 }, { "change", 0 },       { "remote_id", 3 } };
        // Changes one key in a copy of the base, so a row that fails points at the field that was
        // not compared.
        const auto with = [&base](const QString &key, const QJsonValue &value) {
            QJsonObject object = base;
            object.insert(key, value);
            return object;
        };
        QTest::newRow("the same") << base << base << false;
        QTest::newRow("terminal set") << with("terminal", 1) << base << true;
        // A flag that goes from 1 to 0 must be noticed just like one that is set; an ordinary
        // "greater than" on the values would miss it.
        QTest::newRow("terminal cleared") << base << with("terminal", 1) << true;
        QTest::newRow("guarantor only") << with("guarantor", 1) << base << true;
        QTest::newRow("change only") << with("change", 1) << base << true;
        QTest::newRow("client cleared") << base << with("client", 1) << true;
        QTest::newRow("installment cleared") << base << with("installment", 1) << true;
        // The kind falls from 3 to 0 and still counts as a change, because the test is for
        // difference and not for size.
        QTest::newRow("fiscal kind lowered") << with("fiscal_id", 0) << base << true;
        QTest::newRow("remote id") << with("remote_id", 7) << base << true;
        QTest::newRow("name") << with("name", "Kartica 2") << base << true;
        // The base has no version, so this compares 2 with a missing value.
        QTest::newRow("higher version") << with("version", 2) << base << true;
        QTest::newRow("lower version") << with("version", 1) << with("version", 2) << true;
        // The terminal flag differs too, but records with different ids are not compared field by
        // field.
        QTest::newRow("different ids") << with("id", 2) << with("terminal", 1) << false;
        // A NULL kind reads as cash, 0, so the two are equal and no needless update is queued.
        QTest::newRow("NULL kind against cash") << with("fiscal_id", QJsonValue()) << with("fiscal_id", 0) << false;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        const std::unique_ptr<PaymentType> a(type(incoming));
        const std::unique_ptr<PaymentType> b(type(held));
        // True means that the incoming record should replace the held one. It is no ordering: it
        // can hold in both directions for the same pair.
        QCOMPARE(*a > *b, changed);
    }

    void snapshotQueuesItsDifference()
    {
        PaymentTypeModel model;
        // A model of its own, filled by hand: the queues are read here and never written to a
        // table.
        model.setMap(map({ type({ { "id", 1 }, { "name", "Gotovina" }, { "fiscal_id", 0 }, { "terminal", 0 } }),
                           type({ { "id", 2 }, { "name", "Virman" }, { "fiscal_id", 4 } }),
                           type({ { "id", 3 }, { "name", "Kartica" }, { "fiscal_id", 3 } }) }));
        LogCapture log;
        // Against the held types, 1 has its terminal flag changed from 0 to 1, 3 is the same, 9 is
        // new and comes twice, and 2 is missing. That gives one update, one insert and one delete.
        model.update(
            QJsonArray { QJsonObject { { "id", 1 }, { "name", "Gotovina" }, { "fiscal_id", 0 }, { "terminal", 1 } },
                         QJsonObject { { "id", 3 }, { "name", "Kartica" }, { "fiscal_id", 3 } },
                         QJsonObject { { "id", 9 }, { "name", "Prvi" }, { "fiscal_id", 1 } },
                         QJsonObject { { "id", 9 }, { "name", "Cek" }, { "fiscal_id", 2 } } });
        QVERIFY(log.contains(QStringLiteral("\"PaymentTypeModel\" json update 4"), QtDebugMsg));
        // Three types less the missing 2 plus the new 9 make three again: the list changes at
        // once, before anything is saved.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.updateQueue.size(), 1);
        QCOMPARE(model.updateQueue.first()->id(), 1);
        QCOMPARE(model.insertQueue.size(), 1);
        // The later of two elements with one id wins.
        QCOMPARE(model.insertQueue.first()->name(), QStringLiteral("Cek"));
        QCOMPARE(model.deleteQueue.size(), 1);
        QCOMPARE(model.deleteQueue.first()->id(), 2);
        // The rows are now 1, 3 and 9, so row 2 is the new type, with the name and the kind of its
        // later element.
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("Cek"));
        QCOMPARE(iconImage(model.data(model.index(2, 0), Qt::DecorationRole)),
                 iconImage(QStringLiteral(":/RES/Cheque.png")));
    }

    void snapshotReachesTheTable_data() { TestDatabase::driverRows(); }
    void snapshotReachesTheTable()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        resetDocumentLists();
        // The rows must be stored before instance() below loads them; otherwise the snapshot would
        // be compared with an empty list.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal) VALUES "
                                                  "(1, 'Gotovina', 0, 0), (2, 'Virman', 4, 0), (3, 'Kartica', 3, 1)")));
        PaymentTypeModel *model = PaymentTypeModel::instance();
        // Kartica loses its terminal flag; Virman is gone; Cek is new.
        model->update(
            QJsonArray { QJsonObject { { "id", 1 }, { "name", "Gotovina" }, { "fiscal_id", 0 } },
                         QJsonObject { { "id", 3 }, { "name", "Kartica" }, { "fiscal_id", 3 }, { "terminal", 0 } },
                         QJsonObject { { "id", 4 }, { "name", "Cek" }, { "fiscal_id", 2 } } });
        // This call does the writing: it saves the queues filled by update() and returns the
        // number of failures, so the table can be read only after it.
        QCOMPARE(model->dbSaveErrorCount(), 0);
        // Type 1 came without a terminal key and keeps its 0, type 2 is deleted, type 3 goes from
        // 1 to 0, and type 4 is inserted.
        QCOMPARE(storedTypes(), (QStringList { "1 Gotovina 0 0", "3 Kartica 3 0", "4 Cek 2 0" }));
    }

    void failedSaveIsCounted()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal) VALUES (1, 'Gotovina', 0, 0)")));
        PaymentTypeModel *model = PaymentTypeModel::instance();
        // Leaves two writes waiting: a changed terminal flag for type 1 and the new type 2.
        model->update(QJsonArray { QJsonObject { { "id", 1 }, { "name", "Gotovina" }, { "terminal", 1 } },
                                   QJsonObject { { "id", 2 }, { "name", "Kartica" }, { "fiscal_id", 3 } } });
        // The table is taken away between update() and the save, so the comparison has already
        // worked and only the writing can fail.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment_type RENAME TO payment_type_old")));
        QVERIFY(model->dbSaveErrorCount() > 0);
        // Put back under its old name so that storedTypes() can read it. The row is unchanged and
        // type 2 is not there.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment_type_old RENAME TO payment_type")));
        QCOMPARE(storedTypes(), (QStringList { "1 Gotovina 0 0" }));
    }

    void icons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("icon");
        QTest::newRow("cash") << 0 << ":/RES/Money.png";
        QTest::newRow("credit") << 1 << ":/RES/Calendar.png";
        QTest::newRow("cheque") << 2 << ":/RES/Cheque.png";
        QTest::newRow("card") << 3 << ":/RES/Visa.png";
        QTest::newRow("transfer") << 4 << ":/RES/Stamp.png";
        // A kind outside 0 to 4 gets the icon of cash, so a type with a new kind still shows an
        // icon.
        QTest::newRow("unknown kind 7") << 7 << ":/RES/Money.png";
    }
    void icons()
    {
        QFETCH(int, kind);
        QFETCH(QString, icon);
        PaymentTypeModel model;
        model.setMap(map({ type({ { "id", 1 }, { "name", "Vrsta" }, { "fiscal_id", kind } }) }));
        const QImage expected = iconImage(icon);
        // Without this check a missing resource could pass, as two null images are equal.
        QVERIFY(!expected.isNull());
        // The icon depends on the type and not on the column, so the three columns must show the
        // same one.
        for (int column = 0; column < 3; ++column)
            QCOMPARE(iconImage(model.data(model.index(0, column), Qt::DecorationRole)), expected);
    }

    void failedLoadKeepsTheTypes()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id) VALUES (1, 'Gotovina', 0)")));
        PaymentTypeModel model;
        // Fills the list first; the failed second load must then leave this type in place instead
        // of emptying the list.
        model.load();
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment_type RENAME TO payment_type_old")));
        LogCapture log;
        model.load();
        QVERIFY(log.contains(QStringLiteral("\"PaymentTypeModel\" Greska ucitavanja vrsta placanja iz baze"),
                             QtCriticalMsg));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.at(0)->name(), QStringLiteral("Gotovina"));
    }

    void debugForm()
    {
        const std::unique_ptr<PaymentType> one(type({ { "id", 3 }, { "name", "Kartica" }, { "change", 1 } }));
        // The flag is read through its own getter, because the debug text does not show it.
        QVERIFY(one->change());
        QString text;
        QDebug(&text) << *one;
        // The name is printed without quotes and followed by a space, which is part of the
        // expected text.
        QCOMPARE(text, QStringLiteral("Vrsta placanja: 3 - Kartica "));
    }
};

// Makes this file a program of its own. The moc output is included below because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestPaymentTypeModel)
#include "tst_paymenttypemodel.moc"
