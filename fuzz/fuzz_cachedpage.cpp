// Cached pages: any body comes back unchanged from its stored form, a stored form cut short gives no page rather
// than part of one, and whatever a stored value claims as its length in front, the body it gives is the same.
#include "harness.h"
#include "network/cashablewebreader.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const QByteArray stored = CashableWebReader::pack(input);
    require(CashableWebReader::unpack(stored) == input, "a page does not come back from its stored form");
    if (!input.isEmpty()) {
        const int cut = 1 + uchar(input.at(0)) % (stored.size() - 4);
        require(CashableWebReader::unpack(stored.left(stored.size() - cut)).isEmpty(),
                "a stored page cut short gave a page");
    }

    // The input as a stored value, and with the length in front set to what it gives.
    const QByteArray body = CashableWebReader::unpack(input);
    if (!body.isEmpty()) {
        QByteArray fixed = input;
        qToBigEndian(quint32(body.size()), fixed.data());
        require(CashableWebReader::unpack(fixed) == body, "the length in front changed the page");
    }
    return 0;
}
