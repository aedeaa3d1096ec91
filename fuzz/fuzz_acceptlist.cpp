// Accept list text: any text gives one entry per non-empty item, its canonical text reads back as the same
// addresses, and setting the canonical text back changes nothing.
#include "harness.h"
#include "io/ports/tcp/acceptlist.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const QString text = QString::fromUtf8(input);
    AcceptList list;
    list.setText(text);
    // The canonical text stands for the list it came from, so setting it back changes nothing, unless an
    // entry that is no address gave an empty item, which reads back as no entry.
    const bool allAddresses = !list.text().split(QLatin1Char(',')).contains(QString());
    if (allAddresses)
        require(!list.setText(list.text()), "the canonical text set back changed the list");

    const int items = text.split(QLatin1Char(','), Qt::SkipEmptyParts).size();
    if (items == 0) {
        require(list.isEmpty() && list.admits(QHostAddress(QStringLiteral("192.0.2.1"))),
                "a list without entries refuses a peer");
        return 0;
    }
    const QStringList canonical = list.text().split(QLatin1Char(','));
    require(canonical.size() == items, "not one entry per item");
    for (const QString &item : canonical) {
        if (item.isEmpty())
            continue;
        const QHostAddress address(item);
        require(!address.isNull() && address.toString() == item, "a canonical entry does not read back");
        require(list.admits(address), "a listed address is refused");
    }
    return 0;
}
