#pragma once

#include "database/synctabletemplate.h"
#include "pos/access.h"

// The access rows of one presence or parking document.
class AccessModel : public SyncTableTemplate<Access>
{
    Q_OBJECT

public:
    explicit AccessModel(QObject *parent = nullptr);
    ~AccessModel() override;

    int documentId() const { return m_documentId; }
    // Replaces the rows by the document's access rows; a failed query changes nothing.
    void loadTable(int documentId);
    // Every row leaves its document and the database: the next save inserts them anew.
    void dbDetach();

    // One column, the row's id; access control gives the rows their own views.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    // Writes the id into every row as a pending change.
    void setDocumentId(int documentId);

private:
    int m_documentId = 0;
};
