// Hexadecimal entry of the fiscal printer window: any text gives at most 255 bytes, no more than its digits
// make, and text of digit pairs reads as those bytes.
#include "harness.h"
#include "legacy/camelw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const QString text = QString::fromLatin1(input);
    const QByteArray bytes = CamelW::hexBytes(text);
    int digits = 0;
    for (const char c : input)
        digits += QByteArray("0123456789abcdefABCDEF").contains(c) ? 1 : 0;
    require(bytes.size() <= 255, "more bytes than the count holds");
    require(bytes.size() <= digits / 2, "more bytes than digit pairs");
    const QByteArray pairs = input.left(100).toHex(' ');
    require(CamelW::hexBytes(QString::fromLatin1(pairs)) == input.left(100), "hex pairs that do not read back");
    return 0;
}
