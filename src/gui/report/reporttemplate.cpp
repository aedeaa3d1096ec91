/*
 * Turns an XML template into printed pages in three steps that must run in order: parse fills the
 * sections, data sets and page layout, prepare runs the SQL and leaves finished HTML, and paint
 * lays that HTML out on a device. One placeholder pattern serves both the check in parse and the
 * filling in prepare, so both see the same placeholders. m_prepared joins the last two steps:
 * paint refuses to start without it, and a failed parse or prepare leaves it false. Page numbers
 * are filled in last, as their count is known only after the body is laid out.
 */
#include "reporttemplate.h"

#include "core/clock.h"
#include "database/sqlquery.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QTextDocument>
#include <QUrl>
#include <QXmlStreamReader>

namespace LimeReport {

namespace {

// Captures are 1 name, 2 field, 3 format and 4 argument: "${items.price|fixed:2}" gives items,
// price, fixed and 2. The last three are optional and come back empty. Text that does not match
// the whole shape, such as a format in capitals, is no placeholder and stays in the output as
// written.
const QRegularExpression &placeholderPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "\\$\\{([A-Za-z_][A-Za-z0-9_]*)(?:\\.([A-Za-z_][A-Za-z0-9_]*))?(?:\\|([a-z]+)(?::([^}]*))?)?\\}"));
    return pattern;
}

bool isName(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(text).hasMatch();
}

std::optional<QPageSize::PageSizeId> pageSizeId(const QString &name)
{
    static const QMap<QString, QPageSize::PageSizeId> sizes = { { QStringLiteral("a3"), QPageSize::A3 },
                                                                { QStringLiteral("a4"), QPageSize::A4 },
                                                                { QStringLiteral("a5"), QPageSize::A5 },
                                                                { QStringLiteral("a6"), QPageSize::A6 },
                                                                { QStringLiteral("letter"), QPageSize::Letter } };
    const auto it = sizes.constFind(name.toLower());
    if (it == sizes.cend())
        return std::nullopt;
    return it.value();
}

// A document laid out in the device's units, so that point sizes come out right on a printer.
void setUp(QTextDocument &document, QPagedPaintDevice *device, const QString &html, qreal width)
{
    document.documentLayout()->setPaintDevice(device);
    document.setHtml(html);
    document.setTextWidth(width);
}

// The null check comes first because a null number would otherwise turn into "0"; a NULL column
// prints nothing.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// Has to list the same kinds that formatted handles: there, a kind other than "date" and "fixed"
// is treated as "sig".
bool isFormat(const QString &kind)
{
    return kind.isEmpty() || kind == QLatin1String("fixed") || kind == QLatin1String("sig")
        || kind == QLatin1String("date");
}

// A value as the placeholder's format asks: "fixed:N" decimals, "sig:N" significant digits, "date:pattern".
// An empty value stays empty; one that does not read as the format asks is shown as it is.
QString formatted(const QVariant &value, const QString &kind, const QString &argument)
{
    const QString plain = text(value);
    if (kind.isEmpty() || plain.isEmpty())
        return plain;
    if (kind == QLatin1String("date")) {
        QDateTime time = value.toDateTime();
        // Text that toDateTime did not read is tried again with "T" in place of the space between
        // date and time, then as a date alone, set to midnight.
        if (!time.isValid() && value.type() == QVariant::String) {
            QString iso = plain.trimmed();
            iso.replace(QLatin1Char(' '), QLatin1Char('T'));
            time = QDateTime::fromString(iso, Qt::ISODate);
            if (!time.isValid())
                time = QDateTime(QDate::fromString(iso, Qt::ISODate), QTime(0, 0));
        }
        return time.isValid() ? time.toString(argument) : plain;
    }
    bool ok = false;
    const double number = plain.toDouble(&ok);
    if (!ok)
        return plain;
    bool counted = false;
    const int digits = argument.toInt(&counted);
    // Without a readable count, "fixed" gives 2 decimals and "sig" 6 digits: 3.14159 with "fixed"
    // is 3.14. 'g' can switch to an exponent: 123456 with "sig:3" becomes 1.23e+05.
    if (kind == QLatin1String("fixed"))
        return QString::number(number, 'f', counted ? digits : 2);
    return QString::number(number, 'g', counted ? digits : 6);
}

} // namespace

// Walks the text once, with quote holding the open quote character or null. "a = :id AND b = ':x'
// AND c::int = :id" yields just id. prepare binds exactly these names.
QStringList ReportTemplate::statementVariables(const QString &statement)
{
    QStringList names;
    QChar quote;
    for (int i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            continue;
        }
        // "::" is no placeholder; a name starts with a letter or "_".
        if (c != QLatin1Char(':') || i + 1 >= statement.size())
            continue;
        if (i > 0 && statement.at(i - 1) == QLatin1Char(':'))
            continue;
        int end = i + 1;
        while (end < statement.size()
               && (statement.at(end).isLetterOrNumber() || statement.at(end) == QLatin1Char('_')))
            ++end;
        const QString name = statement.mid(i + 1, end - i - 1);
        if (isName(name) && !names.contains(name))
            names.append(name);
        // The loop's own ++i then lands on end, the first character after the name.
        i = end - 1;
    }
    return names;
}

// Starts from an empty template, so nothing of an earlier parse or prepare survives, and a failure
// resets it again. Data sets must stand before the body, since "when" and "dataset" are checked
// against the names read so far; placeholders are checked after the elements are read, so a header
// may come before the sets it uses.
bool ReportTemplate::parse(const QString &source, QString *error)
{
    *this = ReportTemplate();
    m_pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                               QPageLayout::Millimeter);
    QXmlStreamReader xml(source);
    auto fail = [&](const QString &reason) {
        *error = QStringLiteral("red %1: %2").arg(xml.lineNumber()).arg(reason);
        *this = ReportTemplate();
        return false;
    };
    if (!xml.readNextStartElement())
        return fail(xml.hasError() ? xml.errorString() : QStringLiteral("prazan predlozak"));
    if (xml.name() != QLatin1String("report"))
        return fail(QStringLiteral("korijen mora biti <report>, a ne <%1>").arg(xml.name()));
    m_title = xml.attributes().value(QLatin1String("title")).toString();
    bool body = false;
    QSet<QString> names;
    while (xml.readNextStartElement()) {
        const QString element = xml.name().toString();
        if (element == QLatin1String("page")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString sizeName = attributes.value(QLatin1String("size")).toString();
            const auto size
                = sizeName.isEmpty() ? std::optional<QPageSize::PageSizeId>(QPageSize::A4) : pageSizeId(sizeName);
            if (!size)
                return fail(QStringLiteral("nepoznata velicina strane \"%1\"").arg(sizeName));
            const QString orientation = attributes.value(QLatin1String("orientation")).toString();
            if (!orientation.isEmpty() && orientation != QLatin1String("portrait")
                && orientation != QLatin1String("landscape"))
                return fail(QStringLiteral("nepoznata orijentacija \"%1\"").arg(orientation));
            qreal margin = 15;
            if (attributes.hasAttribute(QLatin1String("margin"))) {
                bool ok = false;
                margin = attributes.value(QLatin1String("margin")).toDouble(&ok);
                if (!ok || margin < 0 || margin > 100)
                    return fail(QStringLiteral("margina mora biti broj milimetara od 0 do 100"));
            }
            m_pageLayout = QPageLayout(QPageSize(*size),
                                       orientation == QLatin1String("landscape") ? QPageLayout::Landscape
                                                                                 : QPageLayout::Portrait,
                                       QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
            // Moves to the end of the element; otherwise the next readNextStartElement would meet
            // this end tag, return false and finish the loop early.
            xml.skipCurrentElement();
        } else if (element == QLatin1String("dataset")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            const QString statement = xml.readElementText().trimmed();
            if (!isName(name))
                return fail(QStringLiteral("skup podataka mora imati ime od slova, cifara i \"_\""));
            if (names.contains(name))
                return fail(QStringLiteral("skup podataka \"%1\" je vec zadat").arg(name));
            if (statement.isEmpty())
                return fail(QStringLiteral("skup podataka \"%1\" nema upit").arg(name));
            names.insert(name);
            m_dataSets.append({ name, statement });
        } else if (element == QLatin1String("header")) {
            m_headerPicture = xml.attributes().value(QLatin1String("picture")).toString();
            // readElementText accepts no child elements, so the HTML must be escaped or in CDATA;
            // bare tags raise an error that ends the parse.
            m_header = xml.readElementText();
        } else if (element == QLatin1String("footer")) {
            m_footer = xml.readElementText();
        } else if (element == QLatin1String("body")) {
            // Set on entry, so an empty body is accepted and only a missing one is refused below.
            body = true;
            while (xml.readNextStartElement()) {
                const QString part = xml.name().toString();
                const QXmlStreamAttributes attributes = xml.attributes();
                const QString when = attributes.value(QLatin1String("when")).toString();
                if (!when.isEmpty() && !names.contains(when))
                    return fail(QStringLiteral("uslov nad nepoznatim skupom \"%1\"").arg(when));
                if (part == QLatin1String("html")) {
                    m_sections.append({ QString(), xml.readElementText(), when, QString() });
                } else if (part == QLatin1String("repeat")) {
                    const QString dataSet = attributes.value(QLatin1String("dataset")).toString();
                    if (!names.contains(dataSet))
                        return fail(QStringLiteral("ponavljanje nad nepoznatim skupom \"%1\"").arg(dataSet));
                    const QString separator = attributes.value(QLatin1String("separator")).toString();
                    m_sections.append({ dataSet, xml.readElementText(), when, separator });
                } else {
                    return fail(QStringLiteral("nepoznat element <%1> u <body>").arg(part));
                }
            }
        } else {
            return fail(QStringLiteral("nepoznat element <%1>").arg(element));
        }
        if (xml.hasError())
            break;
    }
    // Both loops also end when the reader fails, so the end of a loop alone does not mean the text
    // was read whole.
    if (xml.hasError())
        return fail(xml.errorString());
    if (!body)
        return fail(QStringLiteral("predlozak nema <body>"));
    QString reason;
    for (const Section &section : qAsConst(m_sections)) {
        if (!checkPlaceholders(section.html, &reason))
            return fail(reason);
    }
    if (!checkPlaceholders(m_header, &reason) || !checkPlaceholders(m_footer, &reason))
        return fail(reason);
    return true;
}

// Checks the format of each placeholder, and the data set name when a field is given. A name
// without a field is a report variable, known only when prepare gets its values, so it passes
// here; field names wait until there are rows to look in.
bool ReportTemplate::checkPlaceholders(const QString &html, QString *error) const
{
    auto it = placeholderPattern().globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString set = match.captured(1);
        if (!isFormat(match.captured(3))) {
            *error = QStringLiteral("polje %1 ima nepoznat format \"%2\"").arg(match.captured(0), match.captured(3));
            return false;
        }
        if (match.captured(2).isEmpty())
            continue;
        bool known = false;
        for (const auto &dataSet : m_dataSets)
            known = known || dataSet.first == set;
        if (!known) {
            *error = QStringLiteral("polje %1 je iz nepoznatog skupa \"%2\"").arg(match.captured(0), set);
            return false;
        }
    }
    return true;
}

QStringList ReportTemplate::dataSetNames() const
{
    QStringList names;
    for (const auto &dataSet : m_dataSets)
        names.append(dataSet.first);
    return names;
}

// Copies the text between placeholders as it is and puts each looked-up value, formatted first and
// escaped after, in their place. nullopt from lookup keeps the placeholder's own text. In "A ${x}
// B" the match runs from 2 to 6, so "A " goes first, then the value, then the tail from 6.
QString ReportTemplate::substitute(const QString &html, const Lookup &lookup)
{
    QString result;
    int last = 0;
    auto it = placeholderPattern().globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += html.midRef(last, match.capturedStart() - last);
        const std::optional<QVariant> value = lookup(match.captured(1), match.captured(2));
        result += value ? formatted(*value, match.captured(3), match.captured(4)).toHtmlEscaped() : match.captured(0);
        last = match.capturedEnd();
    }
    result += html.midRef(last);
    return result;
}

// Fills what substitute left in place for the header and footer; paint calls it for each page, and
// with 9999 for both numbers to measure.
QString ReportTemplate::replacePages(const QString &html, int page, int pages)
{
    QString result = html;
    result.replace(QLatin1String("${pages}"), QString::number(pages));
    result.replace(QLatin1String("${page}"), QString::number(page));
    return result;
}

// Runs the data sets in template order, then builds the body, header and footer from the rows held
// in memory. *error is set only on failure and *warnings only on success. Each placeholder in a
// statement needs a variable, or the run stops; a variable that no statement uses is no error.
bool ReportTemplate::prepare(const QVariantMap &variables, const QSqlDatabase &db, QString *error,
                             QStringList *warnings)
{
    // Cleared first, so a failure halfway keeps paint from printing the HTML of an earlier run.
    m_prepared = false;
    QMap<QString, QList<Row>> rows;
    for (const auto &dataSet : qAsConst(m_dataSets)) {
        SqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(dataSet.second)) {
            *error
                = QStringLiteral("skup \"%1\": upit nije pripremljen: %2").arg(dataSet.first, query.lastError().text());
            return false;
        }
        for (const QString &name : statementVariables(dataSet.second)) {
            if (!variables.contains(name)) {
                *error = QStringLiteral("skup \"%1\": varijabla \"%2\" nije zadata").arg(dataSet.first, name);
                return false;
            }
            query.bindValue(QLatin1Char(':') + name, variables.value(name));
        }
        if (!query.exec()) {
            *error = QStringLiteral("skup \"%1\": upit nije izvrsen: %2").arg(dataSet.first, query.lastError().text());
            return false;
        }
        QList<Row> &setRows = rows[dataSet.first];
        while (query.next()) {
            const QSqlRecord record = query.record();
            Row row;
            // Names are kept in lower case to match the lookup below, as drivers differ in the
            // case they return. If two columns share a name, the later one wins.
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i).toLower(), record.value(i));
            setRows.append(row);
        }
    }

    QSet<QString> missing;
    // Has three outcomes: nullopt leaves the placeholder as written, a null QVariant renders
    // empty, anything else is the value. keepPages is set just for the header and footer; in the
    // body "${page}" is treated like any variable and reported when none is given.
    auto value = [&](const QString &name, const QString &field, const Row *current, const QString &currentSet,
                     bool keepPages) -> std::optional<QVariant> {
        if (field.isEmpty()) {
            if (keepPages && (name == QLatin1String("page") || name == QLatin1String("pages")))
                return std::nullopt;
            if (variables.contains(name))
                return variables.value(name);
            // The time of printing, unless the caller gives its own.
            if (name == QLatin1String("now"))
                return QVariant(Clock::now());
            missing.insert(QStringLiteral("${%1}").arg(name));
            return QVariant();
        }
        const Row *row = current && name == currentSet ? current : nullptr;
        // The empty check guards first(), which needs at least one element; row stays null for an
        // empty set.
        if (!row && !rows.value(name).isEmpty())
            row = &rows[name].first();
        const QString key = field.toLower();
        if (row && row->contains(key))
            return row->value(key);
        // An empty set leaves its fields empty; a field the statement does not give is a fault of the template.
        if (row)
            missing.insert(QStringLiteral("${%1.%2}").arg(name, field));
        return QVariant();
    };

    m_bodyHtml.clear();
    for (const Section &section : qAsConst(m_sections)) {
        if (!section.when.isEmpty() && rows.value(section.when).isEmpty())
            continue;
        if (section.dataSet.isEmpty()) {
            m_bodyHtml += substitute(section.html, [&](const QString &name, const QString &field) {
                return value(name, field, nullptr, QString(), false);
            });
            continue;
        }
        // A const copy, so the addresses of its rows stay valid while the lookup uses rows[name],
        // which may detach the list in the map.
        const QList<Row> setRows = rows.value(section.dataSet);
        for (int i = 0; i < setRows.size(); ++i) {
            // Goes in as template HTML, neither escaped nor searched for placeholders; three rows
            // with ", " give "A, B, C".
            if (i > 0)
                m_bodyHtml += section.separator;
            m_bodyHtml += substitute(section.html, [&](const QString &name, const QString &field) {
                return value(name, field, &setRows.at(i), section.dataSet, false);
            });
        }
    }
    auto pageLookup
        = [&](const QString &name, const QString &field) { return value(name, field, nullptr, QString(), true); };
    m_headerHtml = substitute(m_header, pageLookup);
    // A site's own picture on top of the header; none is drawn when the file is missing.
    if (!m_headerPicture.isEmpty()) {
        // A relative path is resolved against the working directory. The picture is added after
        // substitute has run, so its path needs escaping of its own.
        const QFileInfo picture(QDir::current(), m_headerPicture);
        if (picture.isFile()) {
            m_headerHtml.prepend(QStringLiteral("<p><img src=\"%1\" height=\"80\"/></p>")
                                     .arg(QUrl::fromLocalFile(picture.absoluteFilePath()).toString().toHtmlEscaped()));
        }
    }
    m_footerHtml = substitute(m_footer, pageLookup);
    QStringList list = missing.values();
    list.sort();
    *warnings = list;
    m_prepared = true;
    return true;
}

// Draws what prepare built and changes no member, so it can be called again for another device.
// The template's page layout is not applied here: the device must already have it. The header and
// footer are measured first, the body gets the height left over, and only then is the page count
// known.
bool ReportTemplate::paint(QPagedPaintDevice *device, QString *error) const
{
    if (!m_prepared) {
        *error = QStringLiteral("izvjestaj nije pripremljen");
        return false;
    }
    QPainter painter;
    if (!painter.begin(device)) {
        *error = QStringLiteral("stampa nije pocela na uredjaju");
        return false;
    }
    // The painter's origin is the top left corner inside the margins; sizes are device pixels.
    const qreal width = device->width();
    const qreal height = device->height();
    // 2 mm in device pixels: at 600 dpi, 600 * 2 / 25.4 is about 47. It separates the header and
    // footer from the body.
    const qreal gap = device->logicalDpiY() * 2 / 25.4;

    // 0 means there is none, and the page loop then skips drawing it; a blank header takes no gap
    // either.
    qreal headerHeight = 0;
    qreal footerHeight = 0;
    QTextDocument body;
    setUp(body, device, m_bodyHtml, width);
    {
        // The widest page numbers measure the header and footer.
        QTextDocument probe;
        if (!m_headerHtml.trimmed().isEmpty()) {
            setUp(probe, device, replacePages(m_headerHtml, 9999, 9999), width);
            headerHeight = probe.size().height() + gap;
        }
        if (!m_footerHtml.trimmed().isEmpty()) {
            setUp(probe, device, replacePages(m_footerHtml, 9999, 9999), width);
            footerHeight = probe.size().height() + gap;
        }
    }
    const qreal bodyHeight = height - headerHeight - footerHeight;
    // With a height of 1000, a header of 500 and a footer of 300 leave 200, less than 250, so the
    // report is refused. Without a floor the body height could reach zero or less.
    if (bodyHeight < height / 4) {
        painter.end();
        *error = QStringLiteral("zaglavlje i podnozje ne ostavljaju mjesta za sadrzaj strane");
        return false;
    }
    // Giving the document a page height is what splits it into pages; up to here it was one long
    // strip.
    body.setPageSize(QSizeF(width, bodyHeight));
    const int pages = body.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device->newPage()) {
            painter.end();
            *error = QStringLiteral("nova strana nije pocela");
            return false;
        }
        if (headerHeight > 0) {
            QTextDocument header;
            setUp(header, device, replacePages(m_headerHtml, page + 1, pages), width);
            header.drawContents(&painter, QRectF(0, 0, width, headerHeight));
        }
        // The body is one tall document, page n starting at n * bodyHeight. With a header of 100
        // and a bodyHeight of 800, page index 1 shifts by 100 - 800 = -700, so its top at 800
        // lands at 100. The rectangle clips away the neighbouring pages, and save and restore keep
        // the shifts from adding up.
        painter.save();
        painter.translate(0, headerHeight - page * bodyHeight);
        body.drawContents(&painter, QRectF(0, page * bodyHeight, width, bodyHeight));
        painter.restore();
        if (footerHeight > 0) {
            QTextDocument footer;
            setUp(footer, device, replacePages(m_footerHtml, page + 1, pages), width);
            painter.save();
            // footerHeight includes the gap, so adding it back leaves the gap above the footer and
            // ends the text at the bottom edge: 1000 - 60 + 10 = 950, with 50 of text.
            painter.translate(0, height - footerHeight + gap);
            footer.drawContents(&painter, QRectF(0, 0, width, footerHeight));
            painter.restore();
        }
    }
    if (!painter.end()) {
        *error = QStringLiteral("stampa nije zavrsena");
        return false;
    }
    return true;
}

} // namespace LimeReport
