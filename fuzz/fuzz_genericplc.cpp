// PLC messages: any chunk, whole or cut, sets states no longer than the longest chunk so far, announces the
// chunk once as it came, and a model of any text never asks for more lines than the bound.
#include "harness.h"
#include "io/peripherals/genericplc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    GenericPLC plc;
    plc.setModel(QString::fromLatin1(input.left(input.indexOf('\n'))));
    require(plc.digitalInput().size() <= GenericPLC::MaxLines && plc.digitalOutput().size() <= GenericPLC::MaxLines,
            "a model past the bound");

    // The first byte says where the chunks are cut.
    const int step = input.isEmpty() ? 1 : 1 + uchar(input.at(0)) % 64;
    for (const int cut : { int(input.size()), step }) {
        GenericPLC chunked;
        QList<QByteArray> received;
        QObject::connect(&chunked, &GenericPLC::received, [&received](QByteArray bytes) { received.append(bytes); });
        int longest = 0;
        for (int at = 0; at < input.size(); at += qMax(cut, 1)) {
            const QByteArray chunk = input.mid(at, qMax(cut, 1));
            longest = qMax(longest, int(chunk.size()));
            const int before = received.size();
            chunked.read(chunk);
            require(received.size() == before + 1 && received.last() == chunk, "the chunk was not announced once");
            require(chunked.digitalInput().size() <= longest && chunked.digitalOutput().size() <= longest,
                    "a state longer than the chunks");
        }
    }
    return 0;
}
