/*
 * Feeds reply data straight to the TremolReply functions and compares the values they return, with
 * no frame, line or driver around them. The status and error tests pin lookup tables, their gaps
 * and their ends. The article and operator tests cut the data short field by field, to fix which
 * default stands in for each missing field.
 */
#include "fiscal/drivers/tremolreply.h"

#include <QTest>

// What a Tremol reply says, read on its own: the status rows, the error texts of an ACK's two digits, and the
// article and operator replies, short ones included.
class TestTremolReply : public QObject
{
    Q_OBJECT

private slots:
    void statusRows()
    {
        const QList<QPair<int, QString>> &rows = TremolReply::statusRows();
        // Five status bytes hold 40 bits, and the seven without a row leave 33.
        QCOMPARE(rows.size(), 33);
        QList<int> ids;
        for (const auto &row : rows)
            ids.append(row.first);
        // Bit 7 of every byte but the fourth, and bits 2 and 3 of the fifth, have no row.
        for (const int missing : { 7, 15, 23, 34, 35, 38, 39 })
            QVERIFY2(!ids.contains(missing), qPrintable(QString::number(missing)));
        QCOMPARE(ids.first(), 0);
        QCOMPARE(ids.last(), 37);
        // An id is the byte's index times 8 plus the bit, so 31 is bit 7 of the fourth byte. The
        // gaps make ids and list positions differ, hence the search with indexOf().
        QCOMPARE(rows.at(ids.indexOf(31)).second, QStringLiteral("1ST4"));
        QCOMPARE(rows.at(ids.indexOf(8)).second, QStringLiteral("Printer not ready - no paper"));
    }

    void errorTexts_data()
    {
        QTest::addColumn<bool>("printer");
        QTest::addColumn<int>("code");
        // Qt Test stores a plain literal streamed into a row as a QString, so this column needs no
        // conversion, while byte columns need an explicit QByteArray.
        QTest::addColumn<QString>("text");
        QTest::newRow("printer 1: paper") << true << 1 << "FPR error: Out of paper, printer failure";
        QTest::newRow("printer 15: the last") << true << 15 << "FPR error: Insufficient conditions";
        // A code past the end of the table gets a question mark, not an empty text.
        QTest::newRow("printer 16: unknown") << true << 16 << "FPR error: ?";
        QTest::newRow("command 1") << false << 1 << "CMD error: Invalid command";
        QTest::newRow("command 8: the last") << false << 8 << "CMD error: Insufficient amount on hand";
        // The printer's manual gives the command digits no text of their own past 8.
        QTest::newRow("command 9: unknown") << false << 9 << "FPR error: ?";
    }
    void errorTexts()
    {
        QFETCH(bool, printer);
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(printer ? TremolReply::fprText(code) : TremolReply::cmdText(code), text);
    }

    void article_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("taxGroup");
        // The second part of the name is the eleventh field. The parts are joined as they are, so
        // the padding inside the name stays and only the end is trimmed. The tax letter counts
        // from A, which makes B group 1.
        QTest::newRow("name in two parts") << QByteArray("00012;Kafa espresso dupli  ; 2.50;B;0;0;0;0;0;0;sa mlijekom ")
                                           << 12 << "Kafa espresso dupli  sa mlijekom" << 2.5 << 1;
        QTest::newRow("group A") << QByteArray("7;Sok;1.00;A") << 7 << "Sok" << 1.0 << 0;
        // An empty tax field gives group 0, the same as the letter A.
        QTest::newRow("no tax letter") << QByteArray("7;Sok;1.00;") << 7 << "Sok" << 1.0 << 0;
        QTest::newRow("id only") << QByteArray("7") << 7 << QString() << 0.0 << 0;
        QTest::newRow("empty reply") << QByteArray() << 0 << QString() << 0.0 << 0;
        // A character outside Latin-1 converts to 0, and 0 less the 65 of 'A' is -65, so a tax
        // group can be negative.
        QTest::newRow("letter beyond Latin-1")
            << QByteArray("7;Sok;1.00;") + QString(QChar(0x0416)).toUtf8() << 7 << "Sok" << 1.0 << -65;
    }
    void article()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(double, price);
        QFETCH(int, taxGroup);
        const FPItem item = TremolReply::article(data);
        QCOMPARE(item.id, id);
        QCOMPARE(item.name, name);
        QCOMPARE(item.price, price);
        QCOMPARE(item.taxGroup, taxGroup);
    }

    void user_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("all three, trimmed") << QByteArray("3;Ana Anic          ; 1234 ") << 3 << "Ana Anic"
                                            << "1234";
        // A missing third field takes the password passed as the second argument of user().
        QTest::newRow("no password: the setting's") << QByteArray("3;Ana") << 3 << "Ana"
                                                    << "7373";
        // A missing name becomes a question mark, so that it differs from a name sent empty.
        QTest::newRow("number only") << QByteArray("21") << 21 << "?"
                                     << "7373";
        QTest::newRow("empty reply") << QByteArray() << 0 << "?"
                                     << "7373";
        // The field is there, so its empty value stands. QString() compares equal to any empty
        // string.
        QTest::newRow("empty name is kept") << QByteArray("4;;9999") << 4 << QString() << "9999";
        QTest::newRow("name in UTF-8") << QString::fromUtf8("5;Đorđe;1111").toUtf8() << 5 << QString::fromUtf8("Đorđe")
                                       << "1111";
    }
    void user()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(QString, password);
        const TremolReply::Operator user = TremolReply::user(data, QStringLiteral("7373"));
        QCOMPARE(user.number, number);
        QCOMPARE(user.name, name);
        QCOMPARE(user.password, password);
    }
};

QTEST_MAIN(TestTremolReply)
#include "tst_tremolreply.moc"
