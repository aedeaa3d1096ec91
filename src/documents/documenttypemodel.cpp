/*
 * Fills the list of document types from the database and supplies what a view shows for each: a
 * name and an icon.
 */
#include "documenttypemodel.h"

#include "gui/resourceicon.h"

#include <QFile>

DocumentTypeModel *DocumentTypeModel::one = nullptr;

DocumentTypeModel::DocumentTypeModel(QObject *parent)
    : TypeListTemplate(QStringLiteral("DocumentTypeModel"), parent)
{
}

void DocumentTypeModel::load()
{
    // The rows come in id order from the id map; the ORDER BY does not survive it.
    loadList(QStringLiteral("SELECT * FROM document_type where active > 0 ORDER BY active ASC"),
             "Učitavanje vrsta dokumenata...", "Greska ucitavanja vrsta dokumenata iz baze");
}

int DocumentTypeModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant DocumentTypeModel::shown(const DocumentType &type, int column)
{
    // Column 0 gets an invalid value and so has no text.
    return column == 1 ? QVariant(type.name()) : QVariant();
}

QIcon DocumentTypeModel::iconOf(const DocumentType &type)
{
    // The kind word is the file name, so a new kind needs a matching PNG in the resources to get
    // its own picture.
    const QString own = QStringLiteral(":/RES/document/") + type.type() + QStringLiteral(".png");
    return Gui::resourceIcon(QFile::exists(own) ? own : QStringLiteral(":/RES/Invoice.png"));
}
