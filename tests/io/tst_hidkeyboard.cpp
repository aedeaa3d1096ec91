/*
 * Feeds HIDKeyboard with raw input event records through a FIFO and checks the text lines it
 * emits. record() and typed() build the bytes, and EventPipe holds the FIFO and its writing end.
 * The keyboard opens the reading end in setAddress(), which has to come before openWriter(). Tests
 * wait for pending() to reach 0 to know that everything sent was read, and the waiting macros keep
 * the event loop running meanwhile. The remaining tests cover the key table, closing and
 * reopening, a device on descriptor 0 and overlong lines.
 */
#include "io/peripherals/hidkeyboard.h"
#include "registry/objectmodel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Key
{
    quint16 code;
    qint32 value; // 1 press, 2 auto-repeat, 0 release
    // 1 is the key event type of the Linux input layer, so record({ 2, 1 }) is a press of code 2,
    // and record({ 0, 0, 0 }) is a synchronisation record.
    quint16 type = 1;
};

// One 24-byte input event record as a 64-bit kernel writes it.
QByteArray record(const Key &key)
{
    // Laid out by offset in native byte order: seconds at 0, microseconds at 8, type at 16, code
    // at 18 and value at 20, which fills 8 + 8 + 2 + 2 + 4 = 24 bytes.
    QByteArray bytes(24, '\0');
    const qint64 seconds = 1700000000;
    const qint64 micros = 123456;
    std::memcpy(bytes.data(), &seconds, 8);
    std::memcpy(bytes.data() + 8, &micros, 8);
    std::memcpy(bytes.data() + 16, &key.type, 2);
    std::memcpy(bytes.data() + 18, &key.code, 2);
    std::memcpy(bytes.data() + 20, &key.value, 4);
    return bytes;
}

// Press, auto-repeat and release of each key, with the synchronisation records a keyboard sends.
QByteArray typed(const QList<quint16> &codes)
{
    QByteArray bytes;
    // Each code becomes five records, 120 bytes. The expected lines hold one character per key, so
    // press, auto-repeat and release together must add it just once.
    for (quint16 code : codes) {
        bytes += record({ code, 1 });
        bytes += record({ 0, 0, 0 });
        bytes += record({ code, 2 });
        bytes += record({ code, 0 });
        bytes += record({ 0, 0, 0 });
    }
    return bytes;
}

// Global because a Qt message handler is a plain function and cannot carry its own state. Clear it
// before use.
QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages << message;
}

} // namespace

Q_DECLARE_METATYPE(QList<quint16>)

// A FIFO that stands in for an input event device; the test is the writer.
class EventPipe
{
public:
    EventPipe()
        : path(dir.filePath(QStringLiteral("event-kbd")))
    {
        ::mkfifo(path.toLocal8Bit().constData(), 0600);
    }
    ~EventPipe() { closeWriter(); }

    // Only after the reader has opened, so the open does not block.
    bool openWriter()
    {
        // With O_NONBLOCK this open fails at once when nobody has the FIFO open for reading, so a
        // wrong order shows up as false and not as a hang.
        writer = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    }
    void closeWriter()
    {
        if (writer >= 0)
            ::close(writer);
        // Marks the end as closed, so the destructor does not close the same number again after a
        // test has done so itself.
        writer = -1;
    }
    // A short write also counts as failure. The descriptor is non-blocking, so data beyond the
    // free room in the FIFO makes this false instead of waiting.
    bool send(const QByteArray &bytes) { return ::write(writer, bytes.constData(), bytes.size()) == bytes.size(); }
    int pending() const
    {
        // Stays -1 if the request fails, so a failure cannot pass for an empty pipe.
        int count = -1;
        ::ioctl(writer, FIONREAD, &count);
        return count;
    }

    // Declared before path, whose initialiser uses it. The directory takes the FIFO with it when
    // the object is destroyed.
    QTemporaryDir dir;
    QString path;
    int writer = -1;
};

class TestHIDKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void keyTable_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("text");

        // Codes inside the table that have no printable text give a space, unlike codes beyond it,
        // which give an empty string.
        QTest::newRow("reserved") << 0 << false << " ";
        QTest::newRow("escape") << 1 << false << " ";
        QTest::newRow("1") << 2 << false << "1";
        QTest::newRow("9") << 10 << false << "9";
        QTest::newRow("0") << 11 << false << "0";
        // Shift changes letters only; digits come out the same.
        QTest::newRow("shifted digit unchanged") << 2 << true << "1";
        QTest::newRow("minus") << 12 << false << "-";
        QTest::newRow("equal") << 13 << false << "=";
        QTest::newRow("backspace") << 14 << false << " ";
        QTest::newRow("q") << 16 << false << "q";
        QTest::newRow("P with shift") << 25 << true << "P";
        // Square brackets are read as round ones, which the line test below relies on too.
        QTest::newRow("left bracket") << 26 << false << "(";
        QTest::newRow("right bracket") << 27 << false << ")";
        QTest::newRow("left control") << 29 << false << " ";
        QTest::newRow("a") << 30 << false << "a";
        QTest::newRow("L with shift") << 38 << true << "L";
        QTest::newRow("semicolon") << 39 << false << ";";
        QTest::newRow("apostrophe") << 40 << false << "'";
        QTest::newRow("grave") << 41 << false << "`";
        QTest::newRow("backslash") << 43 << false << "\\";
        QTest::newRow("z") << 44 << false << "z";
        QTest::newRow("M with shift") << 50 << true << "M";
        QTest::newRow("comma") << 51 << false << ",";
        QTest::newRow("slash") << 53 << false << "/";
        QTest::newRow("right shift") << 54 << false << " ";
        QTest::newRow("keypad asterisk") << 55 << false << "*";
        QTest::newRow("space bar") << 57 << false << " ";
        QTest::newRow("scroll lock") << 70 << false << " ";
        QTest::newRow("keypad 7") << 71 << false << "7";
        QTest::newRow("keypad minus") << 74 << false << "-";
        QTest::newRow("keypad 5") << 76 << false << "5";
        QTest::newRow("keypad plus") << 78 << false << "+";
        QTest::newRow("keypad 3") << 81 << false << "3";
        QTest::newRow("keypad 0") << 82 << false << "0";
        QTest::newRow("keypad dot") << 83 << false << ".";
        QTest::newRow("89") << 89 << false << " ";
        // A string of one zero character, which is not the same as the empty string expected for
        // code 96.
        QTest::newRow("90 is the zero character") << 90 << false << QString(QChar(0));
        QTest::newRow("keypad enter, beyond the table") << 96 << false << "";
        QTest::newRow("far beyond the table") << 300 << false << "";
    }

    void keyTable()
    {
        QFETCH(int, code);
        QFETCH(bool, shift);
        QFETCH(QString, text);
        QCOMPARE(HIDKeyboard::keyText(code, shift), text);
    }

    void linesFromEvents_data()
    {
        QTest::addColumn<QByteArray>("events");
        QTest::addColumn<QStringList>("lines");

        // Codes 2, 3 and 4 are the digits 1, 2 and 3, and code 28 is Enter, which ends the line
        // without adding text.
        QTest::newRow("digits") << typed({ 2, 3, 4, 28 }) << QStringList { "123" };
        QTest::newRow("lower-case letters") << typed({ 35, 18, 38, 38, 24, 28 }) << QStringList { "hello" };
        // Shift (42) goes down, "a" and "s" give "AS", the auto-repeat of Shift must not end it,
        // so "d" gives "D", and after the release "f" stays lower case.
        QTest::newRow("shift held") << QByteArray(record({ 42, 1 }) + typed({ 30, 31 }) + record({ 42, 2 })
                                                  + typed({ 32 }) + record({ 42, 0 }) + typed({ 33, 28 }))
                                    << QStringList { "ASDf" };
        QTest::newRow("brackets and space") << typed({ 26, 57, 27, 28 }) << QStringList { "( )" };
        QTest::newRow("two lines in one read") << typed({ 2, 28, 3, 28 }) << QStringList { "1", "2" };
        // Enter alone still emits a line, an empty one.
        QTest::newRow("empty line") << typed({ 28 }) << QStringList { "" };
        QTest::newRow("keys beyond the table add nothing") << typed({ 2, 96, 100, 3, 28 }) << QStringList { "12" };
        // The three records have types 4, 5 and 2 with value 0. If the type were ignored they
        // would count as releases of codes 4, 5 and 2, and the line would read "3414".
        QTest::newRow("other event types skipped")
            << QByteArray(record({ 4, 0, 4 }) + record({ 5, 0, 1 + 1 }) + record({ 2, 0, 3 }) + typed({ 5, 28 }))
            << QStringList { "4" };
    }

    void linesFromEvents()
    {
        QFETCH(QByteArray, events);
        QFETCH(QStringList, lines);

        EventPipe pipe;
        HIDKeyboard keyboard;
        QSignalSpy lineInput(&keyboard, &HIDKeyboard::lineInput);
        QSignalSpy returnPressed(&keyboard, &HIDKeyboard::returnPressed);
        keyboard.setAddress(pipe.path);
        QVERIFY(keyboard.isOpen());
        QVERIFY(pipe.openWriter());
        QVERIFY(pipe.send(events));
        QTRY_COMPARE_WITH_TIMEOUT(lineInput.count(), lines.size(), 60000);
        // The last line can be out before the records behind its Enter are read, so the pipe is
        // drained before the results are compared.
        QTRY_COMPARE_WITH_TIMEOUT(pipe.pending(), 0, 60000);
        QStringList got;
        for (const QList<QVariant> &arguments : lineInput)
            got << arguments.at(0).toString();
        QCOMPARE(got, lines);
        // Lines read from the device are reported through lineInput alone.
        QCOMPARE(returnPressed.count(), 0);
    }

    void partialRecordIsDropped()
    {
        EventPipe pipe;
        HIDKeyboard keyboard;
        QSignalSpy lineInput(&keyboard, &HIDKeyboard::lineInput);
        keyboard.setAddress(pipe.path);
        QVERIFY(pipe.openWriter());
        // Ten of the 24 bytes of a record, as a torn read would deliver them.
        QVERIFY(pipe.send(record({ 2, 0 }).left(10)));
        // The fragment has to be read by itself. Left in the pipe, it would join the next write
        // and shift every following record by ten bytes.
        QTRY_COMPARE_WITH_TIMEOUT(pipe.pending(), 0, 60000);
        QVERIFY(pipe.send(typed({ 6, 28 })));
        QVERIFY(lineInput.wait(60000));
        QCOMPARE(lineInput.at(0).at(0).toString(), QStringLiteral("5"));
        QVERIFY(keyboard.isOpen());
    }

    void disconnectAndReopen()
    {
        EventPipe pipe;
        HIDKeyboard keyboard;
        keyboard.setObjectName(QStringLiteral("kbd"));
        QSignalSpy lineInput(&keyboard, &HIDKeyboard::lineInput);
        QSignalSpy closed(&keyboard, &HIDKeyboard::closed);
        QSignalSpy opened(&keyboard, &HIDKeyboard::opened);
        QSignalSpy isOpen(&keyboard, &HIDKeyboard::isOpenChanged);
        keyboard.setAddress(pipe.path);
        // No event loop has run yet, so the open happens inside setAddress() itself.
        QCOMPARE(opened.count(), 1);
        QVERIFY(pipe.openWriter());
        // No Enter follows, so "12" stays in the keyboard's line buffer across the disconnect.
        QVERIFY(pipe.send(typed({ 2, 3 })));
        QTRY_COMPARE_WITH_TIMEOUT(pipe.pending(), 0, 60000);

        // Expected messages are announced before the step that causes them, and a missing one
        // fails the test.
        QTest::ignoreMessage(QtWarningMsg, "\"kbd\" procitano 0 podataka, USB disconnect?? ");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"kbd\" : Zatvaram uredjaj  \".*event-kbd\"$"));
        // Closing the only writer gives the reader an end of file, a read of 0 bytes, which the
        // keyboard takes as an unplugged device.
        pipe.closeWriter();
        QVERIFY(closed.wait(60000));
        QVERIFY(!keyboard.isOpen());
        QCOMPARE(isOpen.last().at(0).toBool(), false);

        // The reopen timer brings it back after 5 s.
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(opened.wait(60000));
        // The clock starts only after the closed signal has been waited for, so part of the
        // interval may already be gone; the 500 ms allow for that and for timer inaccuracy.
        QVERIFY(elapsed.elapsed() >= HIDKeyboard::reopenInterval - 500);
        QVERIFY(keyboard.isOpen());
        QCOMPARE(opened.count(), 2);
        QCOMPARE(closed.count(), 1);
        // Once the device is open again the timer must rest, or it would go on trying to open it.
        QVERIFY(!keyboard.findChild<QTimer *>()->isActive());

        // The line typed before the disconnect is kept.
        QVERIFY(pipe.openWriter());
        // Code 4 adds "3" to the "12" typed earlier, and Enter sends the whole line "123".
        QVERIFY(pipe.send(typed({ 4, 28 })));
        QVERIFY(lineInput.wait(60000));
        QCOMPARE(lineInput.at(0).at(0).toString(), QStringLiteral("123"));
    }

    void openFailureRetries()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("none-event-kbd"));
        HIDKeyboard keyboard;
        keyboard.setObjectName(QStringLiteral("kbd"));
        QSignalSpy isOpen(&keyboard, &HIDKeyboard::isOpenChanged);
        QSignalSpy closed(&keyboard, &HIDKeyboard::closed);
        // The message names the device path and explains how to grant access, so a change to its
        // wording has to be made here as well.
        QTest::ignoreMessage(
            QtCriticalMsg,
            QRegularExpression("^\"kbd\" Ne moze se otvoriti  \".*none-event-kbd\" \n za privremeni "
                               "pristup moze se poslati komanda:\n sudo chmod a\\+r .*none-event-kbd\n "
                               "za stalni pristup potrebno je podesiti udev rules\\.\\.\\. npr kao root "
                               "kreirati\n/etc/udev/rules\\.d/99-input\\.rules:KERNEL==\"event\\*\", "
                               "NAME=\"input/%k\", MODE=\"660\", GROUP=\"input\"\ni postati clan "
                               "grupe input$"));
        keyboard.setAddress(missing);
        QCOMPARE(isOpen.count(), 1);
        QCOMPARE(isOpen.at(0).at(0).toBool(), false);
        // A failed open reports itself like a closed device, although opened was never signalled,
        // and starts the reopen timer.
        QCOMPARE(closed.count(), 1);
        QTimer *reopen = keyboard.findChild<QTimer *>();
        QVERIFY(reopen->isActive());
        QCOMPARE(reopen->interval(), 5000);
    }

    void sameAddressOpensOnce()
    {
        EventPipe pipe;
        HIDKeyboard keyboard;
        QSignalSpy address(&keyboard, &HIDKeyboard::addressChanged);
        capturedMessages.clear();
        // Messages are collected rather than expected one by one, because the test counts how
        // often the open is logged. The previous handler is put back before the first check, which
        // could leave the function early.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        keyboard.setAddress(pipe.path);
        keyboard.setAddress(pipe.path);
        qInstallMessageHandler(previous);
        QCOMPARE(address.count(), 1);
        QCOMPARE(capturedMessages.filter(QStringLiteral("otvaram uredjaj")).size(), 1);
        // A FIFO answers neither the grab nor the name request.
        QVERIFY(capturedMessages.contains(QStringLiteral("\"\" \"Nepoznat uredjaj\"")));
    }

    void closeNeverOpened()
    {
        HIDKeyboard keyboard;
        keyboard.setObjectName(QStringLiteral("kbd"));
        QSignalSpy isOpen(&keyboard, &HIDKeyboard::isOpenChanged);
        QSignalSpy closed(&keyboard, &HIDKeyboard::closed);
        QTest::ignoreMessage(QtWarningMsg, "\"kbd\" : Zatvaram uredjaj  \"\"");
        // The first close() signals even though nothing was open, and it starts the reopen timer.
        keyboard.close();
        QCOMPARE(isOpen.count(), 1);
        QCOMPARE(closed.count(), 1);
        QVERIFY(keyboard.findChild<QTimer *>()->isActive());
        QTest::ignoreMessage(QtWarningMsg, "\"kbd\" : Zatvaram uredjaj  \"\"");
        // Closing again still logs the warning, but the signal count must stay at one.
        keyboard.close();
        QCOMPARE(closed.count(), 1);
    }

    void descriptorZeroIsValid()
    {
        EventPipe pipe;
        // open() returns the lowest free descriptor, so closing 0 makes the keyboard's device get
        // number 0, a valid value that code testing for "greater than zero" would reject. The copy
        // allows standard input to be restored.
        const int savedInput = ::dup(0);
        QVERIFY(savedInput >= 0);
        ::close(0);
        HIDKeyboard keyboard;
        QSignalSpy lineInput(&keyboard, &HIDKeyboard::lineInput);
        keyboard.setAddress(pipe.path);
        // Confirms through /proc that descriptor 0 really is the FIFO; otherwise the test would
        // prove nothing.
        const bool gotZero = QFileInfo(QStringLiteral("/proc/self/fd/0")).symLinkTarget() == pipe.path;
        const bool open = keyboard.isOpen();
        bool line = false;
        if (open && pipe.openWriter() && pipe.send(typed({ 9, 28 })))
            line = lineInput.wait(5000);
        // Standard input is restored before any QVERIFY, since a failing one returns at once and
        // would leave the process without it. That is why the results are kept in variables until
        // here.
        keyboard.close();
        ::dup2(savedInput, 0);
        ::close(savedInput);
        QVERIFY(gotZero);
        QVERIFY(open);
        QVERIFY(line);
        QCOMPARE(lineInput.at(0).at(0).toString(), QStringLiteral("8"));
    }

    void overlongLineIsDropped()
    {
        EventPipe pipe;
        HIDKeyboard keyboard;
        keyboard.setObjectName(QStringLiteral("kbd"));
        QSignalSpy lineInput(&keyboard, &HIDKeyboard::lineInput);
        keyboard.setAddress(pipe.path);
        QVERIFY(pipe.openWriter());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"kbd\" linija duza od 4096"));
        const QByteArray release = record({ 2, 0 });
        // With a limit of 4096 the loop runs for 0, 1000, 2000, 3000 and 4000, which makes 5000
        // characters without an Enter.
        for (int sent = 0; sent < HIDKeyboard::maxLine + 10; sent += 1000) {
            // A release alone is enough to add a character. A batch is 24000 bytes, and waiting
            // until it is read keeps the FIFO from filling up.
            QVERIFY(pipe.send(release.repeated(1000)));
            QTRY_COMPARE_WITH_TIMEOUT(pipe.pending(), 0, 60000);
        }
        // The first Enter ends the overlong line and must emit nothing; the next key and Enter
        // give "2", showing that the keyboard has recovered.
        QVERIFY(pipe.send(typed({ 28, 3, 28 })));
        QTRY_COMPARE_WITH_TIMEOUT(lineInput.count(), 1, 60000);
        QCOMPARE(lineInput.at(0).at(0).toString(), QStringLiteral("2"));
    }

    void configuredByName()
    {
        EventPipe pipe;
        ObjectModel::instance()->registerMetaObject(&HIDKeyboard::staticMetaObject);
        QScopedPointer<QObject> object(ObjectModel::newObject(QStringLiteral("HIDKeyboard")));
        auto *keyboard = qobject_cast<HIDKeyboard *>(object.data());
        QVERIFY(keyboard);
        QVERIFY(!keyboard->isOpen());
        // Setting the address property is what opens the device, so the keyboard is closed before
        // this call and open after it.
        ObjectModel::instance()->init(keyboard, QStringLiteral("address=") + pipe.path);
        QCOMPARE(keyboard->address(), pipe.path);
        QVERIFY(keyboard->isOpen());
    }
};

QTEST_GUILESS_MAIN(TestHIDKeyboard)
#include "tst_hidkeyboard.moc"
