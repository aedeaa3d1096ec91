#pragma once

#include "gui/report/reporttemplate.h"

#include <QObject>
#include <QString>

class QPrinter;

namespace LimeReport {

class DataManager;

// Loads a report template, fills it from its data sets and variables, and previews it, prints it on the
// default printer or writes it as PDF. Every failure is logged with its reason and kept in lastError().
class ReportEngine : public QObject
{
    Q_OBJECT

public:
    explicit ReportEngine(QObject *parent = nullptr);

    bool loadFromFile(const QString &fileName);
    bool loadFromString(const QString &text);
    QString reportFileName() const { return m_fileName; }
    DataManager *dataManager() const { return m_dataManager; }
    QString lastError() const { return m_lastError; }
    // Placeholders of the last rendering that named nothing.
    QStringList lastWarnings() const { return m_warnings; }

    // The preview window, modal; false when the report could not be made.
    bool previewReport();
    // On the default printer, without a dialog; false when there is none or printing failed.
    bool printReport();
    bool printReport(QPrinter *printer);
    bool printToPDF(const QString &fileName);
    // Opens the template editor on the loaded file (a new template when none is loaded).
    void designReport();

private:
    bool fail(const QString &reason);
    bool prepare();

    DataManager *m_dataManager;
    ReportTemplate m_template;
    bool m_loaded = false;
    QString m_fileName;
    QString m_text;
    QString m_lastError;
    QStringList m_warnings;
};

} // namespace LimeReport
