#pragma once

#include "../catalogue/catalogue.h"
#include "core/serviceowner.h"
#include "documents/citymodel.h"
#include "documents/countrymodel.h"
#include "documents/documenttypemodel.h"
#include "documents/paymentterminalmodel.h"
#include "documents/paymenttypemodel.h"

#include <QIcon>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlRecord>

// Forgets the process-wide lists of documents and payments, so that the next instance() makes and loads new ones.
inline void resetDocumentLists()
{
    ServiceOwner::resetTables();
}

// The image an icon shows at 32 pixels; a null image for a null icon.
inline QImage iconImage(const QVariant &decoration)
{
    const QIcon icon = qvariant_cast<QIcon>(decoration);
    return icon.isNull() ? QImage() : icon.pixmap(32, 32).toImage();
}

inline QImage iconImage(const QString &resource)
{
    return iconImage(QVariant(QIcon(resource)));
}

// The customer flag of document_type: "client" in a server database the migrations have not reached yet.
inline QString customerColumn()
{
    const QSqlDatabase db = Baza::instance()->threadConnection();
    return db.record(QStringLiteral("document_type")).contains(QStringLiteral("customer")) ? QStringLiteral("customer")
                                                                                           : QStringLiteral("client");
}

// A server database the migrations have not reached keeps contacts in document_contact, without contact_id.
inline bool contactTable()
{
    const QSqlDatabase db = Baza::instance()->threadConnection();
    if (!db.record(QStringLiteral("contact")).isEmpty())
        return true;
    return TestDatabase::exec(QStringLiteral("RENAME TABLE document_contact TO contact"))
        && TestDatabase::exec(QStringLiteral("ALTER TABLE contact ADD PRIMARY KEY (id)"))
        && TestDatabase::exec(QStringLiteral("ALTER TABLE contact MODIFY id INT(20) NOT NULL AUTO_INCREMENT"))
        && TestDatabase::exec(QStringLiteral("ALTER TABLE document ADD contact_id INT NULL AFTER guarantor_id"));
}
