// Fiscal printer receiver: any bytes from the printer, after any of the requests, keep the ring's positions in
// bounds, never answer more than one ACK an answer, and never emit an answer text longer than a frame.
#include "harness.h"
#include "legacy/camel.h"
#include "legacy/cport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    if (input.isEmpty())
        return 0;
    CPort port;
    port.Otvori();
    Camel camel;
    camel.setPort(&port);
    int acks = 0;
    int answers = 0;
    int longest = 0;
    QObject::connect(&port, &CPort::PoslatPaket, &port, [&acks](const QByteArray &bytes) {
        if (bytes == QByteArray(1, '\x06'))
            ++acks;
    });
    QObject::connect(&camel, &Camel::StigaoPaket, &camel, [&](const QByteArray &text) {
        ++answers;
        longest = qMax(longest, text.size());
    });
    // The first byte picks the request the answer follows.
    camel.PonistiRacun();
    switch (uchar(input.at(0)) % 5) {
    case 0:
        camel.askStatus1();
        break;
    case 1:
        camel.askInfo1();
        break;
    case 2:
        camel.PotvrdiPlacanje('8');
        break;
    case 3:
        camel.askInfo3();
        break;
    default:
        camel.askStatus2();
        break;
    }
    camel.PotvrdiRacun();
    camel.Prozivka();
    camel.PrimiPaket(input.mid(1));
    require(camel.readIndex() < Camel::ringSize && camel.writeIndex() < Camel::ringSize, "a ring index out of range");
    require(camel.pending() < Camel::ringSize, "more commands pending than the ring holds");
    require(acks <= answers, "an ACK without an answer");
    require(longest <= 300, "an answer text longer than a frame");
    return 0;
}
