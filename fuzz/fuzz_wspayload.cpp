// Compressed message decoder: any bytes decode or are refused without inflating past the bound,
// and an encoded payload decodes back unchanged.
#include "harness.h"
#include "io/ports/websocket/websocketpayload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const int bound = 1 << 16;
    WebSocketPayload::Status status = WebSocketPayload::Ok;
    const QByteArray payload = WebSocketPayload::decode(input, bound, &status);
    require(payload.size() <= bound, "a decoded payload exceeds the bound");
    if (status != WebSocketPayload::Ok)
        require(payload.isEmpty(), "a refused message still gives a payload");

    const QByteArray encoded = WebSocketPayload::encode(input);
    require(WebSocketPayload::decode(encoded, qMax(bound, input.size())) == input,
            "an encoded payload does not decode back");
    return 0;
}
