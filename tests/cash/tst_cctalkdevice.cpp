/*
 * Checks how a ccTalk device turns slot calls into requests and replies into stored values,
 * signals and log lines. Two setups serve this: one joins a device to a layer and a scripted
 * responder, so the identification sequence runs on timers by itself; the other leaves the device
 * alone, records its bare requests and hands replies straight to read(). A request is a header
 * byte with data, and a reply starts with 00 or 06 for accepted or 05 for refused. In the lone
 * setup a slot must be called before read(), since the device decodes a reply by the command last
 * asked.
 */
#include "cash/cctalk.h"
#include "cash/cctalkdevice.h"
#include "cctalkresponder.h"
#include "devicebytes.h"
#include "io/command.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Script entries "request header:reply header:reply data in hex", taken in turn per request header.
void scriptFrom(CCTalkResponder &responder, uchar address, const QStringList &entries)
{
    // Grouping by request header keeps the order of entries that share one, so "245:5:", "245:5:"
    // and then the category text are given out as first, second and third answer to 245.
    QMap<uchar, QList<CCTalkResponder::Reply>> replies;
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        // The two headers are decimal and the data is hex: "2:0:030001" answers request 2 with
        // header 0 and the bytes 03 00 01, while "3:0:" answers with no data.
        replies[uchar(parts.at(0).toUInt())].append(
            { uchar(parts.at(1).toUInt()), QByteArray::fromHex(parts.at(2).toLatin1()), 0, -1 });
    }
    for (auto it = replies.cbegin(); it != replies.cend(); ++it)
        responder.script(address, it.key(), it.value());
}

// A layer and a device at address 3, the device's frames echoed and answered by the responder in turn.
struct Wire
{
    Wire()
    {
        layer.setObjectName(QStringLiteral("cc"));
        device.setObjectName(QStringLiteral("coin"));
        layer.masters.insert("3", &device);
        QObject::connect(&device, &CCTalkDevice::sent, &layer, &CCTalk::write);
        QObject::connect(&layer, &CCTalk::sent, &layer, [this](const QByteArray &frame) {
            // The layer expects its own frame back before the reply, so the echo goes in front of
            // whatever the responder returns.
            QByteArray back = frame;
            for (const auto &out : responder.feed(frame))
                back += out.bytes;
            // Queued, so the layer leaves its own sent signal before read() is entered; a direct
            // call would hand in the answer while the frame is still being sent.
            QMetaObject::invokeMethod(
                &layer, [this, back] { layer.read(back); }, Qt::QueuedConnection);
        });
        responder.addDevice(3);
        layer.setPollTime(1);
        device.setPollTime(1);
    }
    // Declared first and so destroyed last: the lambda on the layer's signal uses it.
    CCTalkResponder responder;
    CCTalk layer;
    CCTalkDevice device;
};

// A device alone: its requests recorded, replies handed in by the test.
struct Alone
{
    Alone()
    {
        device.setObjectName(QStringLiteral("coin"));
        // With no layer below, a request is recorded as the device emits it: header and data
        // without address, count or checksum.
        QObject::connect(&device, &CCTalkDevice::sent, [this](const QByteArray &r) { requests.append(r); });
    }
    CCTalkDevice device;
    QList<QByteArray> requests;
};

} // namespace

class TestCCTalkDevice : public QObject
{
    Q_OBJECT

private slots:
    void identification_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<QString>("log");
        // Answers to the identification requests. 245 carries the text "Coin Accepter" with a
        // closing zero byte, 192 has 43 after a zero byte, which must be cut off to leave "AB",
        // and 242 has 07 00 01 00, least significant byte first: 7 + 65536 = 65543.
        const QStringList values = { "245:0:436f696e20416363657074657200",
                                     "192:0:41420043",
                                     "246:0:4d4b",
                                     "244:0:5831",
                                     "4:0:020007",
                                     "242:0:07000100",
                                     "241:0:312e3200" };
        // The order in which the device asks once the comm status is clean, starting with the
        // category and ending with the software version.
        const QList<int> chain = { 245, 192, 246, 244, 4, 242, 241 };
        QTest::newRow("clean comm status")
            << QStringList { "2:0:000000" } + values << QList<int> { 2 } + chain << QString();
        // The three status bytes are rx timeouts, ignored bytes and bad checksums. Only the first
        // and last count as errors, so 5 ignored bytes do not lead to request 3.
        QTest::newRow("ignored bytes only count as clean")
            << QStringList { "2:0:000500" } + values << QList<int> { 2 } + chain << QString();
        // 3 timeouts and 1 bad checksum send the device to request 3 first; after its acknowledge
        // the chain starts without asking the status again.
        QTest::newRow("comm errors are cleared first")
            << QStringList { "2:0:030001", "3:0:" } + values << QList<int> { 2, 3 } + chain
            << QStringLiteral("coin Comm status: rx timeouts: 3, rx bytes ignoredtimeouts: 0, bad checksums: 1");
        // Two bytes are one short of a status, so the reply is logged and the request repeated.
        QTest::newRow("short comm status is asked again") << QStringList { "2:0:0000", "2:0:000000" }
                + values << QList<int> { 2, 2 } + chain << QStringLiteral("coin Nema dovoljno podataka za komandu 2");
        // Reply header 5 is a refusal. The device stays at the same step: two refusals and then
        // the category make three requests 245, the third being the first of the chain.
        QTest::newRow("a refused request is asked again")
            << QStringList { "2:0:000000", "245:5:", "245:5:" } + values << QList<int> { 2, 245, 245 } + chain
            << QStringLiteral("coin komanda odbijena 245 na nepoznatu komandu ");
    }
    void identification()
    {
        QFETCH(QStringList, script);
        QFETCH(QList<int>, asked);
        QFETCH(QString, log);
        Wire wire;
        LogCapture capture;
        scriptFrom(wire.responder, 3, script);
        wire.layer.startPoll();
        wire.device.startMachine();
        QTRY_COMPARE_WITH_TIMEOUT(wire.device.state(), CashRecycler::Return, 60000);
        QList<int> headers;
        for (const uchar h : wire.responder.asked(3))
            headers.append(h);
        // Only the start of the list is compared here; that nothing follows is left to the request
        // count below.
        QCOMPARE(headers.mid(0, asked.size()), asked);
        QCOMPARE(wire.device.category(), QStringLiteral("Coin Accepter"));
        QCOMPARE(wire.device.buildCode(), QStringLiteral("AB"));
        QCOMPARE(wire.device.manufacturer(), QStringLiteral("MK"));
        QCOMPARE(wire.device.productCode(), QStringLiteral("X1"));
        QCOMPARE(wire.device.protocolVersion(), QStringLiteral("2.0.7"));
        QCOMPARE(wire.device.serialNumber(), QStringLiteral("65543"));
        QCOMPARE(wire.device.softwareVersion(), QStringLiteral("1.2"));
        if (!log.isEmpty())
            QVERIFY2(capture.contains(log, QtCriticalMsg), qPrintable(capture.text()));
        // Working: the base asks nothing more.
        const int before = wire.responder.requests().size();
        // Waiting here gives the device time to send a further request, so an equal count
        // afterwards means something.
        QTRY_VERIFY_WITH_TIMEOUT(wire.device.canChangeState(), 60000);
        QCOMPARE(wire.responder.requests().size(), before);
        // No finished command is left behind: the device command is back at Init and without a
        // name.
        QCOMPARE(wire.device.deviceCommand()->state(), Command::Init);
        QCOMPARE(wire.device.commandLabel(), QString());
    }

    void serialNumberThroughTheLayer()
    {
        CCTalk layer;
        CCTalkDevice device;
        layer.masters.insert("3", &device);
        connect(&device, &CCTalkDevice::sent, &layer, &CCTalk::write);
        QSignalSpy sent(&layer, &CCTalk::sent);
        QSignalSpy received(&layer, &CCTalk::received);
        QSignalSpy handed(&device, &CCTalkDevice::received);
        device.getSerialNumber();
        layer.poll();
        QCOMPARE(sent.count(), 1);
        const QByteArray request = sent.first().first().toByteArray();
        QCOMPARE(request, hex("030001f20a"));
        QPointer<Command> command = layer.current.data();
        // Echo and reply come in one chunk. The reply carries 07 00 01: 7 + 0 * 256 + 1 * 65536 =
        // 65543.
        layer.read(request
                   + hex("0103030007000"
                         "1f1"));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toByteArray(),
                 hex("0103030007000"
                     "1f1"));
        // The layer passes the whole frame on in its own signal, but the device sees only header
        // and data.
        QCOMPARE(handed.first().first().toByteArray(), hex("00070001"));
        QCOMPARE(device.serialNumber(), QStringLiteral("65543"));
        QVERIFY(!command);
        QVERIFY(!device.isBusy());
    }

    void builders_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("header");
        QTest::newRow("simple poll") << "simplePoll"
                                     << "Simple Poll" << 254;
        QTest::newRow("reset") << "setReset"
                               << "Reset device" << 1;
        QTest::newRow("comm status") << "getCommStatus"
                                     << "Get com status" << 2;
        QTest::newRow("clear comm status") << "clearCommStatus"
                                           << "Clear comm status" << 3;
        QTest::newRow("protocol version") << "getProtocolVersion"
                                          << "Get protocol version" << 4;
        QTest::newRow("build code") << "getBuildCode"
                                    << "Get build code" << 192;
        QTest::newRow("opto status") << "getOptoStatus"
                                     << "Get opto status" << 236;
        QTest::newRow("software version") << "getSoftwareVersion"
                                          << "Get software version" << 241;
        QTest::newRow("serial number") << "getSerialNumber"
                                       << "Get serial number" << 242;
        QTest::newRow("product code") << "getProductCode"
                                      << "Get product code" << 244;
        QTest::newRow("category") << "getCategory"
                                  << "Get Category" << 245;
        QTest::newRow("manufacturer") << "getManufacturer"
                                      << "Get Manufacturer" << 246;
        QTest::newRow("memory capacity") << "getMemoryCapacity"
                                         << "Get memory capacity" << 216;
        QTest::newRow("variables") << "getVariables"
                                   << "Get variables" << 247;
    }
    void builders()
    {
        QFETCH(QString, slot);
        QFETCH(QString, name);
        QFETCH(int, header);
        Alone alone;
        // Set to true first, so the false seen after the slot call shows that sending a request
        // blocks state changes.
        alone.device.setCanChangeState(true);
        QVERIFY(QMetaObject::invokeMethod(&alone.device, slot.toLatin1().constData()));
        QCOMPARE(alone.requests, QList<QByteArray> { QByteArray(1, char(header)) });
        QCOMPARE(alone.device.commandLabel(), name);
        QVERIFY(alone.device.isBusy());
        QVERIFY(!alone.device.canChangeState());
        // A bare acknowledge ends the wait even for requests that would normally bring data.
        alone.device.read(hex("00"));
        QVERIFY(!alone.device.isBusy());
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        // The first byte is the reply header; 01 02 00 then gives 1 + 2 * 256 = 513.
        QTest::newRow("serial 01 02 00") << "getSerialNumber" << hex("00010200") << "serialNumber"
                                         << "513";
        // Hex 80 is 128, not -128: serial bytes have to be read as unsigned.
        QTest::newRow("serial 80 00 00") << "getSerialNumber" << hex("00800000") << "serialNumber"
                                         << "128";
        // The length is not fixed at three bytes: 00 01 gives 0 + 1 * 256 = 256.
        QTest::newRow("serial 00 01") << "getSerialNumber" << hex("000001") << "serialNumber"
                                      << "256";
        QTest::newRow("serial without data") << "getSerialNumber" << hex("00") << "serialNumber"
                                             << "0";
        // Nine ff bytes are 2^72 - 1, more than a 64-bit integer holds, so a plain integer sum
        // would overflow.
        QTest::newRow("serial past 64 bits") << "getSerialNumber" << hex("00ffffffffffffffffff") << "serialNumber"
                                             << "4722366482869645213695";
        QTest::newRow("version 1.2.3") << "getProtocolVersion" << hex("00010203") << "protocolVersion"
                                       << "1.2.3";
        QTest::newRow("build code up to a zero byte") << "getBuildCode" << hex("0041420043") << "buildCode"
                                                      << "AB";
        // Header 06 is treated like 00, and the text after it is stored.
        QTest::newRow("busy reply handled as an acknowledge") << "getCategory" << hex("06486f70706572") << "category"
                                                              << "Hopper";
        QTest::newRow("refused: nothing stored") << "getManufacturer" << hex("05") << "manufacturer"
                                                 << "";
    }
    void decoding()
    {
        QFETCH(QString, slot);
        QFETCH(QByteArray, reply);
        QFETCH(QString, property);
        QFETCH(QString, value);
        Alone alone;
        QSignalSpy received(&alone.device, &CCTalkDevice::received);
        QVERIFY(QMetaObject::invokeMethod(&alone.device, slot.toLatin1().constData()));
        alone.device.read(reply);
        QCOMPARE(alone.device.property(property.toLatin1().constData()).toString(), value);
        QCOMPARE(received.count(), 1);
        // Finished holds for the refused reply too; the response header is what tells the two
        // apart.
        QCOMPARE(alone.device.deviceCommand()->state(), Command::Finished);
        QCOMPARE(alone.device.deviceCommand()->responseHeader, reply.left(1));
    }

    void emptyVersionStillAnnounced()
    {
        Alone alone;
        QSignalSpy version(&alone.device, &CCTalkDevice::protocolVersionReceived);
        // A value set beforehand makes the empty reply visible: it replaces "1.0" rather than
        // being ignored.
        alone.device.setProtocolVersion(QStringLiteral("1.0"));
        alone.device.getProtocolVersion();
        alone.device.read(hex("00"));
        QCOMPARE(alone.device.protocolVersion(), QString());
        QCOMPARE(version.count(), 1);
        // Read again, the same text is announced as received all the same.
        QSignalSpy changed(&alone.device, &CCTalkDevice::protocolVersionChanged);
        alone.device.getProtocolVersion();
        alone.device.read(hex("00"));
        QCOMPARE(version.count(), 2);
        // The received signal follows each reply, the changed signal only a different value.
        QCOMPARE(changed.count(), 0);
    }

    void replyLogs_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        // A status byte other than 0 is a warning; 0 is only a debug line.
        QTest::newRow("opto alarm") << "getOptoStatus" << hex("000a") << int(QtWarningMsg) << "coin Opto status: 0a";
        QTest::newRow("opto clear") << "getOptoStatus" << hex("0000") << int(QtDebugMsg) << "coin Opto status: 00";
        QTest::newRow("reset acknowledged") << "setReset" << hex("00") << int(QtWarningMsg) << "coin device RESET";
        QTest::newRow("variables") << "getVariables" << hex("000102") << int(QtDebugMsg) << "coin Variables:  0102";
        // 165 is a request the device can send, but its replies fall to the branch for unknown
        // commands, even an acknowledge.
        QTest::newRow("set variables has no handling")
            << "setVariables" << hex("00") << int(QtCriticalMsg) << "coin Stigao odgovor  0  na nepoznatu komandu  165";
        // The bytes after a refusal, here ee, are added to the log line.
        QTest::newRow("refusal") << "getCategory" << hex("05ee") << int(QtCriticalMsg)
                                 << "coin komanda odbijena 245 na nepoznatu komandu  ee";
    }
    void replyLogs()
    {
        QFETCH(QString, slot);
        QFETCH(QByteArray, reply);
        QFETCH(int, type);
        QFETCH(QString, text);
        Alone alone;
        LogCapture log;
        QVERIFY(QMetaObject::invokeMethod(&alone.device, slot.toLatin1().constData()));
        alone.device.read(reply);
        QVERIFY2(log.contains(text, type), qPrintable(log.text()));
    }

    void resetAndCommSignals()
    {
        Alone alone;
        QSignalSpy reset(&alone.device, &CCTalkDevice::resetAck);
        QSignalSpy clear(&alone.device, &CCTalkDevice::commClearAck);
        QSignalSpy errors(&alone.device, &CCTalkDevice::commErrorsReceived);
        alone.device.setReset();
        alone.device.read(hex("05"));
        // The marker is set only by an acknowledged reset; 06 counts as one.
        QVERIFY(!alone.device.resetMarker());
        alone.device.setReset();
        alone.device.read(hex("06"));
        QVERIFY(alone.device.resetMarker());
        QCOMPARE(reset.count(), 1);
        alone.device.getCommStatus();
        // Data 00 05 00 has only ignored bytes and counts as clean; 01 00 00 below has one rx
        // timeout and is an error.
        alone.device.read(hex("00000500"));
        alone.device.getCommStatus();
        alone.device.read(hex("00010000"));
        QCOMPARE(clear.count(), 1);
        QCOMPARE(errors.count(), 1);
    }

    void acceptorErrors_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rejected");
        // Codes 128 to 159 are inhibited coin types, numbered code - 127: 130 gives type 3.
        QTest::newRow("inhibited type 3") << 130 << "Inhibited coin ( Type 3 )" << true;
        QTest::newRow("inhibited type 1") << 128 << "Inhibited coin ( Type 1 )" << true;
        QTest::newRow("inhibited type 32") << 159 << "Inhibited coin ( Type 32 )" << true;
        QTest::newRow("swallowed coin") << 36 << "Swallowed coin" << false;
        QTest::newRow("validation timeout, possibly") << 5 << "Validation timeout" << false;
        QTest::newRow("wake-up timeout") << 4 << "Wake-up timeout" << false;
        QTest::newRow("null event") << 0 << "Null event ( no error )" << false;
        QTest::newRow("reject slug") << 25 << "Reject slug" << true;
        QTest::newRow("last listed code") << 40 << "External light attack" << false;
        QTest::newRow("first gap") << 41 << "Unknown error" << false;
        QTest::newRow("past the types") << 160 << "Unknown error" << false;
        QTest::newRow("no entry") << 200 << "Unknown error" << false;
        QTest::newRow("data block request") << 253 << QString::fromUtf8("Data block request ( note α )") << false;
        QTest::newRow("unspecified alarm") << 255 << "Unspecified alarm code" << false;
    }
    void acceptorErrors()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(bool, rejected);
        QCOMPARE(CCTalkDevice::acceptorError(uchar(code)), text);
        QCOMPARE(CCTalkDevice::isCoinRejected(uchar(code)), rejected);
    }

    void memoryCapacity_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("bytes");
        // After the reply header come type, read blocks, bytes per read block, write blocks and
        // bytes per write block: 03, 4, 16, 4, 16.
        QTest::newRow("FRAM 4x16") << hex("0003041004"
                                          "10")
                                   << "coin Memory type: permanent FRAM Read: 4x16B  Write: 4x16B " << 4 << 16;
        QTest::newRow("EEPROM 16x8") << hex("0002100810"
                                            "08")
                                     << "coin Memory type: permanent EEPROM Read: 16x8B  Write: 16x8B " << 16 << 8;
        // A single byte cannot hold 256, so 0 stands for it. Read and write sizes differ here, and
        // the expected 256 blocks of 4 bytes show that the map follows the read side.
        QTest::newRow("count 0 means 256") << hex("0000000401"
                                                  "02")
                                           << "coin Memory type: lost on reset Read: 256x4B  Write: 1x2B " << 256 << 4;
        QTest::newRow("200 blocks") << hex("0001c80101"
                                           "01")
                                    << "coin Memory type: lost on power down Read: 200x1B  Write: 1x1B " << 200 << 1;
        // An unlisted type leaves its name empty, while the sizes are still used.
        QTest::newRow("unknown type") << hex("0009010101"
                                             "01")
                                      << "coin Memory type:  Read: 1x1B  Write: 1x1B " << 1 << 1;
    }
    void memoryCapacity()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        QFETCH(int, blocks);
        QFETCH(int, bytes);
        Alone alone;
        LogCapture log;
        alone.device.getMemoryCapacity();
        alone.device.read(reply);
        QVERIFY2(log.contains(text, QtDebugMsg), qPrintable(log.text()));
        const QMap<int, QByteArray> memory = alone.device.memoryBlocks();
        QCOMPARE(memory.size(), blocks);
        QCOMPARE(memory.firstKey(), 0);
        QCOMPARE(memory.lastKey(), blocks - 1);
        for (const QByteArray &block : memory)
            QCOMPARE(block, QByteArray(bytes, '\0'));
    }

    void shortCapacityIgnored()
    {
        Alone alone;
        LogCapture log;
        alone.device.setMemoryBlock(7, hex("aa"));
        alone.device.getMemoryCapacity();
        // Three data bytes where five are needed: the reply is dropped whole, so block 7 stays the
        // only entry and is not replaced by an empty map.
        alone.device.read(hex("00030410"));
        QVERIFY(log.contains(QStringLiteral("coin Nema dovoljno podataka za komandu 216"), QtCriticalMsg));
        QCOMPARE(alone.device.memoryBlocks().keys(), QList<int> { 7 });
    }

    void storeBlock_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("critical");
        const QByteArray bytes = hex("000102030405060708090a0b0c0d0e0f");
        // The text is 32 characters, twice the block's 16 bytes, so it is decoded before storing.
        QTest::newRow("hex text for a known block") << 2 << bytes.toHex() << bytes << QString();
        QTest::newRow("bytes of the same length") << 2 << bytes << bytes << QString();
        QTest::newRow("length mismatch") << 2 << QByteArray(5, 'x') << QByteArray(16, '\0')
                                         << "coin Memory size mismatch 5 16";
        // 30 hex digits would give 15 bytes, so the block keeps its zeros; the message shows the
        // length before decoding.
        QTest::newRow("hex text of the wrong length")
            << 2 << QByteArray(30, 'a') << QByteArray(16, '\0') << "coin Memory size mismatch 30 16";
        // Without a known size there is nothing to compare with, so the text is stored as given.
        QTest::newRow("unknown block kept undecoded") << 9 << bytes.toHex() << bytes.toHex() << QString();
    }
    void storeBlock()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, stored);
        QFETCH(QString, critical);
        Alone alone;
        alone.device.getMemoryCapacity();
        // Creates blocks 0 to 3 of 16 bytes, which makes id 2 known and id 9 unknown.
        alone.device.read(hex("000304100410"));
        LogCapture log;
        alone.device.setMemoryBlock(uchar(id), data);
        QCOMPARE(alone.device.memoryBlocks().value(id), stored);
        if (critical.isEmpty())
            QCOMPARE(log.count(QString(), QtCriticalMsg), 0);
        else
            QVERIFY2(log.contains(critical, QtCriticalMsg), qPrintable(log.text()));
    }

    void readAndWriteBlocks()
    {
        Alone alone;
        LogCapture log;
        alone.device.getMemoryCapacity();
        alone.device.read(hex("000304100410"));
        const QByteArray bytes = hex("00112233445566778899aabbccddeeff");
        alone.device.getMemoryBlock(1);
        QCOMPARE(alone.requests.last(), hex("d701"));
        QCOMPARE(alone.device.commandLabel(), QStringLiteral("Get memory block 1"));
        alone.device.read(QByteArray(1, 0) + bytes);
        QCOMPARE(alone.device.memoryBlocks().value(1), bytes);
        QVERIFY(log.contains(QStringLiteral("coin Read memory block  1 00112233"), QtDebugMsg));

        alone.device.setMemoryBlock(2, bytes.toHex());
        // This overload takes the block from the local copy, so the hex text stored just before
        // goes out as 16 raw bytes.
        alone.device.setMemoryBlock(2);
        QCOMPARE(alone.requests.last(), hex("d602") + bytes);
        QCOMPARE(alone.device.commandLabel(), QStringLiteral("Write memory block 2"));
        alone.device.read(hex("00"));
        QVERIFY(log.contains(QStringLiteral("coin Writen memory block  2 00112233"), QtDebugMsg));

        const int sent = alone.requests.size();
        // Block 9 is not in the map, so there is nothing to write and no request may go out.
        alone.device.setMemoryBlock(9);
        QCOMPARE(alone.requests.size(), sent);
        QVERIFY(log.contains(QStringLiteral("coin Ne mogu da upisujem prazan blok"), QtCriticalMsg));

        log.clear();
        alone.device.dumpMemory();
        // One line per block, 0 to 3, including those still filled with zeros.
        QCOMPARE(log.count(QStringLiteral("coin Memory dump: "), QtDebugMsg), 4);
        QVERIFY(log.contains(QStringLiteral("coin Memory dump:  2 00112233")));
    }

    void variablesSent()
    {
        Alone alone;
        alone.device.setVariables(hex("414200ff"));
        alone.device.setVariables();
        // The data goes out whole, with the zero byte and ff, while the label shows it as text and
        // stops at the zero byte.
        QCOMPARE(alone.requests.last(), hex("a5414200ff"));
        QCOMPARE(alone.device.commandLabel(), QStringLiteral("Set variables AB"));
    }

    void dumpOfNothing()
    {
        Alone alone;
        LogCapture log;
        // With no capacity read there are no blocks, so no line is logged.
        alone.device.dumpMemory();
        QCOMPARE(log.count(QStringLiteral("Memory dump")), 0);
    }

    void defaults()
    {
        CCTalkDevice device;
        QCOMPARE(device.pollTime(), 75);
        QCOMPARE(device.address(), uchar(0));
        QVERIFY(!device.isBusy());
        QSignalSpy address(&device, &CCTalkDevice::addressChanged);
        // The property converts the text, and 160 lies above 127, so this also shows that the
        // address is kept unsigned.
        QVERIFY(device.setProperty("address", QStringLiteral("160")));
        QCOMPARE(device.address(), uchar(160));
        device.setAddress(160);
        QCOMPARE(address.count(), 1);
        // The label follows the device command's name.
        device.deviceCommand()->setName(QStringLiteral("Dispense"));
        QCOMPARE(device.commandLabel(), QStringLiteral("Dispense"));
    }

    void recyclerAcceptor()
    {
        CCTalkRecycler recycler;
        QSignalSpy changed(&recycler, &CCTalkRecycler::acceptorChanged);
        // Nothing is registered under this path in the case, and the setter keeps the text all the
        // same. The equal second value gives no signal.
        recycler.setAcceptor(QStringLiteral("/coin"));
        recycler.setAcceptor(QStringLiteral("/coin"));
        QCOMPARE(recycler.acceptor(), QStringLiteral("/coin"));
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_MAIN(TestCCTalkDevice)
#include "tst_cctalkdevice.moc"
