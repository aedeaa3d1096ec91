/*
 * Turns a loaded template into a preview, a printout or a PDF. Loading parses the text and sets
 * the loaded flag; each output then calls prepare(), which fills the template from the variables
 * and data sets, before painting it on its device. Variables must therefore be set on the data
 * manager before an output is started. Failures go through fail(), which records and logs the
 * reason.
 */
#include "reportengine.h"

#include "database/baza.h"
#include "gui/guilog.h"
#include "gui/report/datamanager.h"
#include "gui/report/reportdesigner.h"

#include <QFile>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace LimeReport {

ReportEngine::ReportEngine(QObject *parent)
    : QObject(parent)
    , m_dataManager(new DataManager(this))
{
}

// Returns false in every case so that callers can write "return fail(...)". With a file a.xml and
// no object name the log line begins "ReportEngine (a.xml): ".
bool ReportEngine::fail(const QString &reason)
{
    m_lastError = reason;
    const QString name = objectName().isEmpty() ? QStringLiteral("ReportEngine") : objectName();
    const QString file = m_fileName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_fileName);
    qCCritical(lcGui).noquote() << name + file + QStringLiteral(": ") + reason;
    return false;
}

bool ReportEngine::loadFromFile(const QString &fileName)
{
    // Lowered first, so a failed load leaves the engine refusing to render instead of using an
    // earlier template.
    m_loaded = false;
    // Set before the file is opened, so that fail() can name the file it concerns.
    m_fileName = fileName;
    m_text.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("predlozak se ne moze otvoriti: %1").arg(file.errorString()));
    m_text = QString::fromUtf8(file.readAll());
    QString error;
    if (!m_template.parse(m_text, &error))
        return fail(QStringLiteral("predlozak nije ispravan: %1").arg(error));
    m_loaded = true;
    m_lastError.clear();
    return true;
}

bool ReportEngine::loadFromString(const QString &text)
{
    m_loaded = false;
    // Text from a string has no file, so messages name none and designReport() starts with a new
    // template.
    m_fileName.clear();
    m_text = text;
    QString error;
    if (!m_template.parse(text, &error))
        return fail(QStringLiteral("predlozak nije ispravan: %1").arg(error));
    m_loaded = true;
    m_lastError.clear();
    return true;
}

bool ReportEngine::prepare()
{
    if (!m_loaded)
        return fail(QStringLiteral("predlozak nije ucitan"));
    QString error;
    // Only a template with data sets needs the database.
    const QSqlDatabase db = m_template.dataSetNames().isEmpty() ? QSqlDatabase() : Baza::instance()->threadConnection();
    if (!m_template.prepare(m_dataManager->variables(), db, &error, &m_warnings))
        return fail(error);
    // Unknown fields are only logged and kept for lastWarnings(); the report is still made.
    if (!m_warnings.isEmpty()) {
        qCWarning(lcGui).noquote() << (objectName().isEmpty() ? QStringLiteral("ReportEngine") : objectName())
                                   << "nepoznata polja u predlosku:" << m_warnings.join(QStringLiteral(", "));
    }
    // previewReport() judges success by this being empty, so a reason from an earlier run must not
    // remain.
    m_lastError.clear();
    return true;
}

bool ReportEngine::printToPDF(const QString &fileName)
{
    if (!prepare())
        return false;
    QPdfWriter writer(fileName);
    writer.setResolution(300);
    // The layout is set before painting starts, so the first page already has the template's size
    // and margins.
    writer.setPageLayout(m_template.pageLayout());
    writer.setTitle(m_template.title());
    writer.setCreator(QStringLiteral("kasa"));
    QString error;
    if (!m_template.paint(&writer, &error))
        return fail(QStringLiteral("PDF %1 nije napravljen: %2").arg(fileName, error));
    return true;
}

bool ReportEngine::printReport()
{
    // prepare() tests this too, but testing it here reports a missing template ahead of a missing
    // printer.
    if (!m_loaded)
        return fail(QStringLiteral("predlozak nije ucitan"));
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return fail(QStringLiteral("nema podrazumijevanog stampaca, izvjestaj nije odstampan"));
    QPrinter printer(info, QPrinter::HighResolution);
    return printReport(&printer);
}

bool ReportEngine::printReport(QPrinter *printer)
{
    if (!prepare())
        return false;
    if (!printer->isValid())
        return fail(QStringLiteral("stampac \"%1\" nije ispravan").arg(printer->printerName()));
    printer->setPageLayout(m_template.pageLayout());
    printer->setDocName(m_template.title());
    QString error;
    if (!m_template.paint(printer, &error))
        return fail(QStringLiteral("stampa na \"%1\" nije uspjela: %2").arg(printer->printerName(), error));
    return true;
}

bool ReportEngine::previewReport()
{
    if (!prepare())
        return false;
    QPrintPreviewDialog dialog;
    dialog.setWindowTitle(m_template.title().isEmpty() ? QStringLiteral("Pregled") : m_template.title());
    dialog.printer()->setPageLayout(m_template.pageLayout());
    // The dialog asks for a painting whenever it rebuilds its pages, for instance after a change
    // of page setup. Each one repaints the template prepared above without calling prepare()
    // again.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *printer) {
        QString error;
        if (!m_template.paint(printer, &error))
            fail(QStringLiteral("pregled nije napravljen: %1").arg(error));
    });
    dialog.exec();
    // The dialog's own result says only how it was closed, so a failed painting is recognised by
    // the reason fail() stored.
    return m_lastError.isEmpty();
}

void ReportEngine::designReport()
{
    // The window has no parent and deletes itself on closing, so it can outlive this engine; it
    // gets its own copy of the variables.
    auto *designer = new ReportDesigner;
    designer->setAttribute(Qt::WA_DeleteOnClose);
    designer->setVariables(m_dataManager->variables());
    if (!m_fileName.isEmpty())
        designer->openFile(m_fileName);
    designer->show();
}

} // namespace LimeReport
