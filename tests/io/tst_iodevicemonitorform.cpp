/*
 * Checks the window that logs a device's traffic and lets a user inject bytes in either direction.
 * Traffic comes from a FakeDevice, and Clock is set to fixed times so that stamps and the joining
 * of chunks into lines can be compared exactly. A chunk goes from the device's signal into the log
 * widget and, if the box for its direction is ticked, out through logData as well. Injected text
 * takes the opposite way: the line edit and its mode give the bytes, the device records them and
 * its signals bring them back into the log.
 */
#include "core/clock.h"
#include "fakedevice.h"
#include "formwidgets.h"
#include "io/forms/iodevicemonitorform.h"
#include "io/ports/tcp/tcpsocket.h"
#include "registry/objectmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

namespace {

// A port class whose own name lacks the letters that pick the network icon.
class LinkPort : public TcpSocket
{
    Q_OBJECT
};

// Base time of the log tests. Its 789 ms make offsets carry into the seconds: 300 ms later is
// 12:34:57.089.
const QDateTime noon(QDate(2024, 5, 6), QTime(12, 34, 56, 789));

// The lines of the log, blank ones left out.
QStringList logLines(IODeviceMonitorForm &form)
{
    // The form starts each log line with a line break, so the text begins with an empty part that
    // has to be skipped. U+2029 is accepted as a break too.
    return child<QTextEdit>(form, "log")
        ->toPlainText()
        .split(QRegularExpression(QStringLiteral("[\r\n\u2029]+")), Qt::SkipEmptyParts);
}

// Icons cannot be compared directly, so they are drawn at one size and in one pixel format. Two
// missing resources would both give null images and compare equal, which is why the tests also
// check that an image is not null.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The mode is an index into the box: 0 CRLF, 1 CR, 2 LF, 3 HEX and 4 the dash, which adds nothing.
// It is chosen before Return, because Return sends the line at once. The field name is wrapped in
// a QByteArray since comparing two char pointers would compare addresses.
void press(IODeviceMonitorForm &form, const char *field, int mode, const QString &text)
{
    child<QComboBox>(form, field == QByteArray("write") ? "writeMode" : "readMode")->setCurrentIndex(mode);
    auto *line = child<QLineEdit>(form, field);
    line->setText(text);
    QTest::keyClick(line, Qt::Key_Return);
}

} // namespace

class TestIODeviceMonitorForm : public QObject
{
    Q_OBJECT

private slots:
    // Clock and registry are shared by the whole process. A fixed time or a path to a local device
    // must not carry over into the next test or row.
    void cleanup()
    {
        Clock::reset();
        ObjectModel::instance()->pathMap.clear();
    }

    void atStart()
    {
        IODeviceMonitorForm form;
        QCOMPARE(form.objectName(), QStringLiteral("IODeviceMonitorForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Communication monitor"));
        QCOMPARE(form.size(), QSize(869, 503));
        QVERIFY(form.testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(iconImage(form.windowIcon()), iconImage(QIcon(QStringLiteral(":/RES/rs232.png"))));
        QVERIFY(!iconImage(form.windowIcon()).isNull());
        // The order matters, not just the texts, because other tests choose modes by index.
        const QStringList entry = { "CRLF", "CR", "LF", "HEX", "-" };
        for (const char *name : { "writeMode", "readMode", "logMode" }) {
            auto *box = child<QComboBox>(form, name);
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            QCOMPARE(items, (name == QByteArray("logMode") ? QStringList { "TEXT", "HEX", "DEC" } : entry));
            QCOMPARE(box->currentIndex(), 0);
        }
        QCOMPARE(child<QCheckBox>(form, "writeLog")->text(), QStringLiteral("Log TX"));
        QCOMPARE(child<QCheckBox>(form, "readLog")->text(), QStringLiteral("Log RX"));
        QCOMPARE(child<QPushButton>(form, "pushButton")->text(), QStringLiteral("clear"));
    }

    // The two directions treat a zero byte differently in text mode: received bytes lose it and go
    // on, sent bytes end there. Hex and decimal show it as 00 and 000. Arrays holding a zero byte
    // are given a length, as the constructor would otherwise stop at it.
    void shows_data()
    {
        QTest::addColumn<int>("logMode");
        QTest::addColumn<bool>("tx");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("text RX drops NUL") << 0 << false << QByteArray("A\0B", 3) << "12:34:56.789 <- AB";
        QTest::newRow("text TX stops at NUL") << 0 << true << QByteArray("A\0B", 3) << "12:34:56.789 -> A";
        QTest::newRow("text UTF-8") << 0 << false << QByteArray("Kr\xc4\x8dma") << "12:34:56.789 <- Kr\u010Dma";
        // The byte FF cannot occur in UTF-8, so it shows as the replacement character.
        QTest::newRow("text invalid UTF-8") << 0 << false << QByteArray("a\xff") << "12:34:56.789 <- a\uFFFD";
        QTest::newRow("text markup shown as typed")
            << 0 << true << QByteArray("<b>x</b>&lt;") << "12:34:56.789 -> <b>x</b>&lt;";
        // Hex puts a blank before each byte, which together with the blank after the arrow makes
        // two. Decimal puts three digits and then a blank, so its lines end in one.
        QTest::newRow("hex RX") << 1 << false << QByteArray("\x0a\xff") << "12:34:56.789 <-  0A FF";
        QTest::newRow("hex TX with NUL") << 1 << true << QByteArray("\x00\x7f", 2) << "12:34:56.789 ->  00 7F";
        QTest::newRow("dec TX") << 2 << true << QByteArray("\x07\xff") << "12:34:56.789 -> 007 255 ";
        QTest::newRow("dec RX") << 2 << false << QByteArray("\x00\x0a", 2) << "12:34:56.789 <- 000 010 ";
    }

    void shows()
    {
        QFETCH(int, logMode);
        QFETCH(bool, tx);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        IODeviceMonitorForm form;
        FakeDevice device;
        form.assignIODevice(&device);
        child<QComboBox>(form, "logMode")->setCurrentIndex(logMode);
        // Only the direction under test is ticked; logData is sent just for ticked directions.
        child<QCheckBox>(form, tx ? "writeLog" : "readLog")->setChecked(true);
        QSignalSpy logged(&form, &IODeviceMonitorForm::logData);
        // The stamp is taken when the bytes arrive, so the time must be set before the traffic.
        Clock::setNow(noon);
        if (tx)
            device.write(bytes);
        else
            device.feed(bytes);
        QCOMPARE(logLines(form), QStringList { line });
        QCOMPARE(logged.count(), 1);
        const QString text = logged.at(0).at(0).toString();
        // logData carries the line break in front of the stamp. Cutting off these two characters
        // leaves the same text as the log shows.
        QVERIFY(text.startsWith(QStringLiteral("\r\n12:34:56.789 ")));
        QCOMPARE(text.mid(2), line);
    }

    // A chunk joins the current line if it has the same direction and comes at most 100 ms after
    // the previous chunk. Otherwise it starts a new line with its own stamp.
    void lines_data()
    {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<QString>("directions");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("RX 50 ms apart") << QList<int> { 0, 50 } << "rr" << QStringList { "12:34:56.789 <- ab" };
        QTest::newRow("RX 100 ms apart") << QList<int> { 0, 100 } << "rr" << QStringList { "12:34:56.789 <- ab" };
        // Together with the row above this pins the limit: 100 ms still joins, 101 ms does not,
        // and 789 + 101 gives the stamp .890.
        QTest::newRow("RX 101 ms apart") << QList<int> { 0, 101 } << "rr"
                                         << QStringList { "12:34:56.789 <- a", "12:34:56.890 <- b" };
        // The two received chunks are only 50 ms apart, yet the sent one between them ends the
        // line, which gives three lines.
        QTest::newRow("TX between RX") << QList<int> { 0, 20, 50 } << "rtr"
                                       << QStringList { "12:34:56.789 <- a", "12:34:56.809 -> b", "12:34:56.839 <- c" };
        QTest::newRow("TX 30 ms apart") << QList<int> { 0, 30, 60 } << "ttt" << QStringList { "12:34:56.789 -> abc" };
        // The gap is measured from the previous chunk, not from the printed stamp. The steps of 90
        // ms keep the line open although c comes 180 ms after its start; d follows 120 ms after c
        // and opens a new line.
        QTest::newRow("line runs on from stamp of its last chunk")
            << QList<int> { 0, 90, 180, 300 } << "rrrr" << QStringList { "12:34:56.789 <- abc", "12:34:57.089 <- d" };
    }

    void lines()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(QString, directions);
        QFETCH(QStringList, expected);
        IODeviceMonitorForm form;
        FakeDevice device;
        form.assignIODevice(&device);
        for (int i = 0; i < offsets.size(); ++i) {
            Clock::setNow(noon.addMSecs(offsets.at(i)));
            // Chunks are lettered by position, so the expected text shows which of them were
            // joined.
            const QByteArray byte(1, char('a' + i));
            if (directions.at(i) == QLatin1Char('t'))
                device.write(byte);
            else
                device.feed(byte);
        }
        QCOMPARE(logLines(form), expected);
    }

    // The gap has to be counted with the date. From 23:59:59.950 to 00:00:00.010 it is 60 ms, so b
    // joins a. The chunk c comes a day and 10 ms later; by time of day alone it would seem only 10
    // ms late.
    void lineRunsAcrossMidnight()
    {
        IODeviceMonitorForm form;
        FakeDevice device;
        form.assignIODevice(&device);
        Clock::setNow(QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59, 950)));
        device.feed("a");
        Clock::setNow(QDateTime(QDate(2024, 5, 7), QTime(0, 0, 0, 10)));
        device.feed("b");
        // A day later at the same time of day is a new line.
        Clock::setNow(QDateTime(QDate(2024, 5, 8), QTime(0, 0, 0, 20)));
        device.feed("c");
        QCOMPARE(logLines(form), (QStringList { "23:59:59.950 <- ab", "00:00:00.020 <- c" }));
    }

    void logDataOnlyWhenChecked()
    {
        IODeviceMonitorForm form;
        FakeDevice device;
        form.assignIODevice(&device);
        QSignalSpy logged(&form, &IODeviceMonitorForm::logData);
        Clock::setNow(noon);
        device.feed("a");
        // The sent byte also ends the line begun by a. Without it c, at the same time and in the
        // same direction, would continue that line and be logged without a stamp.
        device.write("b");
        QCOMPARE(logged.count(), 0);
        child<QCheckBox>(form, "readLog")->setChecked(true);
        device.feed("c");
        Clock::setNow(noon.addMSecs(10));
        device.feed("d");
        // Sent while only the receive box is ticked, so the count stays at two.
        device.write("e");
        QCOMPARE(logged.count(), 2);
        QCOMPARE(logged.at(0).at(0).toString(), QStringLiteral("\r\n12:34:56.789 <- c"));
        // A chunk that continues a line is logged without the prefix.
        QCOMPARE(logged.at(1).at(0).toString(), QStringLiteral("d"));

        child<QPushButton>(form, "pushButton")->click();
        QVERIFY(child<QTextEdit>(form, "log")->toPlainText().isEmpty());
    }

    // The write field understands backslash escapes, the read field takes them literally; both add
    // the ending chosen by the mode. In C++ source each typed backslash is doubled, so the row
    // with four of them stands for two typed ones.
    void inject_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty CRLF") << QByteArray("write") << 0 << QString() << QByteArray("\r\n");
        // An empty line with the dash mode still reaches the device, as one call with no bytes.
        QTest::newRow("empty as is") << QByteArray("write") << 4 << QString() << QByteArray();
        QTest::newRow("CR") << QByteArray("write") << 1 << "abc" << QByteArray("abc\r");
        QTest::newRow("LF") << QByteArray("write") << 2 << "abc" << QByteArray("abc\n");
        QTest::newRow("UTF-8") << QByteArray("write") << 4 << "\u010D" << QByteArray("\xc4\x8d");
        QTest::newRow("hex bytes") << QByteArray("write") << 3 << "01 02 0a" << QByteArray("\x01\x02\x0a");
        // With an odd number of digits the first stands alone: 123 becomes 01 23.
        QTest::newRow("hex odd count") << QByteArray("write") << 3 << "123" << QByteArray("\x01\x23");
        QTest::newRow("hex escapes") << QByteArray("write") << 1 << "\\x41\\x42" << QByteArray("AB\r");
        QTest::newRow("hex escape of NUL") << QByteArray("write") << 4 << "a\\x00b" << QByteArray("a\0b", 3);
        QTest::newRow("control escapes") << QByteArray("write") << 4 << "a\\tb\\r\\n" << QByteArray("a\tb\r\n");
        QTest::newRow("doubled backslash") << QByteArray("write") << 4 << "a\\\\b" << QByteArray("a\\b");
        // Two typed backslashes and an n end up as a single line feed, not as a backslash followed
        // by n.
        QTest::newRow("doubled backslash then n") << QByteArray("write") << 4 << "\\\\n" << QByteArray("\n");
        // A hex escape takes up to two characters. One digit at the end counts as a whole byte, 4
        // giving 04; none at all gives no byte; and in the last of these three rows both z
        // characters are swallowed without giving a byte, so only a and b remain.
        QTest::newRow("short hex escape at end") << QByteArray("write") << 4 << "a\\x4" << QByteArray("a\x04");
        QTest::newRow("bare hex escape at end") << QByteArray("write") << 4 << "a\\x" << QByteArray("a");
        QTest::newRow("hex escape without digits") << QByteArray("write") << 4 << "a\\xzzb" << QByteArray("ab");
        QTest::newRow("read keeps escapes") << QByteArray("read") << 1 << "\\x41\\x42" << QByteArray("\\x41\\x42\r");
        QTest::newRow("read CRLF") << QByteArray("read") << 0 << "7702" << QByteArray("7702\r\n");
        QTest::newRow("read hex") << QByteArray("read") << 3 << "0d 0a" << QByteArray("\r\n");
        QTest::newRow("read empty as is") << QByteArray("read") << 4 << QString() << QByteArray();
    }

    void inject()
    {
        QFETCH(QByteArray, field);
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        IODeviceMonitorForm form;
        FakeDevice device;
        form.assignIODevice(&device);
        // Hex mode makes control characters and zero bytes visible in the log, where text mode
        // would lose or break them.
        child<QComboBox>(form, "logMode")->setCurrentIndex(1);
        Clock::setNow(noon);
        press(form, field.constData(), mode, text);

        const bool tx = field == "write";
        // The list holds exactly one entry, so text and ending must arrive in a single call. The
        // other direction must stay empty.
        QCOMPARE(tx ? device.writes() : device.reads(), QList<QByteArray> { bytes });
        QCOMPARE((tx ? device.reads() : device.writes()), QList<QByteArray>());
        QVERIFY(child<QLineEdit>(form, field.constData())->text().isEmpty());
        // Injected bytes come back through the device's own signals.
        QString shown;
        // Builds the expected hex text from the bytes: abc with CR gives 61 62 63 0D, each with a
        // blank in front. With no bytes only the stamp, the arrow and one blank remain, so an
        // empty chunk is logged too.
        for (const char byte : bytes)
            shown += QStringLiteral(" %1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
        QCOMPARE(logLines(form).join(QLatin1Char('|')),
                 QStringLiteral("12:34:56.789 ") + (tx ? "->" : "<-") + QLatin1Char(' ') + shown);
    }

    void icon_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("icon");
        QTest::newRow("TCP socket") << QByteArray("tcp") << ":/RES/rj45.png";
        QTest::newRow("other device") << QByteArray("fake") << ":/RES/rs232.png";
        // The link class derives from TcpSocket but has its own meta-object and thus its own class
        // name. It gets the serial icon, so the choice goes by that name and not by inheritance.
        QTest::newRow("subclass named otherwise") << QByteArray("link") << ":/RES/rs232.png";
    }

    void icon()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QString, icon);
        TcpSocket tcp;
        FakeDevice fake;
        LinkPort link;
        // The three types differ, so the conditional needs casts to the common base.
        QObject *device = kind == "tcp" ? static_cast<QObject *>(&tcp)
            : kind == "fake"            ? static_cast<QObject *>(&fake)
                                        : static_cast<QObject *>(&link);
        device->setObjectName(QStringLiteral("port-") + QString::fromLatin1(kind));
        IODeviceMonitorForm form;
        form.assignIODevice(device);
        QCOMPARE(form.windowTitle(), device->objectName());
        QVERIFY(!iconImage(QIcon(icon)).isNull());
        QCOMPARE(iconImage(form.windowIcon()), iconImage(QIcon(icon)));
    }

    // Unlike the lamp form, the monitor follows one device at a time, and assigning another
    // disconnects the previous one. The socket comes first so that its network icon has to be
    // replaced again.
    void secondDeviceReplacesFirst()
    {
        TcpSocket tcp;
        tcp.setObjectName(QStringLiteral("tcp"));
        FakeDevice first;
        FakeDevice second;
        second.setObjectName(QStringLiteral("second"));
        IODeviceMonitorForm form;
        form.assignIODevice(&tcp);
        form.assignIODevice(&first);
        form.assignIODevice(&second);
        QCOMPARE(form.windowTitle(), QStringLiteral("second"));
        // The network icon goes when the device it stood for goes.
        QCOMPARE(iconImage(form.windowIcon()), iconImage(QIcon(QStringLiteral(":/RES/rs232.png"))));

        Clock::setNow(noon);
        first.feed("old");
        first.write("old");
        QVERIFY(logLines(form).isEmpty());
        press(form, "write", 4, QStringLiteral("w"));
        press(form, "read", 4, QStringLiteral("r"));
        // The first device holds only its own traffic; the injected bytes went to the second
        // alone.
        QCOMPARE(first.writes(), QList<QByteArray> { "old" });
        QCOMPARE(first.reads(), QList<QByteArray> { "old" });
        QCOMPARE(second.writes(), QList<QByteArray> { "w" });
        QCOMPARE(second.reads(), QList<QByteArray> { "r" });
        // Both chunks carry the same time, but the change of direction puts them on separate
        // lines.
        QCOMPARE(logLines(form), (QStringList { "12:34:56.789 -> w", "12:34:56.789 <- r" }));
    }

    void setIODevice()
    {
        FakeDevice device;
        device.setObjectName(QStringLiteral("plc-port"));
        ObjectModel::instance()->registerObject(QStringLiteral("/plc-port"), &device);
        IODeviceMonitorForm form;
        // The name is part of the critical message below, which is matched exactly.
        form.setObjectName(QStringLiteral("mon"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("/nema")));
        QTest::ignoreMessage(QtCriticalMsg, "\"mon\"  Ne mogu da pronadjem uredjaj  \"/nema\"");
        form.setIODevice(QStringLiteral("/nema"));
        // A path that is not found leaves the window unbound with its initial title, and the same
        // form can still be bound afterwards.
        QCOMPARE(form.windowTitle(), QStringLiteral("Communication monitor"));

        ObjectModel::instance()->init(&form, QStringLiteral("setIODevice(/plc-port)"));
        QCOMPARE(form.windowTitle(), QStringLiteral("plc-port"));
        Clock::setNow(noon);
        device.feed("x");
        QCOMPARE(logLines(form), QStringList { "12:34:56.789 <- x" });
    }

    void createdByClassName()
    {
        ObjectModel::instance()->registerMetaObject(&IODeviceMonitorForm::staticMetaObject);
        QScopedPointer<QObject> object(ObjectModel::newObject(QStringLiteral("IODeviceMonitorForm")));
        QVERIFY(qobject_cast<IODeviceMonitorForm *>(object.data()));
        // Qt answers with a non-null pointer only if the class, one of its bases or a declared
        // interface has this name.
        QVERIFY(object->qt_metacast("IODevice"));
    }

    void closingDeletesTheWindow()
    {
        FakeDevice device;
        // The window must be on the heap, since closing it deletes it; the QPointer turns null
        // when that happens.
        QPointer<IODeviceMonitorForm> form = new IODeviceMonitorForm;
        form->assignIODevice(&device);
        form->show();
        form->close();
        // The deletion is left to the event loop, which this wait keeps running.
        QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), 60000);
        // Traffic after the window is gone must not reach it; Qt drops a connection when its
        // receiver is destroyed.
        device.feed("after");
        device.write("after");
    }
};

QTEST_MAIN(TestIODeviceMonitorForm)
#include "tst_iodevicemonitorform.moc"
