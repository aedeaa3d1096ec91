// One barcode entry on the sales screen of a 200-line sale, through Retail::searchItem up to the repainted line
// list (the save of the sale included), against the same commit (the sale's header updated and its new line
// inserted in one transaction) and appending a row to a plain QStandardItemModel shown in a QTableView and
// repainting its rows. SQLite always, MariaDB when KASA_TEST_MYSQL points at a test server; medians of several
// entries are printed with their ratio and the machine's load.
#include "../tests/documents/documentlists.h"
#include "benchload.h"
#include "benchsale.h"
#include "catalogue/itemmodel.h"
#include "database/sequence.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "sale/poscore.h"
#include "screens/retail.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int lines = 200;
const int runs = 9;

QString barcode(int item)
{
    return QStringLiteral("38%1").arg(item, 11, 10, QLatin1Char('0'));
}

// Items 1 to 200 for the sale and a few more to scan, each with a barcode and a stock row in store 5.
bool fixture()
{
    const QSqlDatabase db = Baza::instance()->threadConnection();
    const QList<QStringList> columns = { { "document_item", "item_stock_id", "INT" },
                                         { "document_item", "size", "VARCHAR(20)" },
                                         { "document_item", "color", "VARCHAR(50)" } };
    for (const QStringList &column : columns) {
        if (!db.record(column.at(0)).contains(column.at(1))
            && !TestDatabase::exec(
                QStringLiteral("ALTER TABLE %1 ADD %2 %3 NULL").arg(column.at(0), column.at(1), column.at(2))))
            return false;
    }
    bool ok = seedSaleBasics();
    Baza::instance()->beginTransaction();
    for (int i = 1; ok && i <= lines + runs + 1; ++i)
        ok = TestDatabase::exec(
                 QStringLiteral("INSERT INTO item (id, code, name, price, tax_id) VALUES (%1, 'A%1', 'Artikal %1', "
                                "3, 1)")
                     .arg(i))
            && TestDatabase::exec(QStringLiteral("INSERT INTO item_barcode (id, item_id, barcode, quantity) VALUES "
                                                 "(%1, %1, '%2', 1)")
                                      .arg(i)
                                      .arg(barcode(i)))
            && TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, item_id, subject_id, quantity) VALUES "
                                                 "(%1, %1, 5, 1000000)")
                                      .arg(i));
    Baza::instance()->commitTransaction();
    return ok;
}

// Forgets the process-wide lists, so that the next database starts with its own.
void resetTables()
{
    resetCatalogue();
    resetDocumentLists();
    delete CardModel::one;
    delete DeliveryTypeModel::one;
    delete UserModel::one;
    UserModel::one = nullptr;
    delete FiscalClosureModel::one;
    delete Shift::one;
    Shift::one = nullptr;
    qDeleteAll(Sequence::map);
    Sequence::map.clear();
}

// Each entry's time up to the repainted list; entryTimes gets the part before the painting.
std::vector<double> screenEntries(std::vector<double> &entryTimes)
{
    std::vector<double> times;
    // The first shift, made before the sale needs it.
    Shift::instance();
    PosCore engine;
    engine.setStoreId(QStringLiteral("5"));
    engine.load();
    Document *sale = engine.document();
    sale->setTypeId(1);
    for (int i = 1; i <= lines; ++i) {
        auto *line = new DocumentItem();
        line->setItemId(i);
        line->setQuantity(1);
        line->setPrice(3);
        line->setItemStockId(i);
        sale->items->add(line);
    }
    engine.saveCurrent();
    Retail screen;
    screen.resize(1024, 768);
    screen.show();
    QApplication::processEvents();
    auto *list = screen.findChild<QTableView *>(QStringLiteral("itemsTable"));
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        screen.searchItem(barcode(lines + 1 + run));
        const double entered = timer.nsecsElapsed() / 1e6;
        list->viewport()->repaint();
        if (run > 0) { // the first entry warms up
            times.push_back(timer.nsecsElapsed() / 1e6);
            entryTimes.push_back(entered);
        }
    }
    if (sale->items->rowCount() != lines + runs + 1)
        fprintf(stderr, "the sale holds %d lines\n", sale->items->rowCount());
    return times;
}

// The commit of one entry: the header of a sale of its own updated and the new line inserted.
void plainCommit(const QVariant &document, int run)
{
    QSqlDatabase db = Baza::instance()->threadConnection();
    db.transaction();
    QSqlQuery header(db);
    header.prepare(QStringLiteral("UPDATE document SET issue_date = ?, status = ? WHERE id = ?"));
    header.addBindValue(QDateTime::currentDateTime());
    header.addBindValue(QStringLiteral("open"));
    header.addBindValue(document);
    QSqlQuery line(db);
    line.prepare(QStringLiteral("INSERT INTO document_item (document_id, item_id, item_stock_id, description, "
                                "quantity, price) VALUES (?, ?, ?, ?, ?, ?)"));
    line.addBindValue(document);
    line.addBindValue(lines + 1 + run);
    line.addBindValue(lines + 1 + run);
    line.addBindValue(QStringLiteral("Artikal %1").arg(lines + 1 + run));
    line.addBindValue(1);
    line.addBindValue(3);
    for (QSqlQuery *query : { &header, &line }) {
        if (!query->exec())
            fprintf(stderr, "the floor's commit failed: %s\n", qPrintable(query->lastError().text()));
    }
    db.commit();
}

std::vector<double> plainTable()
{
    std::vector<double> times;
    QSqlQuery document(Baza::instance()->threadConnection());
    document.prepare(QStringLiteral("INSERT INTO document (type_id, type, status, issue_date) VALUES (1, 'invoice', "
                                    "'open', ?)"));
    document.addBindValue(QDateTime::currentDateTime());
    if (!document.exec())
        fprintf(stderr, "the floor's sale was not made: %s\n", qPrintable(document.lastError().text()));
    const QVariant id = document.lastInsertId();
    QStandardItemModel model(0, 7);
    for (int i = 1; i <= lines; ++i) {
        QList<QStandardItem *> row;
        for (int column = 0; column < 7; ++column)
            row.append(new QStandardItem(QStringLiteral("Artikal %1").arg(i)));
        model.appendRow(row);
    }
    QTableView view;
    view.setModel(&model);
    view.resize(1024, 768);
    view.show();
    QApplication::processEvents();
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        plainCommit(id, run);
        QList<QStandardItem *> row;
        for (int column = 0; column < 7; ++column)
            row.append(new QStandardItem(QStringLiteral("Novi %1").arg(run)));
        model.appendRow(row);
        view.scrollToBottom();
        view.viewport()->repaint();
        if (run > 0)
            times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return times;
}

bool benchDriver(const QString &driver)
{
    resetTables();
    TestDatabase database(driver);
    if (!database.open() || !fixture()) {
        fprintf(stderr, "%s: the database did not open\n", qPrintable(driver));
        return false;
    }
    qInstallMessageHandler(benchErrorsOnly);
    std::vector<double> entryTimes;
    const double screenMs = median(screenEntries(entryTimes));
    const double entryMs = median(entryTimes);
    const double plainMs = median(plainTable());
    qInstallMessageHandler(nullptr);
    resetTables();
    printf("%s: barcode entry on a %d-line sale %.2f ms (%.2f ms before painting; one frame: 16.7 ms), one commit "
           "and a plain table row %.2f ms, ratio %.1f (%s)\n",
           qPrintable(driver), lines, screenMs, entryMs, plainMs, screenMs / plainMs, qPrintable(benchLoad()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool ok = benchDriver(QStringLiteral("QSQLITE"));
    if (TestDatabase::mysqlEnabled())
        ok = benchDriver(QStringLiteral("QMYSQL")) && ok;
    else
        printf("QMYSQL: skipped (KASA_TEST_MYSQL is not set)\n");
    return ok ? 0 : 1;
}
