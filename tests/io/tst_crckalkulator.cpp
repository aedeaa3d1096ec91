/*
 * Drives the CrcKalkulator form as a user would: hex text goes into its line edit, and the nine
 * value labels are read back as text. The tests pin down how text becomes bytes, where two
 * adjacent hex digits make a byte and any other character separates. The routines behind the
 * values are tested on their own in tst_crccalc.cpp, so the same check values serve here to show
 * that the right bytes reached the right labels.
 */
#include "io/forms/crckalkulator.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Value labels in the order of the expected rows below.
const char *const fields[] = { "CRC8", "CRC16", "CRC32", "MODBus16", "XModem16", "DNP16", "MCU16", "CXOR", "CSUM32" };

// What the routines give for no bytes. This differs from the dashes shown before the first change
// of the text.
const QStringList none = { "FF", "0", "0", "FFFF", "FFFF", "FFFF", "FFFF", "0", "0" };
// The values of the bytes of the text 123456789.
const QStringList check = { "97", "BB3D", "CBF43926", "4B37", "29B1", "82EA", "6F91", "31", "1DD" };

QStringList shown(CrcKalkulator &form)
{
    QStringList values;
    for (const char *name : fields)
        values << form.findChild<QLabel *>(QLatin1String(name))->text();
    return values;
}

// Replaces the line's text and so recalculates the form. It can be called repeatedly on one form.
void type(CrcKalkulator &form, const QString &text)
{
    auto *line = form.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    // A change to the empty line counts too.
    line->setText(QStringLiteral("#"));
    line->clear();
    for (const QChar c : text) {
        // keyClick() takes a plain char, so characters beyond ASCII are inserted directly.
        if (c.unicode() < 128)
            QTest::keyClick(line, c.toLatin1());
        else
            line->insert(c);
    }
    // Makes sure that the line edit took over each character, since a dropped one would test a
    // different text.
    QCOMPARE(line->text(), text);
}

} // namespace

class TestCrcKalkulator : public QObject
{
    Q_OBJECT

private slots:
    void atStart()
    {
        CrcKalkulator form;
        QCOMPARE(form.objectName(), QStringLiteral("CrcKalkulator"));
        QCOMPARE(form.windowTitle(), QStringLiteral("CRC Kalkulator"));
        QCOMPARE(form.size(), QSize(640, 128));
        // No calculation has run yet, so each value is a dash.
        QCOMPARE(shown(form), QStringList(QVector<QString>(9, QStringLiteral("-")).toList()));
        const QStringList captions
            = { "CRC8", "CRC16", "CRC32", "modbus 16", "X modem 16", "DNP 16", "16 MCU", "CXOR", "CSUM" };
        const char *const names[]
            = { "label", "label_2", "label_3", "label_7", "label_8", "label_9", "label_15", "label_14", "label_18" };
        // Captions and label names are paired by position, so both lists have to keep the same
        // order.
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(form.findChild<QLabel *>(QLatin1String(names[i]))->text(), captions.at(i));
    }

    // A digit without a direct neighbour gives no byte: A B has two digits but no pair. In 0x31
    // the x separates, so the 0 falls away and 31 remains. If the wide digit one in the last row
    // counted as 1, the text around it would give 32 13 instead of 32 33.
    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("empty line") << QString() << none;
        QTest::newRow("lone digit") << QStringLiteral("7") << none;
        QTest::newRow("digits split by a blank") << QStringLiteral("A B") << none;
        QTest::newRow("check bytes") << QStringLiteral("313233343536373839") << check;
        QTest::newRow("blanks and lower case") << QStringLiteral("31 32 33 34 35 36 37 38 39") << check;
        QTest::newRow("prefixes and punctuation") << QStringLiteral("0x31,0x32;33-34 35:3637.38 39") << check;
        // A digit beyond Latin-1 is no digit: it separates like a blank.
        QTest::newRow("wide character separates") << QStringLiteral("31\u0663 32\uFF1133 3435 36 37 38 39") << check;
    }

    void values()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        CrcKalkulator form;
        type(form, text);
        QCOMPARE(shown(form), values);
    }

    void sumAndXorOfThreeBytes()
    {
        CrcKalkulator form;
        type(form, QStringLiteral("01 02 03"));
        // 1 ^ 2 ^ 3 is 0 and 1 + 2 + 3 is 6, so a swap of the two labels would be noticed.
        QCOMPARE(shown(form).at(7), QStringLiteral("0"));
        QCOMPARE(shown(form).at(8), QStringLiteral("6"));
    }

    // Texts that give the same bytes show the same values.
    void sameBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("trailing digit ignored") << QStringLiteral("123") << QStringLiteral("12");
        QTest::newRow("digit dropped at a blank") << QStringLiteral("1 23") << QStringLiteral("23");
        QTest::newRow("forms of two bytes") << QStringLiteral("0x0A 0x1B") << QStringLiteral("0A1B");
        QTest::newRow("comma and lower case") << QStringLiteral("0a,1b") << QStringLiteral("0A1B");
        // The 0 is dropped at the g, 1b is a pair, and the 2 at the end has no partner.
        QTest::newRow("letter beyond f") << QStringLiteral("0g1b2") << QStringLiteral("1b");
    }

    void sameBytes()
    {
        QFETCH(QString, text);
        QFETCH(QString, bytes);
        CrcKalkulator form;
        // The plain form of the bytes sets the expected values; the text under test then replaces
        // it in the same form.
        type(form, bytes);
        const QStringList expected = shown(form);
        type(form, text);
        QCOMPARE(shown(form), expected);
        // Two texts that both gave no bytes would match as well, so the values have to differ from
        // those of an empty input.
        QVERIFY(expected != none);
    }

    // The whole line counts, also past 255 bytes.
    void longLine()
    {
        CrcKalkulator form;
        form.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QStringLiteral("ff").repeated(300));
        // 300 * 255 is 76500, shown as 12AD4. An even number of equal bytes XORs to 0.
        QCOMPARE(shown(form).last(), QString::number(300 * 255, 16).toUpper());
        QCOMPARE(shown(form).at(7), QStringLiteral("0"));
    }

    void languageChangeKeepsValues()
    {
        CrcKalkulator form;
        type(form, QStringLiteral("313233343536373839"));
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers at once, so the form has handled the change when the labels are
        // read. Setting the texts again must not put the dashes back in place of the values.
        QApplication::sendEvent(&form, &change);
        QCOMPARE(shown(form), check);
        QCOMPARE(form.windowTitle(), QStringLiteral("CRC Kalkulator"));
    }
};

// The form is a widget and needs a QApplication, which the guiless main of the other tests does
// not create.
QTEST_MAIN(TestCrcKalkulator)
#include "tst_crckalkulator.moc"
