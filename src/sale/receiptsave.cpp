// Saving a receipt as a document, reading it back, emptying it and the sample receipt.

#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "catalogue/tax.h"
#include "core/clock.h"
#include "database/baza.h"
#include "database/contact.h"
#include "database/savesnapshot.h"
#include "database/sqlquery.h"
#include "documents/address.h"
#include "documents/deliverytype.h"
#include "documents/documentitemdiscountmodel.h"
#include "documents/installmentmodel.h"
#include "documents/paymentterminal.h"
#include "documents/paymenttype.h"
#include "documents/paymenttypemodel.h"
#include "sale/receipt.h"
#include "sale/receiptitemsmodel.h"
#include "sale/receiptpaymentsmodel.h"
#include "sale/salelog.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QVariant>

namespace {

// Id 0 stands for no row and is bound as SQL NULL: guarantorId 0 stores NULL, 7 stores 7. Bound as
// it is, 0 would read as a reference to a row with id 0.
QVariant idOrNull(quint32 id)
{
    return id == 0 ? QVariant(QVariant::Int) : QVariant(id);
}

// A null and an empty QString both become SQL NULL, so a column bound through here holds NULL or
// at least one character.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QVariant::String) : QVariant(text);
}

// The MySQL texts of the statements, with SQLite's spelling of if(); NOW() is the connection's own.
QString dialect(const QSqlDatabase &db, QString statement)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return statement;
    // The replacements match the joined statement text character by character, spaces included. An
    // if() reworded in savea() must be reworded here as well, or it reaches SQLite in its MySQL
    // spelling. Texts without an if(), such as the document insert, pass unchanged.
    statement.replace(QStringLiteral("if(customer_id = :pHome, quantity, 0)"),
                      QStringLiteral("CASE WHEN customer_id = :pHome THEN quantity ELSE 0 END"));
    statement.replace(
        QStringLiteral("if(supplier_id = :pHome AND document_id <> :pInv, quantity, 0)"),
        QStringLiteral("CASE WHEN supplier_id = :pHome AND document_id <> :pInv THEN quantity ELSE 0 END"));
    statement.replace(QStringLiteral("if(document_id = :pInv, quantity, 0)"),
                      QStringLiteral("CASE WHEN document_id = :pInv THEN quantity ELSE 0 END"));
    statement.replace(QStringLiteral("if(customer_id = :pHome, 1, 0)"),
                      QStringLiteral("CASE WHEN customer_id = :pHome THEN 1 ELSE 0 END"));
    return statement;
}

} // namespace

// Stores the receipt in one transaction, in the order the ids are needed: delivery address,
// document, lines with their discounts, the difference document of a stocktaking, payments,
// installments, contact. A false after the transaction has begun leaves documentId at 0 and the
// child objects detached, so the receipt can be saved again.
bool Receipt::savea()
{
    if (!validate()) {
        qCWarning(lcSale) << objectName() << "Račun nije kompletan... popunite potrebna polja";
        return false;
    }
    issueDate = Clock::now();

    Baza *baza = Baza::instance();
    QSqlDatabase db = baza->threadConnection();
    SqlQuery query(db);
    // What a commit whose answer was lost is read back by.
    SaveSnapshot snapshot;

    // Used by the rollback and by the failed commit at the end. Without it a second try would work
    // with ids of rows that the rollback removed.
    const auto forget = [&]() {
        documentId = 0;
        // Rows written inside the undone transaction are inserted anew by the next save.
        for (const ReceiptItem &line : qAsConst(items()->lines)) {
            if (line.discountList())
                line.discountList()->dbDetach();
        }
        installments()->dbDetach();
        if (deliveryAddress)
            deliveryAddress->dbDetach();
        if (contact)
            contact->dbDetach();
    };
    // forget() runs whether or not the database accepts the rollback. The result is false in both
    // cases, so a caller can end the save with return rollback().
    const auto rollback = [&]() {
        forget();
        if (baza->rollbackTransaction(db))
            qCDebug(lcSale) << "DB ROLLBACK";
        else
            qCCritical(lcSale) << "Greska poziva Rollback operacije " << db.lastError().text();
        return false;
    };
    // For failures of query itself: the error is logged and handed to baza while query still holds
    // it and the failed statement. Failures inside a dbSave() go straight to rollback().
    const auto failed = [&](const char *message) {
        qCCritical(lcSale) << message << query.lastError().text();
        qCDebug(lcSale) << query.lastQuery();
        baza->noteError(db, query.lastError());
        return rollback();
    };

    if (!baza->beginTransaction(db)) {
        qCCritical(lcSale) << "greska unosa racuna u bazu (transakcija) " << db.lastError().text();
        // Nothing was begun: nothing to roll back.
        documentId = 0;
        return false;
    }

    // Has to precede the document insert, which stores deliveryAddress->id(). A receipt without an
    // address gets NULL in that column.
    if (deliveryAddress && !deliveryAddress->dbSave()) {
        qCCritical(lcSale) << "greska unosa nacina isporuke " << query.lastError().text();
        return rollback();
    }

    query.prepare(dialect(
        db,
        QStringLiteral("INSERT INTO document (number, code, guarantor_id, user_id, shift_id, type, customer_id, "
                       "supplier_id, company_id, description, issue_date, receipt_date, due_date, payment_date, "
                       "status, delivery_type_id, delivery_address_id, delivery_date, note) values (:pNumber, "
                       ":pCode, :pGuarantor, :pUser, :pShift, :pType, :pCustomer, :pSupplier, :pCompany, "
                       ":pDescription, NOW(), NOW(), NOW(), NOW(), :pStatus,  :pDeliveryTypeId, "
                       ":pDeliveryAddressId, :pDeliveryDate, :pNote)")));
    query.bindValue(QStringLiteral(":pNumber"), number);
    query.bindValue(QStringLiteral(":pCode"), textOrNull(code));
    query.bindValue(QStringLiteral(":pGuarantor"), idOrNull(guarantorId));
    query.bindValue(QStringLiteral(":pUser"), idOrNull(userId));
    query.bindValue(QStringLiteral(":pShift"), idOrNull(shiftId));
    query.bindValue(QStringLiteral(":pType"), type);
    query.bindValue(QStringLiteral(":pCustomer"), idOrNull(customerId));
    query.bindValue(QStringLiteral(":pSupplier"), idOrNull(supplierId));
    query.bindValue(QStringLiteral(":pCompany"), idOrNull(companyId));
    query.bindValue(QStringLiteral(":pDescription"), description);
    query.bindValue(QStringLiteral(":pStatus"), status());
    query.bindValue(QStringLiteral(":pDeliveryTypeId"),
                    deliveryType ? QVariant(deliveryType->id()) : QVariant(QVariant::Int));
    query.bindValue(QStringLiteral(":pDeliveryAddressId"),
                    deliveryAddress ? QVariant(deliveryAddress->id()) : QVariant(QVariant::Int));
    // The date depends on the delivery type, not on the address: without a type the column is NULL
    // whatever deliveryDate holds.
    query.bindValue(QStringLiteral(":pDeliveryDate"), deliveryType ? QVariant(deliveryDate) : QVariant(QVariant::Date));
    query.bindValue(QStringLiteral(":pNote"), textOrNull(note));
    if (!query.exec())
        return failed("greska unosa racuna u bazu (dokument) ");
    // Must be read before query runs another statement; the lines, payments, installments and
    // contact below all use this id.
    documentId = query.lastInsertId().toUInt();
    // The document row can stand for the whole save: it is written in the same transaction as the
    // rest, so if it exists after the commit, the others do too.
    snapshot.addInserted(QStringLiteral("document"), int(documentId));

    for (ReceiptItem &line : items()->lines) {
        query.prepare(QStringLiteral("INSERT INTO document_item (document_id, item_id, description, quantity, price, "
                                     "discount, tax_id, tax_percent, tax_amount) values(?,?,?,?,?,?,?,?,?);"));
        // A line without catalogue item or tax record stores the ids it carries itself.
        const quint32 item = line.item ? quint32(line.item->id()) : line.itemId;
        const quint32 tax = line.tax ? quint32(line.tax->id()) : line.taxId;
        // Question marks are filled in call order, so these nine calls must follow the column list
        // of the insert.
        query.addBindValue(documentId);
        query.addBindValue(idOrNull(item));
        query.addBindValue(line.name());
        query.addBindValue(line.quantity());
        query.addBindValue(line.price());
        query.addBindValue(line.discount());
        query.addBindValue(idOrNull(tax));
        query.addBindValue(line.taxPercent);
        query.addBindValue(line.taxValue());
        if (!query.exec())
            return failed("greska unosa artikla racuna u bazu ");
        line.lineId = query.lastInsertId().toUInt();
        if (DocumentItemDiscountModel *discounts = line.discountList()) {
            discounts->setDocumentItemId(int(line.lineId));
            // A sale with a lost discount row would not match its fiscal receipt: the whole save fails.
            if (!discounts->dbSave()) {
                qCCritical(lcSale) << "greska unosa popusta stavke racuna " << line.lineId;
                return rollback();
            }
        }
    }

    // A stocktaking gets a second document of type difference, tied to it by pid. Its lines carry
    // the gap between book stock and count, and it has the stocktaking's supplier, which is the
    // home subject in the sums below.
    if (type == QLatin1String("inventory")) {
        query.prepare(dialect(db,
                              QStringLiteral("INSERT INTO document (pid, type, customer_id, supplier_id, "
                                             "description, issue_date, receipt_date, due_date, payment_date, "
                                             "status) values (:p0, :p1, :p2, :p3, :p4, NOW(), NOW(), NOW(), "
                                             "NOW(), :p5)")));
        query.bindValue(QStringLiteral(":p0"), documentId);
        query.bindValue(QStringLiteral(":p1"), QStringLiteral("difference"));
        query.bindValue(QStringLiteral(":p2"), 0);
        query.bindValue(QStringLiteral(":p3"), supplierId);
        query.bindValue(QStringLiteral(":p4"), QStringLiteral("Razlike sa popisa"));
        query.bindValue(QStringLiteral(":p5"), status());
        if (!query.exec())
            return failed("greska unosa dokumenta razlike u bazu ");
        // Taken now because the same query object is prepared again for the lines.
        const QVariant difference = query.lastInsertId();
        // The counted quantity is taken off the book stock once: the stocktaking is not also an issue.
        query.prepare(
            dialect(db,
                    QStringLiteral(
                        "insert into document_item (`document_id`, `item_id`, `description`,  `price`, `quantity`) "
                        "SELECT :pDiff, i.id, i.name as naziv, i.price as cijena,  sum(if(customer_id = :pHome, "
                        "quantity, 0) - if(supplier_id = :pHome AND document_id <> :pInv, quantity, 0) - "
                        "if(document_id = :pInv, "
                        "quantity, 0)) "
                        "as kolicina FROM `document` d INNER JOIN `document_item` di ON  d.id = di.document_id INNER "
                        "JOIN item i ON i.id = di.item_id WHERE d.status = 'ok' GROUP BY i.id, i.name, i.price HAVING "
                        "sum(if(customer_id = :pHome, 1, 0)) > 0 AND kolicina <> 0")));
        // For each item: received by the home subject, less issued by it, less counted. With 10
        // received, 3 issued and 5 counted the line gets 10 - 3 - 5 = 2; with 9 counted it gets
        // -2. The stocktaking also has the home subject as supplier, hence document_id <> :pInv in
        // the second sum: without it the count of 5 would be subtracted twice, giving 10 - 8 - 5 =
        // -3.
        query.bindValue(QStringLiteral(":pInv"), documentId);
        query.bindValue(QStringLiteral(":pDiff"), difference);
        // Documents with a status other than 'ok' stay out of the sums, and that holds for the
        // stocktaking's own lines too. The HAVING clause drops items without a line received by
        // the home subject and items whose difference is 0.
        query.bindValue(QStringLiteral(":pHome"), supplierId);
        if (!query.exec())
            return failed("greska unosa stavki razlike u bazu ");
    }

    for (const Payment &payment : payments()->payments()) {
        query.clear();
        query.prepare(QStringLiteral("INSERT INTO payment (document_id, terminal_id, payment_type_id, type, received, "
                                     "price, reference) values(?,?,?,?,?,?,?);"));
        query.addBindValue(documentId);
        query.addBindValue(payment.terminal ? QVariant(payment.terminal->id()) : QVariant(QVariant::Int));
        query.addBindValue(payment.paymentType ? QVariant(payment.paymentType->id()) : QVariant(QVariant::Int));
        // Holds the fiscal number, not a row id, so a payment without a type stores 0 here while
        // payment_type_id is NULL.
        query.addBindValue(payment.paymentType ? int(payment.paymentType->fiscalId()) : 0);
        query.addBindValue(payment.received());
        query.addBindValue(payment.amount());
        query.addBindValue(payment.reference);
        if (!query.exec())
            return failed("greska unosa placanja racuna u bazu ");
    }

    InstallmentModel *plan = installments();
    // Must precede dbSave(), and is possible only now that the document has its id.
    plan->setDocumentId(int(documentId));
    if (!plan->dbSave()) {
        qCCritical(lcSale) << "greska unosa rata " << query.lastError().text();
        return rollback();
    }

    if (contact) {
        contact->insert(QStringLiteral("id"), documentId);
        if (!contact->dbSave()) {
            qCCritical(lcSale) << "greska unosa kontakt informacija " << query.lastError().text();
            return rollback();
        }
    }

    // A transaction marked for rollback by a joined save, or a commit that failed, stored nothing; a commit whose
    // answer was lost is read back.
    if (!baza->commitTransaction(db)) {
        // Taken first because committedAfterAll() works on the same connection and may change its
        // last error.
        const QString error = db.lastError().text();
        // Saved again after a commit the server did make, the sale would be in the books twice.
        if (snapshot.committedAfterAll(db)) {
            qCDebug(lcSale) << "Racun unesen u bazu id:" << documentId;
            return true;
        }
        qCCritical(lcSale) << "greska unosa racuna u bazu (commit)" << error;
        // The manager has rolled the transaction back already.
        forget();
        qCDebug(lcSale) << "DB ROLLBACK";
        return false;
    }
    qCDebug(lcSale) << "Racun unesen u bazu id:" << documentId;
    return true;
}

// Replaces this receipt with the stored document: header, subjects, lines, then the status. It
// returns no result: when the document cannot be read, the receipt stays empty and the error goes
// to the log. Payments, installments, delivery and contact are not read here.
void Receipt::load(unsigned id)
{
    clear();
    // The default connection, unlike the thread connection of savea(). Qt allows a connection only
    // in the thread that created it, so load() belongs in the thread that opened the default one.
    QSqlDatabase db = QSqlDatabase::database();
    SqlQuery query(db);
    query.prepare(QStringLiteral("SELECT * FROM document WHERE id = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next()) {
        clear();
        qCCritical(lcSale) << "Greska ucitavanja racuna id = " << id << query.lastError().text();
        return;
    }
    record = query.record();
    type = record.value(QStringLiteral("type")).toString();
    documentId = record.value(QStringLiteral("id")).toUInt();
    description = record.value(QStringLiteral("description")).toString();
    issueDate = record.value(QStringLiteral("issue_date")).toDateTime();

    // Gives the id if the column refers to an existing subject, else 0: for NULL, for an id
    // without a subject row and for a failed lookup. savea() turns that 0 back into NULL.
    const auto subject = [&](const QString &column) -> quint32 {
        const QVariant value = record.value(column);
        if (value.isNull())
            return 0;
        SqlQuery lookup(db);
        lookup.prepare(QStringLiteral("SELECT id FROM subject WHERE id = ?"));
        lookup.addBindValue(value);
        return lookup.exec() && lookup.next() ? lookup.value(0).toUInt() : 0;
    };
    supplierId = subject(QStringLiteral("supplier_id"));
    customerId = subject(QStringLiteral("customer_id"));

    SqlQuery lines(db);
    // The LEFT JOINs keep free text lines, which have no catalogue item; their percent is NULL and
    // is read as 0. Ordering by id restores the order in which savea() inserted the lines.
    lines.prepare(QStringLiteral("select di.*, tax.percent from document_item di LEFT JOIN item i on i.id = "
                                 "di.item_id left join tax on tax.id = i.tax_id where di.document_id = ? "
                                 "order by di.id"));
    lines.addBindValue(id);
    // A failure here does not empty the receipt: next() then returns false and the header stays
    // without lines.
    if (!lines.exec())
        qCCritical(lcSale) << "Greska ucitavanja stavki racuna id = " << id << lines.lastError().text();
    while (lines.next()) {
        const QSqlRecord row = lines.record();
        // A document line is mapped by its own columns onto the line's fields.
        ReceiptItem line;
        line.itemId = row.value(QStringLiteral("item_id")).toUInt();
        // An id that the catalogue map does not hold gives a null item; savea() then falls back on
        // itemId.
        line.item = static_cast<Item *>(ItemModel::instance()->idMap.value(int(line.itemId)));
        line.setName(row.value(QStringLiteral("description")).toString());
        line.setFiscalName(QString());
        line.taxId = quint8(row.value(QStringLiteral("tax_id")).toUInt());
        line.taxPercent = quint8(row.value(QStringLiteral("percent")).toUInt());
        line.setPrice(row.value(QStringLiteral("price")).toDouble());
        line.setQuantity(row.value(QStringLiteral("quantity")).toDouble());
        // The discount column holds one figure, written from line.discount(), so it returns as an
        // amount with the percentage at 0.
        line.discountPercent = 0;
        line.discountAmount = row.value(QStringLiteral("discount")).toDouble();
        line.record = row;
        append(line);
    }
    setStatus(record.value(QStringLiteral("status")).toString());
    validate();
}

void Receipt::generateTestData()
{
    clear();
    struct Sample
    {
        quint32 itemId;
        qint8 taxGroup;
        const char *name;
        double price;
        double quantity;
        // In the table below at most one of percent and amount differs from 0.
        double percent;
        double amount;
    };
    // Item 2 comes back in several rows: 4 and -4 pieces at -10 percent cancel out, while 2, 1 and
    // -2 pieces without discount leave 1. Item 1 appears once in tax group 1 and once in group 0.
    static const Sample samples[] = {
        { 1, 1, "Hljeb", 1, 3, -10, 0 },
        { 2, 0, "Pivo Heineken", 1.6, 4, -10, 0 },
        { 0, 0, "Slobodan tekst", 0, 4, 0, 0 },
        { 2, 0, "Pivo Heineken", 1.6, 2, 0, 0 },
        { 2, 0, "Pivo Heineken", 1.6, 1, 0, 0 },
        { 0, 0, "Slobodan tekst", 1.6, 1, 0, 0 },
        { 3, 1, "Mlijeko", 1.2, 2, 0, 0 },
        { 4, 0, "Cokolada Milka", 1, 2, 0, -0.1 },
        { 2, 0, "Pivo Heineken", 1.6, -4, -10, 0 },
        { 2, 0, "Pivo Heineken", 1.6, -2, 0, 0 },
        { 1, 0, "Hljeb", 1, 1, 0, 0 },
    };
    // One line object serves all the samples, so the loop has to assign every field of Sample,
    // zeros included; otherwise the percentage of one row would carry over to the next.
    ReceiptItem line;
    for (const Sample &sample : samples) {
        line.itemId = sample.itemId;
        line.taxGroup = sample.taxGroup;
        line.setName(QString::fromUtf8(sample.name));
        line.setPrice(sample.price);
        line.setQuantity(sample.quantity);
        line.discountPercent = sample.percent;
        line.discountAmount = sample.amount;
        append(line);
    }
    const PaymentTypeModel *types = PaymentTypeModel::instance();
    // Fiscal type and amount of each payment; the amounts add up to 1 + 4 + 3 + 1.6 = 9.6.
    const QList<QPair<PaymentType::FiscalType, double>> paid = {
        { PaymentType::FiscalType(1), 1 },
        { PaymentType::FiscalType(3), 4 },
        { PaymentType::FiscalType(2), 3 },
        { PaymentType::FiscalType(0), 1.6 },
    };
    for (const auto &entry : paid) {
        Payment payment;
        payment.paymentType = types->defaultPayment(entry.first);
        payment.setAmount(entry.second);
        appendPayment(payment);
    }
    operatorId = 1;
    operatorText3 = QStringLiteral("Test Kasir");
    operatorText2 = QStringLiteral("7373");
    operatorText1 = QStringLiteral("0");
}
