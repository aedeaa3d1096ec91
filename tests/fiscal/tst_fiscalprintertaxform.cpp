/*
 * The tests put the tax form between two tables: the taxes in the process-wide TaxModel and the
 * rates held by a printer. Some fill TaxModel::one with records built in memory; those about
 * saving open a test database for each driver and compare what the form shows with what SQL reads
 * back. Requests to the printer run through the form's signals to a fake that notes its calls, and
 * one test uses a real driver class in its own thread. The model must be in place before the form
 * is built, and cleanup() drops the models before it closes the connections.
 */
#include "catalogue/taxmodel.h"
#include "core/serviceowner.h"
#include "fakejournalprinter.h"
#include "fiscal/drivers/hcpbest.h"
#include "fiscal/fiscalprintertaxform.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <memory>

// The data table below has a QList<Tax *> column. Columns are stored by metatype, and Qt builds
// that of the list from that of its element, so the pointer has to be declared.
Q_DECLARE_METATYPE(Tax *)

namespace {

// The percent is a JSON value so that a row can give it as a number or as text such as "19.00". An
// undefined group leaves the key out altogether, which is how a tax without a group is made.
Tax *tax(int id, const QString &name, const QJsonValue &percent, const QJsonValue &group)
{
    QJsonObject object { { "id", id }, { "name", name }, { "percent", percent }, { "version", 1 } };
    if (!group.isUndefined())
        object.insert(QStringLiteral("tax_group"), group);
    auto *record = new Tax();
    record->loadJsonObject(object);
    return record;
}

// The process-wide tax model with these rows; nothing is read from a database.
void installTaxes(const QList<Tax *> &taxes)
{
    ServiceOwner::install(TaxModel::one, new TaxModel(), ServiceOwner::Table);
    // Keyed by id, so the rows follow the ids and not the order of the list; of two taxes with one
    // id the later would replace the earlier.
    QMap<int, Record *> map;
    for (Tax *one : taxes)
        map.insert(one->id(), one);
    TaxModel::one->setMap(map);
}

// A fresh database of the row's driver holding two taxes; null when the row is skipped or failed.
std::unique_ptr<TestDatabase> openDatabase(const QString &driver)
{
    if (!TestDatabase::available(driver)) {
        // The functions are called directly because the QSKIP and QFAIL macros contain a bare
        // return, which does not compile in a function with a result. They only record the
        // outcome, so the caller must itself return on null.
        QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
        return nullptr;
    }
    ServiceOwner::resetTables();
    auto database = std::make_unique<TestDatabase>(driver);
    // Stops at the first step that fails. The table is emptied before the insert so that ids 1 and
    // 2 are free.
    if (!database->open() || !TestDatabase::exec(QStringLiteral("DELETE FROM tax"))
        || !TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent, tax_group, version) VALUES "
                                              "(1, 'PDV 21%', 21, 0, 1), (2, 'PDV 7%', 7, 1, 1)"))) {
        QTest::qFail("the test database did not open", __FILE__, __LINE__);
        return nullptr;
    }
    return database;
}

bool isMysql()
{
    return Baza::instance()->threadConnection().driverName() == QLatin1String("QMYSQL");
}

// Every update of table tax fails from now on, as a broken constraint or a full disk would make it.
bool refuseUpdates()
{
    // The two databases refuse an update in different syntax: MySQL raises an error with SIGNAL,
    // SQLite aborts the statement with RAISE. In both the UPDATE fails and the row stays as it
    // was.
    if (isMysql())
        return TestDatabase::exec(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON tax FOR EACH ROW "
                                                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'"));
    return TestDatabase::exec(
        QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON tax BEGIN SELECT RAISE(ABORT, 'refused'); END"));
}

// The stored taxes as "id|name|percent|group".
QStringList storedTaxes()
{
    // Reads past the model, straight from the table, so a value changed only in memory does not
    // pass for a saved one. The percent is printed with two decimals so that the drivers compare
    // alike: 8.5 gives "8.50".
    QSqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT id, name, percent, tax_group FROM tax ORDER BY id"));
    QStringList rows;
    while (query.next())
        rows.append(QStringLiteral("%1|%2|%3|%4")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toString(), QString::number(query.value(2).toDouble(), 'f', 2))
                        .arg(query.value(3).toInt()));
    return rows;
}

QTableView *view(QWidget &form, const char *name)
{
    return form.findChild<QTableView *>(QLatin1String(name));
}

// What a table view's model shows, one "a|b|c" text per row.
QStringList shown(QWidget &form, const char *name)
{
    // A view without a model gives an empty list just as an empty model does, so tests that care
    // about the difference check model() themselves. Hidden columns are included: the last cell of
    // a dbTax row is the version, as in "1|PDV 21%|21|A|1".
    QAbstractItemModel *model = view(form, name)->model();
    QStringList rows;
    for (int row = 0; model && row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(row, column).data().toString());
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

QLineEdit *line(QWidget &form, const char *name)
{
    return form.findChild<QLineEdit *>(QLatin1String(name));
}

QDoubleSpinBox *percent(QWidget &form)
{
    return form.findChild<QDoubleSpinBox *>(QStringLiteral("dbTaxPercent"));
}

void click(QWidget &form, const char *name)
{
    // click() emits the signal before it returns, so handlers in the same thread have finished by
    // the next line. On a disabled button it does nothing.
    form.findChild<QToolButton *>(QLatin1String(name))->click();
}

// Edits the tax of the row in the editors and saves it.
void edit(QWidget &form, int row, const QString &name, double value, const QString &group)
{
    // The row comes first because selecting it fills the editors and would overwrite text set
    // earlier. A negative row leaves the selection alone.
    if (row >= 0)
        view(form, "dbTax")->selectRow(row);
    line(form, "dbTaxName")->setText(name);
    percent(form)->setValue(value);
    line(form, "dbTaxGroup")->setText(group);
    click(form, "dbTaxSave");
}

} // namespace

// The database taxes beside the printer's rates: editing a tax and its group, reading and programming the rates.
class TestFiscalPrinterTaxForm : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The table models go before the connections their data came from.
        ServiceOwner::resetTables();
        TestDatabase::closeAll();
    }

    void showsBothTables()
    {
        installTaxes({ tax(1, "PDV 21%", 21, 0), tax(2, "PDV 7%", 7, 1) });
        FakeJournalPrinter printer;
        FiscalPrinterTaxForm form;
        QCOMPARE(view(form, "dbTax")->model(), TaxModel::one);
        QVERIFY(view(form, "dbTax")->isColumnHidden(4));
        QCOMPARE(view(form, "dbTax")->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
        // Until a printer is connected the rates table has no model at all; afterwards it has the
        // printer's own, still without rows because no rates were read.
        QVERIFY(!view(form, "fpTax")->model());
        form.connectPrinter(&printer);
        QCOMPARE(view(form, "fpTax")->model(), printer.taxModel);
        QVERIFY(shown(form, "fpTax").isEmpty());
    }

    // The letter is the character 65 + group, so 4 gives "E". The "@" is character 64, which is
    // what a group of -1 gives.
    void selectingShowsTheTax_data()
    {
        QTest::addColumn<QJsonValue>("group");
        QTest::addColumn<QString>("letter");
        QTest::newRow("group 4") << QJsonValue(4) << "E";
        QTest::newRow("group 0") << QJsonValue(0) << "A";
        QTest::newRow("group 2") << QJsonValue(2) << "C";
        QTest::newRow("no group shows the sign before A") << QJsonValue(QJsonValue::Undefined) << "@";
    }
    void selectingShowsTheTax()
    {
        QFETCH(QJsonValue, group);
        QFETCH(QString, letter);
        installTaxes({ tax(1, "PDV 21%", 21, 0), tax(2, "Snizena", 7.5, group) });
        FiscalPrinterTaxForm form;
        LogCapture log;
        view(form, "dbTax")->selectRow(1);
        QCOMPARE(line(form, "dbTaxName")->text(), QStringLiteral("Snizena"));
        QCOMPARE(percent(form)->value(), 7.5);
        QCOMPARE(line(form, "dbTaxGroup")->text(), letter);
        // The number logged is the row, 1, and not the id of the tax, which is 2.
        QVERIFY(log.contains(QStringLiteral("\"FiscalPrinterTaxForm\" Odabran porez  1"), QtDebugMsg));

        // Clearing the current index must empty the editors too, or the values of a tax no longer
        // selected would stay there to be saved.
        view(form, "dbTax")->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        QVERIFY(line(form, "dbTaxName")->text().isEmpty());
        QVERIFY(line(form, "dbTaxGroup")->text().isEmpty());
        QCOMPARE(percent(form)->value(), 0.0);
    }

    // A group of -1 marks a letter that must be refused. Accepted ones are a single letter from A
    // to H in either case, stored as its distance from A, so H is 7.
    void savesTheTaxAndItsGroup_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("group");
        const QList<QPair<const char *, QPair<QString, int>>> cases {
            { "lower case e", { "e", 4 } },       { "H", { "H", 7 } },       { "a", { "a", 0 } },
            { "two letters", { "AB", -1 } },      { "nothing", { "", -1 } }, { "K is past H", { "K", -1 } },
            { "the sign before A", { "@", -1 } },
        };
        for (const auto &driver : TestDatabase::drivers()) {
            for (const auto &one : cases)
                QTest::newRow(driver.first + one.first) << driver.second << one.second.first << one.second.second;
        }
    }
    void savesTheTaxAndItsGroup()
    {
        QFETCH(QString, driver);
        QFETCH(QString, letter);
        QFETCH(int, group);
        const auto database = openDatabase(driver);
        if (!database)
            return;
        FiscalPrinterTaxForm form;
        QCOMPARE(shown(form, "dbTax").size(), 2);
        const QStringList before = shown(form, "dbTax");
        LogCapture log;
        edit(form, 1, QStringLiteral("Snizena stopa"), 8.5, letter);
        // A refused letter must change nothing, neither the name and percent typed along with it
        // nor the stored row.
        if (group < 0) {
            QVERIFY(log.contains(QStringLiteral("\"FiscalPrinterTaxForm\" Unesite poresku grupu A-H"), QtWarningMsg));
            QCOMPARE(storedTaxes(), QStringList({ "1|PDV 21%|21.00|0", "2|PDV 7%|7.00|1" }));
            QCOMPARE(shown(form, "dbTax"), before);
            return;
        }
        QVERIFY(!log.contains(QStringLiteral("Unesite poresku grupu")));
        QCOMPARE(storedTaxes(),
                 QStringList({ "1|PDV 21%|21.00|0", QStringLiteral("2|Snizena stopa|8.50|%1").arg(group) }));
        // 65 is "A", so group 4 is shown as "E" even when "e" was typed. The model prints 8.5
        // without the trailing zero that storedTaxes() adds.
        const QString shownLetter(QChar(65 + group));
        QCOMPARE(shown(form, "dbTax").at(1), QStringLiteral("2|Snizena stopa|8.5|%1|1").arg(shownLetter));
        // The saved tax stays the one selected and shown.
        QCOMPARE(view(form, "dbTax")->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(view(form, "dbTax")->selectionModel()->selectedRows().constFirst().row(), 1);
        QCOMPARE(line(form, "dbTaxGroup")->text(), shownLetter);
    }

    void noSelectedTaxIsRefused()
    {
        installTaxes({ tax(1, "PDV 21%", 21, 0) });
        FiscalPrinterTaxForm form;
        LogCapture log;
        // Row -1 skips the selection, so the editors are filled while no tax is chosen. The save
        // has no record to write to and must not create one.
        edit(form, -1, QStringLiteral("Novi"), 10, QStringLiteral("B"));
        QVERIFY(
            log.contains(QStringLiteral("\"FiscalPrinterTaxForm\" Odaberite poresku stopu iz liste za bazu podataka"),
                         QtWarningMsg));
        QCOMPARE(shown(form, "dbTax"), QStringList { "1|PDV 21%|21|A|1" });
    }

    void failedSaveKeepsTheRow_data() { TestDatabase::driverRows(); }
    void failedSaveKeepsTheRow()
    {
        QFETCH(QString, driver);
        const auto database = openDatabase(driver);
        if (!database)
            return;
        FiscalPrinterTaxForm form;
        const QStringList before = shown(form, "dbTax");
        QVERIFY(refuseUpdates());
        // The spy is set up after the database was opened and the form built, so it sees only what
        // the save does to the model.
        QSignalSpy resets(TaxModel::one, &QAbstractItemModel::modelReset);
        LogCapture log;
        edit(form, 1, QStringLiteral("Snizena stopa"), 8.5, QStringLiteral("C"));
        QVERIFY(log.contains(QStringLiteral("\"FiscalPrinterTaxForm\" Porez nije sacuvan u bazi podataka 2"),
                             QtCriticalMsg));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(shown(form, "dbTax"), before);
        // The record in memory has to be back at its old values as well; left modified, it would
        // differ from the row in the table.
        QVERIFY(!TaxModel::one->at(1)->isModified());
        QCOMPARE(storedTaxes(), QStringList({ "1|PDV 21%|21.00|0", "2|PDV 7%|7.00|1" }));

        // Once the database takes it again, the same edit is saved.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TRIGGER refuse_update")));
        // Nothing is typed or selected again. The save succeeds only because the failed attempt
        // left the row selected and the edit in the editors.
        click(form, "dbTaxSave");
        QCOMPARE(storedTaxes(), QStringList({ "1|PDV 21%|21.00|0", "2|Snizena stopa|8.50|2" }));
        QCOMPARE(shown(form, "dbTax").at(1), QStringLiteral("2|Snizena stopa|8.5|C|1"));
    }

    // Several taxes may share a group if their percents are equal, and "19.00" as text equals 19.0
    // as a number. Two different percents in one group, 19 and 7, leave no single rate for it, so
    // nothing may be programmed.
    void programsThePrinterFromAValidMap_data()
    {
        QTest::addColumn<QList<Tax *>>("taxes");
        QTest::addColumn<bool>("programmed");
        QTest::addColumn<QString>("map");
        QTest::newRow("19.00 and 19.0 in group A")
            << QList<Tax *> { tax(1, "PDV", "19.00", 0), tax(2, "PDV 2", 19.0, 0) } << true << "QMap((0, 19))";
        QTest::newRow("21.00 and 21.00 in group A, 7 in B")
            << QList<Tax *> { tax(1, "PDV", 21, 0), tax(2, "PDV 2", 21, 0), tax(3, "Snizena", 7, 1) } << true
            << "QMap((0, 21)(1, 7))";
        QTest::newRow("19.00 and 7.00 in group A")
            << QList<Tax *> { tax(1, "PDV", 19, 0), tax(2, "Snizena", 7, 0) } << false << "";
    }
    void programsThePrinterFromAValidMap()
    {
        QFETCH(QList<Tax *>, taxes);
        QFETCH(bool, programmed);
        QFETCH(QString, map);
        installTaxes(taxes);
        FakeJournalPrinter printer;
        FiscalPrinterTaxForm form;
        // Connected twice on purpose. The signal count alone would not show a doubled connection,
        // but the printer's call list would then hold setTaxRates() twice.
        form.connectPrinter(&printer);
        form.connectPrinter(&printer);
        QSignalSpy requests(&form, &FiscalPrinterTaxForm::setTaxRates);
        LogCapture log;
        click(form, "setTaxRate");
        QCOMPARE(requests.count(), programmed ? 1 : 0);
        if (!programmed) {
            QVERIFY(log.contains(QStringLiteral("\"FiscalPrinterTaxForm\" Fiskalne stope nisu ispravno mapirane"),
                                 QtWarningMsg));
            QVERIFY(printer.calls.isEmpty());
            return;
        }
        QCOMPARE(printer.calls, QStringList { "setTaxRates()" });
        QCOMPARE(printer.programmedRates, TaxModel::one->fiscalMap);
        // Without this, two empty maps would satisfy the comparison above.
        QVERIFY(!printer.programmedRates.isEmpty());
        QVERIFY(log.contains(QStringLiteral("\"FiscalPrinterTaxForm\" %1").arg(map), QtDebugMsg));
        QVERIFY(!log.contains(QStringLiteral("nisu ispravno mapirane")));
    }

    void showsTheRatesThePrinterReports()
    {
        installTaxes({});
        FakeJournalPrinter printer;
        // The position in the list is the group, so the first rate, 21, appears as row 0 under the
        // letter A.
        printer.taxRates = { 21, 7, 0 };
        FiscalPrinterTaxForm form;
        form.connectPrinter(&printer);
        click(form, "getTaxRates");
        QCOMPARE(printer.calls, QStringList { "getTaxRates()" });
        QCOMPARE(shown(form, "fpTax"), QStringList({ "0|A |21.00", "1|B |7.00", "2|C |0.00" }));
    }

    // A driver decodes the rates in the printer's thread while the form shows them: the model changes only in
    // its own thread, and the view ends with the last rates reported.
    void ratesFromThePrintersThreadWhileShown()
    {
        installTaxes({});
        HCPBest printer;
        FiscalPrinterTaxForm form;
        form.connectPrinter(&printer);
        form.show();
        // Noted before start(), because afterwards the printer itself lives in another thread
        // while its model must stay here.
        QThread *own = printer.taxModel->thread();
        int resets = 0;
        int elsewhere = 0;
        // A direct connection runs the lambda in the thread that emits the signal, which is the
        // very thing to be checked. A queued one would run it here in any case and hide a reset
        // made by the printer's thread.
        connect(
            printer.taxModel, &QAbstractItemModel::modelAboutToBeReset, this,
            [&]() {
                ++resets;
                if (QThread::currentThread() != own)
                    ++elsewhere;
            },
            Qt::DirectConnection);
        printer.start();
        // start() returns before the new thread is ready; the work timer appears once the driver
        // has set itself up there.
        QVERIFY(QTest::qWaitFor([&printer]() { return printer.workTimer != nullptr; }, 10000));
        QVERIFY(printer.thread() != own);
        const int reports = 200;
        for (int i = 1; i <= reports; ++i) {
            // Five rates of two bytes each, in hundredths of a percent: i, 2i, ... 5i.
            QByteArray reply;
            // Low byte first. For i = 200 and k = 5 the value is 1000, or 0x03E8, sent as E8 03
            // and meaning 10.00 percent.
            for (int k = 1; k <= 5; ++k)
                reply.append(char((i * k) & 0xFF)).append(char((i * k) >> 8));
            // The lambda runs in the printer's thread, in the order posted. It holds its own copy
            // of the reply, as the loop's variable is gone by then.
            QMetaObject::invokeMethod(&printer, [&printer, reply]() { printer.decodeTaxRates(reply); });
            // The view reads the rows meanwhile.
            if (i % 10 == 0) {
                // Delivers waiting model changes while further replies are still being decoded,
                // then reads and repaints at once, so reading and decoding overlap.
                QCoreApplication::processEvents();
                shown(form, "fpTax");
                view(form, "fpTax")->viewport()->repaint();
            }
        }
        const QString last = QString::number(5 * reports / 100.0, 'f', 2);
        // The fifth row of the last report reads "4|E |10.00". value(4) gives an empty string
        // while there are fewer than five rows, so the wait does not run past the end.
        QTRY_VERIFY_WITH_TIMEOUT(shown(form, "fpTax").value(4) == QStringLiteral("4|E |") + last, 30000);
        // The printer's thread is stopped and the remaining events are delivered before the
        // counters are compared, so no late reset can change them.
        QVERIFY(printer.stop());
        QCoreApplication::processEvents();
        // One reset for each report: none was dropped, merged or sent twice.
        QCOMPARE(resets, reports);
        QCOMPARE(elsewhere, 0);
        QCOMPARE(shown(form, "fpTax").size(), 5);
    }

    void anotherPrinterTakesTheRequestsOver()
    {
        installTaxes({ tax(1, "PDV", 21, 0) });
        FakeJournalPrinter first;
        FakeJournalPrinter second;
        FiscalPrinterTaxForm form;
        form.connectPrinter(&first);
        // Connecting the second printer has to release the first, or each click would send its
        // request to both.
        form.connectPrinter(&second);
        click(form, "getTaxRates");
        click(form, "setTaxRate");
        QVERIFY(first.calls.isEmpty());
        QCOMPARE(second.calls, QStringList({ "getTaxRates()", "setTaxRates()" }));
        QCOMPARE(view(form, "fpTax")->model(), second.taxModel);

        // Without a printer the requests reach nobody.
        form.connectPrinter(nullptr);
        click(form, "getTaxRates");
        click(form, "setTaxRate");
        // Still the two calls from before, so the second printer was released although no other
        // took its place.
        QCOMPARE(second.calls.size(), 2);
        QVERIFY(!view(form, "fpTax")->model());
    }
};

QTEST_MAIN(TestFiscalPrinterTaxForm)
#include "tst_fiscalprintertaxform.moc"
