/*
 * Checks the wish a DigitalOutput keeps beside its input character: '1', '0', or 'X' for none.
 * turnOn(), turnOff() and setCharWanted() announce the wish and ask for an update, while
 * setWanted() compares with wanted() first and stamps the time of a change. isSet() tells whether
 * the input has reached the wish. The clock stands still at set times, so a stamp shows exactly
 * which step made it.
 */
#include "core/clock.h"
#include "digitallinelog.h"
#include "io/digitaloutput.h"

#include <QTest>

// Counts the pushes to the hardware.
class CountingOutput : public DigitalOutput
{
public:
    CountingOutput()
        : DigitalOutput(nullptr)
    {
    }
    // Replaces the push, which lets a test tell it apart from the requestUpdate signal.
    void sendValue() override { ++sends; }
    int sends = 0;
};

class TestDigitalOutput : public QObject
{
    Q_OBJECT

private:
    // The time at which each output is built, and a time 9.5 seconds later. A stamp equal to the
    // first was not touched since construction.
    const QDateTime m_built { QDate(2022, 5, 6), QTime(7, 0, 0) };
    const QDateTime m_later { QDate(2022, 5, 6), QTime(7, 0, 9, 500) };

private slots:
    // Set before a test builds its output, because both wish times start at the time of
    // construction.
    void init() { Clock::setNow(m_built); }
    void cleanup() { Clock::reset(); }

    void newOutput()
    {
        DigitalOutput output(nullptr);
        QCOMPARE(output.charWanted(), 'X');
        // Without a wish there is nothing left to reach, so the output counts as set.
        QVERIFY(output.isSet());
        QVERIFY(!output.wanted());
        // With no wish, wanted() follows the input and turns true along with it.
        output.setValue(true);
        QVERIFY(output.wanted());
        QCOMPARE(output.lastOnWish, m_built);
        QCOMPARE(output.lastOffWish, m_built);
    }

    void turnOnAndOff()
    {
        CountingOutput output;
        DigitalLineLog log(&output);
        output.turnOn();
        QCOMPARE(log.lines, (QStringList { "charWantedChanged(1)", "requestUpdate" }));
        QCOMPARE(output.sends, 1);
        // Repeating the wish sends no signals but does push the value again.
        output.turnOn();
        QCOMPARE(log.lines.size(), 2);
        QCOMPARE(output.sends, 2);
        output.turnOff();
        QCOMPARE(log.lines.mid(2), (QStringList { "charWantedChanged(0)", "requestUpdate" }));
        QCOMPARE(output.sends, 3);
        // The wish alone stamps nothing.
        QCOMPARE(output.lastOnWish, m_built);
    }

    void setCharWanted_data()
    {
        QTest::addColumn<char>("from");
        QTest::addColumn<char>("to");
        QTest::addColumn<QStringList>("signalList");

        QTest::newRow("no wish to 1") << 'X' << '1' << QStringList { "charWantedChanged(1)", "requestUpdate" };
        QTest::newRow("1 to 0") << '1' << '0' << QStringList { "charWantedChanged(0)", "requestUpdate" };
        // Dropping the wish is announced, but it leaves nothing to bring to the hardware, so no
        // update is requested.
        QTest::newRow("1 to no wish") << '1' << 'X' << QStringList { "charWantedChanged(X)" };
        QTest::newRow("same wish") << '0' << '0' << QStringList();
    }

    void setCharWanted()
    {
        QFETCH(char, from);
        QFETCH(char, to);
        QFETCH(QStringList, signalList);

        DigitalOutput output(nullptr);
        output.setCharWanted(from);
        DigitalLineLog log(&output);
        // Moves the clock on so that a stamp made by the next call would differ from m_built.
        Clock::setNow(m_later);
        output.setCharWanted(to);
        QCOMPARE(log.lines, signalList);
        QCOMPARE(output.charWanted(), to);
        QCOMPARE(output.lastOnWish, m_built);
        QCOMPARE(output.lastOffWish, m_built);
    }

    void setWanted_data()
    {
        QTest::addColumn<char>("input");
        QTest::addColumn<char>("wish");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<QStringList>("signalList");
        QTest::addColumn<char>("wishAfter");
        QTest::addColumn<QString>("stamped"); // "on", "off" or empty

        // The input already gives the wanted state, so nothing happens and the wish stays at 'X'.
        QTest::newRow("no wish, input 1, on") << '1' << 'X' << true << QStringList() << 'X' << "";
        // wanted() was false, so this is a change: the wish becomes '1' and the on time is
        // stamped. wantedChanged comes alone, without the signals setCharWanted() sends.
        QTest::newRow("no wish, input 0, on")
            << '0' << 'X' << true << QStringList { "wantedChanged(true)" } << '1' << "on";
        QTest::newRow("no wish, input 1, off")
            << '1' << 'X' << false << QStringList { "wantedChanged(false)" } << '0' << "off";
        // An unknown input with no earlier value reads as off, so asking for off changes nothing.
        QTest::newRow("no wish, unknown input, off") << '?' << 'X' << false << QStringList() << 'X' << "";
        // An existing wish outranks the input: it is already on, although the input still reads 0.
        QTest::newRow("wished on, on") << '0' << '1' << true << QStringList() << '1' << "";
        QTest::newRow("wished off, on") << '0' << '0' << true << QStringList { "wantedChanged(true)" } << '1' << "on";
    }

    void setWanted()
    {
        QFETCH(char, input);
        QFETCH(char, wish);
        QFETCH(bool, wanted);
        QFETCH(QStringList, signalList);
        QFETCH(char, wishAfter);
        QFETCH(QString, stamped);

        DigitalOutput output(nullptr);
        output.setCharValue(input);
        output.setCharWanted(wish);
        DigitalLineLog log(&output);
        Clock::setNow(m_later);
        output.setWanted(wanted);
        QCOMPARE(log.lines, signalList);
        QCOMPARE(output.charWanted(), wishAfter);
        QCOMPARE(output.wanted(), wanted);
        QCOMPARE(output.lastOnWish, stamped == "on" ? m_later : m_built);
        QCOMPARE(output.lastOffWish, stamped == "off" ? m_later : m_built);
    }

    void isSet_data()
    {
        QTest::addColumn<QString>("inputs");
        QTest::addColumn<char>("wish");
        QTest::addColumn<bool>("isSet");

        QTest::newRow("no wish") << "0" << 'X' << true;
        QTest::newRow("reached on") << "1" << '1' << true;
        QTest::newRow("not yet on") << "0" << '1' << false;
        // A line that was never known reads as false, which matches the wish for off.
        QTest::newRow("off, never known") << "" << '0' << true;
        // The 1 before the '?' still counts as the reading, so off is not reached, while the wish
        // for on in the next row is.
        QTest::newRow("off, unknown after 1") << "1?" << '0' << false;
        QTest::newRow("on, unknown after 1") << "1?" << '1' << true;
    }

    void isSet()
    {
        QFETCH(QString, inputs);
        QFETCH(char, wish);
        QFETCH(bool, isSet);

        DigitalOutput output(nullptr);
        for (const QChar c : inputs)
            output.setCharValue(c.toLatin1());
        output.setCharWanted(wish);
        QCOMPARE(output.isSet(), isSet);
        // Starts as the opposite of the expected result, so a call that did not write its return
        // value would fail the comparison.
        bool viaSlot = !isSet;
        // Calls by name through the meta-object, which requires isSet() to stay a slot or
        // otherwise invokable.
        QVERIFY(QMetaObject::invokeMethod(&output, "isSet", Q_RETURN_ARG(bool, viaSlot)));
        QCOMPARE(viaSlot, isSet);
    }
};

QTEST_GUILESS_MAIN(TestDigitalOutput)
#include "tst_digitaloutput.moc"
