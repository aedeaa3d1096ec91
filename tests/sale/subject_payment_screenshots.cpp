// Saves pictures of the partner search and edit dialogs and the payment entry form.
#include "../documents/paymentlists.h"
#include "database/baza.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/subjecteditform.h"
#include "sale/selectpaymenttypeform.h"
#include "sale/subjectsearchform.h"

#include "screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>

using Screenshot::save;
using Screenshot::settle;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    Baza::dbType = QStringLiteral("QSQLITE");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    // An SQLite memory database belongs to the one connection that opened it. This is the default
    // connection, added without a name, so code that asks Qt for the default database reaches the
    // table made below.
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    QSqlQuery query(db);
    query.exec(QStringLiteral("CREATE TABLE subject (id INTEGER PRIMARY KEY, type VARCHAR(20) NOT NULL DEFAULT "
                              "'partner', name VARCHAR(100) NOT NULL, address VARCHAR(255), code VARCHAR(45), "
                              "vat VARCHAR(45), status VARCHAR(45) DEFAULT 'aktivan', version INTEGER, "
                              "remote_id INTEGER)"));
    // The ids 27, 127 and 270 all contain the digits 27, while none of the codes or addresses do.
    // The search text typed below can therefore meet the start, the end or the whole of an id.
    query.exec(QStringLiteral("INSERT INTO subject (id, name, code, address) VALUES "
                              "(27, 'Ana Petrović', '1204987215001', 'Njegoševa 2, Podgorica'), "
                              "(127, 'Banana d.o.o.', '02871234', 'Bulevar 12, Nikšić'), "
                              "(270, 'Zora Market', '03012345', 'Obala bb, Budva')"));

    auto *search = new SubjectSearchForm;
    search->resize(640, 420);
    search->show();
    search->input->setText(QStringLiteral("27"));
    settle();
    save(search, out + QStringLiteral("/subjectsearchform.png"));

    auto *edit = new SubjectEditForm;
    edit->showSyncFields();
    edit->setWindowTitle(QStringLiteral("Izmjena/Dodavanje subjekta"));
    edit->show();
    settle();
    save(edit, out + QStringLiteral("/subjecteditform.png"));

    // The lists are installed before the document and the payment form are made.
    installPaymentLists();
    // The document lives on the stack and the form only gets its address, so the form is deleted
    // further down while the document still exists. Its one line is 1 piece at 12, a total of 12.
    Document document;
    auto *item = new DocumentItem();
    item->setPrice(12);
    item->setQuantity(1);
    document.items->add(item);
    auto *payment = new SelectPaymentTypeForm;
    payment->setDocument(&document);
    // The index counts from zero, so this picks the third payment type. It is set after
    // setDocument, so that the choice is made on a form that already has its document.
    payment->placanjeComboBox->setCurrentIndex(2);
    payment->reference->setText(QStringLiteral("4321"));
    payment->show();
    settle();
    save(payment, out + QStringLiteral("/selectpaymenttypeform.png"));

    delete payment;
    delete edit;
    delete search;
    return 0;
}
