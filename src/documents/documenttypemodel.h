#pragma once

#include "database/synctabletemplate.h"
#include "documents/documenttype.h"

// The process-wide list of active document types, in id order; loaded once, on first use.
class DocumentTypeModel : public SyncTableTemplate<DocumentType>
{
    Q_OBJECT

public:
    explicit DocumentTypeModel(QObject *parent = nullptr);
    ~DocumentTypeModel() override;

    // Created and loaded on first use, on the application's thread; the service owner deletes it.
    static DocumentTypeModel *instance();
    static DocumentTypeModel *one;

    // Reads the types with active > 0; a failed query changes nothing.
    void load();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
