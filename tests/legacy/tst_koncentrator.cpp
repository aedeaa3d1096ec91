/*
 * Checks how Koncentrator shares one master port among several slave ports. Towards the slaves, a
 * tilde and a digit in the master's bytes select a channel, a doubled tilde stands for a plain
 * one, and other bytes go to the selected slave. Towards the master, a slave's packet gets its
 * channel prefix and its tildes doubled. Placeholder ports watched by signal spies cover most
 * cases, a pseudo-terminal covers a full round trip, and the last test loads the bindings from a
 * database.
 */
#include "fakedeviceline.h"
#include "legacy/cport.h"
#include "legacy/koncentrator.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Joins the first argument of every recorded signal, because a serial line may deliver one answer
// as several chunks.
QByteArray joined(const QSignalSpy &spy)
{
    QByteArray all;
    for (const QList<QVariant> &call : spy)
        all += call.at(0).toByteArray();
    return all;
}

// A concentrator on a placeholder master with placeholder slaves on the channels given.
struct Mux
{
    explicit Mux(const QList<int> &channels)
    {
        // Warnings begin with this name, and the tests search the log for it.
        koncentrator.Opis = QStringLiteral("mux");
        master.Opis = QStringLiteral("master");
        koncentrator.setMasterPort(&master);
        for (const int channel : channels) {
            auto slave = std::make_unique<CPort>();
            slave->Opis = QStringLiteral("slave%1").arg(channel);
            koncentrator.setSlavePort(slave.get(), channel);
            // The concentrator was given the raw pointer; ownership stays in this array. Channels
            // that were not asked for keep a null entry.
            slaves[channel] = std::move(slave);
        }
    }
    // The master hands the bytes out as one chunk.
    void receive(const QByteArray &bytes)
    {
        master.rxb = bytes;
        master.ObradiPaket();
    }

    // Members are destroyed in reverse order, so the slaves and the master go before the
    // concentrator they are bound to.
    Koncentrator koncentrator;
    CPort master;
    std::unique_ptr<CPort> slaves[Koncentrator::channels];
};

void dropDefinitions()
{
    // The maps are static and outlive a test, and qDeleteAll leaves the deleted pointers in them,
    // so each map is cleared as well. Concentrators go before the ports they use.
    qDeleteAll(Koncentrator::mapa);
    Koncentrator::mapa.clear();
    qDeleteAll(CPort::mapa);
    CPort::mapa.clear();
}

} // namespace

class tst_koncentrator : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Runs after every data row too, so one driver's definitions do not reach the next
        // driver's run.
        dropDefinitions();
        TestDatabase::closeAll();
    }
    void splitsTheMasterByChannel();
    void receiverFaults_data();
    void receiverFaults();
    void slavePacketsLeaveFramed_data();
    void slavePacketsLeaveFramed();
    void withoutMasterNothingIsSent();
    void bindingFaults();
    void serialMaster();
    void definitions_data() { TestDatabase::driverRows(); }
    void definitions();
};

void tst_koncentrator::splitsTheMasterByChannel()
{
    Mux mux({ 2, 3 });
    QSignalSpy two(mux.slaves[2].get(), &CPort::StigaoPaket);
    QSignalSpy three(mux.slaves[3].get(), &CPort::StigaoPaket);
    // ~2 selects channel 2, x and y pass through, and ~~ becomes one tilde, so slave 2 gets xy~ in
    // a single signal.
    mux.receive("~2xy~~");
    QCOMPARE(two.count(), 1);
    QCOMPARE(two.at(0).at(0).toByteArray(), QByteArray("xy~"));
    // The selection holds across chunks.
    mux.receive("z");
    QCOMPARE(two.count(), 2);
    QCOMPARE(two.at(1).at(0).toByteArray(), QByteArray("z"));
    // One chunk of the master, one chunk a slave.
    mux.receive("~3AB~~C~2q");
    // ~3 sends AB, the undoubled tilde and C to slave 3, then ~2 switches and only q goes to slave
    // 2.
    QCOMPARE(three.count(), 1);
    QCOMPARE(three.at(0).at(0).toByteArray(), QByteArray("AB~C"));
    QCOMPARE(two.count(), 3);
    QCOMPARE(two.at(2).at(0).toByteArray(), QByteArray("q"));
}

void tst_koncentrator::receiverFaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("warnings");
    // The digit 8 is hex 38 and lies past the last channel, 7. It also cancels channel 2, so q,
    // hex 71, has nowhere to go.
    QTest::newRow("unknown channel drops the selection")
        << QByteArray("~2a~8q") << QStringList({ "mux nepoznat kanal 38", "mux nije odabran kanal za znak 71" });
    QTest::newRow("no channel yet") << QByteArray("~~") << QStringList({ "mux nije odabran kanal za znak 7e" });
    QTest::newRow("channel without slave") << QByteArray("~1x") << QStringList({ "mux neije definisan slave port 49" });
}

void tst_koncentrator::receiverFaults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, warnings);
    Mux mux({ 2 });
    LogCapture log;
    mux.receive(bytes);
    for (const QString &warning : warnings)
        QVERIFY2(log.contains(warning, QtWarningMsg), qPrintable(log.text()));
    // The total must match too, so a fault that warned twice or raised an extra warning would fail
    // here.
    QCOMPARE(log.count(QStringLiteral("mux "), QtWarningMsg), warnings.size());
}

void tst_koncentrator::slavePacketsLeaveFramed_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QByteArray>("framed");
    QTest::newRow("tilde doubled") << 5 << QByteArray("x~y") << QByteArray("~5x~~y");
    QTest::newRow("lone tilde") << 4 << QByteArray("~") << QByteArray("~4~~");
    QTest::newRow("channel 0") << 0 << QByteArray("ab") << QByteArray("~0ab");
    // An empty packet still sends its channel prefix.
    QTest::newRow("empty") << 7 << QByteArray() << QByteArray("~7");
}

void tst_koncentrator::slavePacketsLeaveFramed()
{
    QFETCH(int, channel);
    QFETCH(QByteArray, packet);
    QFETCH(QByteArray, framed);
    Mux mux({ channel });
    QSignalSpy sent(&mux.master, &CPort::PoslatPaket);
    // The call is made on the slave, and the framed result is expected from the master's signal.
    mux.slaves[channel]->PosaljiPaket(packet);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toByteArray(), framed);
}

void tst_koncentrator::withoutMasterNothingIsSent()
{
    LogCapture log;
    Koncentrator koncentrator;
    koncentrator.Opis = QStringLiteral("lonely");
    CPort slave;
    koncentrator.setSlavePort(&slave, 1);
    slave.PosaljiPaket(QByteArray("x"));
    QVERIFY(log.contains(QStringLiteral("lonely nema master port"), QtWarningMsg));
}

void tst_koncentrator::bindingFaults()
{
    LogCapture log;
    Koncentrator koncentrator;
    koncentrator.Opis = QStringLiteral("mux");
    CPort port;
    port.Opis = QStringLiteral("p9");
    koncentrator.setMasterPort(nullptr);
    koncentrator.setSlavePort(nullptr, 1);
    koncentrator.setSlavePort(&port, 8);
    koncentrator.setSlavePort(&port, -1);
    // One warning for the null master and one for the null slave; channels 8 and -1 then give two
    // of the other kind.
    QCOMPARE(log.count(QStringLiteral("mux dodijeljen nepostojeci port"), QtWarningMsg), 2);
    QCOMPARE(log.count(QStringLiteral("mux nepostojeci kanal za port p9")), 2);
    QVERIFY(!koncentrator.master());
    for (int channel = 0; channel < Koncentrator::channels; ++channel)
        QVERIFY(!koncentrator.slave(channel));
    // Not bound: its packets reach no concentrator.
    port.PosaljiPaket(QByteArray("x"));
    QVERIFY(!log.contains(QStringLiteral("nema master port")));
}

void tst_koncentrator::serialMaster()
{
    // The device answers "~2xy~~" to "~4~~", the framed packet of slave 4.
    CPort master;
    master.VrstaID = CPort::KindRS232;
    master.Opis = QStringLiteral("mux-line");
    master.Adresa = QStringLiteral("/dev/ptmx");
    // The same speed is given to the fake device below.
    master.Baud = 115200;
    Koncentrator koncentrator;
    koncentrator.Opis = QStringLiteral("mux");
    koncentrator.setMasterPort(&master);
    CPort two;
    CPort four;
    koncentrator.setSlavePort(&two, 2);
    koncentrator.setSlavePort(&four, 4);
    master.Otvori();
    QVERIFY(master.otvoren);
    // The device sits on the slave side of the master's pseudo-terminal.
    QByteArray heard;
    FakeDeviceLine line(
        115200,
        [&heard](const QByteArray &bytes) {
            // The request may arrive in parts, so the whole of what was heard is tested for its
            // ending, not just the latest bytes.
            heard += bytes;
            return heard.endsWith("~4~~") ? QList<FakeDeviceLine::Output>({ { 0, QByteArray("~2xy~~") } })
                                          : QList<FakeDeviceLine::Output>();
        },
        master.Opis);
    QVERIFY(line.isValid());
    line.start();
    QSignalSpy received(&two, &CPort::StigaoPaket);
    // The lone tilde leaves as ~4~~, the device replies ~2xy~~, and slave 2 must end up with xy~.
    four.PosaljiPaket(QByteArray("~"));
    QTRY_COMPARE_WITH_TIMEOUT(joined(received), QByteArray("xy~"), 60000);
    QCOMPARE(line.heard(), QByteArray("~4~~"));
}

void tst_koncentrator::definitions()
{
    QFETCH(QString, driver);
    if (!TestDatabase::available(driver))
        QSKIP(TestDatabase::skipReason());
    TestDatabase database(driver);
    QVERIFY(database.open());
    LogCapture log;
    Koncentrator::NapraviTabele();
    QCOMPARE(log.count(QString(), QtWarningMsg), 0);
    // The table already exists on this second run, which adds a single warning.
    Koncentrator::NapraviTabele();
    QCOMPARE(log.count(QString(), QtWarningMsg), 1);
    QVERIFY(TestDatabase::exec(
        QStringLiteral("INSERT INTO PortoviMux (ID, Opis, MasterID, Slave0ID) VALUES (1, 'mux-1', 5, 6)")));
    // Ports are put in the map by hand, because DefinisiKoncentratore looks up the IDs from the
    // row there. Port 0 is the trap: an unset column is reported as ID 0 and must still not bind
    // it.
    for (const int id : { 0, 5, 6 }) {
        auto *port = new CPort;
        port->ID = id;
        CPort::mapa.insert(id, port);
    }

    log.clear();
    Koncentrator::DefinisiKoncentratore();
    QVERIFY(log.contains(QStringLiteral(" - - Koncentratori - - ")));
    QVERIFY(log.contains(QStringLiteral("ID\tVrstaID\tOpis\tMasterID\tSlave0ID\tSlave1ID")));
    QCOMPARE(Koncentrator::mapa.keys(), QList<int>({ 1 }));
    Koncentrator *mux = Koncentrator::mapa.value(1);
    QCOMPARE(mux->Opis, QStringLiteral("mux-1"));
    QCOMPARE(mux->master(), CPort::mapa.value(5));
    QCOMPARE(mux->slave(0), CPort::mapa.value(6));
    // Empty columns bind nothing, though a port 0 is loaded.
    QCOMPARE(log.count(QStringLiteral("mux-1 Ne postoji port ID = 0"), QtCriticalMsg), 7);
    // The seven messages are one for each of the channels 1 to 7; only Slave0ID was filled in.
    for (int channel = 1; channel < Koncentrator::channels; ++channel)
        QVERIFY(!mux->slave(channel));
    QSignalSpy masterSent(CPort::mapa.value(5), &CPort::PoslatPaket);
    CPort::mapa.value(0)->PosaljiPaket(QByteArray("q"));
    QCOMPARE(masterSent.count(), 0);

    // Defined again: the new concentrator alone splits the master.
    Koncentrator::DefinisiKoncentratore();
    // Were the first concentrator still attached, the master would have two receivers and its
    // bytes would be split twice.
    QCOMPARE(Koncentrator::mapa.size(), 1);
    QCOMPARE(CPort::mapa.value(5)->brojPrijemnika(), 1);
}

QTEST_MAIN(tst_koncentrator)
#include "tst_koncentrator.moc"
