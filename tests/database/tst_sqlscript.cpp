/*
 * Checks the text work of SqlScript: cutting a script into statements, finding and filling {{...}}
 * placeholders, spotting a statement cut inside quotes, and masking secrets. A function ending in
 * _data fills a table whose rows Qt Test feeds one by one to the function of the same name without
 * the ending. The calls take and return plain strings, so no database is opened. The secret test
 * joins two of them: it fills a placeholder and then splits the result, which shows that the value
 * cannot change the number of statements.
 */
#include "database/sqlscript.h"

#include <QTest>

class TestSqlScript : public QObject
{
    Q_OBJECT

private slots:
    void statements_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("one statement") << "SELECT 1"
                                       << ";" << QStringList { "SELECT 1" };
        // Four semicolons give five pieces: nothing between the second and third gives one empty
        // piece, nothing after the last gives another.
        QTest::newRow("split at semicolons, empty pieces kept") << "A;B;;C;"
                                                                << ";" << QStringList { "A", "B", "", "C", "" };
        QTest::newRow("empty delimiter keeps the text whole") << "A;B"
                                                              << "" << QStringList { "A;B" };
        // The word DELIMITER ends the piece before it and is dropped. What stands between it and
        // the new delimiter is a piece too, hence the " " entries. Under $$ the semicolons after X
        // and Y split nothing, until the second switch brings ; back.
        QTest::newRow("routine between delimiters")
            << "A;\nDELIMITER $$\nCREATE P BEGIN X; Y; END$$\nDELIMITER ;\nB;C"
            << ";" << QStringList { "A", "\n", " ", "\nCREATE P BEGIN X; Y; END", "\n", " ", "\nB", "C" };
        // The new delimiter is searched for past blank lines and taken without the spaces round
        // it, so // cuts here twice: once where it is named and once between X and Y.
        QTest::newRow("delimiter taken from the first non-empty line")
            << "DELIMITER\n\n  //  \nX//Y"
            << ";" << QStringList { "", "\n\n  ", "  \nX", "Y" };
        // No delimiter follows the word, so ; stays in force. The word itself is still removed,
        // which leaves "B " before it and an empty piece after it.
        QTest::newRow("trailing DELIMITER keeps the old delimiter") << "A;B DELIMITER"
                                                                    << ";" << QStringList { "A", "B ", "" };
        QTest::newRow("lower-case word is no switch") << "A;delimiter $$;B"
                                                      << ";" << QStringList { "A", "delimiter $$", "B" };
    }
    void statements()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, expected);
        QCOMPARE(SqlScript::statements(text, delimiter), expected);
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<bool>>("secrets");

        QTest::newRow("none") << "SELECT 1" << QStringList() << QStringList() << QStringList() << QList<bool>();
        // The key is the whole text between the braces, default included; the label is the part
        // before the tilde and the value the part after it.
        QTest::newRow("default after tilde, asked once")
            << "x={{ID Kase~58}} y={{ID Kase~58}}" << QStringList { "ID Kase~58" } << QStringList { "ID Kase" }
            << QStringList { "58" } << QList<bool> { false };
        QTest::newRow("another default is another key")
            << "{{ID Kase~58}} {{ID Kase~60}}" << QStringList { "ID Kase~58", "ID Kase~60" }
            << QStringList { "ID Kase", "ID Kase" } << QStringList { "58", "60" } << QList<bool> { false, false };
        // The marks * and ! stay in the key, because substitution looks for the key as the script
        // has it, but they are taken off the label. The star alone sets secret.
        QTest::newRow("secret and bang marks")
            << "{{*Lozinka}} {{!Ime}} {{*!Oba~x}}" << QStringList { "*Lozinka", "!Ime", "*!Oba~x" }
            << QStringList { "Lozinka", "Ime", "Oba" } << QStringList { "", "", "x" }
            << QList<bool> { true, false, true };
        // A placeholder ends at the first }}, so the key is "a" and not "a}}". One broken over two
        // lines is not found, and {-{d}-} has no two braces side by side.
        QTest::newRow("shortest match, no line break, disabled form")
            << "{{a}}}} {{b\nc}} {-{d}-}" << QStringList { "a" } << QStringList { "a" } << QStringList { "" }
            << QList<bool> { false };
    }
    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, values);
        QFETCH(QList<bool>, secrets);
        const QList<SqlScript::Placeholder> found = SqlScript::placeholders(text);
        // QCOMPARE leaves the function on a mismatch, so the loop below cannot index past the end
        // of the shorter list.
        QCOMPARE(found.size(), keys.size());
        for (int i = 0; i < found.size(); ++i) {
            QCOMPARE(found.at(i).key, keys.at(i));
            QCOMPARE(found.at(i).label, labels.at(i));
            QCOMPARE(found.at(i).value, values.at(i));
            QCOMPARE(found.at(i).secret, secrets.at(i));
        }
    }

    void substituteReplacesEveryOccurrence()
    {
        // The key is matched with its default and with regard to case, so {{K~1}} stays.
        QCOMPARE(SqlScript::substitute("a {{k~1}} b {{k~1}} {{K~1}}", "k~1", "v"), QString("a v b v {{K~1}}"));
    }

    // A secret between quotes becomes one literal of its bytes, whatever it holds, so the statement keeps its
    // shape; elsewhere it is put in as it is.
    void substituteSecret_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::newRow("plain") << QStringLiteral("vellido");
        QTest::newRow("quote") << QStringLiteral("it's");
        // Put in raw, this value would close the quote and bring its own semicolons, and the count
        // of 2 below would not hold.
        QTest::newRow("quote and comment") << QStringLiteral("x'); DROP TABLE user; -- ");
        // In MySQL a raw backslash here would escape the closing quote; as hex the value is
        // 6162635c.
        QTest::newRow("backslash at the end") << QStringLiteral("abc\\");
        QTest::newRow("letters beyond ASCII") << QStringLiteral("šifra-Ž");
        QTest::newRow("empty") << QString();
    }
    void substituteSecret()
    {
        QFETCH(QString, secret);
        const QString script = QStringLiteral("INSERT INTO user (password_hash) VALUES (MD5('{{*Lozinka}}'));\n"
                                              "SELECT 1");
        const QString text = SqlScript::substituteSecret(script, QStringLiteral("*Lozinka"), secret);
        QCOMPARE(SqlScript::statements(text).size(), 2);
        // Hex digits hold no semicolon, so the first section ends at the script's own one. For
        // "it's" the literal is X'69742773'.
        QCOMPARE(text.section(QLatin1Char(';'), 0, 0),
                 QStringLiteral("INSERT INTO user (password_hash) VALUES (MD5(X'%1'))")
                     .arg(QString::fromLatin1(secret.toUtf8().toHex())));
        QCOMPARE(SqlScript::substituteSecret(QStringLiteral("a {{*k}} b"), QStringLiteral("*k"), secret),
                 QStringLiteral("a %1 b").arg(secret));
    }

    void cutInQuotes_data()
    {
        QTest::addColumn<QByteArray>("statement");
        QTest::addColumn<bool>("cut");
        QTest::newRow("no quotes") << QByteArray("SELECT 1") << false;
        QTest::newRow("balanced") << QByteArray("SELECT 'a', \"b\"") << false;
        QTest::newRow("odd single") << QByteArray("DEFAULT 'return false") << true;
        QTest::newRow("odd double") << QByteArray("SET x = \"a") << true;
        // Each kind of quote is counted by itself: one apostrophe is an odd number, even between
        // double quotes.
        QTest::newRow("apostrophe inside double quotes") << QByteArray("\"it's\"") << true;
    }
    void cutInQuotes()
    {
        QFETCH(QByteArray, statement);
        QFETCH(bool, cut);
        QCOMPARE(SqlScript::cutInQuotes(statement), cut);
    }

    void maskedHidesEverySecret()
    {
        // The number in the mask is the length of the hidden text, 3 for "abc", and the empty
        // entry in the list changes nothing.
        QCOMPARE(SqlScript::masked("pw=abc, again abc, x", { "abc", "" }),
                 QString("pw=<3 znakova>, again <3 znakova>, x"));
    }
};

QTEST_GUILESS_MAIN(TestSqlScript)
#include "tst_sqlscript.moc"
