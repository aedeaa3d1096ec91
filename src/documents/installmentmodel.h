#pragma once

#include "database/synctabletemplate.h"
#include "documents/installment.h"

// The instalments of one document, in id order; a view shows them without selection or editing.
class InstallmentModel : public SyncTableTemplate<Installment>
{
    Q_OBJECT
    Q_PROPERTY(int documentId READ documentId WRITE setDocumentId NOTIFY documentIdChanged)

public:
    explicit InstallmentModel(QObject *parent = nullptr);
    ~InstallmentModel() override;

    int documentId() const { return m_documentId; }
    // Replaces the rows by the document's instalments; a failed query changes nothing.
    void load(int documentId);
    double total() const { return sum(); }
    // Every instalment leaves its document and the database: the next save inserts them anew.
    void dbDetach();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    double sum() const;
    // Writes the id into every instalment as a pending change.
    void setDocumentId(int documentId);

signals:
    void documentIdChanged(int documentId);

private:
    int m_documentId = 0;
};
