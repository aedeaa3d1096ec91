// Hotel-system fiscal requests: any bytes parse into records or a located complaint, never both, and every
// record's fields are texts of its own; a failure answer never carries the request's markup.
#include "harness.h"
#include "sale/fidelioimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const FidelioRequest request = FidelioImport::parse(input);
    require(request.ok || request.records.isEmpty(), "records of a refused document");
    require(request.ok || !request.error.isEmpty(), "a refusal without a reason");
    for (const FidelioRecord &record : request.records) {
        for (const QString &value : record.fields) {
            require(value.size() <= record.text.size(), "a field longer than its record");
            FidelioImport::decodeName(value);
        }
    }
    const QByteArray body = FidelioImport::failureBody(QString::fromUtf8(input));
    const int from = body.indexOf("<errorMessage>") + 14;
    const QByteArray message = body.mid(from, body.lastIndexOf("</errorMessage>") - from);
    require(!message.contains('<') && !message.contains('>'), "markup of the request in the answer");
    const QByteArray answer = FidelioImport::httpAnswer(body);
    require(answer.endsWith(body), "the answer lost its body");
    return 0;
}
