#pragma once

#include "database/synctabletemplate.h"

#include <QString>

// The rows a document (or a line) owns through one of its models: they follow their owner's id, and leave it
// and the database together when the owner becomes a new copy.
class ChildRows
{
public:
    // Every row loses the owner's id field and is detached from the database: the next save of the owner inserts
    // them anew.
    template<typename T> static void detach(SyncTableTemplate<T> &model, const QString &ownerField)
    {
        // The old ids name the other owner's rows now.
        model.idMap.clear();
        for (Record *row : qAsConst(model.rows)) {
            row->remove(ownerField);
            row->dbDetach();
        }
    }

    // Writes the document's id into every row, even when it is unchanged; a new id is stored in held and the
    // model emits documentIdChanged.
    template<typename Model> static void setDocumentId(Model &model, int &held, int documentId)
    {
        for (Record *row : qAsConst(model.rows))
            row->insert(QStringLiteral("document_id"), documentId);
        if (documentId == held)
            return;
        held = documentId;
        emit model.documentIdChanged(documentId);
    }
};
