/*
 * Checks the static text helpers of DocumentSummary with Qt Test tables. Each slot ending in _data
 * fills the rows, and the slot of the same name without that ending fetches them column by column
 * and compares the result of one call. The expected texts are exact, down to the "\r\n" line ends,
 * the two decimals and the currency sign, so a change of wording or spacing in a helper shows
 * here. No slot opens a database: the inputs are plain lists, strings and a Contact filled by
 * hand.
 */
#include "database/contact.h"
#include "documents/documentsummary.h"

#include <QTest>

class TestDocumentSummary : public QObject
{
    Q_OBJECT

private slots:
    void paymentLetter_data()
    {
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QString>("letter");
        QTest::newRow("no payments") << QList<int> {} << QString();
        QTest::newRow("cash") << QList<int> { 0 } << "G";
        QTest::newRow("credit") << QList<int> { 1 } << "O";
        QTest::newRow("cheque") << QList<int> { 2 } << "C";
        // The highest kind decides, wherever it stands in the list: { 3, 0 } gives the letter of
        // 3, and { 4, 1, 3 } in the next row the letter of 4.
        QTest::newRow("card over cash") << QList<int> { 3, 0 } << "K";
        QTest::newRow("transfer, the highest") << QList<int> { 4, 1, 3 } << "V";
        // A kind above 4 still wins as the highest but has no letter of its own, so 5 gives "?"
        // and does not fall back to the "G" of kind 0.
        QTest::newRow("past the kinds") << QList<int> { 0, 5 } << "?";
        // Kinds below 0 give no letter: a list with nothing else reads like an empty list.
        QTest::newRow("all below 0") << QList<int> { -1, -3 } << QString();
        QTest::newRow("one below 0 is outranked") << QList<int> { -1, 2 } << "C";
    }
    void paymentLetter()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(QString, letter);
        QCOMPARE(DocumentSummary::paymentLetter(kinds), letter);
    }

    void contactText_data()
    {
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("text");
        QTest::newRow("name only") << QVariantMap { { "name", "Ana" } } << "Ana\r\n";
        // The name line is written even when the name is missing, so the text starts with a bare
        // line end.
        QTest::newRow("empty name still a line") << QVariantMap { { "phone", "067" } } << "\r\nTelefon: 067\r\n";
        // The order comes from contactText, not from the map. The email is passed in but has no
        // line in the expected text.
        QTest::newRow("every field, in order")
            << QVariantMap { { "name", "Ana" },
                             { "phone", "067" },
                             { "approval_number", "A1" },
                             { "identity_number", "123" },
                             { "address", "Njegoševa 1" },
                             { "email", "ana@example.me" } }
            << QString::fromUtf8("Ana\r\nAdresa: Njegoševa 1\r\nJMBG: 123\r\nTelefon: 067\r\nID Broj: A1\r\n");
        QTest::newRow("empty texts left out") << QVariantMap { { "name", "Ana" }, { "address", "" } } << "Ana\r\n";
    }
    void contactText()
    {
        QFETCH(QVariantMap, fields);
        QFETCH(QString, text);
        Contact contact;
        for (auto field = fields.cbegin(); field != fields.cend(); ++field)
            contact.insert(field.key(), field.value());
        QCOMPARE(DocumentSummary::contactText(&contact), text);
    }
    // A null contact is valid input and gives no text at all, not even the empty name line.
    void noContactNoText() { QCOMPARE(DocumentSummary::contactText(nullptr), QString()); }

    void installmentText_data()
    {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QString>("text");
        const QString head = QString::fromUtf8("Odloženo plaćanje:\r\n");
        const QString euro = QString::fromUtf8("€");
        QTest::newRow("none") << QList<double> {} << QString();
        // The last group has no line end after it, unlike the contact text.
        QTest::newRow("one group") << QList<double> { 30, 30, 30 } << head + "3 rata u iznosu od 30.00" + euro;
        QTest::newRow("two groups") << QList<double> { 100, 100, 50 }
                                    << head + "2 rata u iznosu od 100.00" + euro + "\r\n1 rata u iznosu od 50.00"
                + euro;
        // Amounts are matched as whole cents: 10.004 and 10.001 both read 10.00 and count as one
        // group of 2.
        QTest::newRow("equal to the cent")
            << QList<double> { 10.004, 10.001 } << head + "2 rata u iznosu od 10.00" + euro;
        // Equal amounts merge only when they are neighbours, so the second 10 opens a third group
        // and the first stays at 1.
        QTest::newRow("only runs group") << QList<double> { 10, 20, 10 }
                                         << head + "1 rata u iznosu od 10.00" + euro + "\r\n1 rata u iznosu od 20.00"
                + euro + "\r\n1 rata u iznosu od 10.00" + euro;
    }
    void installmentText()
    {
        QFETCH(QList<double>, amounts);
        QFETCH(QString, text);
        QCOMPARE(DocumentSummary::installmentText(amounts), text);
    }

    void shortDescription_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("text");
        QTest::newRow("own wins") << "Parking" << 3 << "Kafa"
                                  << "Parking";
        QTest::newRow("no lines") << QString() << 0 << QString() << QString();
        QTest::newRow("one line") << QString() << 1 << "Kafa"
                                  << "Kafa";
        // The number in brackets leaves out the line already named: 2 lines give +1 and 12 give
        // +11, while a single line has no brackets.
        QTest::newRow("two lines") << QString() << 2 << "Kafa"
                                   << "Kafa (+1 artikala)";
        QTest::newRow("many lines") << QString() << 12 << "Kafa"
                                    << "Kafa (+11 artikala)";
    }
    void shortDescription()
    {
        QFETCH(QString, own);
        QFETCH(int, lines);
        QFETCH(QString, first);
        QFETCH(QString, text);
        QCOMPARE(DocumentSummary::shortDescription(own, lines, first), text);
    }
};

QTEST_MAIN(TestDocumentSummary)
#include "tst_documentsummary.moc"
