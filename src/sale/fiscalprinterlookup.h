#pragma once

#include <QLoggingCategory>
#include <QPointer>
#include <QString>

class FiscalPrinter;

// Binds an object's printer setting to the fiscal printer it names, saying why when it cannot.
namespace FiscalPrinterLookup {

// Finds the printer by path or id and takes it and the id; false, with both left as they were, after a
// critical line in the caller's category: no object by that id, or an object that is not a fiscal printer.
bool bind(const QString &pathOrId, QPointer<FiscalPrinter> &printer, QString &id,
          QMessageLogger::CategoryFunction category);

} // namespace FiscalPrinterLookup
