/*
 * Checks a layer that lets several masters share one port by wrapping payloads in addressed
 * frames: a tilde, the address, an optional delimiter, the payload and a carriage return. Fake
 * devices take the place of the port and the masters. Writing on a master must put frames on the
 * port, and feeding bytes to the port must bring decoded payloads up to the master registered for
 * the address. Devices are found by path in the global ObjectModel, so they are registered before
 * the layer is given their paths, and the path map is emptied between tests.
 */
#include "fakedevice.h"
#include "io/protocols/tildeprotocol.h"
#include "registry/objectmodel.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A layer with a port below and the masters of the entries above, all registered by path.
struct Rig
{
    explicit Rig(const QStringList &entries, const QString &delimiter = QString())
    {
        port.setObjectName(QStringLiteral("port"));
        ObjectModel::instance()->registerObject(QStringLiteral("/port"), &port);
        layer.setObjectName(QStringLiteral("tilde"));
        layer.setSlave(QStringLiteral("/port"));
        for (const QString &entry : entries) {
            // The path is what stands before the first tilde: "/m~!B#" gives "/m". The whole entry
            // still goes to setMaster(), which takes the address and the mark from the rest.
            const QString path = entry.section(QLatin1Char('~'), 0, 0);
            // Two entries with one path share one device, which is how a master gets two
            // addresses.
            if (!devices.contains(path)) {
                auto *device = new FakeDevice;
                device->setObjectName(path.mid(1));
                ObjectModel::instance()->registerObject(path, device);
                devices.insert(path, std::shared_ptr<FakeDevice>(device));
            }
            layer.setMaster(entry);
        }
        layer.setAddressDelimiter(delimiter);
    }
    // The path must be one of the constructor's entries; another would dereference a null pointer.
    // The reference outlives the temporary shared_ptr because the map holds its own copy.
    FakeDevice &device(const QString &path) { return *devices.value(path); }

    // Members are destroyed in reverse order: the masters, then the layer, then the port.
    FakeDevice port;
    TildeProtocol layer;
    QMap<QString, std::shared_ptr<FakeDevice>> devices;
};

} // namespace

class TestTildeProtocol : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row. The registry is a singleton,
    // so without it the paths of one rig would still be listed when the next one registers the
    // same names.
    void cleanup() { ObjectModel::instance()->pathMap.clear(); }

    // Each row gives a master entry, a delimiter, a payload and the exact frames expected on the
    // port. The last row's 150 escaped bytes are cut into 64, 64 and 22, so a percent sign can end
    // one frame while its digits open the next.
    void writeFrames_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<QByteArray>>("frames");

        // The payload is "o1%" and a carriage return; the frame reads "~!B_o1%25%0D" and a
        // carriage return. Escaping keeps the payload's own carriage return from ending the frame
        // early.
        QTest::newRow("escaped with delimiter")
            << "/m~!B"
            << "_" << QByteArray::fromHex("6f31250d")
            << QList<QByteArray> { QByteArray::fromHex("7e21425f6f312532352530440d") };
        // The # closing the entry is a mark and not part of the address. It makes the layer add
        // "#****" after the escaped payload.
        QTest::newRow("checksum mark") << "/m~!B#"
                                       << "_" << QByteArray::fromHex("6f31250d")
                                       << QList<QByteArray> { QByteArray::fromHex(
                                              "7e21425f6f31253235253044232a2a2a2a0d") };
        // Five of the six bytes are escaped; the # goes out as it is.
        QTest::newRow("every escape") << "/m~1"
                                      << "" << QByteArray("%\r\n~\xF0#", 6)
                                      << QList<QByteArray> { QByteArray("~1%25%0D%0A%7E%F0#\r") };
        // The address is percent-decoded when the master is set, so "A%7E" goes on the wire as
        // "A~". The delimiter may be longer than one character.
        QTest::newRow("long delimiter") << "/m~A%7E"
                                        << "::" << QByteArray("x") << QList<QByteArray> { QByteArray("~A~::x\r") };
        QTest::newRow("empty payload") << "/m~!B"
                                       << "_" << QByteArray() << QList<QByteArray> {};
        // The limit counts escaped payload bytes. The tilde, address and carriage return come on
        // top of the 64.
        QTest::newRow("exactly one buffer")
            << "/m~1"
            << "" << QByteArray(64, 'a') << QList<QByteArray> { "~1" + QByteArray(64, 'a') + "\r" };
        QTest::newRow("one byte more") << "/m~1"
                                       << "" << QByteArray(65, 'a')
                                       << QList<QByteArray> { "~1" + QByteArray(64, 'a') + "\r", "~1a\r" };
        // 50 carriage returns escape to 150 bytes; the escape sequences are cut across frames.
        QTest::newRow("cut escaped text") << "/m~1"
                                          << "" << QByteArray(50, '\r')
                                          << QList<QByteArray> { "~1" + QByteArray("%0D").repeated(21) + "%\r",
                                                                 "~10D" + QByteArray("%0D").repeated(20) + "%0\r",
                                                                 "~1D" + QByteArray("%0D").repeated(7) + "\r" };
    }

    void writeFrames()
    {
        QFETCH(QString, entry);
        QFETCH(QString, delimiter);
        QFETCH(QByteArray, payload);
        QFETCH(QList<QByteArray>, frames);

        Rig rig({ entry }, delimiter);
        // write() on the fake device emits sent, which the layer has connected to its own write
        // slot through setMaster().
        rig.device(QStringLiteral("/m")).write(payload);
        QCOMPARE(rig.port.writes(), frames);
    }

    void frameSizesFollowBufferSize()
    {
        Rig rig({ QStringLiteral("/m~1") });
        QSignalSpy sizes(&rig.layer, &TildeProtocol::bufferSizeChanged);
        // Sizes below 1 are refused with a warning and the default of 64 stays. Setting 64 again
        // is no change either, so the spy is still at zero before the step to 2.
        QTest::ignoreMessage(QtWarningMsg, "\"tilde\" Neispravna velicina bafera 0");
        rig.layer.setBufferSize(0);
        QTest::ignoreMessage(QtWarningMsg, "\"tilde\" Neispravna velicina bafera -3");
        rig.layer.setBufferSize(-3);
        QCOMPARE(rig.layer.bufferSize(), 64);
        rig.layer.setBufferSize(64);
        QCOMPARE(sizes.count(), 0);
        QVERIFY(rig.layer.setProperty("bufferSize", 2));
        QCOMPARE(sizes.count(), 1);

        rig.device(QStringLiteral("/m")).write("abcde");
        // Five bytes at two per frame give ab, cd and a last frame with the single byte e.
        QCOMPARE(rig.port.writes(), (QList<QByteArray> { "~1ab\r", "~1cd\r", "~1e\r" }));
    }

    void lowestAddressSends()
    {
        // A is listed second yet sorts below B. Its mark comes along with it, which is why both
        // frames carry "#****".
        Rig rig({ QStringLiteral("/m~B"), QStringLiteral("/m~A#") });
        rig.device(QStringLiteral("/m")).write("q");
        // Connected once per address, the block goes out twice under the lowest address.
        QCOMPARE(rig.port.writes(), (QList<QByteArray> { "~Aq#****\r", "~Aq#****\r" }));
    }

    void unregisteredSenderSendsNothing()
    {
        Rig rig({ QStringLiteral("/m~1") });
        FakeDevice stranger;
        stranger.setObjectName(QStringLiteral("stranger"));
        // A payload holds no address, so the layer has to recognise the writer by the object that
        // emitted the signal. This one is wired up by hand and was not given to setMaster().
        connect(&stranger, SIGNAL(sent(QByteArray)), &rig.layer, SLOT(write(QByteArray)));
        connect(&stranger, SIGNAL(sent(QByteArray)), &rig.layer, SLOT(writeV1(QByteArray)));
        QTest::ignoreMessage(QtWarningMsg, "\"tilde\" \"stranger\"  nema prijavljenu adresu");
        // Announced twice because the one write reaches both write() and writeV1().
        QTest::ignoreMessage(QtWarningMsg, "\"tilde\" \"stranger\"  nema prijavljenu adresu");
        stranger.write("x");
        QTest::ignoreMessage(QtWarningMsg, "\"tilde\" \"\"  nema prijavljenu adresu");
        // A direct call has no emitting object, so the warning shows an empty name.
        rig.layer.write("y");
        QVERIFY(rig.port.writes().isEmpty());
    }

    // Each row feeds one byte string and lists what the masters at !A, !B and 1 should receive,
    // along with the warnings. Rows without warnings cover input that is dropped or skipped
    // quietly, such as an empty payload or the line feed after a frame.
    void readFrames_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QList<QByteArray>>("toA");
        QTest::addColumn<QList<QByteArray>>("toB");
        QTest::addColumn<QList<QByteArray>>("toOne");
        QTest::addColumn<QStringList>("warnings");

        using L = QList<QByteArray>;
        QTest::newRow("plain") << "_" << QByteArray("~!B_abc\r") << L {} << L { "abc" } << L {} << QStringList {};
        // With no delimiter, the first lower-case letter ends the address and already belongs to
        // the payload: "1hello" splits into 1 and hello.
        QTest::newRow("letter ends the address")
            << "" << QByteArray("~1hello\r") << L {} << L {} << L { "hello" } << QStringList {};
        // A capital may be part of an address, so the reader goes on to the e and looks for 1H,
        // which is not registered.
        QTest::newRow("capital stays in the address")
            << "" << QByteArray("~1Hello\r") << L {} << L {} << L {}
            << QStringList { "\"tilde\" Nije registrovan klijent sa adresom  \"1H\"" };
        QTest::newRow("no payload") << "_" << QByteArray("~!B_\r") << L {} << L {} << L {} << QStringList {};
        // A tilde before the closing carriage return starts a new frame. The unfinished payload xy
        // is dropped with a warning, not delivered.
        QTest::newRow("interrupted") << "_" << QByteArray("~!A_xy~!B_z\r") << L {} << L { "z" } << L {}
                                     << QStringList { "\"tilde\" Prekinut paket  \"xy\"" };
        QTest::newRow("line feeds after frames")
            << "_" << QByteArray("~!A_one\r\n~!B_two\r\n") << L { "one" } << L { "two" } << L {} << QStringList {};
        QTest::newRow("stray bytes") << "_" << QByteArray("abc~!B_z\r") << L {} << L { "z" } << L {}
                                     << QStringList { "\"tilde\" Odbaceni podaci  \"abc\" , stigao novi paket" };
        // "%4" lacks its second digit, so it is no escape and passes through unchanged.
        QTest::newRow("escapes decoded") << "_" << QByteArray("~!B_%25%0D%0A%7E%F0%4\r") << L {}
                                         << L { QByteArray("%\r\n~\xF0%4") } << L {} << QStringList {};
        // The payload stops at the #, and the two characters after it count as a checksum. The
        // warning does not hold back the delivery of ab.
        QTest::newRow("hash ends the payload")
            << "_" << QByteArray("~!B_ab#cd\r") << L {} << L { "ab" } << L {}
            << QStringList { "\"tilde\"  //TODO Provjeri check sumu duzine 2  \"!B\"" };
        QTest::newRow("checksum of four") << "_" << QByteArray("~!B_ab#****\r") << L {} << L { "ab" } << L {}
                                          << QStringList { "\"tilde\"  //TODO Provjeri check sumu duzine 4  \"!B\"" };
        // Nothing follows the #, a length that gets its own warning, yet the payload is still
        // delivered.
        QTest::newRow("checksum of another length")
            << "_" << QByteArray("~!A_ab#\r") << L { "ab" } << L {} << L {}
            << QStringList { "\"tilde\"  Greska duzine checksum-podataka \"!A\"" };
        // The delimiter comes right after the tilde, so there is no address. The reader then waits
        // for the next tilde and reports the x and carriage return it skipped. In "~1y" the letter
        // ends the address although a delimiter is set.
        QTest::newRow("empty address") << "_" << QByteArray("~_x\r~1y\r") << L {} << L {} << L { "y" }
                                       << QStringList { "\"tilde\" Greska protokola, nije prepoznata adresa",
                                                        "\"tilde\" Odbaceni podaci  \"x\\r\" , stigao novi paket" };
        // The address restarts at the second tilde. Nothing had been collected as payload, and no
        // warning is expected.
        QTest::newRow("tilde in the address starts again")
            << "_" << QByteArray("~!~!B_q\r") << L {} << L { "q" } << L {} << QStringList {};
        QTest::newRow("two frames in one call")
            << "" << QByteArray("~1a\r~1b\r") << L {} << L {} << L { "a", "b" } << QStringList {};
    }

    void readFrames()
    {
        QFETCH(QString, delimiter);
        QFETCH(QByteArray, wire);
        QFETCH(QList<QByteArray>, toA);
        QFETCH(QList<QByteArray>, toB);
        QFETCH(QList<QByteArray>, toOne);
        QFETCH(QStringList, warnings);

        // !B is registered with a mark, but rows without a checksum still reach it: the mark does
        // not make one compulsory for incoming frames.
        Rig rig({ QStringLiteral("/a~!A"), QStringLiteral("/b~!B#"), QStringLiteral("/one~1") }, delimiter);
        QSignalSpy up(&rig.layer, &TildeProtocol::received);
        for (const QString &warning : warnings)
            QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
        rig.port.feed(wire);
        QCOMPARE(rig.device(QStringLiteral("/a")).reads(), toA);
        QCOMPARE(rig.device(QStringLiteral("/b")).reads(), toB);
        QCOMPARE(rig.device(QStringLiteral("/one")).reads(), toOne);
        // The layer emits received once per delivered payload, so dropped frames must not add to
        // the count.
        QCOMPARE(up.count(), toA.size() + toB.size() + toOne.size());
    }

    void frameSplitAnywhere()
    {
        const QByteArray wire("~!B_abc\r");
        // Cuts the eight bytes into three pieces at each pair of positions from 0 to 8, 45 in all,
        // with empty pieces among them. The reader has to keep its state between calls. No
        // delimiter is set, yet the underscore ends the address and is left out of the payload.
        for (int i = 0; i <= wire.size(); ++i) {
            for (int j = i; j <= wire.size(); ++j) {
                Rig rig({ QStringLiteral("/b~!B") });
                rig.port.feed(wire.left(i));
                rig.port.feed(wire.mid(i, j - i));
                rig.port.feed(wire.mid(j));
                QCOMPARE(rig.device(QStringLiteral("/b")).reads(), QList<QByteArray> { "abc" });
                // cleanup() runs only after the whole test, while each pass registers the same
                // paths again.
                ObjectModel::instance()->pathMap.clear();
            }
        }
    }

    void oneByteAtATime()
    {
        Rig rig({ QStringLiteral("/a~!A"), QStringLiteral("/b~!B") }, QStringLiteral("_"));
        QTest::ignoreMessage(QtWarningMsg, "\"tilde\" Prekinut paket  \"x\"");
        // Feeds single bytes, so the address, payload, line feed and interruption are all met
        // across call boundaries.
        for (const char byte : QByteArray("~!A_one\r\n~!A_x~!B_two\r"))
            rig.port.feed(QByteArray(1, byte));
        QCOMPARE(rig.device(QStringLiteral("/a")).reads(), QList<QByteArray> { "one" });
        QCOMPARE(rig.device(QStringLiteral("/b")).reads(), QList<QByteArray> { "two" });
    }

    // What one side's writer sends, the other side's reader delivers unchanged.
    void payloadCrossesUnchanged_data()
    {
        QTest::addColumn<QByteArray>("payload");
        // The literal "%41" must come back as it was. Its percent sign travels as "%25", so
        // decoding once gives "%41" and not the letter A.
        QTest::newRow("escapes") << QByteArray("%\r\n~\xF0 %41 end");
        // The length is given because the data starts with a zero byte, which would end a plain C
        // string.
        QTest::newRow("binary") << QByteArray("\x00\x01\xFF\x7E\x25\x30", 6);
        // 21 tildes escape to 63 bytes and the x makes 64, the largest payload that still fits one
        // frame.
        QTest::newRow("full buffer") << QByteArray(21, '~') + "x";
    }

    void payloadCrossesUnchanged()
    {
        QFETCH(QByteArray, payload);
        Rig near({ QStringLiteral("/m~!C2") }, QStringLiteral("_"));
        TildeProtocol far;
        FakeDevice farMaster;
        ObjectModel::instance()->registerObject(QStringLiteral("/far-m"), &farMaster);
        far.setMaster(QStringLiteral("/far-m~!C2"));
        // Joins the two layers: whatever the near port is given to write, it emits as sent, and
        // the far layer reads it as wire data.
        connect(&near.port, &FakeDevice::sent, &far, &TildeProtocol::read);

        near.device(QStringLiteral("/m")).write(payload);
        // The comparison below needs a single frame, since a cut payload would reach the far
        // master in pieces.
        QCOMPARE(near.port.writes().size(), 1);
        QCOMPARE(farMaster.reads(), QList<QByteArray> { payload });
    }

    void overlongFrameIsDroppedOnce()
    {
        Rig rig({ QStringLiteral("/b~!B") }, QStringLiteral("_"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\"tilde\" Prepun bafer, odbaceno 65536 bajtova do novog paketa$"));
        rig.port.feed("~!B_" + QByteArray(TildeProtocol::maxFrameBytes + 10, 'a'));
        // The tail of the overlong frame, its carriage return included, is skipped as well.
        // Reading resumes at the next tilde, so ok is the first payload delivered.
        rig.port.feed(QByteArray(100000, 'b') + "\r");
        rig.port.feed("~!B_ok\r");
        QCOMPARE(rig.device(QStringLiteral("/b")).reads(), QList<QByteArray> { "ok" });

        // Noise between frames and an endless address are bounded the same way.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Prepun bafer"));
        rig.port.feed(QByteArray(TildeProtocol::maxFrameBytes + 1, 'z'));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Prepun bafer"));
        // The digit 1 does not end an address, so without a limit this one would go on collecting
        // for ever.
        rig.port.feed("~" + QByteArray(TildeProtocol::maxFrameBytes + 1, '1'));
        rig.port.feed("~!B_again\r");
        QCOMPARE(rig.device(QStringLiteral("/b")).reads(), (QList<QByteArray> { "ok", "again" }));
    }

    void olderFormat()
    {
        Rig rig({ QStringLiteral("/one~1"), QStringLiteral("/ab~A2") });
        QSignalSpy up(&rig.layer, &TildeProtocol::received);
        // The rig has already wired up the current slots. They must be disconnected first, or each
        // feed would go through both readers and each write through both writers.
        disconnect(&rig.port, SIGNAL(received(QByteArray)), &rig.layer, SLOT(read(QByteArray)));
        connect(&rig.port, SIGNAL(received(QByteArray)), &rig.layer, SLOT(readV1(QByteArray)));
        for (const QString &path : { QStringLiteral("/one"), QStringLiteral("/ab") }) {
            disconnect(&rig.device(path), SIGNAL(sent(QByteArray)), &rig.layer, SLOT(write(QByteArray)));
            connect(&rig.device(path), SIGNAL(sent(QByteArray)), &rig.layer, SLOT(writeV1(QByteArray)));
        }

        rig.device(QStringLiteral("/one")).write("p");
        rig.device(QStringLiteral("/one")).write(QByteArray());
        rig.device(QStringLiteral("/ab")).write("%~x");
        // The older writer escapes nothing, ends frames with a carriage return and a line feed,
        // and sends a frame even for an empty payload.
        QCOMPARE(rig.port.writes(), (QList<QByteArray> { QByteArray::fromHex("7e31700d0a"), "~1\r\n", "~A2%~x\r\n" }));

        QTest::ignoreMessage(QtWarningMsg, "\"tilde\" Greska protokola, nije prepoznata adresa");
        QTest::ignoreMessage(QtWarningMsg, "\"tilde\" Nije registrovan klijent sa adresom  \"9\"");
        // Two frames are delivered, "%7E" undecoded and the inner tilde kept. The noise is
        // skipped, "?" is not recognised as an address, 9 has no master, and the closing empty
        // frame delivers nothing.
        rig.port.feed("~1u101\r\n~A2x%7E~y\r\nnoise~?q\r~9q\r~1\r");
        QCOMPARE(rig.device(QStringLiteral("/one")).reads(), QList<QByteArray> { "u101" });
        QCOMPARE(rig.device(QStringLiteral("/ab")).reads(), QList<QByteArray> { "x%7E~y" });
        QCOMPARE(up.count(), 2);

        for (const char byte : QByteArray("~1ok\r"))
            rig.port.feed(QByteArray(1, byte));
        QCOMPARE(rig.device(QStringLiteral("/one")).reads(), (QList<QByteArray> { "u101", "ok" }));
    }

    void delimiterAnnouncesChanges()
    {
        TildeProtocol layer;
        QSignalSpy changes(&layer, &TildeProtocol::addressDelimiterChanged);
        // An empty delimiter is the default, so this is no change. The same holds for the second
        // "_", leaving one signal.
        layer.setAddressDelimiter(QString());
        QVERIFY(layer.setProperty("addressDelimiter", QStringLiteral("_")));
        layer.setAddressDelimiter(QStringLiteral("_"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(layer.addressDelimiter(), QStringLiteral("_"));
    }

    // Configuration texts as the object table holds them, applied by the loader.
    void configuredByText_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QByteArray>("frame");

        QTest::newRow("nine masters and a delimiter")
            << "slave=/plc-port;master=/plc-comm~!A;master=/plc-ulaz~!B;master=/tp-ulaz~!B2;master=/bc-izlaz~!C2;"
               "master=/plc-izlaz~!C;master=/rfid-naplata~!AW;master=/rfid-ulaz~!BW;master=/rfid-izlaz~!CW;"
               "addressDelimiter=_"
            << "/plc-ulaz" << QByteArray::fromHex("7e21425f6f312532352530440d");
        // With the slave named last, the masters are added before the layer has a port, and the
        // frame must still arrive there.
        QTest::newRow("one-digit addresses, slave last")
            << "master=/rfid-ulaz~1;master=/rfid-izlaz~0;master=/plc-comm~2;slave=/plc-port"
            << "/rfid-izlaz" << QByteArray("~0o1%25%0D\r");
        // Decoded once by the loader and once by the layer: a tilde and a mark in the address.
        QTest::newRow("escaped address with mark")
            << "slave=/plc-port;master=/plc-ulaz~A%257E%2523;bufferSize=3"
            << "/plc-ulaz" << QByteArray("~A~o1%#****\r~A~25%#****\r~A~0D#****\r");
    }

    // Every row writes "o1%" and a carriage return, eight bytes once escaped. With bufferSize=3
    // they leave as "o1%", "25%" and "0D", each frame repeating the address and "#****".
    void configuredByText()
    {
        QFETCH(QString, config);
        QFETCH(QString, writer);
        QFETCH(QByteArray, frame);

        FakeDevice port;
        ObjectModel::instance()->registerObject(QStringLiteral("/plc-port"), &port);
        QMap<QString, std::shared_ptr<FakeDevice>> devices;
        // The devices are registered before init(), which meets their paths while applying the
        // text.
        for (const char *path : { "/plc-comm", "/plc-ulaz", "/tp-ulaz", "/bc-izlaz", "/plc-izlaz", "/rfid-naplata",
                                  "/rfid-ulaz", "/rfid-izlaz" }) {
            devices.insert(path, std::make_shared<FakeDevice>());
            ObjectModel::instance()->registerObject(path, devices.value(path).get());
        }
        TildeProtocol layer;
        ObjectModel::instance()->init(&layer, config);

        devices.value(writer)->write(QByteArray::fromHex("6f31250d"));
        // written() is compared with one byte string, so the frames of a cut payload appear
        // joined.
        QCOMPARE(port.written(), frame);
    }

    // The scenario configuration, applied property by property in the order of its text.
    void configuredLikeTheObjectTable()
    {
        FakeDevice port;
        ObjectModel::instance()->registerObject(QStringLiteral("/plc-port"), &port);
        const QStringList paths { "/plc-comm",  "/plc-ulaz",     "/tp-ulaz",   "/bc-izlaz",
                                  "/plc-izlaz", "/rfid-naplata", "/rfid-ulaz", "/rfid-izlaz" };
        QMap<QString, std::shared_ptr<FakeDevice>> devices;
        for (const QString &path : paths) {
            devices.insert(path, std::make_shared<FakeDevice>());
            ObjectModel::instance()->registerObject(path, devices.value(path).get());
        }

        TildeProtocol layer;
        const QList<QPair<const char *, QString>> items {
            { "slave", "/plc-port" },          { "master", "/plc-comm~!A" },   { "master", "/plc-ulaz~!B" },
            { "master", "/tp-ulaz~!B2" },      { "master", "/bc-izlaz~!C2" },  { "master", "/plc-izlaz~!C" },
            { "master", "/rfid-naplata~!AW" }, { "master", "/rfid-ulaz~!BW" }, { "master", "/rfid-izlaz~!CW" },
            { "addressDelimiter", "_" }
        };
        for (const auto &item : items)
            QVERIFY(layer.setProperty(item.first, item.second));
        // Setting master again adds an entry and does not replace the one before.
        QCOMPARE(layer.masters.size(), 8);

        devices.value("/plc-ulaz")->write(QByteArray::fromHex("6f31250d"));
        QCOMPARE(port.writes(), QList<QByteArray> { QByteArray::fromHex("7e21425f6f312532352530440d") });

        // !B2 and !CW begin like the registered !B and !C. The address must match as a whole, so
        // /plc-ulaz at !B gets nothing.
        port.feed("~!B2_u1\r\n~!CW_card%0D\r\n");
        QCOMPARE(devices.value("/tp-ulaz")->reads(), QList<QByteArray> { "u1" });
        QCOMPARE(devices.value("/rfid-izlaz")->reads(), QList<QByteArray> { "card\r" });
        QVERIFY(devices.value("/plc-ulaz")->reads().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTildeProtocol)
#include "tst_tildeprotocol.moc"
