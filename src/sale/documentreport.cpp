/*
 * Loads a document by id only to learn its number and type, then runs the report template named
 * after that type. Checks come before any report work: a number unless forced, a graphical
 * environment fit for the request, and a type that can serve as a file name. Every refusal or
 * failure ends in a log line, and the caller gets no result.
 */
#include "documentreport.h"

#include "documents/document.h"
#include "gui/report/datamanager.h"
#include "gui/report/reportengine.h"
#include "gui/resourcebrowser.h"
#include "sale/poscore.h"
#include "sale/salelog.h"
#include "sale/tablewindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>

#include <memory>

DocumentReport::DocumentReport(QObject *owner)
    : m_owner(owner)
{
}

void DocumentReport::print(int id, bool preview, bool force) const
{
    const QString name = m_owner ? m_owner->objectName() : QString();
    qCDebug(lcSale) << name << "Printing document " << id;
    Document d;
    d.dbSelect(id);
    // force skips only this check; the tests of the environment and of the template name still
    // apply.
    if (!force && d.number() == 0) {
        qCWarning(lcSale) << "Dokument bez broja se ne može odštampati";
        return;
    }
    // The kind names a file: only a plain name, whatever the row holds.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // A type "invoice" gives "invoice.lrxml", while "../invoice" fails the pattern because of its
    // dots and slash and is never looked up on disk.
    const QString fileName = d.type() + QStringLiteral(".lrxml");
    const bool plain = plainName.match(d.type()).hasMatch();
    // Preview needs widgets, while printing makes do with any QGuiApplication; the cast gives null
    // under a plain QCoreApplication.
    if (preview ? !TableWindow::hasWidgets() : !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qCWarning(lcSale) << name << "Izvjestaj se ne moze prikazati bez grafickog okruzenja" << fileName;
        return;
    }
    // Released after use: nothing waits on it once the preview is closed or the pages are out.
    const std::unique_ptr<LimeReport::ReportEngine> report(new LimeReport::ReportEngine(m_owner));
    if (plain)
        ResourceBrowser::requireFile(QStringLiteral("/data/report/"), fileName);
    if (!plain || !report->loadFromFile(QDir::currentPath() + QStringLiteral("/data/report/") + fileName)) {
        qCWarning(lcSale) << "greska ucitavanja definicije izvjestaja" << fileName;
        return;
    }
    report->dataManager()->setReportVariable(QStringLiteral("id"), id);
    const bool done = preview    ? report->previewReport()
        : PosCore::reportPrinter ? PosCore::reportPrinter(report.get())
                                 : report->printReport();
    if (!done)
        qCWarning(lcSale) << name << "Dokument nije odstampan" << id << report->lastError();
}
