// Typed lines of the port monitor: any text, through the escapes and every sending mode, stays within its
// bounds, and the log shows any bytes in both modes.
#include "harness.h"
#include "legacy/portw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const QByteArray plain = PortW::unescape(input);
    require(plain.size() <= input.size(), "escapes that grow the line");
    if (!input.contains('\\'))
        require(plain == input, "a line without escapes changed");
    for (int mode = -1; mode <= 5; ++mode) {
        const QByteArray line = PortW::complete(plain, mode);
        if (mode == PortW::ModeHEX)
            require(line.size() <= plain.size() / 2 + 1, "hex mode longer than its digits");
        else if (mode >= PortW::ModeCRLF && mode <= PortW::ModeLF)
            require(line.startsWith(plain) && line.size() - plain.size() == (mode == PortW::ModeCRLF ? 2 : 1),
                    "a line ending that is not the mode's");
        else
            require(line == plain, "a mode without ending changed the line");
    }
    require(PortW::format(input, 0) == input, "text log changed the bytes");
    const QByteArray hex = PortW::format(input, 1);
    require(hex.size() == 3 * input.size(), "hex log not three characters a byte");
    require(QByteArray::fromHex(hex) == input, "hex log that does not read back");
    require(PortW::format(input, 2).isEmpty(), "an unknown log mode showed bytes");
    return 0;
}
