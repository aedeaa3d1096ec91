/*
 * Checks the creation and loading of the port tables and the delivery between communication
 * devices. PortFactory fills the tables with starting rows and then turns each row into a CPort,
 * kept in the static CPort::mapa and findable through ObjectModel. The database tests run once per
 * driver and skip a driver that is not available. The delivery tests need no database and use a
 * device that records what it receives.
 */
#include "legacy/communicationdevice.h"
#include "legacy/cport.h"
#include "legacy/portfactory.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QTest>

#include <memory>

namespace {

// The map is static, so without this the ports loaded for one driver would still be there for the
// next. Deleting the ports leaves their pointers in the map, hence the clear.
void dropLoadedPorts()
{
    qDeleteAll(CPort::mapa);
    CPort::mapa.clear();
}

class Recorder : public CommunicationDevice
{
public:
    QList<QByteArray> received;
    // Detached from this device while it receives.
    CommunicationDevice *from = nullptr;
    CommunicationDevice *detachOnReceive = nullptr;

    void receive(QByteArray bytes) override
    {
        received.append(bytes);
        // Runs while the hub is still inside send, so the hub's set of receivers changes in the
        // middle of a delivery.
        if (from && detachOnReceive)
            from->detach(detachOnReceive);
    }
};

} // namespace

class tst_portfactory : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void createTable_data() { TestDatabase::driverRows(); }
    void createTable();
    void loadTable_data() { TestDatabase::driverRows(); }
    void loadTable();
    void deliversOncePerDevice();
    void deliveryFollowsTheCurrentSet();
};

void tst_portfactory::cleanup()
{
    // The ports are deleted first, then the database connections are closed.
    dropLoadedPorts();
    TestDatabase::closeAll();
}

void tst_portfactory::createTable()
{
    QFETCH(QString, driver);
    if (!TestDatabase::available(driver))
        QSKIP(TestDatabase::skipReason());
    TestDatabase database(driver);
    QVERIFY(database.open());

    LogCapture log;
    PortFactory factory;
    // Starts from a database without these tables and must give no warning: four ports and six
    // kinds are inserted.
    factory.createTable();
    QCOMPARE(TestDatabase::column(QStringLiteral("SELECT ID FROM Portovi ORDER BY ID")),
             QStringList({ "0", "1", "2", "3" }));
    QCOMPARE(TestDatabase::column(QStringLiteral("SELECT Vrsta FROM PortoviVrste ORDER BY ID")),
             QStringList({ "NULL", "LPT", "RS232", "TCP-IP", "UDP", "Terminal" }));
    QCOMPARE(TestDatabase::column(QStringLiteral("SELECT Adresa FROM Portovi ORDER BY ID")),
             QStringList({ "127.0.0.1", "/dev/ttyS0", CPort::defaultAddress, CPort::defaultAddress }));
    QCOMPARE(TestDatabase::column(QStringLiteral("SELECT Port FROM Portovi ORDER BY ID")),
             QStringList({ "22", "4001", "4201", "4201" }));
    QCOMPARE(log.count(QString(), QtWarningMsg), 0);

    // The tables exist: two warnings and nothing inserted.
    factory.createTable();
    QCOMPARE(log.count(QString(), QtWarningMsg), 2);
    // The counts are still 4 and 6, so the starting rows were not added a second time.
    QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM Portovi")).toInt(), 4);
    QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM PortoviVrste")).toInt(), 6);
}

void tst_portfactory::loadTable()
{
    QFETCH(QString, driver);
    if (!TestDatabase::available(driver))
        QSKIP(TestDatabase::skipReason());
    TestDatabase database(driver);
    QVERIFY(database.open());
    PortFactory factory;
    factory.createTable();
    // Only ID and Opis are given, so the values checked on this port further down are defaults.
    // The gap after 3 also shows that the map is keyed by ID and not by position.
    QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO Portovi (ID, Opis) VALUES (7, 'bare')")));

    LogCapture log;
    factory.loadTable();
    QVERIFY(log.contains(QStringLiteral(" - - Portovi - - ")));
    QVERIFY(log.contains(QStringLiteral("ID\tVrstaID\tOpis\tAdresa\tPort\tBaud\tDataBits\tParity\tStopBits")));
    QCOMPARE(CPort::mapa.keys(), QList<int>({ 0, 1, 2, 3, 7 }));

    CPort *bare = CPort::mapa.value(7);
    QCOMPARE(bare->ID, 7);
    QCOMPARE(bare->VrstaID, int(CPort::KindLPT));
    QCOMPARE(bare->Opis, QStringLiteral("bare"));
    QCOMPARE(bare->objectName(), QStringLiteral("bare"));
    QCOMPARE(bare->Port, 4001u);
    QCOMPARE(bare->Baud, qint64(9600));
    QCOMPARE(bare->DataBits, 8);
    QCOMPARE(bare->Parity, 0);
    QCOMPARE(bare->StopBits, 0);
    // Loading only describes the port: it is neither opened nor started.
    QVERIFY(!bare->otvoren);
    QVERIFY(!bare->isRunning());
    // The object path is the table name followed by the port's ID.
    QCOMPARE(ObjectModel::instance()->findObject(QStringLiteral("/Portovi/7")), bare);

    CPort *tcp = CPort::mapa.value(2);
    QCOMPARE(tcp->VrstaID, int(CPort::KindTCPIP));
    QCOMPARE(tcp->Port, 4201u);
    QCOMPARE(tcp->Adresa, CPort::defaultAddress);
    QCOMPARE(ObjectModel::instance()->findObject(QStringLiteral("/Portovi/2")), tcp);
    QVERIFY(!tcp->otvoren);
}

void tst_portfactory::deliversOncePerDevice()
{
    Recorder hub;
    Recorder device;
    // With nobody attached, send has no receiver and must simply return.
    hub.send(QByteArray("nobody"));
    hub.attach(&device);
    // Attaching twice still gives one delivery, and the second detach below has nothing left to
    // remove.
    hub.attach(&device);
    hub.send(QByteArray("x"));
    QCOMPARE(device.received, QList<QByteArray>({ "x" }));
    hub.detach(&device);
    hub.detach(&device);
    hub.send(QByteArray("y"));
    QCOMPARE(device.received.size(), 1);
}

void tst_portfactory::deliveryFollowsTheCurrentSet()
{
    Recorder hub;
    Recorder first;
    Recorder second;
    hub.attach(&first);
    hub.attach(&second);
    // Whichever receives first detaches the other: the delivery ends with one receiver.
    first.from = &hub;
    first.detachOnReceive = &second;
    second.from = &hub;
    second.detachOnReceive = &first;
    hub.send(QByteArray("z"));
    // Which device comes first is left open, so only the sum is checked. Delivery over a copy of
    // the set taken at the start would reach both and give 2.
    QCOMPARE(first.received.size() + second.received.size(), 1);
}

QTEST_MAIN(tst_portfactory)
#include "tst_portfactory.moc"
