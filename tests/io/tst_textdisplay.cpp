/*
 * Checks how TextDisplay composes its text, which signals it sends and in what order, and how it
 * handles answers. A number, a text and two colours become one string, which goes out as UTF-8.
 * textOn holds what the sign is taken to show: without feedback it follows the text sent, with
 * feedback it waits for complete lines passed to read(). Some tests go through the shared
 * ObjectModel instance, so its pathMap is emptied after each test.
 */
#include "fakedevice.h"
#include "io/peripherals/textdisplay.h"
#include "registry/objectmodel.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

// Signals of a display in the order they came.
class DisplayLog : public QObject
{
public:
    // The log is the context object of the connections, so they end when it is destroyed. Both
    // objects live in one thread, so the handlers run at once and the list keeps the order of
    // emission.
    explicit DisplayLog(TextDisplay *display)
    {
        connect(display, &TextDisplay::stop, this, [this] { events << QStringLiteral("stop"); });
        connect(display, &TextDisplay::go, this, [this] { events << QStringLiteral("go"); });
        connect(display, &TextDisplay::textChanged, this, [this](const QString &t) { events << "text " + t; });
        connect(display, &TextDisplay::sent, this,
                [this](const QByteArray &b) { events << "sent " + QString::fromUtf8(b); });
        connect(display, &TextDisplay::textOnChanged, this, [this](const QString &t) { events << "on " + t; });
    }
    // An entry is the signal's word followed by its argument if it has one, for example "sent 12
    // AB #0F0#111".
    QStringList events;
};

class TestTextDisplay : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this after every test and data row. A registered port lives on its test's stack,
    // so its entry must not outlast the test.
    void cleanup() { ObjectModel::instance()->pathMap.clear(); }

    void newDisplayShowsStop()
    {
        TextDisplay display;
        QCOMPARE(display.text(), QStringLiteral(" * STOP#F00#000"));
        // Three characters for the number, four for the text and four for each colour: 3 + 4 + 8 =
        // 15.
        QCOMPARE(display.text().size(), 15);
        QCOMPARE(display.intValue(), -1);
        QCOMPARE(display.textOn(), display.text());
        QCOMPARE(display.connected(), true);
        // The columns do not limit the composed text, which is 15 characters long here.
        QCOMPARE(display.cols(), 8);
        QCOMPARE(display.rows(), 1);
        QCOMPARE(display.interval(), 0);
        QCOMPARE(display.feedback(), false);
        QVERIFY(display.qt_metacast("IODevice"));
        QVERIFY(display.qt_metacast(IODevice_iid));
    }

    void compose_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("composed");
        QTest::addColumn<QString>("signal");

        // The number fills three characters: 5 gives " 5 " and 12 gives "12 ". The text is centred
        // in four, with an odd space going to the left: P gives "  P ", AB gives " AB " and ABC
        // gives " ABC".
        QTest::newRow("one digit, one letter") << 5 << "P"
                                               << " 5   P #0F0#111"
                                               << "go";
        QTest::newRow("two digits, two letters") << 12 << "AB"
                                                 << "12  AB #0F0#111"
                                                 << "go";
        QTest::newRow("three digits, three letters") << 123 << "ABC"
                                                     << "123 ABC#0F0#111"
                                                     << "go";
        // The widths are minimums, so nothing is cut: 5 + 6 + 8 makes 19 characters.
        QTest::newRow("long fields stay whole") << 12345 << "LIJEVO"
                                                << "12345LIJEVO#0F0#111"
                                                << "go";
        // Zero leaves the number field blank, giving seven spaces before the colours, and raises
        // neither go nor stop.
        QTest::newRow("zero, no text") << 0 << ""
                                       << "       #0F0#111"
                                       << "";
        QTest::newRow("zero with text") << 0 << "PUNO"
                                        << "   PUNO#0F0#111"
                                        << "";
        // A negative number is shown as a star, while intValue still returns -7.
        QTest::newRow("negative") << -7 << "X"
                                  << " *   X #0F0#111"
                                  << "";
        // The word stop is found in either case and anywhere in the text. It wins over the
        // positive number 3, which would otherwise raise go.
        QTest::newRow("stop in lower case") << 3 << "stop"
                                            << " 3 stop#0F0#111"
                                            << "stop";
        QTest::newRow("stop inside a longer text") << 0 << "xStOpx"
                                                   << "   xStOpx#0F0#111"
                                                   << "stop";
    }

    void compose()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        QFETCH(QString, composed);
        QFETCH(QString, signal);

        TextDisplay display;
        DisplayLog log(&display);
        display.setText(number, text, QStringLiteral("#0F0"), QStringLiteral("#111"));
        QCOMPARE(display.text(), composed);
        QCOMPARE(display.intValue(), number);
        // The whole list is compared, so an extra or reordered signal fails too. go or stop comes
        // before the text signals, and textOn changes last, after the send. The log was attached
        // after construction, so nothing from the constructor is in it.
        QStringList expected { "text " + composed, "sent " + composed, "on " + composed };
        if (!signal.isEmpty())
            expected.prepend(signal);
        QCOMPARE(log.events, expected);
    }

    void composeShortForms_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("composed");
        QTest::addColumn<int>("intValue");

        QTest::newRow("number and text") << "setText(5,P)"
                                         << " 5   P #FFF#000" << 5;
        // %23 is the percent-encoded #, so the colour arrives as #F00, and the second colour keeps
        // its default #000.
        QTest::newRow("with font colour") << "setText(2,AB,%23F00)"
                                          << " 2  AB #F00#000" << 2;
        QTest::newRow("int value zero") << "intValue=0"
                                        << "       #FFF#000" << 0;
        QTest::newRow("int value 12") << "intValue=12"
                                      << "12     #FFF#000" << 12;
        // The calls run from left to right, so setStop replaces the 4 with -1.
        QTest::newRow("stop") << "setIntValue(4);setStop()"
                              << " * STOP#F00#000" << -1;
    }

    void composeShortForms()
    {
        QFETCH(QString, config);
        QFETCH(QString, composed);
        QFETCH(int, intValue);

        TextDisplay display;
        // Goes through configuration text instead of direct calls, so finding the setter and
        // converting its arguments are covered as well.
        ObjectModel::instance()->init(&display, config);
        QCOMPARE(display.text(), composed);
        QCOMPARE(display.intValue(), intValue);
    }

    void sameTextSendsOnce()
    {
        TextDisplay display;
        QSignalSpy sent(&display, &TextDisplay::sent);
        QSignalSpy changed(&display, &TextDisplay::textChanged);
        display.setText(QStringLiteral("IZLAZ"));
        display.setText(QStringLiteral("IZLAZ"));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(changed.count(), 1);
        // The form with one argument sends the text as given, without number field, padding or
        // colours.
        QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("IZLAZ"));
    }

    void textGoesDownAsUtf8()
    {
        FakeDevice port;
        // Has to come before connectIO, which is given only the path.
        ObjectModel::instance()->registerObject(QStringLiteral("/display-port"), &port);
        TextDisplay display;
        display.connectIO(QStringLiteral("/display-port"));
        display.setText(QString::fromUtf8("Šank"));
        // Š is the two bytes C5 A0 in UTF-8. The literal is split because the hex escape would
        // otherwise take the a of ank as another digit.
        QCOMPARE(port.written(),
                 QByteArray("\xc5\xa0"
                            "ank"));
        // Sends the unchanged text again, which a repeated setText does not do.
        display.repaint();
        QCOMPARE(port.writes().size(), 2);
        QCOMPARE(display.txCount, qint64(0));
    }

    void colsBlankTheDisplay()
    {
        TextDisplay display;
        QSignalSpy cols(&display, &TextDisplay::colsChanged);
        display.setCols(16);
        QCOMPARE(cols.count(), 1);
        // Changing the columns replaces the initial STOP text with one space per column.
        QCOMPARE(display.text(), QString(16, QLatin1Char(' ')));
        display.setCols(16);
        QCOMPARE(cols.count(), 1);

        QSignalSpy rows(&display, &TextDisplay::rowsChanged);
        display.setRows(2);
        display.setRows(2);
        QCOMPARE(rows.count(), 1);
        // The length follows the columns alone: two rows still give 16 spaces, not 32.
        QCOMPARE(display.text(), QString(16, QLatin1Char(' ')));
    }

    void answers_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("textOn");
        // Expected number of textOnChanged signals over all chunks of the row.
        QTest::addColumn<int>("changes");

        using Chunks = QList<QByteArray>;
        QTest::newRow("one line") << Chunks { "ABC\n" } << "ABC" << 1;
        // Both lines arrive in one read, so only the last is taken and there is one change.
        QTest::newRow("last of two lines") << Chunks { "ABC\nDEF\n" } << "DEF" << 1;
        // DE is held back until F and the line end arrive. ABC and DEF come from separate reads,
        // which makes two changes.
        QTest::newRow("rest waits for the next chunk") << Chunks { "ABC\nDE", "F\n" } << "DEF" << 2;
        QTest::newRow("unfinished line only") << Chunks { "ABC" } << "" << 0;
        QTest::newRow("carriage return kept") << Chunks { "ABC\r\n" } << "ABC\r" << 1;
        // The length is given because the constructor would otherwise stop at the zero byte and
        // lose the line end.
        QTest::newRow("zero byte ends the text") << Chunks { QByteArray("AB\0C\n", 5) } << "AB" << 1;
        QTest::newRow("UTF-8") << Chunks { "\xc5\xa0"
                                           "ank\n" }
                               << QString::fromUtf8("Šank") << 1;
        QTest::newRow("empty line clears") << Chunks { "ABC\n", "\n" } << "" << 2;
        // A complete line past the bound counts as much as one that came bit by bit: it is dropped.
        const QByteArray longest(TextDisplay::maxAnswer, 'x');
        // The line end does not count towards the bound, so exactly maxAnswer bytes still pass.
        // One more byte, as in the next rows, drops the line.
        QTest::newRow("longest line kept") << Chunks { longest + "\n" } << QString::fromLatin1(longest) << 1;
        QTest::newRow("overlong last line dropped") << Chunks { "ABC\n" + longest + "x\n" } << "ABC" << 1;
        QTest::newRow("overlong line before a short one") << Chunks { longest + "x\nOK\n" } << "OK" << 1;
        QTest::newRow("only an overlong line") << Chunks { longest + "x\n" } << "" << 0;
    }

    void answers()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, textOn);
        QFETCH(int, changes);

        TextDisplay display;
        display.setFeedback(true);
        // A new display starts with the STOP text here. Clearing it before the spies exist lets
        // rows that expect an empty text and no changes work.
        display.setTextOn(QString());
        QSignalSpy on(&display, &TextDisplay::textOnChanged);
        QSignalSpy received(&display, &TextDisplay::received);
        display.setText(QStringLiteral("XYZ"));
        // With feedback on, sending a text must not touch textOn.
        QCOMPARE(display.textOn(), QString());
        for (const QByteArray &chunk : chunks)
            display.read(chunk);
        QCOMPARE(display.textOn(), textOn);
        QCOMPARE(on.count(), changes);
        // received passes on each raw chunk, whether or not it completes a line.
        QCOMPARE(received.count(), chunks.size());
        QCOMPARE(received.at(0).at(0).toByteArray(), chunks.at(0));
    }

    void overlongAnswerIsDropped()
    {
        TextDisplay display;
        display.setObjectName(QStringLiteral("sign"));
        display.setFeedback(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"sign\" odgovor duzi od 4096"));
        display.read(QByteArray(3000, 'a'));
        // 3000 + 3000 passes 4096 with no line end in sight, so the warning comes here. The 100
        // bytes of the next read still belong to the dropped line, and OK is the first line that
        // counts.
        display.read(QByteArray(3000, 'b'));
        display.read(QByteArray(100, 'c') + "\nOK\n");
        QCOMPARE(display.textOn(), QStringLiteral("OK"));

        // An overlong unfinished line after a complete one.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"sign\" odgovor duzi od 4096"));
        display.read("NEXT\n" + QByteArray(5000, 'd'));
        QCOMPARE(display.textOn(), QStringLiteral("NEXT"));
        // dd ends the line that was already dropped, so LAST is the next answer taken.
        display.read("dd\nLAST\n");
        QCOMPARE(display.textOn(), QStringLiteral("LAST"));
    }

    void intervalRepeats()
    {
        TextDisplay display;
        QSignalSpy interval(&display, &TextDisplay::intervalChanged);
        QSignalSpy sent(&display, &TextDisplay::sent);
        display.setInterval(20);
        QCOMPARE(interval.count(), 1);
        // The text is not changed after the spy is attached, so these sends come from the timer.
        // Two of them show that it repeats.
        QTRY_VERIFY_WITH_TIMEOUT(sent.count() >= 2, 60000);
        QCOMPARE(sent.last().at(0).toByteArray(), display.text().toUtf8());

        display.setInterval(20);
        QCOMPARE(interval.count(), 1);

        // After setInterval(0) nothing repeats while a second display repaints several times.
        display.setInterval(0);
        QCOMPARE(interval.count(), 2);
        QCOMPARE(display.interval(), 0);
        // Forgets the sends made before the timer was stopped, so the final zero covers only the
        // time after it.
        sent.clear();
        TextDisplay reference;
        QSignalSpy referenceSent(&reference, &TextDisplay::sent);
        reference.setInterval(20);
        // The reference has the same 20 ms period and serves as the clock: three of its repaints
        // leave time for a timer still running in the first display to show itself.
        QTRY_VERIFY_WITH_TIMEOUT(referenceSent.count() >= 3, 60000);
        QCOMPARE(sent.count(), 0);
    }

    void intervalTimerThatCannotStart()
    {
        // A thread without an event loop cannot run timers.
        bool ok = false;
        // Expected before the thread starts, which may log at once.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QObject::startTimer"));
        QTest::ignoreMessage(QtCriticalMsg, "\"sign\"  ne moze se pokrenuti tajmer");
        std::thread worker([&ok] {
            // Built inside the worker because a timer belongs to the thread its object lives in.
            TextDisplay display;
            display.setObjectName(QStringLiteral("sign"));
            display.setInterval(500);
            // A failed start must leave the interval at 0 and not the requested 500, so the
            // property does not promise repeats. The result is carried out in ok and checked in
            // the test's own thread after the join.
            ok = display.interval() == 0;
        });
        worker.join();
        QVERIFY(ok);
    }
};

// A core application is enough, since the timers need an event loop but no window system.
QTEST_GUILESS_MAIN(TestTextDisplay)
#include "tst_textdisplay.moc"
