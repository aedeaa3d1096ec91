/*
 * Connects to a MySQL test database with two scripted prompt answers, the second being "pos", and
 * compares the document types, payment types, countries and cities found afterwards with fixed
 * expected rows. The lists come from models shared by the whole process, so they are reset before
 * the connection is made and again after the test. The comparisons cover row order as well as
 * content, and later checks use row positions that an earlier comparison has confirmed.
 */
#include "documentlists.h"
#include "logcapture.h"

#include <QTest>

// The point-of-sale scenario script: the lists a sale reads, seeded at the first run of a server database.
class TestPosScenario : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after a skipped or failed test too, so no cached rows or open connections
    // are carried over.
    void cleanup()
    {
        resetDocumentLists();
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void seedsTheListsOfASale()
    {
        // QSKIP returns from the function, so without a server nothing below runs.
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        resetDocumentLists();
        TestDatabase database(QStringLiteral("QMYSQL"));
        LogCapture log;
        {
            // Both answers have to be in place before dbConnect() runs, and the block removes the
            // prompt once the connection is made.
            ScriptedPrompt prompt;
            prompt.answer(QString());
            prompt.answer(QStringLiteral("pos"));
            QVERIFY(Baza::instance()->dbConnect());
        }
        QCOMPARE(log.count(QString(), QtCriticalMsg), 0);

        DocumentTypeModel *types = DocumentTypeModel::instance();
        QStringList names;
        for (int row = 0; row < types->rowCount(); ++row)
            names.append(types->at(row)->name() + QLatin1Char(' ') + types->at(row)->type());
        // Name and type are compared as one list, so a wrong count or order stops the test before
        // at(0) to at(2) are read.
        QCOMPARE(names, (QStringList { "Fiskalni račun invoice", "Račun bez PDV-a invoice", "Povrat return" }));
        const DocumentType *first = types->at(0);
        QVERIFY(first->fiscal());
        QVERIFY(first->payment());
        QCOMPARE(first->stock(), -1);
        QCOMPARE(first->report(), 1);
        QCOMPARE(first->code(), 0);
        QCOMPARE(first->sync(), 1);
        QVERIFY(!first->contact());
        QVERIFY(first->note().isEmpty());
        const DocumentType *taxFree = types->at(1);
        // The server's creation script names the customer flag "client"; the migrations rename it.
        QCOMPARE(taxFree->value(customerColumn()).toInt(), 1);
        QCOMPARE(taxFree->note(),
                 QStringLiteral("Kupac je na osnovu cl. 25 stav 1 tacka 8 Zakona o PDV-u oslobodjen pdv-a na osnovu "
                                "identifikacione kartice"));
        const DocumentType *refund = types->at(2);
        QVERIFY(!refund->fiscal());
        QCOMPARE(refund->stock(), 1);
        // Read as a number because a truth check, as used for the first type, could not tell -1
        // from 1.
        QCOMPARE(refund->value(QStringLiteral("payment")).toInt(), -1);
        QVERIFY(refund->contact());

        PaymentTypeModel *payments = PaymentTypeModel::instance();
        QStringList rows;
        for (int row = 0; row < payments->rowCount(); ++row) {
            const PaymentType *type = payments->at(row);
            QStringList cells { QString::number(type->id()), type->name() };
            // The columns follow id and name in this order, so "5 Kartica/Rate 3 1 1 0 0 1 3"
            // means fiscal_id 3, terminal 1, reference 1, client 0, contact 0, installment 1 and
            // remote_id 3.
            for (const char *column :
                 { "fiscal_id", "terminal", "reference", "client", "contact", "installment", "remote_id" })
                cells.append(type->value(QLatin1String(column)).toString());
            rows.append(cells.join(QLatin1Char(' ')));
        }
        QCOMPARE(rows,
                 (QStringList { "1 Gotovina 0 0 0 0 0 0 1", "2 Virman 4 0 0 1 0 0 2", "3 Kartica 3 1 1 0 0 0 3",
                                "4 Virman/Rate 4 0 0 1 1 1 2", "5 Kartica/Rate 3 1 1 0 0 1 3" }));
        // Both card rows, 3 and 5, have fiscal_id 3; the default has to be the one with
        // installment 0.
        QCOMPARE(payments->defaultPayment(PaymentType::CARD)->id(), 3);

        CountryModel *countries = CountryModel::instance();
        QCOMPARE(countries->rowCount(), 1);
        QCOMPARE(countries->data(countries->index(0, 1)).toString(), QStringLiteral("Crna Gora"));
        QCOMPARE(countries->data(countries->index(0, 2)).toString(), QStringLiteral("ME"));
        QCOMPARE(countries->data(countries->index(0, 3)).toString(), QStringLiteral("MNE"));
        QVERIFY(!iconImage(countries->data(countries->index(0, 0), Qt::DecorationRole)).isNull());

        CityModel *cities = CityModel::instance();
        QCOMPARE(cities->rowCount(), 23);
        for (int row = 0; row < 23; ++row) {
            QCOMPARE(cities->at(row)->id(), row + 1);
            QCOMPARE(cities->at(row)->value(QStringLiteral("country_id")).toInt(), 1);
        }
        // Rows count from 0 and ids from 1, so row 17 is the city with id 18 and row 22 is the
        // last one, id 23.
        QCOMPARE(cities->data(cities->index(17, 1)).toString(), QStringLiteral("Podgorica"));
        QCOMPARE(cities->data(cities->index(22, 1)).toString(), QStringLiteral("Žabljak"));
    }
};

QTEST_MAIN(TestPosScenario)
#include "tst_posscenario.moc"
