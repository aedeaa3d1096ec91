// Restaurant-system frames: items never reach past the frame, only the last may be the end tag, and every
// answer the import sends for any frame (as request and as status poll) is whole, with a message that fits
// its length byte and ends on a character boundary.
#include "harness.h"
#include "sale/microsimport.h"

namespace {

void requireAnswer(const QByteArray &answer)
{
    if (answer == "1")
        return;
    require(answer.size() >= 7, "a short answer");
    require(answer.at(0) == '0' || answer.at(0) == '1', "a bad finished flag");
    require(answer.at(1) == 0x01 && answer.at(2) == 0x01, "no opcode item");
    require(answer.at(4) == 0x02 && answer.at(5) == 0x01, "no status item");
    if (answer.size() == 7)
        return;
    require(answer.at(6) == 0x02, "a message on success");
    require(answer.size() >= 9 && answer.at(7) == 0x03, "no message item");
    const QByteArray message = answer.mid(9);
    require(quint8(answer.at(8)) == message.size(), "the message length is wrong");
    require(QString::fromUtf8(message).toUtf8() == message, "the message is cut inside a character");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const QList<MicrosItem> items = MicrosImport::items(input);
    int consumed = 0;
    for (int i = 0; i < items.size(); ++i) {
        consumed += 2 + items.at(i).value.size();
        require(items.at(i).value.size() <= 255, "a value longer than its length byte");
        require(items.at(i).tag != 0 || i == items.size() - 1, "an item after the end tag");
    }
    require(consumed <= qMax(0, input.size() - 1), "items past the end of the frame");

    requireAnswer(MicrosImport::response(6, false, '1', QString::fromUtf8(input)));

    static MicrosImport import;
    static QList<QByteArray> answers;
    static const bool connected = [] {
        QObject::connect(&import, &FiscalImport::sent, [](QByteArray answer) { answers.append(answer); });
        return true;
    }();
    (void)connected;
    answers.clear();
    import.read(input);
    QByteArray poll = input;
    if (!poll.isEmpty())
        poll[0] = 'G';
    import.read(poll);
    require(answers.size() <= 2, "more than one answer to a frame");
    for (const QByteArray &answer : qAsConst(answers))
        requireAnswer(answer);
    return 0;
}
