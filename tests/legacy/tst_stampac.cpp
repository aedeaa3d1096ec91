/*
 * Checks the printer object that stands between the program and its Custom or Camel driver.
 * Printing calls are passed to the Custom driver and compared with the bytes a second driver
 * builds from the same calls, while status requests go to the Camel driver. Further tests cover
 * the decoding of the status byte, a printer without a driver, and the tables with their starting
 * rows on each database driver.
 */
#include "legacy/camel.h"
#include "legacy/cport.h"
#include "legacy/custom.h"
#include "legacy/stampac.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QSignalSpy>
#include <QTest>

class tst_stampac : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TestDatabase::closeAll(); }
    void statusByte_data();
    void statusByte();
    void printsThroughCustomWhateverTheKind();
    void withoutDriverNothingHappens();
    void statusAsksTheCamelLine();
    void tables_data() { TestDatabase::driverRows(); }
    void tables();
};

// The error follows the bit 0x40: 0xFF and 0x40 have it set, while 0xBF has every other bit set
// and still means no error.
void tst_stampac::statusByte_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("error");
    QTest::newRow("0xFF") << 0xFF << true;
    QTest::newRow("0xBF") << 0xBF << false;
    QTest::newRow("0x40") << 0x40 << true;
}

void tst_stampac::statusByte()
{
    QFETCH(int, status);
    QFETCH(bool, error);
    Stampac printer;
    // The flags start as true to make clearing visible. The status byte resets busy and out of
    // paper but leaves the low paper flag as it was.
    printer.zauzet = true;
    printer.nemaPapira = true;
    printer.maloPapira = true;
    printer.StatusStampaca(uchar(status));
    QCOMPARE(printer.opstaGreska, error);
    QVERIFY(!printer.zauzet);
    QVERIFY(!printer.nemaPapira);
    QVERIFY(printer.maloPapira);
}

void tst_stampac::printsThroughCustomWhateverTheKind()
{
    CPort port;
    Custom custom;
    custom.DodijeliPort(&port);
    Stampac printer;
    QCOMPARE(printer.vrsta, Stampac::StampacNULL);
    printer.custom = &custom;
    // The spy sees one packet for the whole job: the calls before PotvrdiStampu fill the driver's
    // buffer, and the confirmation sends it.
    QSignalSpy sent(&port, &CPort::PoslatPaket);
    printer.Init();
    printer.FontNaslov();
    printer.Tekst(QStringLiteral("A"));
    printer.FontNormal();
    printer.FontSmall();
    printer.BarKod(QStringLiteral("1"));
    printer.DjelimicnoRezanje();
    printer.PotpunoRezanje();
    printer.PotvrdiStampu();
    QCOMPARE(sent.count(), 1);
    // The reference driver has no port and is never confirmed. Its raw buffer goes through
    // Custom::frame, since the sent packet is the framed form, and the title font corresponds to
    // FontWideBold.
    Custom expected;
    expected.Init();
    expected.FontWideBold();
    expected.Tekst(QStringLiteral("A"));
    expected.FontNormal();
    expected.FontSmall();
    expected.BarKod(QStringLiteral("1"));
    expected.DjelimicnoRezanje();
    expected.PotpunoRezanje();
    QCOMPARE(sent.at(0).at(0).toByteArray(), Custom::frame(expected.buffer()));
}

void tst_stampac::withoutDriverNothingHappens()
{
    // The kind promises a Custom driver but none is assigned, so each call has to cope with the
    // missing pointer.
    Stampac printer(Stampac::StampacCUSTOM);
    printer.Init();
    printer.Tekst(QStringLiteral("x"));
    printer.PotvrdiStampu();
    printer.GetStatus();
    QCOMPARE(printer.vrsta, Stampac::StampacCUSTOM);
    QVERIFY(!printer.port);
}

void tst_stampac::statusAsksTheCamelLine()
{
    Camel camel;
    QSignalSpy texts(&camel, &Camel::StigaoPaket);
    Stampac other(Stampac::StampacCUSTOM);
    other.camel = &camel;
    // The kind decides, not the pointer: a Camel driver is assigned, yet a printer of the CUSTOM
    // kind does not ask it.
    other.GetStatus();
    QCOMPARE(texts.count(), 0);
    Stampac printer(Stampac::StampacCAMEL);
    printer.camel = &camel;
    printer.GetStatus();
    QCOMPARE(texts.count(), 1);
    // With no port the driver answers at once with an error text through its own signal, so no
    // event loop is needed here.
    QCOMPARE(texts.at(0).at(0).toByteArray(), QByteArray("?Stampac nema port!"));
}

void tst_stampac::tables()
{
    QFETCH(QString, driver);
    if (!TestDatabase::available(driver))
        QSKIP(TestDatabase::skipReason());
    TestDatabase database(driver);
    QVERIFY(database.open());
    LogCapture log;
    Stampac::NapraviTabele();
    QCOMPARE(log.count(QString(), QtWarningMsg), 0);
    QCOMPARE(TestDatabase::column(QStringLiteral("SELECT Vrsta FROM StampaciVrste ORDER BY ID")),
             QStringList({ "NULL", "CAMEL", "DATECS", "CUSTOM", "EPSON" }));
    QCOMPARE(TestDatabase::column(QStringLiteral("SELECT Stampac FROM Stampaci ORDER BY ID")),
             QStringList({ "UStampac1", "VPort1", "Fiskalni", "UStampac2", "VPort2" }));
    QCOMPARE(TestDatabase::column(QStringLiteral("SELECT VrstaID FROM Stampaci ORDER BY ID")),
             QStringList({ "3", "3", "2", "3", "3" }));
    QCOMPARE(TestDatabase::column(QStringLiteral("SELECT Stampac FROM Stampaci WHERE PortID = 2")),
             QStringList({ "VPort2" }));
    // A repeated call adds two warnings but no rows: both tables still hold five, so running it
    // again does not duplicate the starting data.
    Stampac::NapraviTabele();
    QCOMPARE(log.count(QString(), QtWarningMsg), 2);
    QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM Stampaci")).toInt(), 5);
    QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM StampaciVrste")).toInt(), 5);
}

QTEST_MAIN(tst_stampac)
#include "tst_stampac.moc"
