// HTTP request collector: any bytes, whole or cut into packets, give bodies no larger than the bound and no
// more bytes than came in, and the reader never keeps more than one header line or one body.
#include "harness.h"
#include "network/httprequestreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const int keeps = HttpRequestReader::maxLineSize + HttpRequestReader::maxBodySize;

    auto check = [&](const QList<QByteArray> &bodies, const HttpRequestReader &reader, int fed) {
        int total = 0;
        for (const QByteArray &body : bodies) {
            require(body.size() <= HttpRequestReader::maxBodySize, "a body past the bound");
            total += body.size();
        }
        require(total + reader.pendingBytes() <= fed, "more bytes out than in");
        require(reader.pendingBytes() <= keeps, "the reader keeps more than a line and a body");
    };

    HttpRequestReader whole;
    check(whole.feed(input), whole, input.size());

    // The first byte says where the packets are cut.
    const int step = input.isEmpty() ? 1 : 1 + uchar(input.at(0)) % 64;
    HttpRequestReader cut;
    QList<QByteArray> bodies;
    int fed = 0;
    for (int at = 0; at < input.size(); at += step) {
        const QByteArray packet = input.mid(at, step);
        bodies += cut.feed(packet);
        fed += packet.size();
        check(bodies, cut, fed);
    }
    return 0;
}
