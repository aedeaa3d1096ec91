/*
 * Checks the list of payment terminals from the table to the screen, and how a snapshot from the
 * server is compared with it. Tests of loading store rows first and then ask for the shared
 * instance, which reads the table when it is first made. Tests of the merge fill a model of their
 * own by hand and look at its queues of pending changes, with no database needed. The comparison
 * behind the merge, operator>, is also tested alone with pairs of JSON objects.
 */
#include "documentlists.h"
#include "documents/paymentterminalmodel.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// Returns a raw pointer: a test either holds it in a unique_ptr or hands it to a model through
// setMap().
PaymentTerminal *terminal(const QJsonObject &object)
{
    return fromJson<PaymentTerminal>(object);
}

} // namespace

// The process-wide list of payment terminals and its merge with the server's snapshot.
class TestPaymentTerminalModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Without this reset the next test would get the shared list filled by the one before it.
        resetDocumentLists();
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void loadsEveryTerminal_data() { TestDatabase::driverRows(); }
    void loadsEveryTerminal()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        resetDocumentLists();
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO payment_terminal (id, subject_id, name, version, deleted) VALUES "
                           "(2, 7, 'POS 2', NULL, 1), (1, 5, 'POS 1', 4, 0)")));
        // Capturing starts before the first instance() call, because that call loads the table and
        // writes the message checked below.
        LogCapture log;
        PaymentTerminalModel *model = PaymentTerminalModel::instance();
        QCOMPARE(PaymentTerminalModel::instance(), model);
        QCOMPARE(model->objectName(), QStringLiteral("PaymentTerminalModel"));
        QVERIFY(log.contains(QStringLiteral("\"PaymentTerminalModel\" Učitavanje platnih terminala..."), QtDebugMsg));
        // In this mode a broken model rule is reported as a failure of the running test.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->columnCount(), 5);
        // The cells of a row are id, name, bank, deleted and version, so terminal 1 reads 1, POS
        // 1, 5, 0, 4. Terminal 2 was inserted first but comes second, as the rows follow the id.
        const QStringList cells = tableCells(model, 5);
        // Deleted terminals are shown; a NULL version reads 0.
        QCOMPARE(cells.join(QLatin1Char('|')), QStringLiteral("1|POS 1|5|0|4|2|POS 2|7|1|0"));
        // The joined text cannot tell the number 0 from the text "0", so the type of the cell read
        // from NULL is checked too.
        QCOMPARE(model->data(model->index(1, 4)).type(), QVariant::Int);
        const QImage payment = iconImage(QStringLiteral(":/RES/Payment.png"));
        QVERIFY(!payment.isNull());
        QCOMPARE(iconImage(model->data(model->index(0, 0), Qt::DecorationRole)), payment);
        QCOMPARE(iconImage(model->data(model->index(1, 3), Qt::DecorationRole)), payment);
        QCOMPARE(model->data(model->index(0, 1), Qt::ToolTipRole), QVariant());
    }

    void emptyTableGivesNoTerminals()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        LogCapture log;
        QCOMPARE(PaymentTerminalModel::instance()->rowCount(), 0);
        // An empty table is a normal state and must not be reported as an error or a warning.
        QCOMPARE(log.count(QString(), QtCriticalMsg) + log.count(QString(), QtWarningMsg), 0);
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        const QJsonObject base {
            { "id", 1 }, { "subject_id", 7 }, { "name", "POS" }, { "version", 3 }, { "deleted", 0 }
        };
        // Copies the base object and changes a single key, so each row tests one difference.
        const auto with = [&base](const QString &key, const QJsonValue &value) {
            QJsonObject object = base;
            object.insert(key, value);
            return object;
        };
        QTest::newRow("the same") << base << base << false;
        QTest::newRow("deleted only") << with("deleted", 1) << base << true;
        QTest::newRow("undeleted") << base << with("deleted", 1) << true;
        QTest::newRow("higher version") << with("version", 4) << base << true;
        // A lower version counts as a change too: what matters is that the two differ, not which
        // is newer.
        QTest::newRow("lower version") << with("version", 2) << base << true;
        QTest::newRow("name") << with("name", "POS 2") << base << true;
        QTest::newRow("bank") << with("subject_id", 8) << base << true;
        // A NULL bank reads as 0, so a terminal without a bank is not rewritten at each snapshot.
        QTest::newRow("NULL bank against none") << with("subject_id", QJsonValue()) << with("subject_id", 0) << false;
        // Records with different ids are not two states of one terminal, so their other
        // differences do not count.
        QTest::newRow("different ids") << with("id", 2) << with("name", "Drugi") << false;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        const std::unique_ptr<PaymentTerminal> a(terminal(incoming));
        const std::unique_ptr<PaymentTerminal> b(terminal(held));
        // Here > means "differs from the held record" and gives no order: "deleted only" and
        // "undeleted" swap the two sides, and both are true.
        QCOMPARE(*a > *b, changed);
    }

    void snapshotQueuesItsDifference()
    {
        PaymentTerminalModel model;
        // The map is keyed by id, and each key must match the id inside its record.
        model.setMap({ { 1, terminal({ { "id", 1 }, { "name", "POS 1" }, { "deleted", 0 } }) },
                       { 2, terminal({ { "id", 2 }, { "name", "POS 2" } }) } });
        LogCapture log;
        // Terminal 1 equals the held one and is not queued. Terminal 2 comes twice, first as
        // "Prvi" and then as "POS 2" with deleted set, so one update is left, and the held name
        // stays "POS 2".
        model.update(QJsonArray { QJsonObject { { "id", 1 }, { "name", "POS 1" }, { "deleted", 0 } },
                                  QJsonObject { { "id", 2 }, { "name", "Prvi" } },
                                  QJsonObject { { "id", 2 }, { "name", "POS 2" }, { "deleted", 1 } } });
        QVERIFY(log.contains(QStringLiteral("\"PaymentTerminalModel\" json update 3"), QtDebugMsg));
        // The later element of id 2 wins and marks the terminal deleted.
        QCOMPARE(model.updateQueue.size(), 1);
        QCOMPARE(model.updateQueue.first()->id(), 2);
        QCOMPARE(model.updateQueue.first()->value(QStringLiteral("deleted")).toInt(), 1);
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("POS 2"));
        QVERIFY(model.insertQueue.isEmpty());
        // Both held ids occur in the snapshot, so nothing is deleted. A terminal marked as deleted
        // is an update, not a removal.
        QVERIFY(model.deleteQueue.isEmpty());
    }

    void failedLoadKeepsTheTerminals()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO payment_terminal (id, name) VALUES (1, 'POS 1')")));
        PaymentTerminalModel model;
        // The first load must succeed, so that there is a row to keep when the second one fails.
        model.load();
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment_terminal RENAME TO payment_terminal_old")));
        LogCapture log;
        model.load();
        QVERIFY(log.contains(QStringLiteral("\"PaymentTerminalModel\" Greska ucitavanja platnih terminala iz baze"),
                             QtCriticalMsg));
        QCOMPARE(model.rowCount(), 1);
    }

    void debugForm()
    {
        const std::unique_ptr<PaymentTerminal> one(terminal({ { "id", 5 }, { "name", "POS \"A\"" } }));
        QString text;
        // The temporary QDebug ends with this statement, so the text is complete before it is
        // compared. The quotes inside the name come out escaped, as QDebug does for a QString.
        QDebug(&text) << *one;
        QCOMPARE(text, QStringLiteral("Platni terminal: 5 - \"POS \\\"A\\\"\""));
    }
};

QTEST_MAIN(TestPaymentTerminalModel)
#include "tst_paymentterminalmodel.moc"
