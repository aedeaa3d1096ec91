// Coin acceptor replies: the input is a run of replies, each a byte that picks the request it answers, a length
// byte and the data. Whatever comes, each reply finishes its request, the current coin is none or a defined
// coin, an event reply with a counter leaves that counter stored, and a mask read back is all binary digits.
#include "cash/coinacceptor.h"
#include "harness.h"
#include "io/command.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    static const uchar headers[] = { 229, 229, 229, 184, 227, 228, 230, 231, 2, 241, 232 };
    CoinAcceptor acceptor;
    acceptor.setObjectName(QStringLiteral("coins"));
    acceptor.defineBanknote(1, QStringLiteral("0.5 EUR A"));
    acceptor.defineBanknote(12, QStringLiteral("1 EUR A"));
    for (int at = 0; at + 1 < input.size();) {
        const uchar header = headers[uchar(input.at(at)) % sizeof headers];
        const int length = uchar(input.at(at + 1));
        const QByteArray reply = input.mid(at + 2, length);
        at += 2 + length;
        Command *command = acceptor.deviceCommand();
        command->clear();
        command->requestHeader = QByteArray(1, char(header));
        command->requestBody = QByteArray(1, char(reply.isEmpty() ? 1 : reply.at(0)));
        command->setState(Command::Ready);
        acceptor.read(QByteArray(1, '\0') + reply);
        require(command->state() == Command::Finished, "a reply left its request open");
        const int cents = acceptor.currentCoin().intValue();
        require(cents == 0 || cents == 50 || cents == 100, "the current coin is not a defined one");
        if (header == 229 && !reply.isEmpty())
            require(acceptor.eventCounter() == uchar(reply.at(0)), "the event counter was not stored");
        if (header == 230) {
            const QString mask = acceptor.enabledMask();
            require(mask.size() == reply.size() * 8 && !mask.contains(QRegExp(QStringLiteral("[^01]"))),
                    "the mask read back is not binary");
        }
    }
    return 0;
}
