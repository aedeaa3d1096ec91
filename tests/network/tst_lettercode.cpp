#include "network/lettercode.h"

#include <QTest>

// Letter codes as two decimal digits per character.
class TestLetterCode : public QObject
{
    Q_OBJECT

private slots:
    void codes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("back");
        QTest::newRow("upper case") << "ME" << 7769 << "ME";
        QTest::newRow("lower case") << "me" << 7769 << "ME";
        QTest::newRow("three letters") << "ABC" << 656667 << "ABC";
        QTest::newRow("one letter") << "A" << 65 << "A";
        QTest::newRow("empty") << "" << 0 << QString(QChar(0));
    }
    void codes()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(QString, back);
        QCOMPARE(ascii2number(text), number);
        QCOMPARE(number2ascii(number), back);
    }
};

QTEST_MAIN(TestLetterCode)
#include "tst_lettercode.moc"
