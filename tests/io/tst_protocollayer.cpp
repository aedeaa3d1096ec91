/*
 * Checks how a ProtocolLayer finds its neighbours through the ObjectModel registry and passes
 * blocks between them. Fake devices are registered under paths; the layer is then given a slave,
 * the port below it, and masters, the devices above it, each entry naming a device and an address
 * separated by a tilde. Blocks written by a master leave through the layer's sent signal, and
 * blocks fed in at the port come up through received. Several tests pin down what stays connected
 * after a slave or master is replaced. The registry is a single shared instance, so devices have
 * to be registered before an entry names them.
 */
#include "fakedevice.h"
#include "io/protocols/protocollayer.h"
#include "registry/objectmodel.h"

#include <QSignalSpy>
#include <QTest>

class TestProtocolLayer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row. Without it, paths would stay
    // in the shared registry after the stack devices they name are gone.
    void cleanup() { ObjectModel::instance()->pathMap.clear(); }

    void setMasterEntries_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("mark");

        QTest::newRow("third piece ignored") << QStringList { "/x~1~2" } << QByteArray("1") << false;
        // An empty address is a valid key, not a configuration error; only a missing tilde is
        // refused, as setMasterFailures shows.
        QTest::newRow("empty address") << QStringList { "/x~" } << QByteArray() << false;
        QTest::newRow("checksum mark") << QStringList { "/x~!B2#" } << QByteArray("!B2") << true;
        // Both entries have the address "!B2", so the second overwrites the first, including its
        // mark.
        QTest::newRow("mark cleared by a later entry")
            << QStringList { "/x~!B2#", "/x~!B2" } << QByteArray("!B2") << false;
        QTest::newRow("escaped tilde") << QStringList { "/x~A%7E" } << QByteArray("A~") << false;
        // Escapes are decoded before the mark is looked for: %23 becomes "#", which is taken as
        // the mark and leaves an empty address.
        QTest::newRow("escaped mark") << QStringList { "/x~%23" } << QByteArray() << true;
        // %F0 has to become the single byte F0, so addresses are raw bytes rather than UTF-8 text.
        QTest::newRow("escaped percent and byte") << QStringList { "/x~%25%F0" } << QByteArray("%\xF0") << false;
        // The piece before the tilde may also be an id, matched here against the "id" property 7
        // set on the device.
        QTest::newRow("by id") << QStringList { "7~C" } << QByteArray("C") << false;
    }

    void setMasterEntries()
    {
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, address);
        QFETCH(bool, mark);

        FakeDevice x;
        x.setProperty("id", 7);
        ObjectModel::instance()->registerObject(QStringLiteral("/x"), &x);
        ProtocolLayer layer;
        for (const QString &entry : entries)
            layer.setMaster(entry);

        // Comparing the whole key list also proves that no extra entry was stored, for instance
        // under the undecoded address.
        QCOMPARE(layer.masters.keys(), QList<QByteArray> { address });
        QCOMPARE(layer.masters.value(address).data(), &x);
        QCOMPARE(layer.checksumMarks.keys(), QList<QByteArray> { address });
        QCOMPARE(layer.checksumMarks.value(address), mark);
    }

    void setMasterFailures()
    {
        ProtocolLayer layer;
        layer.setObjectName(QStringLiteral("tilde"));
        // An expected message has to be announced before the call that logs it, and the test fails
        // if it never arrives.
        QTest::ignoreMessage(QtCriticalMsg, "\"tilde\" Pogresna konfiguracija master uredjaja \"/x\"");
        layer.setMaster(QStringLiteral("/x"));
        QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path /none not found\"");
        QTest::ignoreMessage(QtCriticalMsg, "\"tilde\" Nije pronadjen master  \"/none\"");
        layer.setMaster(QStringLiteral("/none~A"));
        QVERIFY(layer.masters.isEmpty());
        QVERIFY(layer.checksumMarks.isEmpty());
    }

    void mastersAreOrderedByAddressBytes()
    {
        FakeDevice x;
        ObjectModel::instance()->registerObject(QStringLiteral("/x"), &x);
        ProtocolLayer layer;
        // The entries are added out of order on purpose. Keys sort as unsigned bytes: "!" is 21
        // hex, "1" is 31 and F0 comes last, and "!B" precedes "!B2" as its prefix. The marks
        // follow the same order, so the one true value is third.
        for (const char *entry : { "/x~!B2#", "/x~%F0", "/x~!B", "/x~!A", "/x~1" })
            layer.setMaster(QString::fromLatin1(entry));
        const QList<QByteArray> order { "!A", "!B", "!B2", "1", "\xF0" };
        QCOMPARE(layer.masters.keys(), order);
        QCOMPARE(layer.checksumMarks.keys(), order);
        QCOMPARE(layer.checksumMarks.values(), (QList<bool> { false, false, true, false, false }));
    }

    void replacedMasterStillReachesWrite()
    {
        FakeDevice x;
        FakeDevice y;
        ObjectModel::instance()->registerObject(QStringLiteral("/x"), &x);
        ObjectModel::instance()->registerObject(QStringLiteral("/y"), &y);
        ProtocolLayer layer;
        QSignalSpy down(&layer, &ProtocolLayer::sent);
        layer.setMaster(QStringLiteral("/x~A"));
        layer.setMaster(QStringLiteral("/y~A"));
        QCOMPARE(layer.masters.value("A").data(), &y);

        // x has lost address "A" to y, but its connection to the layer was not removed, so its
        // block still goes down.
        x.write("from x");
        QCOMPARE(down.count(), 1);
        // Registered under a second address, a master's blocks arrive twice.
        layer.setMaster(QStringLiteral("/y~B"));
        // One block from x plus two copies of this one make 3.
        y.write("from y");
        QCOMPARE(down.count(), 3);
    }

    void getSlaveReadsThePortId()
    {
        ProtocolLayer layer;
        QCOMPARE(layer.getSlave(), QStringLiteral("not set"));
        QCOMPARE(layer.property("slave").toString(), QStringLiteral("not set"));

        FakeDevice plain;
        ObjectModel::instance()->registerObject(QStringLiteral("/plain"), &plain);
        layer.setSlave(QStringLiteral("/plain"));
        // A slave without an "id" property gives an empty string, which differs from the "not set"
        // of a layer with no slave.
        QCOMPARE(layer.getSlave(), QString());

        FakeDevice port;
        port.setProperty("id", 12);
        ObjectModel::instance()->registerObject(QStringLiteral("/port"), &port);
        // setProperty returns true only for a declared property, so this also shows that "slave"
        // is one and not a dynamic property made on the spot.
        QVERIFY(layer.setProperty("slave", QStringLiteral("/port")));
        QCOMPARE(layer.getSlave(), QStringLiteral("12"));
    }

    void unknownSlaveReadsNotSet()
    {
        FakeDevice port;
        port.setProperty("id", 12);
        ObjectModel::instance()->registerObject(QStringLiteral("/port"), &port);
        ProtocolLayer layer;
        layer.setSlave(QStringLiteral("/port"));
        QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path /none not found\"");
        // Each ignoreMessage call covers one message, and the failed lookup leads to two failing
        // connects, hence the repeated line.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QObject::connect: Cannot connect"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QObject::connect: Cannot connect"));
        layer.setSlave(QStringLiteral("/none"));
        // The failed lookup also drops the earlier slave: the result is "not set", not "12".
        QCOMPARE(layer.getSlave(), QStringLiteral("not set"));
    }

    void getMasterListsTheEntries()
    {
        FakeDevice x;
        FakeDevice y;
        ObjectModel::instance()->registerObject(QStringLiteral("/x"), &x);
        ObjectModel::instance()->registerObject(QStringLiteral("/y"), &y);
        ProtocolLayer layer;
        QCOMPARE(layer.getMaster(), QString());
        layer.setMaster(QStringLiteral("/x~!B#"));
        layer.setMaster(QStringLiteral("/y~A%7E"));
        // The list is written back in entry form, with "#" added again for the mark and the tilde
        // inside the address escaped, so that it can't be read as the separator. Insertion order
        // and address order coincide here, so this check doesn't tell them apart.
        QCOMPARE(layer.property("master").toString(), QStringLiteral("/x~!B#;/y~A%7E"));
    }

    // Port, base layer and device: every block passes unchanged, in order, both ways.
    void passThroughChain()
    {
        FakeDevice port;
        FakeDevice device;
        ProtocolLayer layer;
        ObjectModel::instance()->registerObject(QStringLiteral("/port"), &port);
        ObjectModel::instance()->registerObject(QStringLiteral("/layer"), &layer);
        layer.setSlave(QStringLiteral("/port"));
        // The device looks the layer up by path, so the layer must already be registered.
        device.connectIO(QStringLiteral("/layer"));

        // The explicit length 3 is needed because the block starts with a zero byte, which would
        // otherwise end the string at once. The empty block must arrive as a block too.
        const QList<QByteArray> blocks { "a", QByteArray("\x00\x7E\r", 3), "third", QByteArray() };
        for (const QByteArray &block : blocks)
            device.write(block);
        QCOMPARE(port.writes(), blocks);
        for (const QByteArray &block : blocks)
            port.feed(block);
        QCOMPARE(device.reads(), blocks);
        QCOMPARE(layer.queueSize(), 0);
    }

    void secondSetSlaveKeepsTheFirstPort()
    {
        FakeDevice first;
        FakeDevice second;
        ObjectModel::instance()->registerObject(QStringLiteral("/first"), &first);
        ObjectModel::instance()->registerObject(QStringLiteral("/second"), &second);
        ProtocolLayer layer;
        QSignalSpy up(&layer, &ProtocolLayer::received);
        layer.setSlave(QStringLiteral("/first"));
        layer.setSlave(QStringLiteral("/second"));
        // Setting a slave adds connections without removing or merging older ones. One write
        // therefore reaches first once and second twice.
        layer.setSlave(QStringLiteral("/second"));
        layer.write("x");
        QCOMPARE(first.writes().size(), 1);
        QCOMPARE(second.writes().size(), 2);
        // The replaced port is still connected upwards as well.
        first.feed("y");
        QCOMPARE(up.count(), 1);
    }

    void destroyedMasterReadsAsNone()
    {
        auto *x = new FakeDevice;
        ObjectModel::instance()->registerObject(QStringLiteral("/x"), x);
        ProtocolLayer layer;
        layer.setMaster(QStringLiteral("/x~A"));
        delete x;
        // Destroying the device doesn't remove its entry; the key stays and its pointer reads as
        // null, so finding an address doesn't mean there is a device behind it.
        QVERIFY(layer.masters.contains("A"));
        QVERIFY(!layer.masters.value("A"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestProtocolLayer)
#include "tst_protocollayer.moc"
