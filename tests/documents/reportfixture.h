/*
 * Prepares rows for printed documents and reads back the text of the finished PDF.
 * storeReportDocuments() first lets migrateContacts() bring the contact table and column into
 * shape, then inserts the reference rows, the documents and their lines. pdfText() gets the text
 * from the external program pdftotext, and simplified() evens out its spacing for comparison. The
 * inserts use fixed ids, so these must still be free in the tables.
 */
#pragma once

#include "testdatabase.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>

// The documents the A4 templates are tried on. Document 6 (invoice 12 of store 5 for customer 8, with contact,
// delivery, a line 3 x 12.10 less 7.26 at 21 %, a cash payment and instalments 40, 40, 40, 25); document 7 with
// one line and nothing else; document 9 with the given number of lines.
// A server database the migrations have not reached keeps contacts in document_contact, without contact_id.
inline bool migrateContacts()
{
    // Both steps look at the schema first, so a database that already has the table and the column
    // is left as it is.
    const QSqlDatabase db = Baza::instance()->threadConnection();
    if (!db.tables().contains(QStringLiteral("contact"))
        && !TestDatabase::exec(QStringLiteral("RENAME TABLE document_contact TO contact")))
        return false;
    return db.record(QStringLiteral("document")).contains(QStringLiteral("contact_id"))
        || TestDatabase::exec(QStringLiteral("ALTER TABLE document ADD contact_id INT NULL"));
}

// Stops at the first statement that fails and returns false; rows stored before it are not rolled
// back here.
inline bool storeReportDocuments(int longLines = 80)
{
    if (!migrateContacts())
        return false;
    const QSqlDatabase db = Baza::instance()->threadConnection();
    // The statements run from top to bottom, with rows placed before those that refer to them: tax
    // before item, country before city before address, document before its lines and payment. The
    // amounts of document 6 belong together: 3 x 12.10 = 36.30, less 7.26 is 29.04, the sum paid,
    // and the tax contained in it is 29.04 x 21 / 121 = 5.04. Change one and the others have to
    // follow.
    QStringList statements = {
        QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"),
        QStringLiteral("INSERT INTO item (id, code, name, measure, price, tax_id) VALUES "
                       "(1, 'A1', 'Majica', 'kom', 12.10, 1)"),
        QStringLiteral("INSERT INTO subject (id, name, type, code, address, vat) VALUES "
                       "(5, 'Centar', 'store', '07', 'Njegoseva 1', NULL), "
                       "(8, 'Kupac doo', 'partner', '02345678', 'Bulevar 2', '30/31-12345-6')"),
        QStringLiteral("INSERT INTO contact (id, name, address, identity_number, phone, approval_number) VALUES "
                       "(3, 'Ana Anic', 'Podgorica', '0101990210000', '067111222', 'A-77')"),
        QStringLiteral("INSERT INTO country (id, name, iso_alpha_2, iso_alpha_3) VALUES (1, 'Crna Gora', 'ME', 'MNE')"),
        QStringLiteral("INSERT INTO city (id, country_id, name) VALUES (2, 1, 'Niksic')"),
        QStringLiteral(
            "INSERT INTO address (id, name, address, city_id, country_id) VALUES (4, 'Magacin', 'Put 5', 2, 1)"),
        QStringLiteral("INSERT INTO delivery_type (id, name) VALUES (1, 'Kurir')"),
        QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id) VALUES (1, 'Gotovina', 0)"),
        QStringLiteral("INSERT INTO payment_terminal (id, name) VALUES (1, 'CKB POS')"),
        QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, report, fiscal, sync) "
                       "VALUES (1, 'Racun', 'invoice', 0, 0, 1, 0, 0, 0, 0)")
            .arg(db.record(QStringLiteral("document_type")).contains(QStringLiteral("customer"))
                     ? QStringLiteral("customer")
                     : QStringLiteral("client")),
        QStringLiteral("INSERT INTO document (id, type, type_id, number, code, issue_date, status, supplier_id, "
                       "customer_id, contact_id, delivery_type_id, delivery_address_id, note, description) VALUES "
                       "(6, 'invoice', 1, 12, '2026.07-12', '2026-03-15 10:00:00', 'ok', 5, 8, 3, 1, 4, 'Hvala', "
                       "'Prodaja'), "
                       "(7, 'invoice', 1, 13, '2026.07-13', '2026-03-16 10:00:00', 'ok', NULL, NULL, NULL, NULL, "
                       "NULL, NULL, NULL), "
                       "(9, 'invoice', 1, 14, '2026.07-14', '2026-03-17 10:00:00', 'ok', 5, 8, NULL, NULL, NULL, "
                       "NULL, NULL)"),
        QStringLiteral("INSERT INTO document_item (id, document_id, item_id, description, quantity, price, discount, "
                       "tax_id, tax_percent, tax_amount) VALUES (21, 6, 1, 'Majica plava', 3, 12.10, 7.26, 1, 21, "
                       "5.04), (22, 7, 1, 'Majica crna', 1, 12.10, 0, 1, 21, 2.10)"),
        QStringLiteral("INSERT INTO payment (id, document_id, payment_type_id, terminal_id, type, received, price, "
                       "reference) VALUES (31, 6, 1, 1, 0, 29.04, 29.04, 'R1')"),
        QStringLiteral("INSERT INTO installment (id, document_id, due_date, amount) VALUES "
                       "(41, 6, '2026-04-15 00:00:00', 40), (42, 6, '2026-05-15 00:00:00', 40), "
                       "(43, 6, '2026-06-15 00:00:00', 40), (44, 6, '2026-07-15 00:00:00', 25)"),
    };
    for (int i = 1; i <= longLines; ++i) {
        statements.append(QStringLiteral("INSERT INTO document_item (id, document_id, item_id, description, quantity, "
                                         "price, discount, tax_percent, tax_amount) VALUES (%1, 9, 1, 'Stavka %2', "
                                         "1, 12.10, 0, 21, 2.10)")
                              .arg(100 + i)
                              .arg(i));
    }
    for (const QString &statement : qAsConst(statements)) {
        if (!TestDatabase::exec(statement))
            return false;
    }
    return true;
}

// The text of a PDF as laid out on its pages, or of one page.
inline QString pdfText(const QString &pdf, int page = 0)
{
    // With -layout the columns of a page stay side by side, so a table row can be found as one
    // line of text.
    QStringList arguments { QStringLiteral("-layout") };
    // -f and -l are the first and last page; the same number in both picks a single page. Page 0
    // leaves them out and reads the whole file.
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The dash in place of an output file sends the text to standard output, where it is read
    // below.
    arguments << pdf << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    // waitForFinished() also returns false when the program could not be started. That case, a run
    // of more than 60 seconds and a non-zero exit code all give the same empty string, so the
    // caller cannot tell them apart.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Runs of blanks as one, so that a laid-out line reads as plain text.
inline QString simplified(const QString &text)
{
    // Goes line by line because QString::simplified() counts a line break as white space and would
    // join the whole text into one line. "A   B" and " C " on two lines become "A B" and "C",
    // still on two lines.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.simplified();
    return lines.join(QLatin1Char('\n'));
}
