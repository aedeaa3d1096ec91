// Log masking: whatever text comes before them, a credential in each form that a log line can carry (a header
// and its folded line, a form field, a JSON member of any value, the password of an address) never comes out
// in clear, and the masking of any text ends without fault.
#include "harness.h"

#include "core/secret.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(fuzzInput(data, size));
    maskedSecrets(input);
    maskedBody(input.toUtf8());

    const QString secret = QStringLiteral("Zm9vYmFyc2VjcmV0");
    const QStringList forms = {
        QStringLiteral("\nAuthorization: Basic\r\n ") + secret + QStringLiteral("\r\n"),
        QStringLiteral("\nAuthorization: Basic x\r") + secret + QStringLiteral("\r\n"),
        QStringLiteral("\n{\"password\": [\"") + secret + QStringLiteral("\"]}"),
        QStringLiteral("\n{\"pin\": \"") + secret + QStringLiteral("\"}"),
        QStringLiteral("\nuser=a&password=") + secret,
        QStringLiteral("\nGET http://user:") + secret + QStringLiteral("@host/ HTTP/1.1"),
    };
    for (const QString &form : forms)
        require(!maskedSecrets(input + form).contains(secret), "a credential in clear after the input");
    return 0;
}
