// Saves pictures of the document search window and the document view form.
#include "database/baza.h"
#include "screens/documentform.h"
#include "screens/documentsearchform.h"

#include "screenshot.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>

using Screenshot::save;
using Screenshot::settle;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The first argument names the target folder; without one it is "screenshots" under the
    // working directory. mkpath also creates missing parents and accepts a folder that exists.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    Baza::dbType = QStringLiteral("QSQLITE");
    // Added without a name, this becomes the default connection, the one that Qt's SQL classes use
    // when none is given.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    // An in-memory database belongs to its connection and vanishes with it, so the tables and rows
    // below all go through this one.
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    QSqlQuery query(db);
    query.exec(QStringLiteral("CREATE TABLE subject (id INTEGER PRIMARY KEY, name VARCHAR(100) NOT NULL)"));
    query.exec(QStringLiteral("CREATE TABLE document (id INTEGER PRIMARY KEY, type VARCHAR(20), number INTEGER, "
                              "code VARCHAR(45), customer_id INTEGER, supplier_id INTEGER, description "
                              "VARCHAR(255), issue_date DATETIME NOT NULL, status VARCHAR(20), fiscal_id INTEGER, "
                              "remote_id INTEGER)"));
    query.exec(QStringLiteral("CREATE TABLE document_item (id INTEGER PRIMARY KEY, document_id INTEGER NOT NULL, "
                              "quantity DECIMAL(10,3) NOT NULL, price DECIMAL(10,2) NOT NULL, discount "
                              "DECIMAL(10,2) DEFAULT 0)"));
    query.exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Prodavnica Centar'), "
                              "(2, 'Ana Petrović'), (3, 'Banana d.o.o.')"));
    // Taken at run time, so the four documents fall on the current day and only their times are
    // fixed.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // There is no column list, so the eleven values of a row must keep the order of CREATE TABLE
    // above. The single arg() fills %1 in all four rows.
    query.exec(QStringLiteral("INSERT INTO document VALUES "
                              "(41, 'invoice', 17, '2026G.PG-17', 2, 1, 'Majice i kape', '%1 09:12:00', 'ok', "
                              "3141, 88), "
                              "(42, 'invoice', NULL, NULL, 3, 1, 'Narudzba', '%1 10:40:00', 'open', NULL, NULL), "
                              "(43, 'return', 3, 'return.2026-3', 2, 1, 'Povrat robe', '%1 11:05:00', 'ok', -1, -1), "
                              "(44, 'invoice', 18, '2026V.PG-18', 3, 1, 'Virmanska faktura', '%1 12:30:00', "
                              "'deleted', NULL, NULL)")
                   .arg(today));
    // SQLite numbers the lines itself, as id is left out. Document 41 gets two lines, 2 x 12.5 and
    // 1 x 20 with a discount of 2; document 42 gets none.
    query.exec(QStringLiteral("INSERT INTO document_item (document_id, quantity, price, discount) VALUES "
                              "(41, 2, 12.5, 0), (41, 1, 20, 2), (43, 1, 12.5, 0), (44, 10, 8.9, 4)"));

    auto *search = new DocumentSearchForm;
    search->show();
    // Rows count from 0, so this picks the second one shown.
    search->findChild<QTableView *>(QStringLiteral("tableView"))->selectRow(1);
    settle();
    save(search, out + QStringLiteral("/documentsearchform.png"));

    auto *view = new DocumentForm;
    view->show();
    settle();
    save(view, out + QStringLiteral("/documentform.png"));

    // Widgets must be gone before the QApplication at the top of main is destroyed.
    delete view;
    delete search;
    return 0;
}
