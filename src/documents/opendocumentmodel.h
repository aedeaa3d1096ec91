#pragma once

#include "documents/documentmodel.h"

#include <QList>

// The point of sale's unfinished documents and the one the cashier works on. The current document and the kept
// ones are held by the model besides the list, so none of them goes away while it is referred to here.
class OpenDocumentModel : public DocumentModel
{
    Q_OBJECT
    Q_PROPERTY(Document *current READ current WRITE setCurrent NOTIFY currentChanged)

public:
    explicit OpenDocumentModel(QObject *parent = nullptr);
    ~OpenDocumentModel() override;

    Document *current() const { return m_current; }
    void setCurrent(Document *document);
    void setCurrentRow(int row);

    // Documents that were current when one from outside the list was made current; the last comes back first.
    QList<Document *> keptDocuments;

public slots:
    void load();
    bool saveCurrent();
    void newDocument();
    void nextDocument();
    void deleteCurrent();
    void removeCurrent();

signals:
    void currentChanged(Document *current);

private:
    // Holds the current and kept documents and lets go of those of the list given that are neither any more.
    void holdOnly(const QList<Document *> &previous);
    QList<Document *> held() const;
    // The current document's row and id-map entry; false (with the critical line) when it is not in the map.
    bool findCurrent(int *row);
    void *holdKey() { return &keptDocuments; }

    Document *m_current = nullptr;
};
