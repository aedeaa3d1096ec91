// ccTalk device base, replies to the generic requests: the first byte picks the request, the second is its block
// number, the rest is the reply (header, data). Each reply finishes the request once and writes nothing; a
// refusal stores nothing; the identification texts are the reply's text up to its first zero byte, the serial
// number is its bytes as one little-endian number, and a memory block read is stored as the bytes read.
#include "cash/cctalkdevice.h"
#include "harness.h"
#include "io/command.h"

#include <QCoreApplication>

namespace {

// Builds the process's one QCoreApplication on the first input; the static initialiser runs its
// lambda once, so later calls do nothing. The argument count and array are static because
// QCoreApplication keeps referring to them for as long as it lives.
void setUp()
{
    static const bool done = [] {
        static int argc = 1;
        static char name[] = "fuzz_cctalkdevice";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        return true;
    }();
    (void)done;
}

// The expected identification text, worked out apart from the device: the bytes 'A', 'B', 0, 'C'
// give "AB", and data without a zero byte is taken whole.
QString text(const QByteArray &data)
{
    const int end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.left(end));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    // Two bytes choose the request and its block, so a third is needed for the reply to have the
    // header byte read below.
    if (input.size() < 3)
        return 0;
    setUp();
    static const uchar headers[] = { 1, 2, 3, 4, 192, 214, 215, 216, 236, 241, 242, 244, 245, 246, 247, 254 };
    const uchar header = headers[uchar(input.at(0)) % sizeof(headers)];
    const uchar block = uchar(input.at(1));
    const QByteArray reply = input.mid(2);

    CCTalkDevice device;
    device.setObjectName(QStringLiteral("cc"));
    // A block of eight bytes held before the read, so that a read of the same number replaces it.
    device.setMemoryBlock(7, QByteArray(8, '\x11'));
    // Taken before the request goes out, so that the checks below can tell a changed block from a
    // kept one.
    const QMap<int, QByteArray> memory = device.memoryBlocks();
    int writes = 0;
    QObject::connect(&device, &CCTalkDevice::sent, &device, [&writes](QByteArray) { ++writes; });
    device.deviceCommand()->clear();
    device.deviceCommand()->setName(QStringLiteral("fuzz"));
    // Only 214 and 215 carry the block number as data; the other requests go out with an empty
    // body.
    device.writeCommand(header, header == 215 || header == 214 ? QByteArray(1, char(block)) : QByteArray());
    require(writes == 1, "the request was not written once");
    int finished = 0;
    // Connected after the request is written, so only a finish brought about by the reply is
    // counted.
    QObject::connect(device.deviceCommand(), &Command::stateChanged, &device, [&finished](Command::State state) {
        if (state == Command::Finished)
            ++finished;
    });

    device.read(reply);
    require(finished == 1 && writes == 1, "a reply did not finish its request once, or was answered");
    require(device.deviceCommand()->responseHeader == reply.left(1)
                && device.deviceCommand()->responseBody == reply.mid(1),
            "the reply was not kept as header and data");
    const QByteArray body = reply.mid(1);
    // A reply header of 5 is the refusal. It returns here because the checks below expect the data
    // to have been stored.
    if (uchar(reply.at(0)) == 5) {
        require(device.memoryBlocks() == memory && device.serialNumber().isEmpty() && device.category().isEmpty()
                    && device.manufacturer().isEmpty() && device.protocolVersion().isEmpty(),
                "a refusal stored something");
        return 0;
    }
    switch (header) {
    case 192:
        require(device.buildCode() == text(body), "a build code that is not the reply's text");
        break;
    case 241:
        require(device.softwareVersion() == text(body), "a software version that is not the reply's text");
        break;
    case 244:
        require(device.productCode() == text(body), "a product code that is not the reply's text");
        break;
    case 245:
        require(device.category() == text(body), "a category that is not the reply's text");
        break;
    case 246:
        require(device.manufacturer() == text(body), "a manufacturer that is not the reply's text");
        break;
    case 242: {
        const QString serial = device.serialNumber();
        // An empty body must still read as "0", the one serial number that may start with a zero.
        require(!serial.isEmpty() && (serial == QLatin1String("0") || !serial.startsWith(QLatin1Char('0'))),
                "a serial number with leading zeros or none");
        for (const QChar c : serial)
            require(c.isDigit(), "a serial number that is not decimal");
        // Eight bytes are the most a quint64 holds; a longer serial number is checked only for its
        // decimal form.
        if (body.size() <= 8) {
            quint64 value = 0;
            // Going from the last byte down leaves the first byte lowest: 01 02 gives 0x0201,
            // shown as "513".
            for (int i = body.size() - 1; i >= 0; --i)
                value = (value << 8) | uchar(body.at(i));
            require(serial == QString::number(value), "a serial number that is not the little-endian bytes");
        }
        break;
    }
    case 4: {
        // Skipping empty parts makes an empty version count as no numbers, which matches an empty
        // body. Bytes 1, 4, 2 must read as the parts 1, 4 and 2 in that order.
        const QStringList parts = device.protocolVersion().split(QLatin1Char('.'), Qt::SkipEmptyParts);
        require(parts.size() == body.size(), "a protocol version without one number per byte");
        for (int i = 0; i < parts.size(); ++i)
            require(parts.at(i) == QString::number(uchar(body.at(i))), "a protocol version number changed");
        break;
    }
    case 215: {
        const QByteArray stored = device.memoryBlocks().value(block);
        // A block not held before takes a body of whatever size, even an empty one.
        if (!memory.contains(block))
            require(stored == body, "a new block is not the bytes read");
        else if (body.size() == 16)
            require(stored == (QByteArray::fromHex(body).size() == 8 ? QByteArray::fromHex(body) : memory.value(block)),
                    "a block read as text stored wrongly");
        else
            require(stored == (body.size() == 8 ? body : memory.value(block)), "a block of another size replaced");
        break;
    }
    case 216: {
        const QMap<int, QByteArray> blocks = device.memoryBlocks();
        if (body.size() >= 5) {
            // The count is one byte, so 0 stands for 256 blocks.
            const int count = uchar(body.at(1)) == 0 ? 256 : uchar(body.at(1));
            // A missing number reads as an empty block, so this also requires blocks 0 to count -
            // 1 to exist unless the size byte is 0.
            for (int i = 0; i < count; ++i)
                require(blocks.value(i).size() == uchar(body.at(2)), "a block of the wrong size from the capacity");
            require(blocks.size() <= qMax(256, memory.size() + count), "more blocks than the capacity");
        } else {
            require(blocks == memory, "a short capacity reply changed the memory");
        }
        break;
    }
    default:
        break;
    }
    return 0;
}
