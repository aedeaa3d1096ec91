// Form pages: the form cut out of any page lies inside it and starts at its "<form", and a readable form gives
// no more fields than it has input tags.
#include "harness.h"
#include "network/htmlformparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const QByteArray form = HtmlFormParser::formOf(input);
    if (form.isEmpty())
        return 0;
    require(form.startsWith("<form") && input.contains(form), "the form is not a part of the page");
    QString action;
    QMap<QString, QString> fields;
    if (HtmlFormParser::readFields(form, &action, &fields))
        require(fields.size() <= form.count("<input"), "more fields than input tags");
    else
        require(fields.isEmpty() && action.isEmpty(), "an unreadable form gave fields");
    return 0;
}
