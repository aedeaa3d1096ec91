// MDB replies through the NRI box: whatever bytes follow a command, the pair buffer stays within its cap, the
// command is finished at most once and then with its status or data header, a data body is only handed on with
// the acknowledge sent to the box, and the layer is left idle or still waiting for the same command.
#include "cash/mdb.h"
#include "core/clock.h"
#include "harness.h"
#include "io/command.h"

#include <QCoreApplication>

namespace {

void setUp()
{
    static const bool done = [] {
        static int argc = 1;
        static char name[] = "fuzz_mdb";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        // The bytes alone decide: on a loaded machine a real clock lets the answer time run out between two
        // steps, and the layer then initialises the box again or re-sends the command.
        Clock::setElapsed(1000000);
        return true;
    }();
    (void)done;
}

void run(MDB &layer, const char *slot, const QByteArray &bytes = QByteArray())
{
    if (bytes.isEmpty())
        QMetaObject::invokeMethod(&layer, slot, Qt::BlockingQueuedConnection);
    else
        QMetaObject::invokeMethod(&layer, slot, Qt::BlockingQueuedConnection, Q_ARG(QByteArray, bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    setUp();
    MDB layer;
    Command command;
    command.requestBody = QByteArray(1, 0x0B);
    command.maxRetries = 5;
    int finished = 0;
    QObject::connect(
        &command, &Command::finished, &command, [&finished] { ++finished; }, Qt::DirectConnection);
    QList<QByteArray> frames;
    QObject::connect(
        &layer, &MDB::sent, &command, [&frames](QByteArray frame) { frames.append(frame); }, Qt::DirectConnection);
    layer.queue(&command);
    run(layer, "process");
    run(layer, "read", QByteArray("."));
    run(layer, "process");
    require(frames.size() == 2 && frames.at(1) == QByteArray::fromHex("02880b"), "the command was not sent");
    for (int i = 0; i < input.size(); i += 7) {
        run(layer, "read", input.mid(i, 7));
        require(layer.pairBuffer().size() <= MDB::pairBufferLimit, "the pair buffer outgrew its cap");
    }
    require(finished <= 1, "the command finished twice");
    if (finished == 1) {
        require(command.responseHeader.size() == 1, "a finished command without its one header byte");
        if (!command.responseBody.isEmpty()) {
            require(command.responseHeader.at(0) == 0, "data delivered with a status header");
            require(frames.contains(QByteArray::fromHex("028600")), "data delivered without an acknowledge");
        }
    } else {
        require(command.responseHeader.isEmpty() && command.responseBody.isEmpty(), "an unfinished command answered");
    }
    const uchar pending = layer.pendingCommand();
    require(pending == 0 || pending == MDB::nriCommand, "a pending code that was never sent");
    return 0;
}
