/*
 * Resolves a configured path or id through the object registry into a QPointer, which becomes null
 * by itself when the printer is destroyed.
 */
#include "fiscalprinterlookup.h"

#include "fiscal/fiscalprinter.h"
#include "registry/objectmodel.h"

#include <QDebug>

bool FiscalPrinterLookup::bind(const QString &pathOrId, QPointer<FiscalPrinter> &printer, QString &id,
                               QMessageLogger::CategoryFunction category)
{
    // A null argument means nothing was found; otherwise it is the object of the wrong type.
    auto *found = ObjectModel::instance()->findAs<FiscalPrinter>(pathOrId, [&](QObject *object) {
        if (!object)
            qCCritical(category) << "Nije pronadjen uredjaj id = " << pathOrId;
        else
            qCCritical(category) << object->objectName() << "nije fiskalni stampac";
    });
    if (!found)
        return false;
    printer = found;
    id = pathOrId;
    return true;
}
