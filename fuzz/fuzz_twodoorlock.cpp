// Interlock answers: only a read of exactly ten bytes changes the texts, each no longer than its field; the lock
// never writes back.
#include "harness.h"
#include "parking/twodoorlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    TwoDoorLock lock;
    int writes = 0;
    QObject::connect(&lock, &TwoDoorLock::sent, &lock, [&writes](QByteArray) { ++writes; });
    // The input whole, then in reads of ten bytes.
    lock.read(input);
    if (input.size() != TwoDoorLock::answerBytes)
        require(lock.getOutput() == "??" && lock.getInput() == "????" && lock.getLockType() == "?",
                "an answer of another length changed the texts");
    for (int at = 0; at < input.size(); at += TwoDoorLock::answerBytes)
        lock.read(input.mid(at, TwoDoorLock::answerBytes));
    require(lock.getOutput().size() <= 2 && lock.getInput().size() <= 4 && lock.getLockType().size() <= 1,
            "a text longer than its field");
    require(writes == 0, "an answer made the lock write");
    return 0;
}
