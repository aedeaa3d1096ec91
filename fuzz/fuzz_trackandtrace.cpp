// Parcel-search pages: on any bytes a hidden value is a quote-free part of the page behind its marker, the result
// block is a part of the page that ends at the first closing div behind its marker, and the form built from what
// was cut out carries exactly its seven fields with the values given.
#include "harness.h"
#include "network/trackandtrace.h"

#include <QList>
#include <QString>

namespace {

void checkHidden(const QByteArray &page, const QByteArray &marker)
{
    const QByteArray value = TrackAndTrace::hiddenValue(page, marker);
    if (value.isNull())
        return;
    require(!value.contains('"'), "a hidden value with a quote mark");
    const int at = page.indexOf(marker);
    require(at >= 0, "a hidden value without its marker");
    const int start = page.indexOf("value", at) + 7;
    require(page.mid(start, value.size()) == value && page.at(start + value.size()) == '"',
            "a hidden value that is not the text behind value=\"");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page = fuzzInput(data, size);
    checkHidden(page, "EVENTVALIDATION");
    checkHidden(page, "VIEWSTATE");

    const QByteArray block = TrackAndTrace::resultBlock(page);
    if (!block.isNull()) {
        const int marker = page.indexOf("Rezultat");
        require(marker >= 0, "a result block without the marker");
        const int start = page.indexOf("div", marker) - 1;
        require(start >= marker - 1 && page.mid(start, block.size()) == block, "a block that is not part of the page");
        require(block.mid(1, 3) == "div" && block.endsWith("</div>"), "a block that is no div");
        require(block.indexOf("</div>") == block.size() - 6, "a block past its first closing tag");
    }

    const QString viewState = QString::fromLatin1(TrackAndTrace::hiddenValue(page, "VIEWSTATE"));
    const QString validation = QString::fromLatin1(TrackAndTrace::hiddenValue(page, "EVENTVALIDATION"));
    const QString code = QString::fromUtf8(block);
    const QByteArray body = TrackAndTrace::formBody(viewState, validation, code);
    const QList<QByteArray> fields = body.split('&');
    const QList<QByteArray> names { "__LASTFOCUS",       "__VIEWSTATE",     "__EVENTTARGET", "__EVENTARGUMENT",
                                    "__EVENTVALIDATION", "txtPrijemniBroj", "btnPretraga" };
    require(fields.size() == names.size(), "a value broke out of its form field");
    for (int i = 0; i < names.size(); ++i)
        require(fields.at(i).startsWith(names.at(i) + '='), "a form field out of place");
    const auto value
        = [&fields](int i) { return QByteArray::fromPercentEncoding(fields.at(i).mid(fields.at(i).indexOf('=') + 1)); };
    require(value(1) == viewState.toLatin1() && value(4) == validation.toLatin1(), "a hidden value changed on its way");
    require(value(5) == code.toUtf8(), "the consignment number changed on its way");
    require(value(6) == "Pretraga", "the search button changed");
    return 0;
}
