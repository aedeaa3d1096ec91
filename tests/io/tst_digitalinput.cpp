/*
 * Checks how a DigitalInput turns a stream of characters into a boolean value and signals. The
 * tests feed '0', '1', '?' for unknown or some other character, and a DigitalLineLog records the
 * signals in order as text. The value follows '0' and '1', while for other characters it is judged
 * by the last known one. updating() marks the rounds of a poll, and a line that is not set again
 * in time becomes unknown.
 */
#include "digitallinelog.h"
#include "io/digitalinput.h"

#include <QTest>

class TestDigitalInput : public QObject
{
    Q_OBJECT

private:
    // Characters are set in turn; 'u' calls updating() instead.
    static void run(DigitalInput &line, const QString &steps)
    {
        // "1uu" sets 1 and then ends two rounds. An empty string leaves the line as built.
        for (const QChar step : steps) {
            if (step == 'u')
                line.updating();
            else
                line.setCharValue(step.toLatin1());
        }
    }

private slots:
    void transitions_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<char>("next");
        QTest::addColumn<QStringList>("signalList");
        QTest::addColumn<char>("charValue");
        // The character held before the line became '?'. It stays after the line is known again,
        // while a plain step from 0 to 1 leaves it at '?'.
        QTest::addColumn<char>("lastCharValue");
        QTest::addColumn<bool>("value");

        // The order matters: the boolean signal first, then the edge, then the character.
        const QStringList toTrue { "valueChanged(true)", "onTrue", "charValueChanged(1)" };
        const QStringList toFalse { "valueChanged(false)", "onFalse", "charValueChanged(0)" };
        // A new line already reads false, so a first 0 changes just the character, whereas a first
        // 1 is a full change to true.
        QTest::newRow("new line to 0") << "" << '0' << QStringList { "charValueChanged(0)" } << '0' << '?' << false;
        QTest::newRow("new line to 1") << "" << '1' << toTrue << '1' << '?' << true;
        QTest::newRow("new line to unknown") << "" << '?' << QStringList() << '?' << '?' << false;
        QTest::newRow("0 to 1") << "0" << '1' << toTrue << '1' << '?' << true;
        QTest::newRow("1 to 0") << "1" << '0' << toFalse << '0' << '?' << false;
        QTest::newRow("1 again") << "1" << '1' << QStringList() << '1' << '?' << true;
        // The value survives the loss of the reading, so listeners to valueChanged hear nothing.
        QTest::newRow("1 to unknown keeps reading 1")
            << "1" << '?' << QStringList { "charValueChanged(?)" } << '?' << '1' << true;
        QTest::newRow("0 to unknown keeps reading 0")
            << "0" << '?' << QStringList { "charValueChanged(?)" } << '?' << '0' << false;
        // Compared with the stored 1 nothing has changed, so just the character is announced. In
        // the next row a 0 differs from it and gives the full set of signals.
        QTest::newRow("1, unknown, 1") << "1?" << '1' << QStringList { "charValueChanged(1)" } << '1' << '1' << true;
        QTest::newRow("1, unknown, 0") << "1?" << '0' << toFalse << '0' << '1' << false;
        QTest::newRow("0, unknown, 1") << "0?" << '1' << toTrue << '1' << '0' << true;
        QTest::newRow("0, unknown, 0") << "0?" << '0' << QStringList { "charValueChanged(0)" } << '0' << '0' << false;
        // No last value is stored here, so 'E' reads as false.
        QTest::newRow("other character") << "1" << 'E' << QStringList { "charValueChanged(E)" } << 'E' << '?' << false;
        QTest::newRow("other character to 1")
            << "0E" << '1' << QStringList { "charValueChanged(1)" } << '1' << '?' << true;
        // Here the 1 stored before the '?' decides, and the line goes on reading true.
        QTest::newRow("other character after unknown")
            << "1?" << 'E' << QStringList { "charValueChanged(E)" } << 'E' << '1' << true;
    }

    void transitions()
    {
        QFETCH(QString, before);
        QFETCH(char, next);
        QFETCH(QStringList, signalList);
        QFETCH(char, charValue);
        QFETCH(char, lastCharValue);
        QFETCH(bool, value);

        DigitalInput line(nullptr);
        run(line, before);
        // Attached after the preparing steps, so it records just what the tested step sends.
        DigitalLineLog log(&line);
        line.setCharValue(next);
        QCOMPARE(log.lines, signalList);
        QCOMPARE(line.charValue(), charValue);
        QCOMPARE(line.lastCharValue(), lastCharValue);
        QCOMPARE(line.value(), value);
    }

    void setValue()
    {
        DigitalInput line(nullptr);
        DigitalLineLog log(&line);
        // Same path as the character '0': on a new line this is no change of value, and
        // charValueChanged comes alone. The property write below behaves like the setter.
        line.setValue(false);
        line.setValue(true);
        QVERIFY(line.setProperty("value", false));
        QCOMPARE(log.lines,
                 (QStringList { "charValueChanged(0)", "valueChanged(true)", "onTrue", "charValueChanged(1)",
                                "valueChanged(false)", "onFalse", "charValueChanged(0)" }));
    }

    // Slots on valueChanged, onTrue and onFalse see the old character, charValueChanged the new one.
    void listenersSeeOrder_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<char>("next");
        QTest::addColumn<QString>("seen"); // charValue at valueChanged, at onTrue/onFalse, at charValueChanged

        QTest::newRow("0 to 1") << "0" << '1' << "001";
        QTest::newRow("1 to 0") << "1" << '0' << "110";
        // The line stands at '?' before this step, yet the first two slots read 1. The last known
        // character is back in place while the change to 0 is announced.
        QTest::newRow("from unknown, judged by the last value") << "1?" << '0' << "110";
        QTest::newRow("new line to 1") << "" << '1' << "??1";
    }

    void listenersSeeOrder()
    {
        QFETCH(QString, before);
        QFETCH(char, next);
        QFETCH(QString, seen);

        DigitalInput line(nullptr);
        run(line, before);
        QString got;
        // The slots run directly inside the emission, so they see the state halfway through the
        // change. Just one of onTrue and onFalse fires, which gives three characters.
        const auto look = [&] { got += QLatin1Char(line.charValue()); };
        connect(&line, &DigitalInput::valueChanged, this, look);
        connect(&line, &DigitalInput::onTrue, this, look);
        connect(&line, &DigitalInput::onFalse, this, look);
        connect(&line, &DigitalInput::charValueChanged, this, look);
        line.setCharValue(next);
        QCOMPARE(got, seen);
    }

    void updating_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("signalList");
        QTest::addColumn<char>("charValue");

        // The first updating() after a set is allowed for; the line keeps its character.
        QTest::newRow("one round") << "1u" << QStringList { "valueChanged(true)", "onTrue", "charValueChanged(1)" }
                                   << '1';
        // A second updating() with no set in between makes the line unknown.
        QTest::newRow("a whole round without refresh")
            << "1uu" << QStringList { "valueChanged(true)", "onTrue", "charValueChanged(1)", "charValueChanged(?)" }
            << '?';
        // Setting the same value sends no signal but still counts as a refresh, so the second
        // round starts anew.
        QTest::newRow("refreshed with the same value")
            << "1u1u" << QStringList { "valueChanged(true)", "onTrue", "charValueChanged(1)" } << '1';
        QTest::newRow("refreshed, then a round missed")
            << "0u0uu" << QStringList { "charValueChanged(0)", "charValueChanged(?)" } << '?';
        QTest::newRow("never known") << "uuu" << QStringList() << '?';
        // The value stayed true while the line was unknown, so its return announces the character
        // but no edge.
        QTest::newRow("known again after unknown")
            << "1uu1u"
            << QStringList { "valueChanged(true)", "onTrue", "charValueChanged(1)", "charValueChanged(?)",
                             "charValueChanged(1)" }
            << '1';
    }

    void updating()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, signalList);
        QFETCH(char, charValue);

        DigitalInput line(nullptr);
        DigitalLineLog log(&line);
        run(line, steps);
        QCOMPARE(log.lines, signalList);
        QCOMPARE(line.charValue(), charValue);
    }

    void invertedIsOnlyStored()
    {
        DigitalInput line(nullptr);
        line.setValue(true);
        DigitalLineLog log(&line);
        // Inverting is announced once per change, and neither charValue() nor value() turns over
        // with it.
        line.setInverted(true);
        line.setInverted(true);
        QCOMPARE(log.lines, QStringList { "invertedChanged(true)" });
        QVERIFY(line.inverted());
        QCOMPARE(line.charValue(), '1');
        QVERIFY(line.value());
        line.setInverted(false);
        QCOMPARE(log.lines.last(), QStringLiteral("invertedChanged(false)"));
    }
};

QTEST_GUILESS_MAIN(TestDigitalInput)
#include "tst_digitalinput.moc"
