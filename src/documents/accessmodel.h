#pragma once

#include "database/synctabletemplate.h"
#include "documents/access.h"

// The access rows of one presence or parking document: its movement history.
class AccessModel : public SyncTableTemplate<Access>
{
    Q_OBJECT
    Q_PROPERTY(int documentId READ documentId WRITE setDocumentId NOTIFY documentIdChanged)

public:
    explicit AccessModel(QObject *parent = nullptr);
    ~AccessModel() override;

    int documentId() const { return m_documentId; }
    // Every row leaves its document and the database: the next save inserts them anew.
    void dbDetach();

    // Nine columns; the id and the entered area have data, the views of access control show the rest.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    // Writes the id into every row as a pending change.
    void setDocumentId(int documentId);
    // Replaces the rows by the document's access rows; a failed query changes nothing.
    void loadTable(int documentId);

signals:
    void documentIdChanged(int documentId);

private:
    int m_documentId = 0;
};
