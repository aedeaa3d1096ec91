#pragma once

#include <QList>
#include <QMap>
#include <QPageLayout>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class QPagedPaintDevice;

namespace LimeReport {

// One report template: named SQL data sets bound to report variables, an HTML body of plain and repeated
// sections, a page header and footer. The text is XML:
//   <report title="...">
//     <page size="A4" orientation="portrait" margin="15"/>
//     <dataset name="items">SELECT name, price FROM item WHERE document_id = :document</dataset>
//     <header picture="data/report/header.png">HTML</header>
//     <body><html when="items">HTML</html><repeat dataset="items" separator=", ">HTML per row</repeat></body>
//     <footer>Strana ${page}/${pages}</footer>
//   </report>
// ${name} is a report variable, ${set.field} a field of the current row inside a repeat of that set and of
// the set's first row elsewhere; ${page} and ${pages} count pages in the header and footer, ${now} is the time
// of printing. A placeholder may end in a format: "|fixed:2" decimals, "|sig:4" significant digits,
// "|date:dd.MM.yyyy." a date pattern. A section with when="set" is left out while that set has no rows; a
// repeat's separator goes between its rows; the header's picture, a file under the working directory, is drawn
// above it when it exists. Table header rows (<thead>) repeat on every page. Values are inserted as text,
// never as markup; a statement's ":name" placeholders are bound, never spliced.
class ReportTemplate
{
public:
    // Reads and checks the text; false with the reason (and line) in *error.
    bool parse(const QString &text, QString *error);

    // Runs the data sets on the connection and fills in the values; false with the reason in *error.
    // Placeholders that name nothing render empty and are listed in *warnings.
    bool prepare(const QVariantMap &variables, const QSqlDatabase &db, QString *error, QStringList *warnings);
    // Lays the prepared report out on the device's pages; false with the reason in *error.
    bool paint(QPagedPaintDevice *device, QString *error) const;

    QString title() const { return m_title; }
    QPageLayout pageLayout() const { return m_pageLayout; }
    QStringList dataSetNames() const;
    // The prepared body, for checks.
    QString bodyHtml() const { return m_bodyHtml; }
    QString headerHtml() const { return m_headerHtml; }

    // The ":name" placeholders of a statement, outside quoted text, in order and without repeats.
    static QStringList statementVariables(const QString &statement);

private:
    struct Section
    {
        QString dataSet; // empty for a plain section
        QString html;
        QString when; // the data set that must have rows, or empty
        QString separator; // between the rows of a repeat
    };
    using Row = QMap<QString, QVariant>;
    using Lookup = std::function<std::optional<QVariant>(const QString &name, const QString &field)>;

    static QString substitute(const QString &html, const Lookup &lookup);
    static QString replacePages(const QString &html, int page, int pages);
    bool checkPlaceholders(const QString &html, QString *error) const;

    QString m_title;
    QPageLayout m_pageLayout;
    QList<QPair<QString, QString>> m_dataSets; // name, statement
    QList<Section> m_sections;
    QString m_header;
    QString m_headerPicture;
    QString m_footer;

    QString m_bodyHtml;
    QString m_headerHtml;
    QString m_footerHtml;
    bool m_prepared = false;
};

} // namespace LimeReport
