/*
 * Checks how a ticket template becomes bytes and where those bytes go. The template holds percent
 * escapes for printer control bytes and [key] placeholders; a database record or a JSON object
 * supplies the values, and the two are treated differently. Bytes are collected from the sent
 * signal or read back from a file used as the printer device, and the outcome is read from the
 * completed and failed signals and the log. Test functions build their own printer, so no printer
 * state passes from one to the next.
 */
#include "devicebytes.h"
#include "fiscal/ticketprinter.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Escapes decode to raw bytes around the placeholder: with name = "AB" the ticket is 1b 40 41 42
// 0a.
const QByteArray nameTemplate("%1B%40[name]%0A");

// Builds a row without a database. The column type comes from the QVariant, so 42 makes an integer
// column and "AB" a string one.
QSqlRecord record(const QList<QPair<QString, QVariant>> &fields)
{
    QSqlRecord result;
    for (const auto &field : fields) {
        QSqlField column(field.first, field.second.type());
        column.setValue(field.second);
        result.append(column);
    }
    return result;
}

// Returns what the action alone makes the printer send, joined into one array, so the result does
// not depend on how many pieces the printer emits. No event loop runs here, so bytes have to be
// emitted before the action returns to be counted.
QByteArray onlySent(TicketPrinter &printer, const std::function<void()> &action)
{
    QSignalSpy sent(&printer, &TicketPrinter::sent);
    action();
    QByteArray bytes;
    for (const auto &arguments : sent)
        bytes += arguments.at(0).toByteArray();
    return bytes;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

// Filling the ticket template and sending it down the port chain or into a local printer.
class TestTicketPrinter : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        TicketPrinter printer;
        QVERIFY(printer.getTicketData().isEmpty());
        QVERIFY(!printer.getBusy());
        QVERIFY(printer.isEnabled());
        QVERIFY(printer.localPrinter().isEmpty());
        QVERIFY(qobject_cast<IODevice *>(&printer));
    }

    void fromRecord_data()
    {
        QTest::addColumn<QByteArray>("ticketData");
        QTest::addColumn<QVariantList>("fields"); // name, value, name, value ...
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("name") << nameTemplate << QVariantList { "name", "AB" } << hex("1b 40 41 42 0a");
        QTest::newRow("number id") << QByteArray("%1B%21%08[id]%0A") << QVariantList { "id", 42 }
                                   << hex("1b 21 08 34 32 0a");
        // "Š" stays the two UTF-8 bytes c5 a0 when it comes from a record; the same name from JSON
        // becomes the single byte 5b, as fromJson expects.
        QTest::newRow("letters stay UTF-8")
            << nameTemplate << QVariantList { "name", QStringLiteral("Šuma") } << hex("1b 40 c5 a0 75 6d 61 0a");
        QTest::newRow("c caron stays UTF-8")
            << QByteArray("[name]") << QVariantList { "name", QStringLiteral("č") } << hex("c4 8d");
        QTest::newRow("unknown key stays")
            << QByteArray("[name]/[plate]") << QVariantList { "name", "A" } << QByteArray("A/[plate]");
        QTest::newRow("every occurrence") << QByteArray("[n][n]") << QVariantList { "n", "x" } << QByteArray("xx");
        QTest::newRow("case sensitive") << QByteArray("[Name][name]") << QVariantList { "name", "x" }
                                        << QByteArray("[Name]x");
        // The value is "A", ESC, "B". Values from a record pass unfiltered, so its 1b reaches the
        // printer like the one in the template.
        QTest::newRow("control bytes of a record stay")
            << nameTemplate << QVariantList { "name", QString(QChar(0x1b)).prepend("A") + "B" }
            << hex("1b 40 41 1b 42 0a");
        // With no column to match, the placeholder is printed literally: 5b 6e 61 6d 65 5d is
        // "[name]".
        QTest::newRow("empty record") << nameTemplate << QVariantList() << hex("1b 40 5b 6e 61 6d 65 5d 0a");
    }
    void fromRecord()
    {
        QFETCH(QByteArray, ticketData);
        QFETCH(QVariantList, fields);
        QFETCH(QByteArray, expected);
        QList<QPair<QString, QVariant>> pairs;
        // The condition i + 1 drops a trailing name without a value instead of reading past the
        // list; an empty list gives an empty record.
        for (int i = 0; i + 1 < fields.size(); i += 2)
            pairs.append({ fields.at(i).toString(), fields.at(i + 1) });
        const QSqlRecord row = record(pairs);
        TicketPrinter printer;
        printer.setTicketData(ticketData);
        QCOMPARE(onlySent(printer, [&]() { printer.printTicket(row); }), expected);
    }

    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("ticketData");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("warned");
        // JSON values go through the printer's letter table, where "Š" is 5b. The ticket then
        // holds a literal "[" that came from the value, not a placeholder.
        QTest::newRow("translated letter")
            << nameTemplate << QByteArray(R"({"name":"Šuma"})") << hex("1b 40 5b 75 6d 61 0a") << false;
        QTest::newRow("small c caron") << QByteArray("[name]") << QByteArray(R"({"name":"č"})") << QByteArray("~")
                                       << false;
        // The ESC inside the value is taken out and reported, while the 1b from the template
        // stays: the filter applies to values, not to the template's own commands.
        QTest::newRow("ESC removed") << nameTemplate << QByteArray(R"({"name":"A\u001bB"})") << hex("1b 40 41 42 0a")
                                     << true;
        QTest::newRow("DLE FS GS removed, other controls kept")
            << QByteArray("[name]") << QByteArray(R"({"name":"\u0010\u001c\u001d\tX"})") << QByteArray("\tX") << true;
        // The value ends at its first zero, so the ESC behind it is cut off with the rest and no
        // warning is logged.
        QTest::newRow("up to the first zero")
            << QByteArray("[name]") << QByteArray(R"({"name":"AB\u0000\u001bC"})") << QByteArray("AB") << false;
        QTest::newRow("number and bool") << QByteArray("[id]/[paid]") << QByteArray(R"({"id":42,"paid":true})")
                                         << QByteArray("42/true") << false;
        QTest::newRow("unknown key stays")
            << QByteArray("[name]/[plate]") << QByteArray(R"({"name":"A"})") << QByteArray("A/[plate]") << false;
    }
    void fromJson()
    {
        QFETCH(QByteArray, ticketData);
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, expected);
        QFETCH(bool, warned);
        TicketPrinter printer;
        printer.setObjectName(QStringLiteral("ulaz"));
        printer.setTicketData(ticketData);
        const QJsonObject row = QJsonDocument::fromJson(json).object();
        QVERIFY(!row.isEmpty());
        LogCapture log;
        QCOMPARE(onlySent(printer, [&]() { printer.printTicket(row); }), expected);
        QCOMPARE(log.count(QStringLiteral("kontrolni znakovi"), QtWarningMsg), warned ? 1 : 0);
    }

    // Two fields with a control byte each still give a single warning: ESC goes from a and GS from
    // b, leaving "12".
    void oneWarningPerTicket()
    {
        TicketPrinter printer;
        printer.setTicketData("[a][b]");
        const QJsonObject row { { "a", QString(QChar(0x1b)) + "1" }, { "b", QString(QChar(0x1d)) + "2" } };
        LogCapture log;
        QCOMPARE(onlySent(printer, [&]() { printer.printTicket(row); }), QByteArray("12"));
        QCOMPARE(log.count(QStringLiteral("kontrolni znakovi")), 1);
    }

    // Disabling blocks both printTicket overloads with one warning per call and neither outcome
    // signal, so a caller waiting for completed or failed hears nothing. testTicket ignores the
    // switch and sends the template with its placeholder unfilled.
    void disabledPrintsNothingButTheTest()
    {
        TicketPrinter printer;
        printer.setTicketData(nameTemplate);
        printer.disable();
        LogCapture log;
        QSignalSpy completed(&printer, &TicketPrinter::ticketCompleted);
        QSignalSpy failed(&printer, &TicketPrinter::ticketFailed);
        QVERIFY(onlySent(printer, [&]() { printer.printTicket(record({ { "name", "AB" } })); }).isEmpty());
        QVERIFY(onlySent(printer, [&]() { printer.printTicket(QJsonObject { { "name", "AB" } }); }).isEmpty());
        QCOMPARE(log.count(QStringLiteral("Stampac je onemogucen"), QtWarningMsg), 2);
        QCOMPARE(completed.count() + failed.count(), 0);
        QCOMPARE(onlySent(printer, [&]() { printer.testTicket(); }), hex("1b 40 5b 6e 61 6d 65 5d 0a"));
    }

    void setters()
    {
        TicketPrinter printer;
        printer.setObjectName(QStringLiteral("ulaz"));
        QSignalSpy data(&printer, &TicketPrinter::ticketDataChanged);
        printer.setTicketData("%41");
        printer.setTicketData("%41");
        QCOMPARE(data.count(), 1);
        // The escape is stored as written; "%41" turns into "A" no earlier than printing.
        QCOMPARE(printer.getTicketData(), QByteArray("%41"));
        QCOMPARE(printer.property("ticketData").toByteArray(), QByteArray("%41"));

        // The general enabledChanged signal comes before the specific one. disable() after
        // setDisabled(true) and setEnabled(true) after enable() change nothing, so four calls give
        // two pairs.
        QStringList order;
        connect(&printer, &TicketPrinter::enabledChanged, this,
                [&](bool arg) { order << QStringLiteral("changed %1").arg(arg); });
        connect(&printer, &TicketPrinter::enabled, this, [&]() { order << QStringLiteral("enabled"); });
        connect(&printer, &TicketPrinter::disabled, this, [&]() { order << QStringLiteral("disabled"); });
        printer.setDisabled(true);
        printer.disable();
        printer.enable();
        printer.setEnabled(true);
        QCOMPARE(order, QStringList({ "changed 0", "disabled", "changed 1", "enabled" }));

        LogCapture log;
        QSignalSpy busy(&printer, &TicketPrinter::busyChanged);
        printer.setBusy(true);
        printer.setBusy(true);
        printer.setBusy(false);
        QCOMPARE(busy.count(), 2);
        QVERIFY(log.contains(QStringLiteral("ulaz pocinje stampa")));
        QVERIFY(log.contains(QStringLiteral("ulaz zavrsena stampa")));
    }

    void translate_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QByteArray>("out");
        // The five letters take over the codes of ASCII punctuation, and a small letter sits 0x20
        // above its capital: "Š" is 5b and "š" is 7b.
        QTest::newRow("capitals") << QStringLiteral("ŠĐĆČŽ") << QByteArray("[\\]^@");
        QTest::newRow("small") << QStringLiteral("šđćčž") << QByteArray("{|}~`");
        // The result mixes encodings: table letters are one byte, other characters keep their
        // UTF-8 bytes, here two for "é" and three for "€".
        QTest::newRow("others keep UTF-8") << QStringLiteral("Aé€") << QByteArray("A\xC3\xA9\xE2\x82\xAC");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void translate()
    {
        QFETCH(QString, in);
        QFETCH(QByteArray, out);
        TicketPrinter printer;
        QCOMPARE(printer.translate(in), out);
    }

    void localPrinterTakesTheBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lp0"));
        TicketPrinter printer;
        QSignalSpy port(&printer, &TicketPrinter::sent);
        QSignalSpy changed(&printer, &TicketPrinter::localPrinterChanged);
        QSignalSpy completed(&printer, &TicketPrinter::ticketCompleted);
        printer.setLocalPrinter(path);
        printer.setLocalPrinter(path);
        QCOMPARE(changed.count(), 1);
        printer.setTicketData(nameTemplate);
        printer.printTicket(record({ { "name", "AB" } }));
        QCOMPARE(fileBytes(path), hex("1b 40 41 42 0a"));
        QCOMPARE(completed.count(), 1);
        // The spy joined before the local printer was set: it was cut off the port chain with the rest.
        QCOMPARE(port.count(), 0);
    }

    // The parent folders do not exist, so opening fails. That is reported when a ticket is
    // printed: failed once, with the path in the log next to a critical message.
    void unopenableLocalPrinter()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no/such/folder/lp0"));
        TicketPrinter printer;
        printer.setObjectName(QStringLiteral("ulaz"));
        printer.setLocalPrinter(path);
        QSignalSpy completed(&printer, &TicketPrinter::ticketCompleted);
        QSignalSpy failed(&printer, &TicketPrinter::ticketFailed);
        LogCapture log;
        printer.testTicket();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(completed.count(), 0);
        QCOMPARE(log.count(QStringLiteral("Greska otvaranja"), QtCriticalMsg), 1);
        QVERIFY(log.contains(path));
    }

    // /dev/full opens normally but rejects writes for lack of space, which reaches the error path
    // after a successful open. Systems without the device skip the test.
    void fullDeviceFailsTheTicket()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full");
        TicketPrinter printer;
        printer.setLocalPrinter(QStringLiteral("/dev/full"));
        printer.setTicketData("%1B%40ulaznica");
        QSignalSpy completed(&printer, &TicketPrinter::ticketCompleted);
        QSignalSpy failed(&printer, &TicketPrinter::ticketFailed);
        LogCapture log;
        printer.testTicket();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(completed.count(), 0);
        QVERIFY(log.contains(QStringLiteral("Greska stampanja"), QtCriticalMsg));
    }

    void emptyLocalPrinterKeepsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lp0"));
        TicketPrinter printer;
        printer.setLocalPrinter(path);
        printer.setLocalPrinter(QString());
        // This spy has to come after the path is set, since setting a path cuts existing listeners
        // off the sent signal.
        QSignalSpy port(&printer, &TicketPrinter::sent);
        QSignalSpy failed(&printer, &TicketPrinter::ticketFailed);
        printer.setTicketData("x");
        printer.testTicket();
        // An empty path leaves the connections as they were: the bytes still go to the local printer,
        // which now has no path, so the ticket is reported as failed.
        QCOMPARE(port.count(), 1);
        QCOMPARE(failed.count(), 1);
        // The file is absent, so setLocalPrinter(path) alone does not create it; printing does, as
        // localPrinterTakesTheBytes shows.
        QVERIFY(!QFile::exists(path));
    }

    void createAndPrintTicket_data() { TestDatabase::driverRows(); }
    void createAndPrintTicket()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        TicketPrinter printer;
        printer.setObjectName(QStringLiteral("ulaz"));
        QSignalSpy port(&printer, &TicketPrinter::sent);
        LogCapture log;
        printer.createAndPrintTicket();
        printer.createAndPrintTicket();
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM ticket")).toInt(), 2);
        // The newest id is asked from the table rather than assumed, so the log check below does
        // not depend on where a driver starts numbering.
        const qint64 last = TestDatabase::value(QStringLiteral("SELECT MAX(id) FROM ticket")).toLongLong();
        // Each new row is read back and logged.
        QCOMPARE(log.count(QStringLiteral("QSqlRecord(1)")), 2);
        QVERIFY2(log.contains(QStringLiteral("QSqlField(\"id\"")) && log.contains(QStringLiteral(") \"%1\"").arg(last)),
                 qPrintable(log.text()));
        QCOMPARE(port.count(), 0);

        // No table: logged, nothing else.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE ticket")));
        // Cleared so that the messages from the two successful calls cannot satisfy the check
        // below.
        log.clear();
        printer.createAndPrintTicket();
        QVERIFY(log.contains(QStringLiteral("ulaznica nije upisana"), QtWarningMsg));
        QCOMPARE(port.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTicketPrinter)
#include "tst_ticketprinter.moc"
