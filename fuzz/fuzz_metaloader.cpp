// Receipt files: any bytes give no more receipt lines and payments than the file has lines, the fields of a
// line never hold more text than the line, and the receipt's sums stay numbers.
#include "harness.h"
#include "sale/metaloader.h"
#include "sale/receipt.h"
#include "sale/receiptitemsmodel.h"
#include "sale/receiptpaymentsmodel.h"

#include <QBuffer>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzzInput(data, size);
    static MetaLoader loader;
    loader.receipt()->clear();
    QBuffer file(&input);
    file.open(QIODevice::ReadOnly);
    loader.readLines(file);

    const int lines = input.count('\n') + 1;
    Receipt *receipt = loader.receipt();
    require(receipt->items()->rowCount() <= lines, "more receipt lines than file lines");
    require(receipt->payments()->payments().size() <= lines, "more payments than file lines");
    require(std::isfinite(receipt->totalSum()) && std::isfinite(receipt->paymentSum()), "a sum that is no number");

    for (const QByteArray &line : input.split('\n')) {
        const QString text = QString::fromUtf8(line);
        const QStringList fields = MetaLoader::fields(text);
        int length = 0;
        for (const QString &field : fields)
            length += field.size();
        require(length + fields.size() - 1 <= text.size(), "fields longer than their line");
        require(fields.size() <= text.count(QLatin1Char(',')) + 1, "more fields than commas");
    }
    return 0;
}
