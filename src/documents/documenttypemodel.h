#pragma once

#include "documents/documenttype.h"
#include "documents/typelisttemplate.h"

// The process-wide list of active document types, in id order; loaded once, on first use.
class DocumentTypeModel : public TypeListTemplate<DocumentType, DocumentTypeModel>
{
    Q_OBJECT

public:
    explicit DocumentTypeModel(QObject *parent = nullptr);

    static DocumentTypeModel *one;

    // Reads the types with active > 0; a failed query changes nothing.
    void load();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Column 1 the name.
    static QVariant shown(const DocumentType &type, int column);
    // The type's own icon when the resources hold one, else the invoice's.
    static QIcon iconOf(const DocumentType &type);
};
