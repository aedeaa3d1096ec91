// Script statement splitter: any text splits into pieces that hold no more than the text, and without a
// DELIMITER line the pieces joined at the delimiter give the text back. Placeholders and masking take any text.
#include "database/sqlscript.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const QString text = QString::fromUtf8(input);
    for (const QString &delimiter : { QStringLiteral(";"), QStringLiteral("$$"), QString() }) {
        const QStringList statements = SqlScript::statements(text, delimiter);
        require(!statements.isEmpty(), "no piece at all");
        int length = 0;
        for (const QString &statement : statements) {
            length += statement.size();
            SqlScript::cutInQuotes(statement.toUtf8());
        }
        require(length <= text.size(), "the pieces hold more than the text");
        if (!text.contains(QStringLiteral("DELIMITER")))
            require(statements.join(delimiter) == text, "the pieces do not give the text back");
    }
    QString filled = text;
    for (const SqlScript::Placeholder &placeholder : SqlScript::placeholders(text))
        filled = SqlScript::substitute(filled, placeholder.key, placeholder.value);
    SqlScript::masked(text, { text.left(8), text.mid(8, 3) });
    return 0;
}
